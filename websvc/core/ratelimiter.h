#pragma once
// A token bucket per address: a burst of submissions at once, then so many
// a minute. Kept in memory; a restart forgets it, which costs nothing.

#include <QElapsedTimer>
#include <QHash>
#include <QString>

namespace websvc
{

class RateLimiter
{
  public:
    RateLimiter();
    // True when the address may submit now (and uses up one token).
    bool allow(const QString &address, int perMinute, int burst);
    // For tests and the benchmark: time as the limiter sees it.
    void advance(qint64 ms) { m_offsetMs += ms; }

  private:
    qint64 nowMs() const { return m_clock.elapsed() + m_offsetMs; }
    struct Bucket {
        double tokens = 0;
        qint64 atMs = 0;
    };
    QElapsedTimer m_clock;
    qint64 m_offsetMs = 0;
    QHash<QString, Bucket> m_buckets;
};

} // namespace websvc
