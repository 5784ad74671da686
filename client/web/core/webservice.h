#pragma once
// The client's side of the web service for one run: its addresses, the main
// window's transfer, the desktop ports, and what the start-up step read
// (the popup table, the navigation and IP-to-location pages). The Internet
// list, the Internet article, the ranking and the update check all work
// through it.

#include "client/web/core/fetcher.h"
#include "client/web/core/ports.h"
#include "client/web/core/showconfig.h"
#include "client/web/core/sites.h"
#include "common/clock.h"
#include "common/prompts.h"

namespace web
{

struct WebPorts {
    desktop::Prompts *prompts = nullptr;
    desktop::Clock *clock = nullptr;
    OnlineCheck *online = nullptr;
    Launcher *launcher = nullptr;
    MachineInfo *machine = nullptr;
};

inline QString offlineText()
{
    return QStringLiteral("网络连接不可用！");
}

class WebService
{
  public:
    WebService(const WebPorts &ports, const QString &defaultBase, Fetcher::Timing timing = {});

    const WebPorts &ports() const { return m_ports; }
    Sites &sites() { return m_sites; }
    Fetcher &fetcher() { return m_fetcher; } // the main window's transfer
    Fetcher::Timing timing() const { return m_timing; }
    bool online() { return m_ports.online && m_ports.online->online(); }
    // A plain message box with the program's title.
    void say(const QString &text, desktop::Icon icon = desktop::Icon::None);

    // The start-up step, 200 ms after the main window loaded: the site
    // selection, show.cfg and the visit counter. Offline it does nothing; a
    // failure ends it where it happened, keeping what was set so far.
    void startup();
    bool startupRan() const { return m_startupRan; }
    const PopupTable &popups() const { return m_popups; }
    PopupTable &popups() { return m_popups; }
    // Held since the start-up step (empty before it).
    QString naviUrl() const { return m_naviUrl; }
    QString ipToCityUrl() const { return m_ipToCityUrl; }
    QString defaultIpToCityUrl() const;

    // The `fileid` of the Internet article chosen last: it goes with the score.
    void setArticleId(const QString &id) { m_articleId = id; }
    QString articleId() const { return m_articleId; }

  private:
    WebPorts m_ports;
    Fetcher::Timing m_timing;
    Sites m_sites;
    Fetcher m_fetcher;
    PopupTable m_popups{};
    QString m_naviUrl;
    QString m_ipToCityUrl;
    bool m_startupRan = false;
    QString m_articleId;
};

} // namespace web
