#pragma once
// frmAdmin (caption "Manager"): the password, then the exam switch. The rules
// are shell::AdminForm's; this window only binds to it.

#include "client/shell/core/examlock.h"
#include "client/shell/core/login.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;

class frmAdmin : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kWidthTwips = 4455;
    static constexpr int kPanelLeftTwips = 50;

    // registry: where exammode is read (AdminForm::registrySettings() on the desktop).
    frmAdmin(shell::Session &session, desktop::Prompts &prompts, desktop::Clock &clock, QSettings &registry,
             QWidget *parent = nullptr);
    ~frmAdmin() override;

    QLineEdit *const passwordBox;
    QPushButton *const okButton;
    QFrame *const examPanel; // in view once the password is accepted
    QCheckBox *const examCheck;
    QPushButton *const saveButton;

    void okClicked();   // cmdOK's click, and Enter in the password box
    void saveClicked(); // cmdOK2's click

  private:
    shell::AdminForm m_form;
};

// The login's way to frmAdmin: opens it modally over the login window.
class AdminLoginPort : public shell::LoginPort
{
  public:
    AdminLoginPort(shell::Session &session, desktop::Prompts &prompts, QWidget *parent);
    void openAdminDialog() override;

  private:
    shell::Session &m_session;
    desktop::Prompts &m_prompts;
    QWidget *m_parent;
    desktop::SystemClock m_clock;
};
