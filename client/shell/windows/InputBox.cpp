#include "client/shell/windows/InputBox.h"

#include "client/shell/windows/KeyCodes.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <limits>

namespace
{

// What a key types: Backspace and Enter as the engine expects them, and
// printable characters. Other control characters (Ctrl+V, Escape, Delete)
// type nothing, as in a plain one-line box.
bool typesCharacter(QChar c)
{
    return c == u'\b' || c == u'\r' || (c.unicode() >= 0x20 && c.unicode() != 0x7F);
}

} // namespace

InputBox::InputBox(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
}

qsizetype InputBox::tailStart(QStringView text, qsizetype keep)
{
    keep = std::max<qsizetype>(keep, 1);
    if (text.size() < 2 * keep)
        return 0;
    qsizetype start = (text.size() - keep) / keep * keep;
    if (text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
        --start;
    return start;
}

qsizetype InputBox::keepCount() const
{
    if (m_keep == 0) {
        // As many of the narrowest characters a test can hold as fill the
        // box; wide Chinese characters then fill it several times over.
        const QFontMetrics metrics = fontMetrics();
        int narrowest = metrics.horizontalAdvance(u'｜');
        for (QChar c : QStringView(u"il.,:;'`|!{}"))
            narrowest = std::min(narrowest, metrics.horizontalAdvance(c));
        const int width = std::max(1, contentsRect().width());
        m_keep = std::max<qsizetype>(32, width / std::max(1, narrowest) + 1);
    }
    return m_keep;
}

void InputBox::showText(const QString &text)
{
    const qsizetype from = tailStart(text, keepCount());
    const QStringView tail = QStringView(text).mid(from);
    const QString shown = QLineEdit::text();
    if (from != m_shownFrom) {
        // The tail moved on (or back): fill the box again, once in a while.
        m_shownFrom = from;
        setText(tail.toString());
    } else if (shown != tail) {
        if (tail.startsWith(shown)) {
            caretToEnd();
            insert(tail.mid(shown.size()).toString());
        } else if (shown.startsWith(tail)) {
            setSelection(int(tail.size()), int(shown.size() - tail.size()));
            del();
        }
        if (QLineEdit::text() != tail) // insert() and del() refused, or a change in the middle
            setText(tail.toString());
    }
    caretToEnd();
}

void InputBox::caretToEnd()
{
    // Qt ends a composition whenever the caret is moved, even onto itself:
    // the window's refresh on every key release and clock tick would wipe the
    // pinyin being typed from the box. So move it only when it is elsewhere.
    if (hasSelectedText())
        deselect();
    const int end = int(QLineEdit::text().size());
    if (cursorPosition() != end)
        setCursorPosition(end);
}

void InputBox::keyPressEvent(QKeyEvent *event)
{
    // The box's own key handling never runs: the engine owns the text, so
    // caret keys, the paste, cut and undo shortcuts and select-all do nothing
    // here. The engine's verdict on the key-down only concerns such default
    // actions; the character a discarded key types still arrives below.
    event->accept();
    if (m_handlers.keyDown)
        m_handlers.keyDown(keycodes::fromEvent(*event));
    // With Ctrl held a key types nothing (Ctrl+Alt is AltGr on some layouts).
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!m_handlers.keyPress ||
        ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier)))
        return;
    bool any = false;
    for (QChar c : event->text()) {
        if (!typesCharacter(c))
            continue;
        m_handlers.keyPress(c);
        any = true;
    }
    if (any)
        emit delivered();
}

void InputBox::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    if (event->isAutoRepeat() || !m_handlers.keyUp)
        return;
    const int code = keycodes::fromEvent(*event);
    if (code == 0)
        return;
    m_handlers.keyUp(code);
    emit delivered();
}

void InputBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    // The box shows the pre-edit while a word is being composed; the commit
    // goes to the engine alone. Selections and replacements an input method
    // asks for would edit the text behind the engine's back.
    QList<QInputMethodEvent::Attribute> attributes;
    for (const auto &a : event->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            attributes.append(a);
    }
    // A commit with no pre-edit before or after it leaves the box as it is:
    // passing it on would lay the text out once more for nothing.
    const bool composing = !event->preeditString().isEmpty();
    if (composing || m_composing) {
        QInputMethodEvent preedit(event->preeditString(), attributes);
        QLineEdit::inputMethodEvent(&preedit);
        m_composing = composing;
    }
    event->accept();
    const QString commit = event->commitString();
    if (commit.isEmpty() || !m_handlers.commit)
        return;
    m_handlers.commit(commit);
    emit delivered();
}

void InputBox::mousePressEvent(QMouseEvent *event)
{
    // Focus only: no caret placement, no selection, no middle-button paste.
    event->accept();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void InputBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void InputBox::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    QGuiApplication::clipboard()->clear();
    caretToEnd();
}

void InputBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void InputBox::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void InputBox::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void InputBox::dropEvent(QDropEvent *event)
{
    event->ignore();
}

void InputBox::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_keep = 0;
}

void InputBox::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    m_keep = 0;
}

void InputBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    QGuiApplication::clipboard()->clear();
    caretToEnd();
    emit focusGained();
}
