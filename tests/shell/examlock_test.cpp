#include "client/shell/core/examlock.h"
#include "client/shell/core/login.h"
#include "common/ini.h"
#include "fakes.h"
#include "support/qtprint.h"

using namespace shell;
using shelltest::u;

namespace
{

// The exam-lock cases were written for a day in March.
FakeClock at20260314()
{
    FakeClock c;
    c.at = QDateTime(QDate(2026, 3, 14), QTime(9, 5, 3));
    return c;
}

class ExamLock : public shelltest::ProgramFolder
{
  protected:
    Session session;
    FakePrompts prompts;
    FakeClock clock = at20260314();

    QString cnt(const QString &key) { return ReadIniText(u("CNT"), key, u("options.cfg")); }
    void setExam(bool on) { WriteIniText(u("CNT"), u("exam"), on ? u("1") : u("0"), u("options.cfg")); }
};

TEST_F(ExamLock, PasswordIsExactAndDecidesTheAdministratorFlag)
{
    QSettings registry(file(u("registry.ini")), QSettings::IniFormat);
    AdminForm form(session, prompts, clock, registry);
    form.load();
    EXPECT_FALSE(form.examPanelVisible());
    for (const char *wrong : {"KILNPOD", "kilnpod ", "", "kilnpo"}) {
        EXPECT_FALSE(form.enterPassword(u(wrong))) << wrong;
        EXPECT_FALSE(session.administrator);
    }
    EXPECT_EQ(prompts.texts(), QStringList(4, u("密码错误！")));
    EXPECT_TRUE(form.enterPassword(u("kilnpod")));
    EXPECT_TRUE(session.administrator);
    EXPECT_TRUE(form.examPanelVisible());
    // A later wrong password takes the flag back.
    EXPECT_FALSE(form.enterPassword(u("x")));
    EXPECT_FALSE(session.administrator);
    EXPECT_TRUE(cnt(u("exam")).isEmpty()); // nothing written without save
}

TEST_F(ExamLock, CheckBoxStartsFromTheRegistryStandIn)
{
    const struct {
        const char *stored; // registry file text after the [General] header; null: no value
        bool checked;
    } cases[] = {{"exammode=1", true},  {"exammode=0", false}, {"exammode=2", false},
                 {"exammode=1x", true}, {"other=1", false},    {nullptr, false}};
    int n = 0;
    for (const auto &c : cases) {
        // A file of its own per case: QSettings caches files by path.
        const QString name = u("reg%1.ini").arg(++n);
        const QString path = file(name);
        if (c.stored)
            writeFile(name, QByteArray("[General]\n") + c.stored + "\n");
        QSettings registry(path, QSettings::IniFormat);
        AdminForm form(session, prompts, clock, registry);
        form.setExamChecked(!c.checked);
        form.load();
        EXPECT_EQ(form.examChecked(), c.checked) << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(ExamLock, SaveWritesDateThenSwitch)
{
    writeFile(u("options.cfg"), "[OPTION]\r\nspace=1\r\n");
    QSettings registry(file(u("registry.ini")), QSettings::IniFormat);
    AdminForm form(session, prompts, clock, registry);
    form.load();
    form.setExamChecked(true);
    form.save();
    EXPECT_EQ(readFile(u("options.cfg")),
              QByteArray("[OPTION]\r\nspace=1\r\n[CNT]\r\ndate=2026/3/14 9:05:03\r\n"
                         "exam=1\r\n"));
    EXPECT_TRUE(examModeOn());
    EXPECT_FALSE(userManagementAllowed(prompts));
    EXPECT_EQ(prompts.texts(), QStringList{u("考试状态下不可用！")});

    clock.at = clock.at.addDays(1);
    form.setExamChecked(false);
    form.save();
    EXPECT_EQ(cnt(u("exam")), u("0"));
    EXPECT_EQ(cnt(u("date")), u("2026/3/15 9:05:03"));
    EXPECT_FALSE(examModeOn());
    EXPECT_TRUE(userManagementAllowed(prompts));
}

// Opens articles for the user on each listed day; one letter per attempt:
// 'y' opened, 'n' refused.
QString attempts(DailyLimit &limit, FakeClock &clock, const QString &user, const QDate &day, int n)
{
    clock.at = QDateTime(day, QTime(10, 0));
    QString out;
    for (int i = 0; i < n; ++i)
        out += limit.countArticle(user) ? u'y' : u'n';
    return out;
}

TEST_F(ExamLock, DailyLimitHoldsOnEveryDay)
{
    setExam(true);
    DailyLimit limit(prompts, clock);
    // The saving day, then days whose day of the month matches it or not:
    // the limit is three on each of them and starts afresh on the next day.
    const QDate days[] = {QDate(2026, 3, 14), QDate(2026, 3, 15), QDate(2026, 4, 14), QDate(2026, 4, 16),
                          QDate(2027, 4, 16)};
    for (const QDate &d : days)
        EXPECT_EQ(attempts(limit, clock, u("tom"), d, 5), u("yyynn"))
            << d.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(cnt(DailyLimit::counterKey(u("tom"))), u("8"));
    EXPECT_EQ(cnt(u("336SD")), u("2027-04-16"));
    EXPECT_EQ(prompts.texts().count(u("测试已有3次，今天不可再测试了。")), 10);
}

TEST_F(ExamLock, DailyLimitCountsPerKeyAndSparesAdmin)
{
    setExam(true);
    DailyLimit limit(prompts, clock);
    const QDate day(2026, 3, 14);
    EXPECT_EQ(attempts(limit, clock, u("ab"), day, 2), u("yy"));
    EXPECT_EQ(attempts(limit, clock, u("ba"), day, 2), u("yn")); // same key 195S, same counter
    EXPECT_EQ(attempts(limit, clock, u("用"), day, 4), u("yyyn"));
    EXPECT_EQ(cnt(u("-11325S")), u("8"));
    EXPECT_EQ(attempts(limit, clock, u("Admin"), day, 5), u("yyyyy"));
    EXPECT_TRUE(cnt(DailyLimit::counterKey(u("Admin"))).isEmpty());

    setExam(false);
    EXPECT_EQ(attempts(limit, clock, u("ab"), day, 5), u("yyyyy"));
    EXPECT_EQ(cnt(u("195S")), u("8")); // untouched while the lock is off
}

TEST_F(ExamLock, CounterWithoutItsDayCountsAsANewDay)
{
    // A file of an older version: a full counter and only [CNT] date.
    writeFile(u("options.cfg"), "[CNT]\r\nexam=1\r\ndate=2026/3/14 8:00:00\r\n336S=8\r\n");
    DailyLimit limit(prompts, clock);
    EXPECT_EQ(attempts(limit, clock, u("tom"), QDate(2026, 3, 14), 4), u("yyyn"));
    EXPECT_EQ(cnt(u("336SD")), u("2026-03-14"));
}

} // namespace
