// Load driver for examhost: N candidates at once on loopback, each from an
// address of its own (127.0.x.y, as a lab has one machine per candidate),
// logging in, fetching a 3000-character paper with the client's CONTINUE flow
// control, reporting one result and saying goodbye. Starts the server itself
// in headless mode, bounded in count and time, and prints wall time, the
// server's CPU time and peak memory, the honest logins' latency and whether
// every result reached the exported table.
//
// The soak adds hostile hosts while the class sits the exam: one that asks
// for the paper again and again and never reads, one that floods logins,
// and connections that never say anything.
//
// Any server that takes examhost's headless arguments can stand in for it, as
// tests/load/asyncioserver.py does for a comparison; ZUVE_POLL_DISPATCHER=1
// in the environment runs examhost on Qt's own dispatcher instead of epoll.
//
//   loaddriver [--examhost PATH] [--candidates N] [--timeout SECONDS]
//              [--readerless] [--flood LOGINS] [--idle CONNECTIONS] [--spread MS]

#include "common/gbk.h"
#include "common/lanmsg.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

struct Candidate {
    QTcpSocket socket;
    QByteArray buffer;
    enum Stage { Connecting, LoggingIn, Fetching, Done } stage = Connecting;
    QString admission;
    QElapsedTimer loginClock; // from the connect to the LOGINOK
    qint64 loginMs = -1;
};

// The i-th loopback address of a block: 127.<block>.x.y, y from 1 to 250.
QHostAddress loopback(int block, int i)
{
    return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(block).arg(i / 250).arg(1 + i % 250));
}

