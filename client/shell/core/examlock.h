#pragma once
// The exam lock: frmAdmin (password, exam switch) and the daily limit of
// three articles per user while the lock is on. Its state lives in [CNT] of
// options.cfg; the switch starts from the value exammode of
// QSettings("Quillmoor", "Zuve"), which only an administrator sets by hand.

#include "client/shell/core/ports.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace shell
{

struct Session;

// frmAdmin's logic (caption "Manager").
class AdminForm
{
  public:
    static QString caption() { return QStringLiteral("Manager"); }
    static QString checkText() { return QStringLiteral("进入考试状态，打开文章次数最多为3次"); }

    // registry: where exammode is read; the real one is registrySettings().
    AdminForm(Session &session, desktop::Prompts &prompts, desktop::Clock &clock, QSettings &registry);

    // The registry stand-in of the desktop: QSettings("Quillmoor", "Zuve").
    static std::unique_ptr<QSettings> registrySettings();

    // Load: the check box from exammode.
    void load();
    bool examChecked() const { return m_checked; }
    void setExamChecked(bool on) { m_checked = on; }
    // The exam panel is in view once the password was accepted.
    bool examPanelVisible() const { return m_panelVisible; }

    // cmdOK: true when the password is accepted.
    bool enterPassword(const QString &text);
    // cmdOK2: writes [CNT] date, then exam; the window then closes.
    void save();

  private:
    Session &m_session;
    desktop::Prompts &m_prompts;
    desktop::Clock &m_clock;
    QSettings &m_registry;
    bool m_checked = false;
    bool m_panelVisible = false;
};

// [CNT] exam read as a number is 1.
bool examModeOn();

// "用户管理(&U)..." in the main window: false (message shown) under exam mode.
bool userManagementAllowed(desktop::Prompts &prompts);

// The article chooser's daily limit. Each user's counter key (shared by names
// with the same key) has beside it, under the key + "D", the day it counts
// ("YYYY-MM-DD"); a counter of another day, or one without a day, starts at 0.
class DailyLimit
{
  public:
    DailyLimit(desktop::Prompts &prompts, desktop::Clock &clock);

    // Counts one article for the user; false (message shown, counter "8")
    // when the user has had three today. Always true outside exam mode and
    // for "admin".
    bool countArticle(const QString &user);

    // The stored texts, for the window's tests and for support.
    static QString counterKey(const QString &user);
    static QString dayKey(const QString &user);

  private:
    desktop::Prompts &m_prompts;
    desktop::Clock &m_clock;
};

} // namespace shell
