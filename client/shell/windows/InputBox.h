#pragma once
// txtInput: the box the user types the article into. The practice engine owns
// the typed text; this box only delivers every key and every input-method
// commit to it and then shows what the engine holds. It never edits its own
// text: no paste (keys, middle button, drop), no cut, no undo, no selection,
// and the caret stays at the end.
//
// The box holds only the tail of the typed text, enough to fill its width:
// a line edit lays out and shapes all of its text on every change and paint,
// so a whole test's input would make each key slower the further the user
// gets. Earlier text has scrolled out of sight anyway.
//
// Pinyin being composed goes after the typed text. Input methods that put
// their caret at the start of the pinyin would leave the rest of it past the
// right edge (a line edit scrolls only as far as its caret), so while pinyin
// is shown the box leaves out as much of the typed text's start as makes
// room for it, and takes that back with the commit.

#include <QInputMethodEvent>
#include <QLineEdit>

#include <functional>

class InputBox : public QLineEdit
{
    Q_OBJECT
  public:
    struct Handlers {
        std::function<bool(int code)> keyDown; // true: the key is discarded
        std::function<void(QChar key)> keyPress;
        std::function<void(const QString &text)> commit; // input-method commit
        std::function<void(int code)> keyUp;
    };

    explicit InputBox(QWidget *parent = nullptr);
    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

    // Makes the box show the tail of text, appending or cutting at the end
    // where that is all that changed.
    void showText(const QString &text);
    // Where in the text given to showText the box's own text starts.
    qsizetype shownFrom() const { return m_shownFrom; }
    // Where a box keeping at least keep characters starts showing text. The
    // start moves in steps of keep, so the box is filled again only once in
    // keep characters, and never between the halves of a surrogate pair.
    static qsizetype tailStart(QStringView text, qsizetype keep);

  signals:
    // After each delivered key or commit: the window refreshes from the engine.
    void delivered();
    // Focus arrived: the typing layout is activated and the clipboard cleared.
    void focusGained();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void caretToEnd();
    qsizetype keepCount() const;
    // Shows preedit (none: ends the composition in the box) after the typed
    // text, with room made for it.
    void showPreedit(const QString &preedit, const QList<QInputMethodEvent::Attribute> &attributes);
    void restoreMargins();
    // The width the line edit lays its text out in, with the window's margins.
    int lineWidth() const;
    Handlers m_handlers;
    qsizetype m_shownFrom = 0;
    mutable qsizetype m_keep = 0; // 0: measure again
    bool m_composing = false;     // a pre-edit is on show
    QString m_leftOut;            // the start of the shown text, left out for the pre-edit
    QMargins m_margins;           // the window's text margins while a wide pre-edit moves them
    bool m_marginsMoved = false;
};
