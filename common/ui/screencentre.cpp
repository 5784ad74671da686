#include "common/ui/screencentre.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace screencentre
{
namespace
{

// Long enough for a window manager to frame the window, short enough that a
// window the user drags away is left where they put it.
constexpr int kSettleMs = 1500;

QMargins frameOf(const QWidget *w)
{
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QPoint centredTopLeft(const QWidget *w, const QWidget *over)
{
    QScreen *screen = over && over->isVisible() ? over->screen() : w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect outer(QPoint(), w->size().grownBy(frameOf(w)));
    outer.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : area.center());
    if (area.isValid()) {
        // Inside the free area; a window larger than it keeps its title bar on screen.
        outer.moveRight(std::min(outer.right(), area.right()));
        outer.moveBottom(std::min(outer.bottom(), area.bottom()));
        outer.moveLeft(std::max(outer.left(), area.left()));
        outer.moveTop(std::max(outer.top(), area.top()));
    }
    return outer.topLeft();
}

class Placer : public QObject
{
  public:
    Placer(QWidget *window, const QWidget *over) : QObject(window), m_window(window), m_over(over)
    {
        window->installEventFilter(this);
        if (window->isVisible())
            settle();
        place();
    }

    // True when the window already stands where it belongs.
    bool place()
    {
        const QPoint topLeft = centredTopLeft(m_window, m_over);
        if (m_window->pos() == topLeft)
            return true;
        m_window->move(topLeft);
        return false;
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
                settle();
                place();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
                place();
                break;
            case QEvent::Paint:
                // The window manager frames a window without moving it; once
                // the window is drawn framed and in place, a move is the user's.
                if (place() && m_window->isVisible() && !frameOf(m_window).isNull())
                    finish();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void finish()
    {
        m_window->removeEventFilter(this);
        deleteLater();
    }

    // The moment starts when the window shows, however long after centre().
    void settle()
    {
        if (!std::exchange(m_settling, true))
            QTimer::singleShot(kSettleMs, this, &QObject::deleteLater);
    }

    QWidget *m_window;
    bool m_settling = false;
    QPointer<const QWidget> m_over;
};

} // namespace

void centre(QWidget *window, const QWidget *over)
{
    if (!window)
        return;
    // One placer a window: a second call starts the moment again.
    for (QObject *child : window->children())
        if (auto *old = dynamic_cast<Placer *>(child))
            delete old;
    new Placer(window, over);
}

} // namespace screencentre
