#include "server/core/headless.h"

#include "common/programfolder.h"
#include "server/core/examhost.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

int g_signalWriteFd = -1;

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalWriteFd, &c, 1);
}

// SIGTERM and SIGINT reach the event loop through a socket pair: a handler
// may do little more than write a byte. Closing puts the previous handlers
// back, so a test process keeps its own.
class StopSignals
{
  public:
    bool open()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fd) != 0)
            return false;
        g_signalWriteFd = m_fd[1];
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, &m_oldTerm);
        sigaction(SIGINT, &sa, &m_oldInt);
        m_installed = true;
        return true;
    }
    ~StopSignals()
    {
        if (m_installed) {
            sigaction(SIGTERM, &m_oldTerm, nullptr);
            sigaction(SIGINT, &m_oldInt, nullptr);
            g_signalWriteFd = -1;
        }
        for (int fd : m_fd)
            if (fd >= 0)
                ::close(fd);
    }
    int readFd() const { return m_fd[0]; }

  private:
    int m_fd[2] = {-1, -1};
    bool m_installed = false;
    struct sigaction m_oldTerm = {}, m_oldInt = {};
};

struct Output {
    std::FILE *out, *err;

    // Event lines are buffered (thousands of candidates log thousands of
    // lines); lines a watcher waits for are flushed at once.
    void say(const QString &line, bool flush = false) const
    {
        std::fputs(line.toUtf8().constData(), out);
        std::fputc('\n', out);
        if (flush)
            std::fflush(out);
    }
    void complain(const QString &line) const
    {
        std::fputs(line.toUtf8().constData(), err);
        std::fputc('\n', err);
        std::fflush(err);
    }
};

QString exportNameText()
{
    return QStringLiteral("文件名须以 csv、txt 或 xls 结尾。");
}

// Writes the table where --export says, by the name's ending.
bool exportTable(ExamHost &host, const QString &path, const Output &io)
{
    QString written, error;
    bool ok = false;
    switch (scoreexport::formatFor(path)) {
    case scoreexport::Format::Csv:
        ok = host.writePlain(path, true, &written, &error);
        break;
    case scoreexport::Format::Txt:
        ok = host.writePlain(path, false, &written, &error);
        break;
    case scoreexport::Format::Xls: {
        written = path;
        if (!scoreexport::WorkbookExport::available()) {
            error = QStringLiteral("未找到 LibreOffice Calc。");
            break;
        }
        QEventLoop wait;
        QObject::connect(&host.workbook(), &scoreexport::WorkbookExport::finished, &wait,
                         [&](bool done, const QString &why) {
                             ok = done;
                             error = why;
                             wait.quit();
                         });
        host.startWorkbook(path);
        wait.exec();
        break;
    }
    case scoreexport::Format::None:
        error = exportNameText();
        break;
    }
    if (ok)
        io.say(QStringLiteral("exported ") + written);
    else
        io.complain(
            QStringLiteral("examhost：导出到 %1 失败：%2").arg(written.isEmpty() ? path : written, error));
    return ok;
}

} // namespace

int runHeadless(const QStringList &arguments)
{
    ExamHost host;
    return runHeadless(host, arguments, stdout, stderr);
}

int runHeadless(ExamHost &host, const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    const Output io{out, err};
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("examhost：不带窗口运行的局域网考试服务端"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("不显示窗口，只运行服务。")});
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("程序文件夹（其中有 svr.cfg）。"), QStringLiteral("目录")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("本次运行使用的端口；0 表示任选一个空闲端口。"),
                      QStringLiteral("端口")});
    parser.addOption(
        {QStringLiteral("paper"), QStringLiteral("试卷文本文件（GBK 编码）。"), QStringLiteral("文件")});
    parser.addOption({QStringLiteral("export"),
                      QStringLiteral("退出时把成绩表写到这个文件（.csv、.txt 或 .xls）。"),
                      QStringLiteral("文件")});
    if (!parser.parse(arguments)) {
        io.complain(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        io.say(parser.helpText(), true);
        return 0;
    }
    if (parser.isSet(QStringLiteral("home")))
        programfolder::setPath(parser.value(QStringLiteral("home")));

    int port = host.loadSettings();
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        port = parser.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port < 0 || port > 65535) {
            io.complain(QStringLiteral("examhost：--port 须为 0 到 65535 之间的整数。"));
            return 2;
        }
    }
    // A name no writer takes is refused now, not after the whole exam.
    if (parser.isSet(QStringLiteral("export")) &&
        scoreexport::formatFor(parser.value(QStringLiteral("export"))) == scoreexport::Format::None) {
        io.complain(QStringLiteral("examhost：--export ") + exportNameText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("paper"))) {
        const QString file = parser.value(QStringLiteral("paper"));
        QString why;
        if (!host.loadPaperFile(file, &why)) {
            io.complain(QStringLiteral("examhost：无法读取试卷文件 %1：%2").arg(file, why));
            return 1;
        }
        io.say(host.paper().statusText(QString::number(host.paper().minutes)));
    }

    // Lines flow only while this run lasts; the host may outlive it.
    QObject lines;
    QObject::connect(&host.service(), &ExamService::logLine, &lines, [&io](const QString &l) { io.say(l); });
    QObject::connect(&host.service(), &ExamService::problem, &lines,
                     [&io](const QString &l) { io.complain(l); });

    StopSignals stopSignals;
    if (!stopSignals.open()) {
        io.complain(QStringLiteral("examhost：无法接收停止信号（socketpair 失败）。"));
        return 1;
    }
    QSocketNotifier notifier(stopSignals.readFd(), QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(stopSignals.readFd(), &c, 1);
        loop.quit();
    });

    QString error;
    if (!host.start(port, &error)) {
        io.complain(QStringLiteral("examhost：在端口 %1 上无法启动服务：%2").arg(port).arg(error));
        return 1;
    }
    io.say(QStringLiteral("listening %1").arg(host.service().serverPort()), true);
    loop.exec();

    host.service().stop();
    int code = 0;
    if (parser.isSet(QStringLiteral("export")) &&
        !exportTable(host, parser.value(QStringLiteral("export")), io))
        code = 1;
    std::fflush(out);
    return code;
}
