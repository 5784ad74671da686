#pragma once
// The maker's pages in the client's own browser windows: the popups of
// show.cfg on a one-second tick, the navigation button, the about page and
// the command that opens the maker's site. The windows are behind a port, so
// the rules (which slot fires when, postponed, on which window, how it is
// shown) are decided here and tested without a display.

#include "client/web/core/webservice.h"

#include <functional>

namespace web
{

// The news window as a slot or the navigation button shows it: always
// activated. Top-most is only ever switched on; a reused window keeps it.
struct NewsRequest {
    int width = 0; // screen pixels
    int height = 0;
    QString caption;
    QString url;
    bool centre = true; // false: the window stays where it is
    bool topMost = false;

    bool operator==(const NewsRequest &) const = default;
};

// The advert window as a slot shows it, at the bottom-right of the screen.
// Its frame is only ever taken away; a reused window keeps that too.
struct AdvertRequest {
    int width = 0;
    int height = 0;
    QString url;
    bool removeBorder = false;
    bool activate = false;
    bool topMost = false;

    bool operator==(const AdvertRequest &) const = default;
};

class PopupWindows
{
  public:
    virtual ~PopupWindows() = default;
    // Each window is one instance: showing it again reuses the open one.
    virtual void showNews(const NewsRequest &request) = 0;
    // A newly made advert window first loads firstUrl (the current slot's page).
    virtual void showAdvert(const AdvertRequest &request, const QString &firstUrl) = 0;
    // The speed box's advert: as it is, without a frame, not activated; a new
    // one opens on firstUrl (none when empty).
    virtual void showAdvertQuietly(const QString &firstUrl) = 0;
    // A popup during a test hands the keys back to the practice window.
    virtual void raiseMainWindow() = 0;
};

class PopupScheduler
{
  public:
    static constexpr quint32 kCycle = 60000;
    static constexpr int kPostponement = 10;

    // testRunning: whether the test clock is on.
    PopupScheduler(WebService &web, PopupWindows &windows, std::function<bool()> testRunning);

    // One second of the client's life.
    void tick();
    quint32 counter() const { return m_counter; }
    // The slot that fired or was put off last (1 to 15), 0 before any.
    int currentSlot() const { return m_current; }
    QString currentUrl() const;

    // A click on the speed box.
    void speedBoxClicked();

  private:
    WebService &m_web;
    PopupWindows &m_windows;
    std::function<bool()> m_testRunning;
    quint32 m_counter = 0;
    int m_current = 0;
};

// The navigation button, the about page and the maker's site.
class SitePages
{
  public:
    SitePages(WebService &web, PopupWindows &windows) : m_web(web), m_windows(windows) {}

    void navigate();
    // The page the about window shows: the web service's when online, else
    // the copy in the program folder.
    QString aboutUrl();
    void visitSite();
    // An address for the user's browser, such as a page link to a new window.
    void open(const QString &url);

    // The news window's page when [NAVI] names none.
    QString defaultNaviPage() const;

  private:
    WebService &m_web;
    PopupWindows &m_windows;
};

inline QString aboutCaption()
{
    return QStringLiteral("关于青禾打字通");
}
inline QString advertCaption()
{
    return QStringLiteral("青禾推荐");
}
inline constexpr auto kLocalAboutPage = "about/about.htm";

} // namespace web
