#pragma once
// The local half of frmLogin and the name dialog frmName: which names are
// accepted, what a successful login sets, and the state of the name box, the
// user list and the two buttons that the window shows.

#include "client/shell/core/ports.h"
#include "client/shell/core/userstore.h"

#include <QString>
#include <QStringList>

namespace shell
{

class InputMethodChoice;

// Client-wide state of one run of the program.
struct Session {
    QString currentUser;
    QString modeText; // "本地" after a local login
    bool lanExamMode = false;
    bool relogin = false;        // set when the login window opens from 用户管理; never cleared
    bool administrator = false;  // set by frmAdmin
    bool userMenuEnabled = true; // 用户管理(&U)...; cleared when Zuve.db is unusable
    QString typingLayout;        // InputMethods id of the layout to type with
    // The admission number a received paper ties the run to: every later
    // login window shows it and cannot change it. Empty until a paper arrives.
    QString lockedAdmission;
    float scoreValue = 0.0f;
};

// Characters the name boxes discard as they are typed.
bool isRefusedNameKey(QChar ch);

class LoginPort
{
  public:
    virtual ~LoginPort() = default;
    // frmAdmin, modal; it sets Session::administrator when the password is right.
    virtual void openAdminDialog() = 0;
};

class LocalLogin
{
  public:
    static QString hintText() { return QStringLiteral("请输入或选择用户名"); }
    static constexpr quint32 kHintRgb = 0x00C0C0; // red 0, green 192, blue 192
    static constexpr quint32 kTextRgb = 0x000000;

    LocalLogin(Session &session, UserStore &store, desktop::Prompts &prompts, LoginPort &port);

    // Window load, steps 2, 4, 5 and 6 (the input-method lists are filled by
    // InputMethodChoice, the server boxes by the LAN half). False when
    // Zuve.db cannot be used: the message has been shown and 用户管理 disabled.
    bool load();

    // --- what the window shows
    QString nameText() const { return m_name; }
    bool nameShowsHint() const { return m_hint; }
    quint32 nameRgb() const { return m_hint ? kHintRgb : kTextRgb; }
    const QStringList &users() const { return m_users; }
    qsizetype selectedUser() const { return m_selected; }
    bool deleteVisible() const { return m_session.relogin; }
    bool deleteEnabled() const { return m_deleteEnabled; }
    bool okEnabled() const { return m_okEnabled; }
    QString okCaption() const;

    // --- events of the name box and the list
    // Key-down in the name box: the first key clears the hint.
    void nameKeyDown();
    // Key-press: false when the character is discarded.
    bool nameKeyPress(QChar ch);
    void nameChanged(const QString &text);
    void nameClicked();
    void userClicked(qsizetype index);

    // cmdDelete: asks, then drops the selected user's table.
    void deleteSelected();

    enum class Outcome {
        Refused,  // message shown or admin dialog refused; the window stays
        LoggedIn, // show the main window unless re-login; updateStatusBar; unload
    };
    // cmdOK (and a double click on the list): the local login. layoutText is
    // cmbLayout's text; typing layout and [IME] come from choice.
    Outcome login(const QString &layoutText, const InputMethodChoice &choice);

  private:
    Session &m_session;
    UserStore &m_store;
    desktop::Prompts &m_prompts;
    LoginPort &m_port;

    QString m_name;
    bool m_hint = true;
    QStringList m_users;
    qsizetype m_selected = -1;
    bool m_deleteEnabled = false;
    bool m_okEnabled = false;
};

// frmName, opened by the rank submission for the default user.
class NameForm
{
  public:
    NameForm(Session &session, UserStore &store, desktop::Prompts &prompts);
    static QString caption() { return QStringLiteral("青禾打字通"); }
    static QString label() { return QStringLiteral("填上名字吧，不能叫“用户一”哦。"); }

    // "确定" with the box text; *boxText gets the text without spaces. True
    // when the dialog closes (the window then refreshes the status bar).
    bool confirm(const QString &text, QString *boxText);

  private:
    Session &m_session;
    UserStore &m_store;
    desktop::Prompts &m_prompts;
};

} // namespace shell
