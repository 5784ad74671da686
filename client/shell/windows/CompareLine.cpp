/*
 * Draws a line of text one character per fixed-pitch cell, starting at an origin, in the given
 * colours inside a sunken frame, and reports mouse presses with their global position.
 */
#include "client/shell/windows/CompareLine.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CompareLine::CompareLine(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
}

void CompareLine::setPitch(double origin, double pitch, double cellWidth)
{
    m_origin = origin;
    // A pitch of zero or less becomes 1, so capacity never divides by zero.
    m_pitch = pitch > 0 ? pitch : 1;
    m_cellWidth = cellWidth;
    update();
}

int CompareLine::capacity() const
{
    // Counts cells that start inside the width: width 200, origin 10, pitch 19 gives ceil(190/19)
    // = 10.
    return std::max(0, int(std::ceil((width() - m_origin) / m_pitch)));
}

void CompareLine::setLine(QStringView line)
{
    // Keeps one character beyond capacity, so a partly visible last cell is still drawn.
    const QString shown = line.left(capacity() + 1).toString();
    if (shown == m_line)
        return;
    m_line = shown;
    update();
}

void CompareLine::setColours(const QColor &back, const QColor &fore)
{
    m_back = back;
    m_fore = fore;
    update();
}

void CompareLine::paintEvent(QPaintEvent *event)
{
    {
        // The painter lives in its own scope, so it is gone before QFrame::paintEvent paints the
        // frame over the text.
        QPainter p(this);
        p.fillRect(contentsRect(), m_back);
        p.setPen(m_fore);
        p.setFont(font());
        p.setClipRect(contentsRect());
        const int top = contentsRect().top();
        const int height = contentsRect().height();
        for (qsizetype i = 0; i < m_line.size(); ++i) {
            const int left = int(std::lround(m_origin + double(i) * m_pitch));
            const int w = std::max(1, int(std::lround(m_cellWidth)));
            // Wide enough for a glyph a little larger than its cell.
            const QRect cell(left - w / 2, top, w * 2, height);
            p.drawText(cell, Qt::AlignCenter, QString(m_line[i]));
        }
    }
    QFrame::paintEvent(event);
}

void CompareLine::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so the press does not reach the parent widget.
    event->accept();
    emit pressed(event->button(), event->globalPosition().toPoint());
}
