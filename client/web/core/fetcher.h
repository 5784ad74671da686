#pragma once
// HTTP GETs of the web features, on the user-interface thread.
//
// The plain fetch waits for the whole body within the request time-out; user
// input waits meanwhile (the window still paints and its timers run). The
// quick fetch first asks with "If-Modified-Since: 0" and lets every event run
// while it waits, up to 4 seconds; an answer that has not come by then is
// abandoned and asked again as a plain fetch with a 4-second time-out, which
// stays the time-out of later plain fetches until a caller sets another.
// Bodies are GBK.

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

namespace web
{

struct FetchResult {
    bool ok = false;
    QString text;  // the body, decoded from GBK
    QString error; // the failure's description, in Chinese
};

class Fetcher
{
  public:
    // How long the quick fetch's first attempt may take, and how long one
    // second of a time-out lasts (tests shorten both).
    struct Timing {
        int quickWaitMs = 4000;
        int msPerSecond = 1000;
    };
    static constexpr int kDefaultTimeoutSeconds = 30;
    static constexpr int kQuickRetrySeconds = 4;

    Fetcher();
    explicit Fetcher(Timing timing);
    ~Fetcher();

    void setRequestTimeout(int seconds) { m_timeoutSeconds = seconds; }
    int requestTimeout() const { return m_timeoutSeconds; }
    // Ends every transfer still running; each one fails with "操作已取消".
    void cancel();
    bool busy() const { return !m_running.isEmpty(); }

    FetchResult plainFetch(const QString &url);
    FetchResult quickFetch(const QString &url);

    // A request nobody waits for (the visit counter).
    void fireAndForget(const QString &url);

  private:
    enum class Wait { Blocking, Live };
    // One request, waited for up to waitMs (then aborted: *timedOut). A
    // quick attempt takes any answer the server gave, whatever its status.
    FetchResult run(const QString &url, bool quick, int waitMs, Wait wait, bool *timedOut);

    Timing m_timing;
    QNetworkAccessManager m_manager;
    QList<QPointer<QNetworkReply>> m_running;
    int m_timeoutSeconds = kDefaultTimeoutSeconds;
};

// The description of a failed transfer in Chinese.
QString networkErrorText(int networkError, int httpStatus);

} // namespace web
