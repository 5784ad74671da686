/*
 * Shows a borderless, always-on-top splash cut to an ellipse and centred on its screen, with a
 * painted green picture and the version text. A one-second timer drives it: the first tick emits
 * loginRequested, and the second stops the timer and closes the window, which deletes itself on
 * close. A left click does both at once, and m_loginShown lets the signal go out only once,
 * whichever path comes first.
 */
#include "client/shell/windows/frmSplash.h"

#include "client/shell/windows/ControlNames.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRadialGradient>
#include <QRegion>
#include <QScreen>

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      tickTimer(new QTimer(this))
{
    setWindowTitle(caption());
    controlnames::name({{tickTimer, "tmrSplash"}});
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(480, 300);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    setPalette(pal);
    setAutoFillBackground(true);
    if (QScreen *s = screen()) {
        QRect r = rect();
        // Centres on the screen's available area, which leaves out the space the desktop's panels
        // take.
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    tickTimer->setInterval(kTickMs);
    connect(tickTimer, &QTimer::timeout, this, &frmSplash::tick);
    tickTimer->start();
}

void frmSplash::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each resize re-cuts the window to the ellipse inscribed in its rect. With the fixed 480×300
    // size, that is a 480 by 300 ellipse.
    setMask(QRegion(rect(), QRegion::Ellipse));
}

void frmSplash::showLogin()
{
    if (m_loginShown)
        return;
    m_loginShown = true;
    emit loginRequested();
}

// tmrSplash's Timer event
void frmSplash::tick()
{
    ++m_ticks;
    // Tick 1 comes at 1 s and asks for the login. The next tick, at 2 s, stops the timer and
    // closes the splash.
    if (m_ticks == 1) {
        showLogin();
        return;
    }
    tickTimer->stop();
    close();
}

void frmSplash::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    tickTimer->stop();
    showLogin();
    close();
}

void frmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The picture covers the whole window: the elliptical mask cuts it, so
    // none of the magenta background shows at the rim.
    const QRectF whole = QRectF(rect());
    // The radius is half the width, 240 px, so the light colour sits at the centre and the dark
    // colour reaches the left and right edges.
    QRadialGradient g(whole.center(), whole.width() / 2);
    g.setColorAt(0, QColor(0x66, 0xbb, 0x6a));
    g.setColorAt(1, QColor(0x1b, 0x5e, 0x20));
    p.fillRect(rect(), g);
    p.setPen(QPen(QColor(0x14, 0x46, 0x18), 3));
    // Inset by half the 3-pixel pen, so the whole stroke lies inside the rect and the mask does
    // not cut it.
    p.drawEllipse(whole.adjusted(1.5, 1.5, -1.5, -1.5));

    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 82, width(), 60), Qt::AlignCenter, QStringLiteral("青禾打字通"));
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(0, 148, width(), 30), Qt::AlignCenter, QStringLiteral("中文打字练习  ") + version());
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(0xe8, 0xf5, 0xe9));
    p.drawText(QRectF(0, 196, width(), 24), Qt::AlignCenter, QStringLiteral("正在启动……"));
}
