// Load on a real websvc process over loopback: small GETs per second
// (netlist.asp), ranking submissions per second and the ranking page's
// latency, with N results already stored. Run by hand:
//   build/bench/websvc_load [--rows 1000000] [--seconds 5] [--connections 8]
// It copies build/dist/site into a temporary folder, fills its database and
// starts build/dist/websvc there; the server's CPU time is read from /proc.

#include "common/rankrecord.h"
#include "websvc/core/rankstore.h"
#include "websvc/results.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace
{

// Returns 0 when the stat file cannot be opened, which makes every CPU figure of the run zero.
double serverCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Splitting after the last ')' skips the process name, which may itself hold spaces or
    // parentheses.
    const QList<QByteArray> parts = f.readAll().split(')').last().trimmed().split(' ');
    // utime and stime are fields 14 and 15 of stat, 12 and 13 after the name.
    return (parts.value(11).toDouble() + parts.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The trailing "/." makes cp copy what is inside from, not the folder itself; -a keeps modes and
// times; true only when cp exits with 0.
bool copyTree(const QString &from, const QString &to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from + QStringLiteral("/."), to}) ==
           0;
}

// A keep-alive connection that sends the next request when the answer is whole.
class Connection
{
  public:
    Connection(quint16 port, std::function<QByteArray()> next) : m_next(std::move(next))
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // Waits up to 3 seconds for the connection before readyRead is connected.
        m_socket.waitForConnected(3000);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onRead(); });
    }
    // Only the first request is sent here; each later one goes out from onRead once the previous
    // answer is whole, so a connection never has more than one request in flight.
    void start() { send(); }
    std::vector<qint64> latenciesUs;
    std::vector<int> statuses;
    bool stopped = false;

  private:
    void send()
    {
        // Restarted just before the write, so each latency runs from this request's write to the
        // last byte of its answer.
        m_timer.start();
        m_socket.write(m_next());
    }
    void onRead()
    {
        m_buffer += m_socket.readAll();
        // Loops because one read may bring more than one answer or part of the next. An answer is
        // whole when the header end is found and Content-Length body bytes follow it: headers
        // ending at 100 with length 50 need 154 bytes.
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const qsizetype cl = m_buffer.indexOf("Content-Length: ");
            // The value runs from just after the 16-character "Content-Length: " to the end of its
            // line.
            const qsizetype length =
                m_buffer.mid(cl + 16, m_buffer.indexOf("\r\n", cl) - cl - 16).toLongLong();
            if (m_buffer.size() < end + 4 + length)
                return;
            // Bytes 9 to 11 are the status code that follows "HTTP/1.1 ".
            statuses.push_back(m_buffer.mid(9, 3).toInt());
            m_buffer.remove(0, end + 4 + length);
            latenciesUs.push_back(m_timer.nsecsElapsed() / 1000);
            // Once stopped is set, answers still in flight are counted but nothing new is sent,
            // which lets the drain empty the connections.
            if (!stopped)
                send();
        }
    }
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QElapsedTimer m_timer;
    std::function<QByteArray()> m_next;
};

struct Figures {
    double perSecond = 0;
    double cpuSeconds = 0;
    qint64 medianUs = 0, p99Us = 0;
    int failures = 0;
};

