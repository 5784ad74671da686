/*
 * A top-level window filled by its web view, at 800 x 400 with the default caption until
 * showRequest applies a request's size, caption, address and flags and brings it to the front.
 */
#include "client/web/windows/frmNews.h"

#include "client/web/windows/webengine.h"
#include "common/ui/screencentre.h"

#include <QVBoxLayout>
#include <QWebEngineView>

frmNews::frmNews(QWidget *parent) : QWidget(parent, Qt::Window), browser(webengine::createView(this))
{
    setObjectName(QStringLiteral("frmNews"));
    browser->setObjectName(QStringLiteral("WebBrowser1"));
    setWindowTitle(web::defaultNewsCaption());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(800, 400);
}

void frmNews::showRequest(const web::NewsRequest &r)
{
    resize(r.width, r.height);
    setWindowTitle(r.caption);
    webengine::navigate(browser, r.url);
    // Only ever set; a later request without topMost does not clear it.
    if (r.topMost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Centred after the resize, so the window is centred at its new size.
    if (r.centre)
        screencentre::centre(this);
    show();
    raise();
    activateWindow();
}
