// The epoll dispatcher's own duties, beyond what the service's tests exercise
// through sockets: timers in order, wake-ups from other threads, and notifiers
// sharing one descriptor. This program runs on that dispatcher (see main.cpp).
#include "server/core/epolldispatcher.h"
#include "support/pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

TEST(EpollDispatcher, isTheOneRunning)
{
    EXPECT_NE(qobject_cast<EpollDispatcher *>(QCoreApplication::eventDispatcher()), nullptr);
}

TEST(EpollDispatcher, timersFireInDueOrderRepeatAndStopWhenKilled)
{
    QList<int> order;
    QTimer::singleShot(60, [&] { order << 60; });
    QTimer::singleShot(20, [&] { order << 20; });
    QTimer::singleShot(40, [&] { order << 40; });
    QTimer::singleShot(0, [&] { order << 0; });
    int ticks = 0;
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        if (++ticks == 3)
            repeat.stop();
    });
    repeat.start(5);
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 4; }, 2000));
    EXPECT_EQ(order, (QList<int>{0, 20, 40, 60}));
    pumpFor(50);
    EXPECT_EQ(ticks, 3);

    QTimer later;
    later.start(10000);
    EXPECT_GT(later.remainingTime(), 9000);
    EXPECT_LE(later.remainingTime(), 10000);
}

TEST(EpollDispatcher, aBlockedLoopWakesForAnEventPostedFromAnotherThread)
{
    // No timer is pending: only the wake-up can end the wait.
    QEventLoop loop;
    bool ran = false;
    QThread *poster = QThread::create([&] {
        QThread::msleep(50);
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                ran = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // only if the wake-up is lost
    QElapsedTimer clock;
    clock.start();
    poster->start();
    loop.exec();
    EXPECT_TRUE(ran);
    EXPECT_LT(clock.elapsed(), 2000);
    poster->wait();
    delete poster;
}

TEST(EpollDispatcher, notifiersOfOneDescriptorComeAndGoApart)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    int reads = 0, writes = 0;
    QSocketNotifier reader(fds[0], QSocketNotifier::Read);
    auto writer = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Write);
    QObject::connect(&reader, &QSocketNotifier::activated, [&] {
        ++reads;
        char c;
        while (::read(fds[0], &c, 1) == 1) {
        }
    });
    QObject::connect(writer.get(), &QSocketNotifier::activated, [&] { ++writes; });
    pumpFor(20);
    EXPECT_EQ(reads, 0);
    EXPECT_GT(writes, 0); // always writable

    writer.reset(); // the reader stays watched
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    ASSERT_TRUE(pumpUntil([&] { return reads == 1; }, 2000));

    reader.setEnabled(false);
    ASSERT_EQ(::write(fds[1], "y", 1), 1);
    pumpFor(20);
    EXPECT_EQ(reads, 1);
    reader.setEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return reads == 2; }, 2000));
    reader.setEnabled(false);
    ::close(fds[0]);
    ::close(fds[1]);
}

// Within one pass a descriptor is closed and its number comes back for a new
// one, watched for the same events: the new descriptor must be watched, though
// what the loop wants of that number looks unchanged.
TEST(EpollDispatcher, aNumberClosedAndReusedWithinOnePassIsWatchedAfresh)
{
    int first[2], second[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, first), 0);
    int reads = 0;
    auto reader = std::make_unique<QSocketNotifier>(first[0], QSocketNotifier::Read);
    pumpFor(20); // now watched
    const int number = first[0];

    reader.reset();
    ::close(first[0]);
    ::close(first[1]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, second), 0);
    ASSERT_EQ(second[0], number); // the lowest free number, as the kernel hands them out
    reader = std::make_unique<QSocketNotifier>(second[0], QSocketNotifier::Read);
    QObject::connect(reader.get(), &QSocketNotifier::activated, [&] {
        ++reads;
        char c;
        while (::read(second[0], &c, 1) == 1) {
        }
    });
    ASSERT_EQ(::write(second[1], "x", 1), 1);
    EXPECT_TRUE(pumpUntil([&] { return reads == 1; }, 2000));
    reader.reset();
    ::close(second[0]);
    ::close(second[1]);
}
