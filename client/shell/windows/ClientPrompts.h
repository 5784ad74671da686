#pragma once
// Message boxes of the client's windows. The windows talk only to this
// interface, so tests answer in place of the user.

#include <QString>

class QWidget;

class ClientPrompts
{
  public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~ClientPrompts() = default;
    virtual void message(QWidget *parent, Icon icon, const QString &title, const QString &text) = 0;
    // Yes/No question; closing the box counts as No.
    virtual bool askYesNo(QWidget *parent, Icon icon, const QString &title, const QString &text) = 0;
};

// The real desktop: QMessageBox.
class DesktopClientPrompts : public ClientPrompts
{
  public:
    void message(QWidget *parent, Icon icon, const QString &title, const QString &text) override;
    bool askYesNo(QWidget *parent, Icon icon, const QString &title, const QString &text) override;
};
