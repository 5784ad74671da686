#include "websvc/core/ratelimiter.h"

#include <algorithm>

namespace websvc
{

RateLimiter::RateLimiter()
{
    m_clock.start();
}

bool RateLimiter::allow(const QString &address, int perMinute, int burst)
{
    const qint64 now = nowMs();
    // Forget full buckets now and then, so a scan of many addresses cannot grow the table without end.
    if (m_buckets.size() > 100000)
        m_buckets.removeIf([&](const auto &entry) {
            return entry.value().tokens + double(now - entry.value().atMs) * perMinute / 60000.0 >= burst;
        });
    const bool fresh = !m_buckets.contains(address);
    Bucket &b = m_buckets[address];
    if (fresh)
        b.tokens = burst;
    else
        b.tokens = std::min(double(burst), b.tokens + double(now - b.atMs) * perMinute / 60000.0);
    b.atMs = now;
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

} // namespace websvc
