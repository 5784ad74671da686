/*
 * Shows a fixed-size credits window that paints everything itself and closes on a left-button
 * release. It deletes itself once closed. Every close, by click or otherwise, emits closed after
 * the base handling, so the opener can show itself again.
 */
#include "client/shell/windows/frmAuthor.h"

#include "common/ui/screencentre.h"
#include "common/version.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

frmAuthor::frmAuthor(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(version::clientTitle());
    // The window is deleted after closing, so each showing needs a new frmAuthor.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(420, 260);
    setCursor(Qt::PointingHandCursor);
    // Where the window manager would put it, part of it can be off the screen.
    screencentre::centre(this);
}

void frmAuthor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs down the full height, from the lighter green at the top to the darker one
    // at the bottom.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x2e, 0x7d, 0x32));
    g.setColorAt(1, QColor(0x1b, 0x4d, 0x20));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 40, width(), 48), Qt::AlignCenter, version::clientTitle());
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 110, width(), 70), Qt::AlignCenter,
               QStringLiteral("青禾打字通开发组\n感谢每一位在课堂上认真练习的同学"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(QColor(0xc8, 0xe6, 0xc9));
    p.drawText(QRect(0, height() - 36, width(), 24), Qt::AlignCenter, QStringLiteral("点击返回"));
}

void frmAuthor::mouseReleaseEvent(QMouseEvent *event)
{
    // Other buttons do nothing, and closing happens on release rather than on press.
    if (event->button() != Qt::LeftButton)
        return;
    close();
}

void frmAuthor::closeEvent(QCloseEvent *event)
{
    // closed is emitted for every close, not only the click, which is what brings the opener back.
    QWidget::closeEvent(event);
    emit closed();
}
