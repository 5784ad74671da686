// The main of every test program: an event loop for sockets and timers, and
// a QApplication where the program drives widgets (offscreen unless told otherwise).
#ifdef ZUVE_TEST_WIDGETS
#include <QApplication>
#include <QTemporaryFile>

#include <memory>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef ZUVE_TEST_EPOLL
#include "server/core/epolldispatcher.h"
#endif

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Each test program gets a home of its own for the user's settings and
    // data (the exam lock's registry, the user's data folder), so programs
    // that ctest runs side by side never see each other's, nor the real user's.
    QTemporaryDir userHome(QDir::tempPath() + QStringLiteral("/zuve-test-home-XXXXXX"));
    if (userHome.isValid()) {
        const QByteArray home = QFile::encodeName(userHome.path());
        qputenv("XDG_CONFIG_HOME", home + "/config");
        qputenv("XDG_DATA_HOME", home + "/data");
        qputenv("XDG_CACHE_HOME", home + "/cache");
    }
#ifdef ZUVE_TEST_WIDGETS
    // Offscreen on the 1024×768 screen of a school computer, not the
    // platform's 800×600: windows are placed as they are on the desktop.
    std::unique_ptr<QTemporaryFile> screen;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        screen = std::make_unique<QTemporaryFile>();
        if (screen->open()) {
            screen->write(R"({"screens": [{"name": "school", "x": 0, "y": 0, "width": 1024, "height": 768,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})");
            screen->flush();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen->fileName()));
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
#endif
#ifdef ZUVE_TEST_EPOLL
    // The same tests again on the dispatcher examhost runs on.
    QCoreApplication::setEventDispatcher(new EpollDispatcher);
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
