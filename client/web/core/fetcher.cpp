/*
 * Performs HTTP GETs and waits for them in a local event loop on the calling thread, decoding
 * bodies from GBK. Both plainFetch and quickFetch go through run, which starts the request and
 * records the reply in m_running so that cancel and busy can see it. run then waits for the reply
 * or a single-shot deadline. quickFetch's first attempt uses a fixed wait and a conditional
 * header; if it fails for any reason, the time-out becomes 4 seconds and a plain fetch follows.
 */
#include "client/web/core/fetcher.h"

#include "common/gbk.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace web
{

Fetcher::Fetcher() : Fetcher(Timing{}) {}

Fetcher::Fetcher(Timing timing) : m_timing(timing)
{
    // The web service is reached directly, as a school's own websvc on the
    // LAN must be whatever proxy the desktop names for the Internet.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

Fetcher::~Fetcher()
{
    cancel();
}

void Fetcher::cancel()
{
    // abort() finishes the reply at once, which lets its waiting loop end.
    const auto running = m_running;
    // QPointer entries become null once their reply has been deleted, so those are skipped.
    for (const QPointer<QNetworkReply> &reply : running)
        if (reply)
            reply->abort();
}

FetchResult Fetcher::plainFetch(const QString &url)
{
    bool timedOut = false;
    // For example, the default 30 seconds at 1000 ms each gives a 30000 ms deadline.
    return run(url, false, m_timeoutSeconds * m_timing.msPerSecond, Wait::Blocking, &timedOut);
}

FetchResult Fetcher::quickFetch(const QString &url)
{
    bool timedOut = false;
    FetchResult first = run(url, true, m_timing.quickWaitMs, Wait::Live, &timedOut);
    if (first.ok)
        return first;
    // Set before the retry and left in place, so later plain fetches also wait 4 seconds.
    m_timeoutSeconds = kQuickRetrySeconds;
    return plainFetch(url);
}

void Fetcher::fireAndForget(const QString &url)
{
    QNetworkReply *reply = m_manager.get(QNetworkRequest(QUrl(url)));
    // Not added to m_running, so cancel and busy never see it. The reply frees itself once it
    // finishes.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

FetchResult Fetcher::run(const QString &url, bool quick, int waitMs, Wait wait, bool *timedOut)
{
    QNetworkRequest request{QUrl(url)};
    if (quick)
        request.setRawHeader("If-Modified-Since", "0");
    QNetworkReply *reply = m_manager.get(request);
    m_running.append(reply);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may end the wait up to 5 % early; the time-outs are no less than they say.
    deadline.setTimerType(Qt::PreciseTimer);
    bool expired = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        expired = true;
        loop.quit();
    });
    deadline.start(std::max(0, waitMs));
    // A reply that has already finished would not quit the loop again, so the wait is skipped.
    if (!reply->isFinished())
        loop.exec(wait == Wait::Blocking ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    m_running.removeAll(reply);

    FetchResult result;
    if (!reply->isFinished()) {
        *timedOut = expired;
        // Disconnected first, so the finished signal that abort raises does not reach the local
        // loop.
        reply->disconnect(&loop);
        reply->abort();
        reply->deleteLater();
        result.error = QStringLiteral("操作超时。");
        return result;
    }
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // For a quick attempt, any HTTP status counts as an answer unless the transfer was cancelled
    // or closed by the server. For example, a 404 body comes back with ok set.
    const bool answered = status.isValid() && reply->error() != QNetworkReply::OperationCanceledError &&
                          reply->error() != QNetworkReply::RemoteHostClosedError;
    if (reply->error() == QNetworkReply::NoError || (quick && answered)) {
        result.ok = true;
        result.text = gbk::decode(reply->readAll());
        return result;
    }
    result.error = networkErrorText(int(reply->error()), status.isValid() ? status.toInt() : 0);
    return result;
}

QString networkErrorText(int networkError, int httpStatus)
{
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("无法与服务器建立连接。");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器名称或地址。");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("与服务器的连接被意外中断。");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("操作超时。");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("操作已取消。");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("地址无效。");
    default:
        break;
    }
    // For example, a 404 with no mapped network error reads "服务器返回错误 404。". Without a status of
    // 400 or more, the Qt error number is shown instead.
    if (httpStatus >= 400)
        return QStringLiteral("服务器返回错误 %1。").arg(httpStatus);
    return QStringLiteral("网络错误（%1）。").arg(networkError);
}

} // namespace web
