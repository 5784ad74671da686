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
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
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
    if (m_composing) {
        // The clock tick's refresh leaves the pinyin and the room made for it
        // alone; a change of the text ends the composition in the box first.
        const QString shown = QLineEdit::text();
        if (from == m_shownFrom && !isReadOnly() && tail.size() == m_leftOut.size() + shown.size() &&
            tail.startsWith(m_leftOut) && tail.endsWith(shown))
            return;
        if (!isReadOnly()) {
            showPreedit({}, {});
        } else {
            // A locked box takes no input-method event: filled again below.
            m_leftOut.clear();
            m_composing = false;
            restoreMargins();
        }
    }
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

int InputBox::lineWidth() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // A line edit keeps two pixels clear on either side of its text.
    return contents.marginsRemoved(m_marginsMoved ? m_margins : textMargins()).width() - 4;
}

void InputBox::showPreedit(const QString &preedit, const QList<QInputMethodEvent::Attribute> &attributes)
{
    if (isReadOnly())
        return; // the line edit would not take the event
    const QString held = m_leftOut + QLineEdit::text();
    qsizetype start = 0; // where the shown text starts in held
    int overflow = 0;    // how much wider than the box the pre-edit is
    if (!preedit.isEmpty()) {
        // A line edit holding text and pre-edit that fit keeps them at its left
        // edge, whatever the caret; a pixel more spares rounding.
        const QFontMetricsF metrics(font());
        const auto advance = [&](qsizetype from, qsizetype to) {
            return to - from == 1 ? metrics.horizontalAdvance(held[from])
                                  : metrics.horizontalAdvance(held.mid(from, to - from));
        };
        const qreal room = lineWidth() - 2;
        const qreal pinyin = metrics.horizontalAdvance(preedit);
        qreal left = room - pinyin;
        start = held.size();
        while (start > 0) {
            qsizetype before = start - 1;
            if (before > 0 && held[before].isLowSurrogate() && held[before - 1].isHighSurrogate())
                --before;
            const qreal width = advance(before, start);
            if (width > left)
                break;
            left -= width;
            start = before;
        }
        // Shaped together, characters can come out wider than one by one.
        while (start < held.size() && metrics.horizontalAdvance(held.mid(start) + preedit) > room)
            start += held[start].isHighSurrogate() && start + 1 < held.size() ? 2 : 1;
        if (start == held.size())
            overflow = int(std::ceil(pinyin - room));
    }

    // The text is cut and given back through the event itself: setting it
    // or moving the caret would end the composition in the input method.
    QList<QInputMethodEvent::Attribute> forwarded = attributes;
    const qsizetype was = m_leftOut.size();
    QString giveBack;
    if (start < was) {
        giveBack = m_leftOut.mid(start);
        // The given-back text goes in at the start; the caret stays at the end.
        forwarded.append({QInputMethodEvent::Selection, int(held.size() - start), 0, {}});
    }
    QInputMethodEvent event(preedit, forwarded);
    if (start != was)
        event.setCommitString(giveBack, -cursorPosition(), int(std::max<qsizetype>(0, start - was)));
    m_leftOut = held.left(start);
    QLineEdit::inputMethodEvent(&event);
    m_composing = !preedit.isEmpty();

    // Pinyin wider than the box on its own: its end stays in view, its start
    // goes out at the left.
    if (overflow > 0) {
        if (!m_marginsMoved)
            m_margins = textMargins();
        m_marginsMoved = true;
        setTextMargins(m_margins.left() - overflow, m_margins.top(), m_margins.right(), m_margins.bottom());
    } else {
        restoreMargins();
    }
}

void InputBox::restoreMargins()
{
    if (!m_marginsMoved)
        return;
    m_marginsMoved = false;
    setTextMargins(m_margins);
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
    event->accept();
    // The box shows the pre-edit while a word is being composed; the commit
    // goes to the engine alone. Selections and replacements an input method
    // asks for would edit the text behind the engine's back.
    QList<QInputMethodEvent::Attribute> attributes;
    for (const auto &a : event->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            attributes.append(a);
    }
    const QString commit = event->commitString();
    if (!commit.isEmpty() && m_handlers.commit) {
        // The word goes after the whole typed text; pinyin that follows
        // in the same event makes its room again.
        if (m_composing)
            showPreedit({}, {});
        m_handlers.commit(commit);
        emit delivered();
    }
    // A commit with no pre-edit before or after it leaves the box as it is:
    // passing it on would lay the text out once more for nothing.
    if (!event->preeditString().isEmpty() || m_composing)
        showPreedit(event->preeditString(), attributes);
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
