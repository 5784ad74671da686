#pragma once
// frmName: asks the default user "用户一" for a real name before a result
// goes to the ranking. The rules are shell::NameForm's.

#include "client/shell/core/login.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class frmName : public QDialog
{
    Q_OBJECT
  public:
    // Accepted when the session holds the new name (mode "本地") and its
    // table exists; the caller then refreshes the status bar.
    frmName(shell::Session &session, shell::UserStore &store, desktop::Prompts &prompts,
            QWidget *parent = nullptr);
    ~frmName() override;

    QLabel *const noteLabel;
    QLineEdit *const nameBox;
    QPushButton *const okButton;

    void okClicked(); // cmdOK's click

  private:
    shell::NameForm m_form;
};
