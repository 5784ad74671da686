#pragma once
// Waiting in tests where server and clients share one thread: the event loop
// runs while we wait, instead of a blocking wait that would starve the peer.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

inline bool pumpUntil(const std::function<bool()> &done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void pumpFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
