/*
 * Prepares the process for Qt WebEngine and makes views whose page sends new-window requests
 * elsewhere. When a page asks for a new window, Page::createWindow returns a LinkCatcher that
 * loads nothing; the first real address it sees goes once to the LinkOpener, and then the catcher
 * deletes itself.
 */
#include "client/web/windows/webengine.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace webengine
{

namespace
{

// Stands in for the new window a page asks for: its first address goes to
// the opener and the page goes away, so nothing is shown here.
class LinkCatcher : public QWebEnginePage
{
  public:
    LinkCatcher(QWebEngineProfile *profile, LinkOpener opener, QObject *parent)
        : QWebEnginePage(profile, parent), m_opener(std::move(opener))
    {
        // Some loads into a fresh page skip acceptNavigationRequest.
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) { hand(url); });
    }

  protected:
    // Every navigation is refused, so the catcher never loads a page; only main-frame addresses
    // are handed on.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame)
            hand(url);
        return false;
    }

  private:
    void hand(const QUrl &url)
    {
        // m_handed stops the opener running twice when both the navigation request and urlChanged
        // report an address; an empty address or about:blank is passed over to wait for a real
        // one.
        if (m_handed || url.isEmpty() || url == QUrl(QStringLiteral("about:blank")))
            return;
        m_handed = true;
        if (m_opener)
            m_opener(url);
        deleteLater();
    }

    LinkOpener m_opener;
    bool m_handed = false;
};

class Page : public QWebEnginePage
{
  public:
    explicit Page(QObject *parent) : QWebEnginePage(parent) {}

    LinkOpener opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };

  protected:
    // Each catcher gets a copy of the opener as it is now, so a later setLinkOpener only affects
    // later links.
    QWebEnginePage *createWindow(WebWindowType) override { return new LinkCatcher(profile(), opener, this); }
};

} // namespace

bool prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("以 root 身份运行：网页窗口的沙箱已关闭（QTWEBENGINE_DISABLE_SANDBOX=1）。\n", stderr);
    return true;
}

QWebEngineView *createView(QWidget *parent)
{
    auto *view = new QWebEngineView(parent);
    view->setPage(new Page(view));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

void setLinkOpener(QWebEngineView *view, LinkOpener opener)
{
    // A view whose page is not a Page keeps its opener.
    if (auto *page = dynamic_cast<Page *>(view->page()))
        page->opener = std::move(opener);
}

void navigate(QWebEngineView *view, const QString &url)
{
    if (!url.isEmpty())
        view->setUrl(QUrl::fromUserInput(url));
}

} // namespace webengine
