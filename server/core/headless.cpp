/*
 * Runs the exam server without a window. It applies command-line options to the host, opens or
 * resumes the results journal, and listens until SIGTERM or SIGINT arrives through a socket pair
 * watched by a local event loop. It then stops the service, flushes the journal and, with
 * --export, writes the table, falling back to a timestamped CSV beside the program when that
 * fails. Protocol lines go to the output stream and failures to the error stream. Bad arguments
 * return 2, runtime failures return 1, and success returns 0.
 */
#include "server/core/headless.h"

#include "common/programfolder.h"
#include "server/core/examhost.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The write end of the socket pair, which is the handler's only state; StopSignals::open sets it
// and the destructor puts it back to -1.
int g_signalWriteFd = -1;

void onSignal(int)
{
    // The byte's value carries nothing; only its arrival makes the read end readable and wakes the
    // notifier.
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
        // m_fd[0] is watched by the event loop; m_fd[1] is the end onSignal writes into.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fd) != 0)
            return false;
        g_signalWriteFd = m_fd[1];
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal resume rather than fail with
        // EINTR.
        sa.sa_flags = SA_RESTART;
        // The previous handlers are saved here so the destructor can reinstall them.
        sigaction(SIGTERM, &sa, &m_oldTerm);
        sigaction(SIGINT, &sa, &m_oldInt);
        m_installed = true;
        return true;
    }
    ~StopSignals()
    {
        // Handlers are restored only if open installed them, since m_oldTerm and m_oldInt are
        // meaningful only then.
        if (m_installed) {
            sigaction(SIGTERM, &m_oldTerm, nullptr);
            sigaction(SIGINT, &m_oldInt, nullptr);
            g_signalWriteFd = -1;
        }
        // Both ends are closed whatever open achieved; entries still at -1 are skipped.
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

    // Every line goes out whole as it is written (the stream is line
    // buffered): a killed server's log ends at its last event.
    void say(const QString &line, bool = false) const
    {
        std::fputs(line.toUtf8().constData(), out);
        std::fputc('\n', out);
    }
    // The error stream is flushed after each line, so a complaint is visible at once even when err
    // is fully buffered.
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
    // formatFor picks the writer from the path's ending; Csv and Txt share writePlain, and the
    // bool selects the CSV form.
    switch (scoreexport::formatFor(path)) {
    case scoreexport::Format::Csv:
        ok = host.writePlain(path, true, &written, &error);
        break;
    case scoreexport::Format::Txt:
        ok = host.writePlain(path, false, &written, &error);
        break;
    // The workbook is written asynchronously, so a local event loop blocks here until finished
    // reports the outcome into ok and error.
    case scoreexport::Format::Xls: {
        written = path;
        if (!scoreexport::WorkbookExport::available()) {
            error = QStringLiteral("未找到 LibreOffice Calc。");
            break;
        }
        QEventLoop wait;
        // Using &wait as the context ends the connection when the loop goes out of scope, so a
        // late finished signal cannot reach the dead references.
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
    // With line buffering, each say reaches the stream at its newline.
    std::setvbuf(out, nullptr, _IOLBF, 0);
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
    parser.addOption({QStringLiteral("listen"), QStringLiteral("只在这个地址上监听（默认：所有地址）。"),
                      QStringLiteral("地址")});
    parser.addOption({QStringLiteral("whole-time"),
                      QStringLiteral("按全程计分：试卷成绩按试卷的全部时间计算，提前交卷不再占优。")});
    parser.addOption({QStringLiteral("pin"),
                      QStringLiteral("本次考试的考试口令（字母和数字，至多16个）；考生登录时须填写。"),
                      QStringLiteral("口令")});
    parser.addOption({QStringLiteral("resume"),
                      QStringLiteral("恢复上次运行中未导出的成绩（程序文件夹中的 results.journal）。")});
    // A parse error returns 2 before the host is touched.
    if (!parser.parse(arguments)) {
        io.complain(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        io.say(parser.helpText(), true);
        return 0;
    }
    // The folder must be set before loadSettings so that svr.cfg is read from it.
    if (parser.isSet(QStringLiteral("home")))
        programfolder::setPath(parser.value(QStringLiteral("home")));

    // The port from the settings is the default; --port replaces it for this run only.
    int port = host.loadSettings();
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        port = parser.value(QStringLiteral("port")).toInt(&ok);
        // Values from 0 to 65535 pass; "-1", "65536" or "abc" return 2.
        if (!ok || port < 0 || port > 65535) {
            io.complain(QStringLiteral("examhost：--port 须为 0 到 65535 之间的整数。"));
            return 2;
        }
    }
    // A name no writer takes, or a folder that cannot be written, is refused
    // now, not after the whole exam.
    if (parser.isSet(QStringLiteral("export"))) {
        const QString path = parser.value(QStringLiteral("export"));
        if (scoreexport::formatFor(path) == scoreexport::Format::None) {
            io.complain(QStringLiteral("examhost：--export ") + exportNameText());
            return 2;
        }
        // The check applies to the file's folder, not the file: for "out/r.csv" it is the absolute
        // out directory, which must exist and be writable.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) {
            io.complain(
                QStringLiteral("examhost：--export 的文件夹 %1 不存在或不能写入。").arg(folder.filePath()));
            return 2;
        }
    }
    if (parser.isSet(QStringLiteral("pin"))) {
        // Only for this run: svr.cfg keeps the window's PIN.
        const QString pin = parser.value(QStringLiteral("pin"));
        // A PIN is accepted only if cleanPin leaves it unchanged, so any character or length that
        // cleanPin would strip makes it refused.
        if (PaperConfig::cleanPin(pin) != pin) {
            io.complain(QStringLiteral("examhost：--pin 只能由字母和数字组成，至多16个。"));
            return 2;
        }
        host.paper().pin = pin;
    }
    // The service listens on every address unless --listen parses as one address; text that does
    // not parse returns 2.
    QHostAddress address = QHostAddress::Any;
    if (parser.isSet(QStringLiteral("listen")) &&
        !address.setAddress(parser.value(QStringLiteral("listen")))) {
        io.complain(QStringLiteral("examhost：--listen 须为一个 IP 地址，例如 192.168.1.10。"));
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

    if (parser.isSet(QStringLiteral("whole-time")))
        host.paper().wholeTime = true;

    // Lines flow only while this run lasts; the host may outlive it.
    QObject lines;
    // The lambdas hold io by reference, and io lives only in this call; binding them to lines ends
    // the connections when the function returns.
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
    // The byte is read off so the read end stops being readable, then the loop quits.
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(stopSignals.readFd(), &c, 1);
        loop.quit();
    });

    // Every result goes to the journal first, so a kill loses nothing.
    QString error;
    // The journal is resumed only when asked and there is something to resume. Otherwise a fresh
    // journal starts, and startJournal reports in kept where earlier unexported results were set
    // aside.
    if (parser.isSet(QStringLiteral("resume")) && host.hasUnexportedResults()) {
        if (!host.resumeResults(&error)) {
            io.complain(QStringLiteral("examhost：") + error);
            return 1;
        }
        io.say(QStringLiteral("resumed %1 rows").arg(host.table().count()), true);
    } else {
        QString kept;
        if (!host.startJournal(&error, &kept)) {
            io.complain(QStringLiteral("examhost：") + error);
            return 1;
        }
        if (!kept.isEmpty())
            io.complain(
                QStringLiteral("examhost：上次未导出的成绩已保留在 %1（用 --resume 可恢复）。").arg(kept));
    }
    // Journal failures are connected only once the journal is open, and are reported on the error
    // stream.
    QObject::connect(&host.journal(), &ResultsJournal::failed, &lines,
                     [&io](const QString &l) { io.complain(QStringLiteral("examhost：") + l); });

    if (!host.service().start(address, port, &error)) {
        io.complain(QStringLiteral("examhost：在端口 %1 上无法启动服务：%2").arg(port).arg(error));
        return 1;
    }
    // The bound port is printed, which is the only way to learn it when --port 0 took a free one.
    io.say(QStringLiteral("listening %1").arg(host.service().serverPort()), true);
    loop.exec();

    // The service stops first so no result arrives during export, then the journal is flushed to
    // disk.
    host.service().stop();
    host.journal().flush();
    int code = 0;
    // A failed export makes the exit code 1 and triggers the fallback below.
    if (parser.isSet(QStringLiteral("export")) &&
        !exportTable(host, parser.value(QStringLiteral("export")), io)) {
        code = 1;
        // The results stay on disk in any case: the journal, and a table
        // beside it that any spreadsheet opens.
        const QString fallback =
            programfolder::writablePath(QStringLiteral("results-unexported-%1.csv")
                                            .arg(host.now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QString written, why;
        // If the fallback also fails, the message points to the journal, which --resume reads
        // back.
        if (scoreexport::writeCsv(host.table(), fallback, host.now(), &written, &why))
            io.complain(QStringLiteral("examhost：成绩已另存到 %1。").arg(written));
        else
            io.complain(QStringLiteral("examhost：成绩仍在 %1 中（可用 --resume 恢复）：%2")
                            .arg(host.journal().path(), why));
    }
    // The final flush covers an out stream whose last line lacked a newline.
    std::fflush(out);
    return code;
}
