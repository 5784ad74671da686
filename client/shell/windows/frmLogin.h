#pragma once
// The login window: the local panel (a user of Zuve.db) and the LAN panel (a
// candidate of the exam server). The rules live in shell::LocalLogin,
// shell::InputMethodChoice and ExamLogin; this window binds its controls to
// them and reports a finished login through a signal. The main window decides
// what a login opens: the practice window at start-up, nothing at re-login.
//
// A dialog, so that re-login can run it modally over the main window; at
// start-up it is shown without a modal loop.

#include "client/lan/core/examlogin.h"
#include "common/lanmsg.h"

#include "common/prompts.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace shell
{
class InputMethodChoice;
class LocalLogin;
class LoginPort;
class UserStore;
struct Session;
} // namespace shell

// What the main window needs after a candidate logged in: admission number
// (status panel 2), name (panel 3, the record table), greeting (panel 5) and
// the five words of the login reply.
using LanLogin = ExamLogin::Result;

class frmLogin : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kNarrowTwips = 4200;
    static constexpr int kWideTwips = 8000;
    static constexpr int kLoadWidthTwips = 4215;
    static constexpr int kHeightTwips = 3765;
    static constexpr int kPanelInTwips = 600;
    static constexpr int kPanelOutTwips = 4000;

    static QString caption() { return QStringLiteral("用户登录"); }
    static QString lanModeCaption() { return QStringLiteral("内网模式"); } // status panel 1
    static QString optionsWiden() { return QStringLiteral("内网配置>>"); }
    static QString optionsNarrow() { return QStringLiteral("内网配置<<"); }

    // session: the run's state; relogin must be set before the window is made.
    // admin: opens frmAdmin for the name "admin"; the desktop's frmAdmin when null.
    // Everything passed in must outlive the window.
    frmLogin(shell::Session &session, shell::UserStore &store, ExamLogin &lanLogin,
             shell::InputMethodChoice &layouts, desktop::Prompts &prompts, shell::LoginPort *admin = nullptr,
             QWidget *parent = nullptr);
    ~frmLogin() override;

    // ---- the mode choice
    std::array<QRadioButton *, 2> modeOptions; // 0 "标准模式", 1 "内网模式"

    // ---- local panel
    QFrame *const localPanel;
    QListWidget *const userList;
    QLineEdit *const nameBox;
    QComboBox *const layoutCombo;
    QPushButton *const deleteButton;
    QPushButton *const okButton;

    // ---- LAN panel
    QFrame *const lanPanel;
    QLineEdit *const admissionBox;
    QLineEdit *const candidateBox;
    QLineEdit *const pinBox; // the exam PIN, when the teacher set one
    QComboBox *const lanLayoutCombo;
    QPushButton *const lanOkButton;
    QPushButton *const serverOptionsButton;
    // The server settings, in the part of the window that serverOptionsButton reveals.
    QGroupBox *const serverFrame;
    QLineEdit *const serverIpBox;
    QLineEdit *const serverPortBox;
    QPushButton *const saveServerButton;

    // False when Zuve.db could not be used (the message has been shown).
    bool loadedDatabase() const { return m_dbOk; }
    bool lanMode() const { return m_lanMode; }

    // ---- events, public so the main window's tests can drive them
    void modeClicked(int index); // optMode's click
    void serverOptionsClicked(); // cmdOptions's click
    void saveServerClicked();    // cmdSave's click
    void lanOkClicked();         // cmdOkNet's click
    void okClicked();            // cmdOK's click
    void deleteClicked();        // cmdDelete's click
    // The end of a LAN login that lanOkClicked started.
    void lanLoginAccepted(const ExamLogin::Result &result);
    void lanLoginGaveUp(const QString &message);
    void lanLoginRefused(const QString &message);

  signals:
    // A local login succeeded; the session holds the user, mode "本地" and
    // the typing layout. Normal start: show the main window; re-login: the
    // main window is already shown. Then updateStatusBar.
    void localLoggedIn(const QString &user);
    // The exam server accepted the candidate. The session holds the name as
    // current user, the admission number as mode text, LAN exam mode and the
    // typing layout; the exam client is in LAN mode. The main window sets the
    // status panels: 1 "内网模式", 2 admission, 3 name, 5 greeting.
    void lanLoggedIn(const LanLogin &login);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void buildLocalPanel();
    void buildNetPanel();
    void placePanels();
    void load();
    void showLocal();
    // The admission number a paper has locked (session), shown read-only.
    void showAdmissionLock();
    void setWidthTwips(int twips);
    void focusForMode();

    shell::Session &m_session;
    shell::UserStore &m_store;
    ExamLogin &m_lanLogin;
    bool m_lanLoginMine = false; // this window started the login that is running
    shell::InputMethodChoice &m_layouts;
    desktop::Prompts &m_prompts;
    std::unique_ptr<shell::LoginPort> m_ownAdmin;
    std::unique_ptr<shell::LocalLogin> m_local;
    bool m_dbOk = false;
    bool m_lanMode = false;
    bool m_syncing = false;
};
