#include "client/web/core/popups.h"

#include "client/web/core/settingsfile.h"
#include "common/programfolder.h"

#include <QUrl>

namespace web
{

PopupScheduler::PopupScheduler(WebService &web, PopupWindows &windows, std::function<bool()> testRunning)
    : m_web(web), m_windows(windows), m_testRunning(std::move(testRunning))
{
}

QString PopupScheduler::currentUrl() const
{
    return m_current == 0 ? QString() : m_web.popups()[size_t(m_current - 1)].url;
}

void PopupScheduler::tick()
{
    if (++m_counter >= kCycle)
        m_counter = 0;
    PopupTable &table = m_web.popups();
    for (int i = 1; i <= kPopupSlots; ++i) {
        PopupSlot &slot = table[size_t(i - 1)];
        if (slot.run == 2)
            continue;
        if (slot.run == 0)
            return; // the end of the list hides the slots after it
        if (quint32(qint32(slot.time)) != m_counter)
            continue;
        if (!m_web.online())
            return;
        m_current = i;
        const bool testing = m_testRunning && m_testRunning();
        if ((slot.pos == 1 || slot.pos == 2) && testing && slot.nodisturb != 1) {
            // time is 16 bits: a slot that cannot be put off further ends
            // the tick, and so never fires.
            if (slot.time > 32767 - kPostponement)
                return;
            slot.time = qint16(slot.time + kPostponement);
            continue;
        }
        if (slot.pos != 1 && slot.pos != 2)
            continue;
        // A window cannot take a negative size: preparing it fails, and so
        // does the rest of this tick.
        if (slot.width < 0 || slot.height < 0)
            return;
        if (slot.pos == 1) {
            NewsRequest r;
            r.width = slot.width;
            r.height = slot.height;
            r.caption = slot.caption.isEmpty() ? defaultNewsCaption() : slot.caption;
            r.url = slot.url;
            r.topMost = slot.top == 1;
            m_windows.showNews(r);
        } else {
            AdvertRequest r;
            r.width = slot.width;
            r.height = slot.height;
            r.url = slot.url;
            r.removeBorder = slot.border == 0;
            r.activate = slot.focus == 1;
            r.topMost = slot.top == 1;
            m_windows.showAdvert(r, slot.url);
            if (testing)
                m_windows.raiseMainWindow();
        }
    }
}

void PopupScheduler::speedBoxClicked()
{
    m_windows.showAdvertQuietly(currentUrl());
}

QString SitePages::defaultNaviPage() const
{
    return m_web.sites().defaultBase() + QStringLiteral("/soft/veda/news/index.htm");
}

void SitePages::open(const QString &url)
{
    if (!m_web.ports().launcher->openUrl(url))
        m_web.say(QStringLiteral("没有找到可以打开网页的浏览器。网址是：\r\n") + url);
}

void SitePages::navigate()
{
    if (!m_web.online()) {
        m_web.say(offlineText());
        return;
    }
    NaviWindow navi;
    if (!readNaviWindow(&navi)) {
        m_web.say(overflowText(), desktop::Icon::Error);
        return;
    }
    if (navi.box == 1) {
        NewsRequest r;
        r.width = navi.width;
        r.height = navi.height;
        r.caption = navi.caption;
        r.url = readNaviUrl();
        if (r.url.isEmpty())
            r.url = defaultNaviPage();
        r.centre = false;
        m_windows.showNews(r);
        return;
    }
    // Before the start-up step has run there is no page held: the site's
    // own page stands in, as it does for an empty [NAVI] url.
    const QString held = m_web.naviUrl();
    open(held.isEmpty() ? m_web.sites().pageBase() : held);
}

QString SitePages::aboutUrl()
{
    if (m_web.online())
        return m_web.sites().dataUrl(QStringLiteral("/soft/veda/about/about.asp"));
    return QUrl::fromLocalFile(programfolder::file(QString::fromLatin1(kLocalAboutPage))).toString();
}

void SitePages::visitSite()
{
    open(m_web.sites().pageBase());
}

} // namespace web
