/*
 * Parses the command line, opens the ranking store in a writable state folder, starts the web
 * service and runs the Qt event loop until SIGTERM or SIGINT. The content folder and the store are
 * settled before listening, and signal handlers are installed only once the port is bound. Exit
 * codes are 0 for help, 2 for bad arguments or a missing content folder, and 1 when the store, the
 * bind or the socket pair fails; otherwise the event loop's code is returned. A stop signal writes
 * one byte into a socket pair, and a notifier on the other end quits the loop, so the handler
 * itself touches no Qt state.
 */
#include "websvc/core/serverapp.h"

#include "common/programfolder.h"

#include "websvc/core/webservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace websvc
{

namespace
{

// Write end of the stop socket pair. It is set before the handlers are installed, so onSignal
// never sees -1.
int g_signalFd = -1;

void onSignal(int)
{
    const char c = 1;
    // Only write(), which may be called from a signal handler; the byte's value is never read,
    // only the readiness of the other end. A failed write is ignored because a handler has no
    // useful way to report it.
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd, &c, 1);
}

void complain(const QString &text)
{
    // One line on stderr, in UTF-8.
    std::fprintf(stderr, "websvc：%s\n", text.toUtf8().constData());
}

} // namespace

int runServer(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("青禾打字通的网络服务：文章、资讯、升级和全国排名。"));
    parser.addHelpOption();
    const QCommandLineOption home(
        QStringLiteral("home"), QStringLiteral("内容文件夹（默认：程序旁的 site）。"), QStringLiteral("DIR"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("监听地址（默认 127.0.0.1）。"),
                                    QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("端口（默认 8080，0 为任一空闲端口）。"),
                                  QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral("PostgreSQL 数据库地址 postgresql://…（默认：内容文件夹中的 SQLite）。"),
        QStringLiteral("URL"));
    parser.addOptions({home, listen, port, db});
    if (!parser.parse(arguments)) {
        complain(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return 0;
    }
    // Without --home the content folder is "site" beside the executable.
    const QString homeDir = parser.isSet(home)
                                ? parser.value(home)
                                : QCoreApplication::applicationDirPath() + QStringLiteral("/site");
    if (!QDir(homeDir).exists()) {
        complain(QStringLiteral("内容文件夹不存在：") + homeDir);
        return 2;
    }
    QHostAddress address;
    bool portOk = false;
    // toUInt rejects signs and non-digits, and values above 65535 are refused below. Port 0 passes
    // and means any free port; the port actually bound is what listen returns.
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!address.setAddress(parser.value(listen)) || !portOk || portNumber > 65535) {
        complain(QStringLiteral("监听地址或端口不对。"));
        return 2;
    }

    QString error;
    // The content folder may be installed read-only; the database then lives
    // in the service user's data folder (the unit points XDG_DATA_HOME at its
    // state directory).
    programfolder::setPath(homeDir);
    const QString stateDir = programfolder::writableFolder();
    QDir().mkpath(stateDir);
    const std::unique_ptr<RankStore> store = RankStore::open(parser.value(db), stateDir, &error);
    if (!store) {
        complain(error);
        return 1;
    }
    ContentFolder folder(homeDir);
    WebService service(folder, *store);
    // 0 means the bind failed; otherwise this is the real port, which differs from portNumber when
    // 0 was asked for.
    const quint16 bound = service.listen(address, quint16(portNumber));
    if (bound == 0) {
        complain(QStringLiteral("无法监听 %1:%2。").arg(address.toString()).arg(portNumber));
        return 1;
    }

    // SIGTERM and SIGINT reach the event loop through a socket pair.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        complain(QStringLiteral("无法接收停止信号。"));
        return 1;
    }
    // The handler only ever writes to fds[1]; fds[0] is what the notifier watches.
    g_signalFd = fds[1];
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [] { QCoreApplication::quit(); });

    // Printed only after binding succeeded, so a parent reading stdout learns the real port;
    // flushed because stdout is block-buffered when piped.
    std::printf("listening %u\n", unsigned(bound));
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    // Default handlers come back before the sockets close, so a late signal never writes to a
    // closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    ::close(fds[0]);
    ::close(fds[1]);
    std::fprintf(stderr, "websvc: stopped\n");
    return code;
}

} // namespace websvc
