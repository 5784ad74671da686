#pragma once
// The web service the client and the updater talk to: the fixed paths under
// /soft/veda (site selection, show.cfg, the article list and articles, the
// version description and its package, the visit counter, the about page,
// the IP-to-location page) and the ranking at /rank.asp. Client-facing
// bodies are GBK, as the client decodes them; the ranking pages are UTF-8.

#include "common/clock.h"
#include "websvc/core/contentfolder.h"
#include "websvc/core/rankstore.h"
#include "websvc/core/ratelimiter.h"

#include <QAbstractHttpServer>

#include <functional>

class QHttpServerRequest;
class QTcpSocket;

namespace websvc
{

// Longer request targets are refused (414).
constexpr int kMaxRequestTarget = 8 * 1024;

class WebService : public QAbstractHttpServer
{
    Q_OBJECT
  public:
    WebService(ContentFolder &folder, RankStore &store, QObject *parent = nullptr);

    // One line per request; stderr unless set.
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }
    void setClock(desktop::Clock *clock) { m_clock = clock; }
    RateLimiter &rateLimiter() { return m_limiter; }

  protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

  private:
    struct Reply {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        QByteArray location; // for a redirect
    };
    Reply dispatch(const QHttpServerRequest &request, const QHostAddress &client);
    Reply rank(const QHttpServerRequest &request, const QHostAddress &client);
    Reply submit(const QString &rankstr, const QHostAddress &client, const QHostAddress &peer);
    Reply staticFile(const QString &relative);
    Reply typeupt(const QString &base);
    QString baseAddress(const QHttpServerRequest &request);
    void send(const QHttpServerRequest &request, QTcpSocket *socket, const QHostAddress &client,
              const Reply &reply);

    ContentFolder &m_folder;
    RankStore &m_store;
    RateLimiter m_limiter;
    desktop::SystemClock m_systemClock;
    desktop::Clock *m_clock = &m_systemClock;
    std::function<void(const QString &)> m_log;
};

} // namespace websvc
