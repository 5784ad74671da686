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

void InputBox::showText(const QString &text)
{
    const QString shown = QLineEdit::text();
    if (shown != text) {
        if (text.startsWith(shown)) {
            caretToEnd();
            insert(text.mid(shown.size()));
        } else if (shown.startsWith(text)) {
            setSelection(int(text.size()), int(shown.size() - text.size()));
            del();
        }
        if (QLineEdit::text() != text) // insert() and del() refused, or a change in the middle
            setText(text);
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
    QInputMethodEvent preedit(event->preeditString(), attributes);
    QLineEdit::inputMethodEvent(&preedit);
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

void InputBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    QGuiApplication::clipboard()->clear();
    caretToEnd();
    emit focusGained();
}
