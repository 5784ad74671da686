#include "server/app/headless.h"

#include "common/programfolder.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/portrules.h"
#include "server/core/scoreexport.h"
#include "server/core/scoretable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

int g_signalFd[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd[1], &c, 1);
}

// Event lines are buffered (thousands of candidates log thousands of lines);
// lines a watcher waits for are flushed at once.
void say(const QString &line, bool flush = false)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    if (flush)
        std::fflush(stdout);
}

void complain(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

int runHeadless(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("examhost: LAN exam server without a window"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run the service without a window.")});
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("Program folder (svr.cfg)."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port for this run; 0 = any free port."),
                      QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("paper"), QStringLiteral("Paper text file (GBK)."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("export"),
                      QStringLiteral("Write the score table here on exit (.csv/.txt/.xls)."),
                      QStringLiteral("FILE")});
    if (!parser.parse(arguments)) {
        complain(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        say(parser.helpText());
        return 0;
    }
    if (parser.isSet(QStringLiteral("home")))
        programfolder::setPath(parser.value(QStringLiteral("home")));

    PaperConfig paper;
    paper.load();
    const auto startup = portrules::startupPort(portrules::readStored());
    if (startup.writeBack)
        portrules::writeStored(QString::number(portrules::kDefaultPort));
    int port = startup.port;
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        port = parser.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port < 0 || port > 65535) {
            complain(QStringLiteral("examhost: --port must be 0 to 65535"));
            return 2;
        }
    }
    if (parser.isSet(QStringLiteral("paper"))) {
        QString raw;
        if (!PaperConfig::readPaperFile(parser.value(QStringLiteral("paper")), &raw)) {
            complain(QStringLiteral("examhost: cannot read the paper file ") +
                     parser.value(QStringLiteral("paper")));
            return 1;
        }
        paper.text = PaperConfig::clean(raw);
        say(paper.statusText(QString::number(paper.minutes)));
    }

    ScoreTable table;
    ExamService service(&table, &paper);
    QObject::connect(&service, &ExamService::logLine, [](const QString &l) { say(l); });
    QObject::connect(&service, &ExamService::problem, [](const QString &l) { complain(l); });

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0) {
        complain(QStringLiteral("examhost: socketpair failed"));
        return 1;
    }
    QSocketNotifier notifier(g_signalFd[0], QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFd[0], &c, 1);
        loop.quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    QString error;
    if (!service.start(port, &error)) {
        complain(QStringLiteral("端口被占用，请检查本软件是否已经运行。") + QStringLiteral(" (") + error +
                 u')');
        return 1;
    }
    say(QStringLiteral("listening %1").arg(service.serverPort()), true);
    loop.exec();

    service.stop();
    int code = 0;
    if (parser.isSet(QStringLiteral("export"))) {
        const QString path = parser.value(QStringLiteral("export"));
        const QDateTime now = QDateTime::currentDateTime();
        QString written;
        bool ok = false;
        switch (scoreexport::formatFor(path)) {
        case scoreexport::Format::Csv:
            ok = scoreexport::writeCsv(table, path, now, &written, &error);
            break;
        case scoreexport::Format::Txt:
            ok = scoreexport::writeTxt(table, path, now, &written, &error);
            break;
        case scoreexport::Format::Xls: {
            written = path;
            if (!scoreexport::WorkbookExport::available()) {
                error = QStringLiteral("LibreOffice Calc is not installed");
                break;
            }
            scoreexport::WorkbookExport workbook;
            QEventLoop wait;
            QObject::connect(&workbook, &scoreexport::WorkbookExport::finished, &wait,
                             [&](bool done, const QString &why) {
                                 ok = done;
                                 error = why;
                                 wait.quit();
                             });
            workbook.start(table, programfolder::file(QStringLiteral("templet.dll")), path);
            wait.exec();
            break;
        }
        case scoreexport::Format::None:
            error = QStringLiteral("the file name must end in csv, txt or xls");
            break;
        }
        if (ok) {
            say(QStringLiteral("exported ") + written);
        } else {
            complain(QStringLiteral("examhost: export to %1 failed: %2")
                         .arg(written.isEmpty() ? path : written, error));
            code = 1;
        }
    }
    std::fflush(stdout);
    ::close(g_signalFd[0]);
    ::close(g_signalFd[1]);
    return code;
}
