/*
 * A top-level window showing a web page at the screen's bottom-right corner. The constructor
 * injects qwebchannel.js, and after each load it binds an AdvertBridge to document.body.extend so
 * the page can close the window. showRequest sizes, loads and flags the window, and place pins it
 * to the corner. For kSettleMs after that, event moves the window back whenever a move, resize or
 * show leaves it elsewhere.
 */
#include "client/web/windows/frmAD.h"

#include "client/web/windows/webengine.h"

#include <QEvent>
#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace
{

// Long enough for a window manager to frame the window; a move after it is the user's.
constexpr int kSettleMs = 1500;
// The gap in pixels between the window's bottom and the screen's bottom.
constexpr int kAboveBottom = 38;

QWebEngineScript channelScript()
{
    QWebEngineScript script;
    // The script comes from Qt's resource. If the resource cannot be opened, the script stays
    // empty and the load handler's typeof check skips the binding.
    QFile js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (js.open(QIODevice::ReadOnly))
        script.setSourceCode(QString::fromUtf8(js.readAll()));
    script.setName(QStringLiteral("qwebchannel"));
    // Injected at document creation in the main world, so the QWebChannel class exists before the
    // page's own scripts run and is there for the load-finished call.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    return script;
}

} // namespace

void AdvertBridge::doClose(const QString &)
{
    // The text argument is ignored; any call closes the window.
    m_window->close();
}

frmAD::frmAD(const QString &firstUrl, QWidget *parent)
    : QWidget(parent, Qt::Window), browser(webengine::createView(this)), m_channel(new QWebChannel(this))
{
    setObjectName(QStringLiteral("frmAD"));
    browser->setObjectName(QStringLiteral("WebBrowser1"));
    setWindowTitle(web::advertCaption());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    // Where the speed box shows it before any slot has placed it: its corner.
    resize(300, 200);
    // Starts in the corner at 300 x 200, which showQuietly keeps because it sets neither size nor
    // place.
    move(cornerTopLeft());

    m_channel->registerObject(QStringLiteral("advert"), new AdvertBridge(this));
    browser->page()->setWebChannel(m_channel);
    browser->page()->scripts().insert(channelScript());
    connect(browser, &QWebEngineView::loadFinished, this, [this] {
        browser->page()->runJavaScript(
            QStringLiteral("if (typeof QWebChannel !== 'undefined' && typeof qt !== 'undefined')"
                           "  new QWebChannel(qt.webChannelTransport, function (c) {"
                           "    if (document.body) document.body.extend = c.objects.advert; });"));
    });
    webengine::navigate(browser, firstUrl);
}

QPoint frmAD::cornerTopLeft() const
{
    const QScreen *s = screen();
    // Without a screen, a 1024 x 768 area is assumed; there, a 300 x 200 frame gives x = 1023 + 1
    // - 300 = 724 and y = 767 + 1 - 38 - 200 = 530.
    const QRect area = s ? s->geometry() : QRect(0, 0, 1024, 768);
    const QRect frame = frameGeometry();
    return {area.right() + 1 - frame.width(), area.bottom() + 1 - kAboveBottom - frame.height()};
}

void frmAD::place()
{
    // Framed by the window manager after it is shown: placed again as the frame arrives.
    if (!std::exchange(m_placing, true))
        QTimer::singleShot(kSettleMs, this, [this] { m_placing = false; });
    move(cornerTopLeft());
}

bool frmAD::event(QEvent *e)
{
    const bool done = QWidget::event(e);
    // Checked after the base handler so pos() already reflects the event; the comparison stops the
    // move from repeating once the window sits in the corner.
    if (m_placing &&
        (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) &&
        pos() != cornerTopLeft())
        move(cornerTopLeft());
    return done;
}

void frmAD::removeBorder()
{
    // Setting window flags on a shown widget hides it, so the flag is set only when it is missing.
    if (!(windowFlags() & Qt::FramelessWindowHint))
        setWindowFlag(Qt::FramelessWindowHint, true);
}

void frmAD::showRequest(const web::AdvertRequest &r, bool load)
{
    resize(r.width, r.height);
    if (load)
        webengine::navigate(browser, r.url);
    if (r.removeBorder)
        removeBorder();
    // Only ever set; a later request without topMost does not clear it.
    if (r.topMost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Set before show, since the attribute applies when the window is shown.
    setAttribute(Qt::WA_ShowWithoutActivating, !r.activate);
    // place runs before show so the corner uses the new size, and event keeps correcting the
    // position as the frame arrives.
    place();
    show();
    if (r.activate) {
        raise();
        activateWindow();
    }
}

void frmAD::showQuietly()
{
    removeBorder();
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
}
