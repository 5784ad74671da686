/*
 * Owns the popup scheduler and the site pages and serves as their PopupWindows. A one-second tick,
 * started by attach, drives the scheduler, which calls back here to show the news or advert window
 * or to raise the practice window. Each popup window is made on first use, with no parent, and its
 * new-window links open through SitePages.
 */
#include "client/web/windows/webpopups.h"

#include "client/shell/windows/frmMain.h"
#include "client/web/windows/frmAbout.h"
#include "client/web/windows/webengine.h"

#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace
{

// The popups close with the practice window, and never keep the program alive.
template <typename Window> Window *popup(Window *w)
{
    // Deleted on close, so the QPointer clears and the next request builds a new window.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setAttribute(Qt::WA_QuitOnClose, false);
    return w;
}

void linksToBrowser(QWebEngineView *view, web::SitePages &pages)
{
    webengine::setLinkOpener(view, [&pages](const QUrl &url) { pages.open(url.toString()); });
}

} // namespace

WebPopups::WebPopups(web::WebService &web, QObject *parent)
    : QObject(parent), showTimer(new QTimer(this)), m_web(web),
      m_scheduler(web, *this, [this] { return m_window && m_window->engine().clockRunning(); }),
      m_pages(web, *this)
{
    showTimer->setObjectName(QStringLiteral("tmrShow"));
    showTimer->setInterval(1000);
    connect(showTimer, &QTimer::timeout, this, [this] { m_scheduler.tick(); });
}

WebPopups::~WebPopups()
{
    // The popups have no parent, so any still open are deleted here; a null QPointer deletes
    // nothing.
    delete m_news;
    delete m_advert;
}

void WebPopups::attach(frmMain &w)
{
    m_window = &w;
    connect(&w, &frmMain::navigationRequested, this, [this] { m_pages.navigate(); });
    connect(&w, &frmMain::aboutRequested, this, &WebPopups::showAbout);
    connect(&w, &frmMain::homePageRequested, this, [this] { m_pages.visitSite(); });
    connect(&w, &frmMain::advertRequested, this, [this] { m_scheduler.speedBoxClicked(); });
    connect(&w, &frmMain::exitChecksDue, this, [this] {
        // The timer stops before the windows close, so no tick reopens them during exit.
        showTimer->stop();
        if (m_news)
            m_news->close();
        if (m_advert)
            m_advert->close();
    });
    showTimer->start();
}

void WebPopups::showAbout()
{
    frmAbout dialog(m_pages.aboutUrl(), m_window);
    linksToBrowser(dialog.webAbout, m_pages);
    dialog.exec();
}

void WebPopups::showNews(const web::NewsRequest &request)
{
    if (!m_news) {
        m_news = popup(new frmNews);
        linksToBrowser(m_news->browser, m_pages);
    }
    m_news->showRequest(request);
}

frmAD &WebPopups::advert(const QString &firstUrl, bool *created)
{
    *created = !m_advert;
    if (!m_advert) {
        m_advert = popup(new frmAD(firstUrl));
        linksToBrowser(m_advert->browser, m_pages);
    }
    return *m_advert;
}

void WebPopups::showAdvert(const web::AdvertRequest &request, const QString &firstUrl)
{
    bool created = false;
    frmAD &ad = advert(firstUrl, &created);
    // The second argument is false only when this call created the window from the same address
    // the request carries.
    ad.showRequest(request, !(created && firstUrl == request.url));
}

void WebPopups::showAdvertQuietly(const QString &firstUrl)
{
    bool created = false;
    advert(firstUrl, &created).showQuietly();
}

void WebPopups::raiseMainWindow()
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
    }
}