qint64 peakRssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double cpuSeconds(qint64 pid)
{
    // The scheduler's own count in nanoseconds: the clock ticks of stat are
    // 10 ms, too coarse for a class of a hundred (a few ticks in all).
    // Summed over the process's threads.
    double ns = 0;
    bool ok = false;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile precise(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (precise.open(QIODevice::ReadOnly)) {
            bool read = false;
            ns += precise.readAll().split(' ').value(0).toDouble(&read);
            ok = ok || read;
        }
    }
    if (ok)
        return ns / 1e9;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the ")" of the command name; utime and stime are 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void raiseFileLimit()
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"examhost", "examhost executable", "PATH",
                 QCoreApplication::applicationDirPath() + "/../../dist/examhost"});
    p.addOption({"candidates", "number of candidates (at most 10000)", "N", "1000"});
    p.addOption({"timeout", "give up after this many seconds", "S", "120"});
    p.addOption({"readerless", "add a host that asks for the paper without end and never reads"});
    p.addOption({"flood", "add a host that sends this many logins at once", "LOGINS", "0"});
    p.addOption({"idle", "add this many connections that never send anything", "N", "0"});
    p.addOption(
        {"spread", "candidates start over this many ms, as a class does, not all at once", "MS", "0"});
    p.process(app);
    const int n = std::clamp(p.value("candidates").toInt(), 1, 10000);
    const int timeoutS = std::clamp(p.value("timeout").toInt(), 1, 600);
    raiseFileLimit();

    QTemporaryDir home;
    {
        QFile cfg(home.filePath("svr.cfg"));
        cfg.open(QIODevice::WriteOnly);
        cfg.write("[OPTION]\r\ntime=10\r\nmulti=NOMULTI\r\nsel=ALLOWSEL\r\n[SVR]\r\nport=5000\r\n");
        QFile paper(home.filePath("paper.txt"));
        paper.open(QIODevice::WriteOnly);
        const QString sample = QString::fromUtf8("春眠不觉晓处处闻啼鸟夜来风雨声花落知多少");
        QString text;
        while (text.size() < 3000)
            text += sample;
        paper.write(gbk::encode(text.left(3000)));
    }
    const QString exportPath = home.filePath("scores.csv");

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(p.value("examhost"), {"--headless", "--home", home.path(), "--port", "0", "--paper",
                                       home.filePath("paper.txt"), "--export", exportPath});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(p.value("examhost")));
        return 1;
    }
    quint16 port = 0;
    QElapsedTimer startWait;
    startWait.start();
    while (port == 0 && startWait.elapsed() < 10000) {
        server.waitForReadyRead(100);
        while (server.canReadLine()) {
            const QByteArray line = server.readLine().trimmed();
            if (line.startsWith("listening "))
                port = quint16(line.mid(10).toUInt());
        }
    }
    if (port == 0) {
        std::fprintf(stderr, "examhost did not report its port\n");
        server.kill();
        return 1;
    }
    // The server's own log would fill the pipe: drain it as it comes.
    QObject::connect(&server, &QProcess::readyReadStandardOutput, [&] { server.readAllStandardOutput(); });

    const double cpuBefore = cpuSeconds(server.processId());
    const QString sep = QStringLiteral("$#");
    int finished = 0, papersOk = 0, failures = 0;
    std::vector<std::unique_ptr<Candidate>> candidates;
    candidates.reserve(size_t(n));
    QElapsedTimer wall;
    wall.start();

    // The hostile hosts go first, so the class meets them at their worst.
    std::vector<std::unique_ptr<QTcpSocket>> hostile;
    if (p.isSet("readerless")) {
        auto s = std::make_unique<QTcpSocket>();
        s->setReadBufferSize(1); // reads nothing more; the kernel's buffers fill up
        s->bind(loopback(200, 0));
        QTcpSocket *sp = s.get();
        QObject::connect(sp, &QTcpSocket::connected, [sp] {
            const QByteArray request = lanmsg::buildGetPaper().toLatin1();
            sp->write(request.repeated(200000)); // 2.4 MB of requests
        });
        s->connectToHost(QHostAddress::LocalHost, port);
        hostile.push_back(std::move(s));
    }
    if (const int logins = std::clamp(p.value("flood").toInt(), 0, 1000000); logins > 0) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(loopback(201, 0));
        QTcpSocket *sp = s.get();
        QObject::connect(sp, &QTcpSocket::readyRead, [sp] { sp->readAll(); });
        QObject::connect(sp, &QTcpSocket::connected, [sp, logins] {
            QByteArray bytes;
            for (int i = 0; i < logins; ++i)
                bytes += gbk::encode(lanmsg::build(
                    lanmsg::Login{QStringLiteral("F%1").arg(i), QString::fromUtf8("洪水"), "10.1", {}}));
            sp->write(bytes);
        });
        s->connectToHost(QHostAddress::LocalHost, port);
        hostile.push_back(std::move(s));
    }
    for (int i = 0, idle = std::clamp(p.value("idle").toInt(), 0, 10000); i < idle; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(loopback(202, i / 100)); // a hundred from each of a few hosts
        s->connectToHost(QHostAddress::LocalHost, port);
        hostile.push_back(std::move(s));
    }

    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<Candidate>();
        Candidate *cp = c.get();
        cp->admission = QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0'));
        QObject::connect(&cp->socket, &QTcpSocket::connected, [cp] {
            cp->stage = Candidate::LoggingIn;
            cp->socket.write(gbk::encode(
                lanmsg::build(lanmsg::Login{cp->admission, QString::fromUtf8("考生"), "10.1", {}})));
        });
        QObject::connect(&cp->socket, &QTcpSocket::readyRead, [&, cp] {
            cp->buffer += cp->socket.readAll();
            if (cp->stage == Candidate::LoggingIn) {
                if (!cp->buffer.contains("#LOGINOK#"))
                    return;
                cp->loginMs = cp->loginClock.elapsed();
                cp->buffer.clear();
                cp->stage = Candidate::Fetching;
                cp->socket.write(gbk::encode(lanmsg::buildGetPaper()));
                return;
            }
            if (cp->stage != Candidate::Fetching)
                return;
            // As the client does: every read that does not end the paper is answered.
            if (!cp->buffer.endsWith("$#")) {
                cp->socket.write(gbk::encode(lanmsg::buildContinue()));
                return;
            }
            const auto paper = lanmsg::readPaper(gbk::decode(cp->buffer));
            if (paper && paper->text.size() == 3000)
                ++papersOk;
            cp->stage = Candidate::Done;
            cp->socket.write(gbk::encode(lanmsg::build(
                lanmsg::Score{QString::fromUtf8("试卷"), cp->admission, QString::fromUtf8("考生"),
                              QString::fromUtf8("1分"), "100", "0", "100%", "100", "95"})));
            cp->socket.write(gbk::encode(lanmsg::build(lanmsg::Quit{cp->admission})));
            ++finished;
            if (finished + failures == n)
                app.quit();
        });
        QObject::connect(&cp->socket, &QTcpSocket::errorOccurred, [&, cp](QAbstractSocket::SocketError e) {
            if (cp->stage == Candidate::Done || e == QAbstractSocket::RemoteHostClosedError)
                return;
            ++failures;
            std::fprintf(stderr, "%s: %s\n", qPrintable(cp->admission), qPrintable(cp->socket.errorString()));
            if (finished + failures == n)
                app.quit();
        });
        cp->socket.bind(loopback(0, i));
        const int spreadMs = std::clamp(p.value("spread").toInt(), 0, 60000);
        QTimer::singleShot(spreadMs * i / n, &app, [cp, port] {
            cp->loginClock.start();
            cp->socket.connectToHost(QHostAddress::LocalHost, port);
        });
        candidates.push_back(std::move(c));
    }
    QTimer::singleShot(timeoutS * 1000, &app, [&] {
        std::fprintf(stderr, "timed out after %d s\n", timeoutS);
        app.quit();
    });
    app.exec();
    const double wallS = wall.elapsed() / 1000.0;

    // Let the last results and goodbyes arrive, then stop the server, which exports the table.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 20);
    const double cpu = cpuSeconds(server.processId()) - cpuBefore;
    const qint64 rssKb = peakRssKb(server.processId());
    server.terminate();
    const bool stopped = server.waitForFinished(30000) && server.exitStatus() == QProcess::NormalExit &&
                         server.exitCode() == 0;

    int rows = 0;
    QFile csv(exportPath);
    if (csv.open(QIODevice::ReadOnly)) {
        const QStringList lines = gbk::decode(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
        for (const QString &l : lines)
            if (l.startsWith(QString::fromUtf8("试卷,")) && l.endsWith(",95"))
                ++rows;
    }
    const bool allIn = rows == n && papersOk == n && failures == 0 && stopped;
    if (!stopped)
        std::printf("examhost did not stop cleanly on SIGTERM\n");
    std::printf("candidates %d, finished %d, papers whole %d, failures %d\n", n, finished, papersOk,
                failures);
    std::printf("wall %.2f s, server cpu %.3f s (%.3f ms per candidate), server peak memory %.1f MB\n", wallS,
                cpu, cpu * 1000.0 / n, rssKb / 1024.0);
    std::vector<qint64> logins;
    for (const auto &c : candidates)
        if (c->loginMs >= 0)
            logins.push_back(c->loginMs);
    std::sort(logins.begin(), logins.end());
    if (!logins.empty())
        std::printf("honest logins %zu: p50 %lld ms, p99 %lld ms, max %lld ms\n", logins.size(),
                    static_cast<long long>(logins[logins.size() / 2]),
                    static_cast<long long>(logins[std::min(logins.size() - 1, logins.size() * 99 / 100)]),
                    static_cast<long long>(logins.back()));
    std::printf("result rows in the exported table: %d of %d: %s\n", rows, n,
                allIn ? "all results in" : "RESULTS MISSING");
    return allIn ? 0 : 1;
}
