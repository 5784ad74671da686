// Load driver for examhost: N candidates at once on 127.0.0.1, each logging
// in, fetching a 3000-character paper with the client's CONTINUE flow
// control, reporting one result and saying goodbye. Starts the server itself
// in headless mode, bounded in count and time, and prints wall time, the
// server's CPU time and whether every result reached the score table.
//
//   loaddriver [--examhost PATH] [--candidates N] [--timeout SECONDS]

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
};

double cpuSeconds(qint64 pid)
{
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
        cp->socket.connectToHost(QHostAddress::LocalHost, port);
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
    std::printf("wall %.2f s, server cpu %.3f s (%.3f ms per candidate)\n", wallS, cpu, cpu * 1000.0 / n);
    std::printf("result rows in the exported table: %d of %d: %s\n", rows, n,
                allIn ? "all results in" : "RESULTS MISSING");
    return allIn ? 0 : 1;
}
