#pragma once
// txtInput: the box the user types the article into. The practice engine owns
// the typed text; this box only delivers every key and every input-method
// commit to it and then shows what the engine holds. It never edits its own
// text: no paste (keys, middle button, drop), no cut, no undo, no selection,
// and the caret stays at the end.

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

    // Makes the box show text, appending or cutting at the end where that is
    // all that changed, so a long text is not laid out again from scratch.
    void showText(const QString &text);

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

  private:
    void caretToEnd();
    Handlers m_handlers;
};
