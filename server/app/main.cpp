// examhost: the LAN exam server. A window by default; --headless runs the
// service alone (see headless.h).
#include "server/app/windows/frmServer.h"
#include "server/core/epolldispatcher.h"
#include "server/core/examhost.h"
#include "server/core/headless.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    // Qt's own event dispatcher costs about half the CPU of the glib one with
    // a thousand candidates connected; it must be chosen before the application exists.
    // (An explicit QT_NO_GLIB=0 in the environment keeps glib, for comparing the two.)
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");

    // One socket per candidate: a large class needs more than the usual 1024 descriptors.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    bool headless = false;
    for (int i = 1; i < argc; ++i)
        headless = headless || std::strcmp(argv[i], "--headless") == 0;

    if (headless) {
        // Headless is all network: epoll keeps a pass's cost to the sockets that are ready.
        // (ZUVE_POLL_DISPATCHER=1 keeps Qt's own, for comparing the two.)
        if (!qEnvironmentVariableIsSet("ZUVE_POLL_DISPATCHER"))
            QCoreApplication::setEventDispatcher(new EpollDispatcher);
        QCoreApplication app(argc, argv);
        setUpExamHostApp(app);
        return runHeadless(app.arguments());
    }
    QApplication app(argc, argv);
    setUpExamHostApp(app);
    frmServer window;
    window.show();
    return app.exec();
}
