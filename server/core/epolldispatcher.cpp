#include "server/core/epolldispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>

namespace
{

qint64 nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// epoll's data for the wake-up descriptor; sockets carry their own descriptor.
constexpr int kWakeTag = -1;

} // namespace

EpollDispatcher::EpollDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent), m_epoll(epoll_create1(EPOLL_CLOEXEC)),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_ready(1024)
{
    if (m_epoll < 0 || m_wake < 0)
        qFatal("epoll or eventfd unavailable: %s", strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = kWakeTag;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
}

EpollDispatcher::~EpollDispatcher()
{
    close(m_wake);
    close(m_epoll);
}

uint32_t EpollDispatcher::Watch::wanted() const
{
    return (read ? uint32_t(EPOLLIN) : 0) | (write ? uint32_t(EPOLLOUT) : 0) |
           (exception ? uint32_t(EPOLLPRI) : 0);
}

EpollDispatcher::Watch *EpollDispatcher::watchOf(int fd)
{
    return fd >= 0 && size_t(fd) < m_watches.size() ? &m_watches[size_t(fd)] : nullptr;
}

void EpollDispatcher::changed(int fd, Watch &watch)
{
    if (!watch.pending) {
        watch.pending = true;
        m_changed.push_back(fd);
    }
}

void EpollDispatcher::applyChanges()
{
    for (int fd : m_changed) {
        Watch &w = m_watches[size_t(fd)];
        w.pending = false;
        if (w.vacated) {
            // A closed descriptor leaves epoll by itself; one still open is taken out,
            // and a new one under the same number goes in afresh.
            w.vacated = false;
            if (w.registered)
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
            w.registered = 0;
        }
        const uint32_t wanted = w.wanted();
        if (wanted == w.registered)
            continue;
        epoll_event ev{};
        ev.events = wanted;
        ev.data.fd = fd;
        if (wanted == 0)
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        else if (epoll_ctl(m_epoll, w.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0)
            epoll_ctl(m_epoll, errno == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev);
        w.registered = wanted;
    }
    m_changed.clear();
}

void EpollDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    if (fd < 0)
        return;
    if (size_t(fd) >= m_watches.size())
        m_watches.resize(std::max(size_t(fd) + 1, m_watches.size() * 2));
    Watch &w = m_watches[size_t(fd)];
    switch (notifier->type()) {
    case QSocketNotifier::Read:
        w.read = notifier;
        break;
    case QSocketNotifier::Write:
        w.write = notifier;
        break;
    case QSocketNotifier::Exception:
        w.exception = notifier;
        break;
    }
    changed(fd, w);
}

void EpollDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    Watch *w = watchOf(fd);
    if (!w)
        return;
    QSocketNotifier **slot = notifier->type() == QSocketNotifier::Read    ? &w->read
                             : notifier->type() == QSocketNotifier::Write ? &w->write
                                                                          : &w->exception;
    if (*slot != notifier)
        return;
    *slot = nullptr;
    if (w->wanted() == 0)
        w->vacated = true;
    changed(fd, *w);
}

bool EpollDispatcher::activateSocket(int fd, uint32_t events)
{
    bool activated = false;
    // Looked up again before each type: a handler may unregister or delete the others.
    const auto fire = [&](QSocketNotifier *Watch::*slot) {
        const Watch *w = watchOf(fd);
        if (!w || !(w->*slot))
            return;
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(w->*slot, &event);
        activated = true;
    };
    // As poll() reports them to Qt's own dispatcher: a hang-up or an error wakes the reader and writer.
    if (events & (EPOLLIN | EPOLLHUP | EPOLLRDHUP | EPOLLERR))
        fire(&Watch::read);
    if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))
        fire(&Watch::write);
    if (events & (EPOLLPRI | EPOLLERR))
        fire(&Watch::exception);
    return activated;
}

void EpollDispatcher::schedule(int timerId, Timer &timer, qint64 from)
{
    qint64 interval = timer.interval;
    // A very coarse timer may run up to a second late: whole seconds let timers share passes.
    if (timer.type == Qt::VeryCoarseTimer)
        interval = std::max<qint64>(1000, (interval + 500) / 1000 * 1000);
    timer.due = from + interval;
    m_timerQueue.emplace(timer.due, timerId);
}

void EpollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    unregisterTimer(timerId);
    Timer &t = m_timers.emplace(timerId, Timer{interval, timerType, object, 0}).first->second;
    schedule(timerId, t, nowMs());
}

bool EpollDispatcher::unregisterTimer(int timerId)
{
    auto it = m_timers.find(timerId);
    if (it == m_timers.end())
        return false;
    m_timerQueue.erase({it->second.due, timerId});
    m_timers.erase(it);
    return true;
}

bool EpollDispatcher::unregisterTimers(QObject *object)
{
    bool any = false;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second.object == object) {
            m_timerQueue.erase({it->second.due, it->first});
            it = m_timers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> list;
    for (const auto &[id, t] : m_timers)
        if (t.object == object)
            list.append(TimerInfo(id, int(t.interval), t.type));
    return list;
}

int EpollDispatcher::remainingTime(int timerId)
{
    auto it = m_timers.find(timerId);
    if (it == m_timers.end())
        return -1;
    return int(std::max<qint64>(0, it->second.due - nowMs()));
}

bool EpollDispatcher::fireTimers()
{
    const qint64 now = nowMs();
    // Only the timers due now: one that a handler starts, or restarts at zero, waits for the next pass.
    std::vector<int> due;
    for (auto it = m_timerQueue.begin(); it != m_timerQueue.end() && it->first <= now; ++it)
        due.push_back(it->second);
    bool fired = false;
    for (int id : due) {
        auto it = m_timers.find(id);
        if (it == m_timers.end() || it->second.firing || it->second.due > now)
            continue;
        Timer &t = it->second;
        m_timerQueue.erase({t.due, id});
        // The next one counts from this one's due time; from now when the loop fell behind.
        schedule(id, t, t.due + t.interval > now ? t.due : now);
        t.firing = true;
        QObject *object = t.object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        fired = true;
        // The handler may have killed the timer, or the object with it.
        if (auto again = m_timers.find(id); again != m_timers.end())
            again->second.firing = false;
    }
    return fired;
}

int EpollDispatcher::waitTimeout() const
{
    for (const auto &[due, id] : m_timerQueue) {
        if (m_timers.at(id).firing)
            continue; // running in a nested loop: does not hold this wait short
        const qint64 left = due - nowMs();
        return int(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max()));
    }
    return -1;
}

void EpollDispatcher::drainWakeUps()
{
    // Read before clearing the flag: a wake-up in between writes nothing, and
    // what it announced is sent right after this.
    if (!m_wakePending.load())
        return;
    eventfd_t count = 0;
    eventfd_read(m_wake, &count);
    m_wakePending.store(false);
}

void EpollDispatcher::wakeUp()
{
    if (!m_wakePending.exchange(true))
        eventfd_write(m_wake, 1);
}

void EpollDispatcher::interrupt()
{
    m_interrupted.store(true);
    wakeUp();
}

bool EpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_interrupted.store(false);
    emit awake();
    drainWakeUps();
    // Events posted from here on write the eventfd, so the wait below cannot miss them.
    QCoreApplication::sendPostedEvents();

    applyChanges();
    const bool mayWait = (flags & QEventLoop::WaitForMoreEvents) && !m_interrupted.load();
    const int timeout = mayWait ? waitTimeout() : 0;
    if (mayWait)
        emit aboutToBlock();
    int n = epoll_wait(m_epoll, m_ready.data(), int(m_ready.size()), timeout);
    if (n < 0)
        n = 0; // EINTR: a signal; the loop comes round again
    if (mayWait)
        emit awake();

    bool handled = false;
    for (int i = 0; i < n && !m_interrupted.load(); ++i) {
        const epoll_event &ev = m_ready[size_t(i)];
        if (ev.data.fd == kWakeTag) {
            handled = true; // drained, and what it announced sent, on the next pass
            continue;
        }
        if (!(flags & QEventLoop::ExcludeSocketNotifiers))
            handled = activateSocket(ev.data.fd, ev.events) || handled;
    }
    if (!m_interrupted.load())
        handled = fireTimers() || handled;
    return handled;
}