// All connections are opened before the CPU reading and started only after it.
Figures drive(quint16 port, qint64 pid, int connections, int seconds, const std::function<QByteArray()> &next)
{
    std::vector<std::unique_ptr<Connection>> all;
    for (int i = 0; i < connections; ++i)
        all.push_back(std::make_unique<Connection>(port, next));
    const double cpu0 = serverCpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    for (auto &c : all)
        c->start();
    QDeadlineTimer deadline(seconds * 1000);
    // Waits at most 20 ms per call, so the deadline is checked often.
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (auto &c : all)
        c->stopped = true;
    // Elapsed stops at the deadline, while answers that arrive during the 500 ms drain still go
    // into lat and perSecond.
    const double elapsed = wall.nsecsElapsed() / 1e9;
    QDeadlineTimer drain(500);
    while (!drain.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::vector<qint64> lat;
    Figures f;
    for (auto &c : all) {
        lat.insert(lat.end(), c->latenciesUs.begin(), c->latenciesUs.end());
        f.failures +=
            int(std::count_if(c->statuses.begin(), c->statuses.end(), [](int s) { return s != 200; }));
    }
    std::sort(lat.begin(), lat.end());
    f.perSecond = double(lat.size()) / elapsed;
    f.cpuSeconds = serverCpuSeconds(pid) - cpu0;
    if (!lat.empty()) {
        // Indices size/2 and size*99/100: with 1000 latencies these are 500 and 990.
        f.medianUs = lat[lat.size() / 2];
        f.p99Us = lat[lat.size() * 99 / 100];
    }
    return f;
}

// Prints one line per load. With 10000 answers a second over 5 seconds and 2.5 server CPU-seconds,
// CPU shows 50% and 20000 per CPU-second.
void report(const char *what, const Figures &f, int seconds)
{
    // Requests per second of server CPU: what one core serves when the
    // driver on the same machine is not the limit.
    const double perCpuSecond = f.cpuSeconds > 0 ? f.perSecond * seconds / f.cpuSeconds : 0.0;
    std::printf("%-32s %6.0f /s  server CPU %3.0f%%  %6.0f per CPU-second  median %6.2f ms  p99 %6.2f ms"
                "  non-200: %d\n",
                what, f.perSecond, 100.0 * f.cpuSeconds / seconds, perCpuSecond, f.medianUs / 1000.0,
                f.p99Us / 1000.0, f.failures);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Gives the integer after the flag, or fallback when the flag is absent or last; a value that
    // is not a number gives 0.
    const auto option = [&](const char *name, int fallback) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
    };
    const int rows = option("--rows", 1000000);
    const int seconds = option("--seconds", 5);
    const int connections = option("--connections", 8);
    const QString dist = QCoreApplication::applicationDirPath() + QStringLiteral("/../dist");

    QTemporaryDir home;
    if (!copyTree(dist + QStringLiteral("/site"), home.path())) {
        std::fprintf(stderr, "no %s/site: build websvc first\n", qPrintable(dist));
        return 1;
    }
    // No rate limit for the load: every submission comes from 127.0.0.1.
    QFile settings(home.path() + QStringLiteral("/site.cfg"));
    settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Sets the RANK section's perminute and burst in the copied site's settings, replacing the
    // whole file.
    settings.write("[RANK]\r\nperminute=100000000\r\nburst=100000000\r\n");
    settings.close();

    QElapsedTimer t;
    t.start();
    {
        QString error;
        // Opened and dropped within this block, before the seeding connection writes to websvc.db;
        // a failure ends the run with the store's error text.
        auto store = websvc::RankStore::open(QString(), home.path(), &error);
        if (!store) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    {
        // A named connection, so removeDatabase below can drop it once db and q have gone out of
        // scope.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(home.path() + QStringLiteral("/websvc.db"));
        db.open();
        QSqlQuery q(db);
        // One transaction around both inserts, so all the generated rows are committed together.
        db.transaction();
        // Scores spread over 0.1 to 150.0 for one article, as a national list would.
        q.exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                " INSERT INTO results (fileid, name, location, score_tenths, speed, accuracy, right_count,"
                " wrong_count, elapsed_seconds, elapsed_text, delete_count, end_time, account_name, "
                "computer_name,"
                " client_ip, peer, record_hash, received)"
                " SELECT 'qh-autumn', '学生' || i, '校园网', 1 + abs(random()) % 1500, 100, 95, 900, 40, 600,"
                " '10分00秒', 0, '2026/5/4 9:05:03', 'pupil', 'PC', '10.0.0.1', '10.0.0.1', 'seed' || i,"
                " '2026-05-04 09:05:03' FROM n")
                .arg(rows));
        // Counts the seeded rows per fileid and score_tenths into score_counts.
        q.exec(
            QStringLiteral("INSERT INTO score_counts (fileid, score_tenths, n) SELECT fileid, score_tenths,"
                           " count(*) FROM results GROUP BY fileid, score_tenths"));
        db.commit();
        db.close();
    }
    // Called after the block closes, so no QSqlDatabase or QSqlQuery still refers to the seed
    // connection.
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    std::printf("seeded %d results in %.1f s\n", rows, t.nsecsElapsed() / 1e9);

    QProcess server;
    server.setProgram(dist + QStringLiteral("/websvc"));
    // Port 0 lets the system choose a free port.
    server.setArguments(
        {QStringLiteral("--home"), home.path(), QStringLiteral("--port"), QStringLiteral("0")});
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "websvc did not start\n");
        return 1;
    }
    // The port is the second space-separated word of the first line the server writes; a line it
    // cannot read gives 0.
    const quint16 port = quint16(server.readLine().trimmed().split(' ').value(1).toUInt());
    const qint64 pid = server.processId();
    // Ends with a blank line, so every request ends its headers here and carries no body.
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";

    report("GET netlist.asp",
           drive(port, pid, connections, seconds,
                 [&] { return "GET /soft/veda/netlist.asp HTTP/1.1\r\n" + host; }),
           seconds);
    report("GET ranking page (1 connection)",
           drive(port, pid, 1, seconds, [&] { return "GET /rank.asp?fileid=qh-autumn HTTP/1.1\r\n" + host; }),
           seconds);
    // A fixed seed makes the sequence of encoded submissions the same on every run.
    QRandomGenerator random(5);
    int n = 0;
    report("submission + ranking page",
           drive(port, pid, connections, seconds,
                 [&] {
                     // Each request bumps n, so every submission gets its own name and numbers
                     // that vary with n.
                     ++n;
                     const rank::RankRecord r =
                         clientRecord(QStringLiteral("测试%1").arg(n), QStringLiteral("qh-autumn"), 10, 600,
                                      300 + n % 600, 20 + n / 600 % 100);
                     return "GET /rank.asp?rankstr=" + rank::encode(r, random).toLatin1() + " HTTP/1.1\r\n" +
                            host;
                 }),
           seconds);
    // The ranking page with no fileid, on one connection.
    report("GET board", drive(port, pid, 1, seconds, [&] { return "GET /rank.asp HTTP/1.1\r\n" + host; }),
           seconds);
    // Ends the server and waits up to 5 seconds for it to exit.
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
