#pragma once
// frmAdmin (caption "Manager"): the password, then the exam switch. The rules
// are shell::AdminDialog's; this window only binds to it.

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

    // registry: where exammode is read (AdminDialog::registrySettings() on the desktop).
    frmAdmin(shell::Session &session, desktop::Prompts &prompts, desktop::Clock &clock, QSettings &registry,
             QWidget *parent = nullptr);
    ~frmAdmin() override;

    QLineEdit *const txtPassword;
    QPushButton *const cmdOK;
    QFrame *const picExam; // in view once the password is accepted
    QCheckBox *const chkExam;
    QPushButton *const cmdOK2;

    void cmdOKClick();
    void cmdOK2Click();

  private:
    shell::AdminDialog m_dialog;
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
