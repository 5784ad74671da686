/*
 * Holds the exam lock: an admin form whose exam switch starts from a QSettings value and is saved
 * to [CNT] of options.cfg, and a per-user daily article counter kept in the same section.
 * userManagementAllowed and DailyLimit read the saved switch through examModeOn on every call.
 */
#include "client/shell/core/examlock.h"

#include "client/shell/core/login.h"
#include "common/ini.h"
#include "common/textnorm.h"

namespace shell
{
namespace
{

const QString kSection = QStringLiteral("CNT");
const QString kFile = QStringLiteral("options.cfg");

// The product's password for the exam switch.
const QString kPassword = QStringLiteral("kilnpod");

} // namespace

AdminForm::AdminForm(Session &session, desktop::Prompts &prompts, desktop::Clock &clock, QSettings &registry)
    : m_session(session), m_prompts(prompts), m_clock(clock), m_registry(registry)
{
}

std::unique_ptr<QSettings> AdminForm::registrySettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Quillmoor"), QStringLiteral("Zuve"));
}

void AdminForm::load()
{
    // Only a text value counts, read as a number like the registry string was.
    const QVariant v = m_registry.value(QStringLiteral("exammode"));
    // Only a string value is used; it is cut at its first NUL before ini::leadingInt reads it, and
    // the switch is on only when that gives 1.
    const QString text = v.typeId() == QMetaType::QString ? v.toString() : QString();
    m_checked =
        ini::leadingInt(text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)))) == 1;
    m_panelVisible = false;
}

bool AdminForm::enterPassword(const QString &text)
{
    if (text == kPassword) {
        m_session.administrator = true;
        m_panelVisible = true;
        return true;
    }
    // A wrong password also revokes earlier administrator rights, which LocalLogin::login checks
    // after the dialog.
    m_session.administrator = false;
    m_prompts.message(desktop::Icon::None, appTitle(), QStringLiteral("密码错误！"));
    return false;
}

void AdminForm::save()
{
    WriteIniText(kSection, QStringLiteral("date"), generalDateTime(m_clock.now()), kFile);
    WriteIniText(kSection, QStringLiteral("exam"), m_checked ? QStringLiteral("1") : QStringLiteral("0"),
                 kFile);
}

bool examModeOn()
{
    return ReadIniInt(kSection, QStringLiteral("exam"), kFile) == 1;
}

bool userManagementAllowed(desktop::Prompts &prompts)
{
    if (!examModeOn())
        return true;
    prompts.message(desktop::Icon::None, appTitle(), QStringLiteral("考试状态下不可用！"));
    return false;
}

DailyLimit::DailyLimit(desktop::Prompts &prompts, desktop::Clock &clock) : m_prompts(prompts), m_clock(clock)
{
}

QString DailyLimit::counterKey(const QString &user)
{
    return textnorm::dailyCounterKey(user);
}
QString DailyLimit::dayKey(const QString &user)
{
    return counterKey(user) + u'D';
}

bool DailyLimit::countArticle(const QString &user)
{
    // The admin name, in any case, and every user outside exam mode pass without the file being
    // touched.
    if (user.toLower() == QStringLiteral("admin") || !examModeOn())
        return true;
    const QString key = counterKey(user);
    const QString today = m_clock.now().date().toString(QStringLiteral("yyyy-MM-dd"));
    // The counter belongs to one day. Comparing only the day of the month
    // with [CNT] date let the limit lapse on every other day of the month.
    if (ReadIniText(kSection, dayKey(user), kFile) != today) {
        // A stored day other than today, or none, resets the counter to 0 before it is read.
        WriteIniText(kSection, key, QStringLiteral("0"), kFile);
        WriteIniText(kSection, dayKey(user), today, kFile);
    }
    const qint32 count = ReadIniInt(kSection, key, kFile);
    // Counts 0, 1 and 2 pass and become 1, 2 and 3; the fourth article sees 3, is refused, and the
    // counter becomes 8 until another day resets it.
    if (count > 2) {
        m_prompts.message(desktop::Icon::None, appTitle(), QStringLiteral("测试已有3次，今天不可再测试了。"));
        WriteIniText(kSection, key, QStringLiteral("8"), kFile);
        return false;
    }
    WriteIniText(kSection, key, QString::number(count + 1), kFile);
    return true;
}

} // namespace shell
