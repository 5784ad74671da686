#pragma once
// An event dispatcher on epoll for examhost's network: the cost of one pass of
// the event loop follows the sockets that are ready, not every socket open, so
// a class of thousands costs each candidate what a class of a hundred does.
// Qt's own UNIX dispatcher polls every registered socket on every pass.
// Linux only; Core only, so it serves the headless service and a network thread.

#include <QAbstractEventDispatcher>

#include <sys/epoll.h>

#include <atomic>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class EpollDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT

  public:
    explicit EpollDispatcher(QObject *parent = nullptr);
    ~EpollDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

  private:
    // The notifiers of one descriptor, by QSocketNotifier::Type, and what
    // epoll was last told of it.
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        uint32_t registered = 0; // the events epoll watches for it
        bool pending = false;    // in m_changed
        bool vacated = false;    // all its notifiers went: the descriptor may be closed and its number reused
        uint32_t wanted() const;
    };
    struct Timer {
        qint64 interval; // ms
        Qt::TimerType type;
        QObject *object;
        qint64 due; // ms on the monotonic clock
        bool firing = false;
    };

    Watch *watchOf(int fd);
    void changed(int fd, Watch &watch);
    void applyChanges();
    bool activateSocket(int fd, uint32_t events);
    bool fireTimers();
    int waitTimeout() const;
    void drainWakeUps();
    void schedule(int timerId, Timer &timer, qint64 from);

    int m_epoll = -1;
    int m_wake = -1; // an eventfd, written by wakeUp() from any thread
    std::atomic<bool> m_wakePending{false};
    std::atomic<bool> m_interrupted{false};
    // By descriptor number: descriptors are small and dense. Changes reach
    // epoll once, before the next wait, so a socket's write notifier turned
    // on and off again within one pass (a reply written out at once) costs
    // no system call at all.
    std::vector<Watch> m_watches;
    std::vector<int> m_changed;
    std::unordered_map<int, Timer> m_timers;
    std::set<std::pair<qint64, int>> m_timerQueue; // (due, timer id), soonest first
    std::vector<epoll_event> m_ready;
};
