/*
 * Exercises the web features built on the service fixture. These are the Internet article list
 * read from netlist.asp, turning its cells into practice minutes, loading a chosen article into a
 * PracticeEngine, the ranking submission with its checks and encoded record, and the update check
 * run from the menu and on close. Every group takes its answers from the local stub and records
 * messages in the fake prompts and opened addresses or programs in the fake launcher, and the
 * assertions read those records. Ranking and update cases also go through fake ports that answer
 * for the dialogs the client would show.
 */
#include "client/engine/practiceengine.h"
#include "client/web/core/internetarticle.h"
#include "client/web/core/netlist.h"
#include "client/web/core/ranksubmission.h"
#include "client/web/core/updatecheck.h"
#include "engine/fakeports.h"
#include "support/pump.h"
#include "webfixture.h"

#include <QDir>
#include <QElapsedTimer>

using namespace webtest;

namespace
{

// ---- the Internet list

class InternetList : public WebTest
{
  protected:
    // Builds a list on the service, fills rows and checks the outcome, returning whatever rows
    // were read even when the outcome differs.
    QList<web::NetArticle> fill(web::NetList::Outcome expected)
    {
        web::NetList list(*service);
        QList<web::NetArticle> rows;
        EXPECT_EQ(list.fill(&rows), expected);
        return rows;
    }
    static QStringList titles(const QList<web::NetArticle> &rows)
    {
        QStringList t;
        for (const auto &r : rows)
            t << r.title;
        return t;
    }
};

TEST_F(InternetList, EntriesEndAtTheFirstGapAndTestOnlyEntriesAreLeftOut)
{
    // "秋天" and "春" in GBK; entry 3 is missing, so entry 4 is never read.
    stub.route("/soft/veda/netlist.asp", body("[FILE1]\r\ntitle=\xc7\xef\xcc\xec\r\ntimelen=0\r\nfileid="
                                              "A1\r\ndate=2026-12-01\r\naddr=/a/1.txt\r\n"
                                              "[FILE2]\r\ntitle=test\r\ntestonly=1\r\n"
                                              "[file2b]\r\ntitle=never\r\n"
                                              "[FILE4]\r\ntitle=four\r\n"));
    // Only entry 1 survives: entry 2 has testonly=1 and the lower-case section is not entry 3, so
    // the list ends there.
    QList<web::NetArticle> rows = fill(web::NetList::Outcome::Loaded);
    EXPECT_EQ(titles(rows), QStringList{u("秋天")});
    EXPECT_EQ(rows[0].fileid, u("A1"));
    EXPECT_EQ(rows[0].date, u("2026-12-01"));
    EXPECT_EQ(rows[0].addr, u("/a/1.txt"));
    // The downloaded list is stored as netlist.cfg with a closing CRLF.
    EXPECT_EQ(readFile(u("netlist.cfg")).right(2), "\r\n");

    // testonly=2 keeps its entry, so only the value 1 leaves one out.
    stub.route("/soft/veda/netlist.asp",
               body("[FILE1]\r\ntitle=a\r\ntestonly=1\r\n[FILE2]\r\ntitle=b\r\ntestonly=2\r\n"
                    "[FILE3]\r\ntitle=c\r\ntimelen=15\r\n"));
    EXPECT_EQ(titles(fill(web::NetList::Outcome::Loaded)), (QStringList{u("b"), u("c")}));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(InternetList, ANumberBeyondSixteenBitsEndsTheListWithTheRetryMessage)
{
    stub.route("/soft/veda/netlist.asp",
               body("[FILE1]\r\ntitle=a\r\n[FILE2]\r\ntitle=b\r\ntimelen=40000\r\n[FILE3]\r\ntitle=c\r\n"));
    // Entry 2's timelen of 40000 is beyond qint16: the outcome is Failed, entry 1 is kept and
    // entry 3 is never reached.
    EXPECT_EQ(titles(fill(web::NetList::Outcome::Failed)), QStringList{u("a")});
    EXPECT_EQ(prompts.texts(), QStringList{u("溢出\r\n请重试一次。")});
}

TEST_F(InternetList, OfflineAndFailedDownloadsSaySoAndTheStalledListGivesUpAfterEightSeconds)
{
    // Offline, the list sends no request and only says the connection is unavailable.
    online.isOnline = false;
    fill(web::NetList::Outcome::Offline);
    EXPECT_TRUE(stub.requests().isEmpty());

    online.isOnline = true;
    stub.route("/soft/veda/netlist.asp", stall());
    // The main window's transfer keeps its own time-out.
    service->fetcher().setRequestTimeout(30);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(fill(web::NetList::Outcome::Failed).isEmpty());
    EXPECT_GE(t.elapsed(), 8 * kFastTiming.msPerSecond);
    EXPECT_LT(t.elapsed(), 30 * kFastTiming.msPerSecond);
    // Both messages in order: the offline one first, then the time-out with the retry line.
    EXPECT_EQ(prompts.texts(), (QStringList{u("网络连接不可用！"), u("操作超时。\r\n请重试一次。")}));
}

TEST(NetListCells, TimeCellsAndTheLimitTheyStart)
{
    // Non-negative minutes get a leading space, negative ones keep their sign with none.
    EXPECT_EQ(web::timeCell(0), u(" 0"));
    EXPECT_EQ(web::timeCell(15), u(" 15"));
    EXPECT_EQ(web::timeCell(-3), u("-3"));
    const struct {
        const char *cell;
        qint16 minutes;
    } cases[] = {{" 0", 50}, {" 15", 15}, {"-3", 50}, {"", 50}, {" 32767", 32767}};
    for (const auto &c : cases)
        EXPECT_EQ(web::minutesFromCell(u(c.cell)), c.minutes) << c.cell;
    // The row's title gains .txt as the file name, and the " 0" cell gives 50 minutes.
    const web::InternetChoice choice = web::choiceFromRow(u("秋天"), u(" 0"), u("A1"), u("/a/1.txt"));
    EXPECT_EQ(choice.fileName, u("秋天.txt"));
    EXPECT_EQ(choice.minutes, 50);
}

// ---- the Internet article

class InternetArticle : public WebTest
{
  protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // The engine is built after WebTest::SetUp, on the fake desktop's ports.
        eng = std::make_unique<engine::PracticeEngine>(desk.ports());
    }
    enginetest::FakeDesktop desk;
    std::unique_ptr<engine::PracticeEngine> eng;
};

TEST_F(InternetArticle, DownloadedTextIsNormalisedAndTimedAndAFailureKeepsThePreviousArticle)
{
    // "ab c" CR LF "d" as the web service sends it, in GBK where it matters.
    stub.route("/a/1.txt", body("ab c\r\nd"));
    // The status panel shows the name without .txt after the (网) mark, and the minute box shows
    // the choice's 50.
    ASSERT_TRUE(web::loadInternetArticle(*service, *eng, {u("秋天.txt"), 50, u("A1"), u("/a/1.txt")}));
    EXPECT_EQ(eng->standardText(), u("ｃｄ全文结束。"));
    EXPECT_EQ(eng->display().statusPanel[3], u("(网)秋天"));
    EXPECT_EQ(eng->display().txtMinute, u("50"));
    EXPECT_FALSE(eng->controls().mntime);

    stub.route("/a/2.txt", body("\xc7\xe0\xba\xcc\xc7\xe0\xba\xcc"));
    // A second load replaces the first article's text.
    ASSERT_TRUE(web::loadInternetArticle(*service, *eng, {u("青.txt"), 15, u("A2"), u("/a/2.txt")}));
    EXPECT_EQ(eng->standardText(), u("青禾本文结束。"));

    // Gone from the server: the message, and the article stays.
    ASSERT_FALSE(web::loadInternetArticle(*service, *eng, {u("无.txt"), 15, u("A3"), u("/a/missing.txt")}));
    EXPECT_EQ(eng->standardText(), u("青禾本文结束。"));
    EXPECT_EQ(prompts.lastText(), u("对不起，文章未找到或格式非法。请重试一次。服务器返回错误 404。"));
    EXPECT_EQ(prompts.shown.last().icon, desktop::Icon::Error);

    // No address: nothing is fetched, the end marker alone.
    const int before = stub.requests().size();
    // Without an address, nothing is requested and the text is the end marker alone.
    ASSERT_TRUE(web::loadInternetArticle(*service, *eng, {u("空.txt"), 15, u("A4"), QString()}));
    EXPECT_EQ(eng->standardText(), u("全文结束。"));
    EXPECT_EQ(stub.requests().size(), before);
}

// ---- the ranking

struct FakeRankPort : web::RankPort {
    // currentUser answers with this name; askNewName logs the call and replaces it only when
    // newName is set.
    QString user = QStringLiteral("张三");
    QString newName;
    QStringList *log = nullptr;
    QString currentUser() override { return user; }
    void askNewName() override
    {
        if (log)
            log->append(QStringLiteral("name dialog"));
        if (!newName.isEmpty())
            user = newName;
    }
};

class Ranking : public WebTest
{
  protected:
    // Inputs for a finished, normally ended test on an Internet article with a score, which passes
    // every submit check.
    web::RankInputs finished() const
    {
        web::RankInputs in;
        in.articleSource = 1;
        in.score = 85.5f;
        in.normalEnd = true;
        in.endTime = u("2026/12/12 9:05:03");
        in.right = u(" 300");
        in.wrong = u(" 20");
        in.rate = u("94%");
        in.speed = 32;
        in.elapsed = u("10分00秒");
        in.deleteCount = 2;
        in.fileid = u("A1");
        return in;
    }
    // The fields the web service reads back from the address the client opened.
    QStringList sentFields(const QString &url)
    {
        // The record is expected as a rankstr query on the data base's rank.asp, in letters a–y
        // without g, n and o, which rank::decode must accept.
        const QString prefix = service->sites().dataBase() + u("/rank.asp?rankstr=");
        EXPECT_TRUE(url.startsWith(prefix)) << url.toStdString();
        const QString letters = url.mid(prefix.size());
        for (QChar c : letters)
            EXPECT_TRUE(c >= u'a' && c <= u'y' && c != u'g' && c != u'n' && c != u'o') << url.toStdString();
        const rank::DecodedRecord decoded = rank::decode(letters);
        EXPECT_TRUE(decoded.ok());
        return decoded.record.fields();
    }
    FakeRankPort port;
};

TEST_F(Ranking, ChecksSayWhyNothingIsSentInTheirOrder)
{
    web::RankSubmission rank(*service);
    web::RankInputs in = finished();
    in.articleSource = 0;
    in.score = 0.0f;
    in.normalEnd = false;
    // Each check's message while it fails, then the next one's once it passes.
    online.isOnline = false;
    rank.submit(in, port);
    online.isOnline = true;
    rank.submit(in, port);
    in.articleSource = 1;
    rank.submit(in, port);
    in.score = 30.5f;
    rank.submit(in, port);
    EXPECT_EQ(
        prompts.texts(),
        (QStringList{u("网络连接不可用！"),
                     u("只有选取互联网文章并测试完成后才可提交成绩并查看全国排名！\r\n"
                       "点击菜单‘记录->查看排名榜’可查看全国排名榜。"),
                     u("目前无成绩可提交，无法查看排名！\r\n点击菜单‘记录->查看排名榜'可查看全国排名榜。"),
                     u("非正常考试结束，不可查看排名！")}));
    for (const auto &s : prompts.shown)
        EXPECT_EQ(s.title, u("Zuve"));
    // No check that fails opens an address or sends a request.
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Ranking, TheRecordTheWebServiceDecodesCarriesEveryFieldInOrder)
{
    // "地点：" page as the IP-to-location service writes it; "北京" in GBK.
    stub.route("/soft/veda/ip.asp", body("<html><center>IP\xa3\xba"
                                         "192.168.1.23\xa3\xba\xb1\xb1\xbe\xa9</center></html>"));
    web::RankSubmission rank(*service);
    web::RankInputs in = finished();
    rank.submit(in, port);
    ASSERT_EQ(launcher.opened.size(), 1);
    // Twenty fields in order; the IP and location come from the stub's page, and the right and
    // wrong cells lose their leading space.
    EXPECT_EQ(sentFields(launcher.opened[0]),
              (QStringList{u("1"),     u("张三"),         u("X"),     u("85.5"), u("2026/12/12 9:05:03"),
                           u("pupil"), u("192.168.1.23"), u("PC-07"), u("北京"), u("A1"),
                           u("300"),   u("20"),           u("94%"),   u("32"),   u("10分00秒"),
                           u("2"),     QString(),         QString(),  QString(), QString()}));

    // No location page, no end time, a "|" in the name and the machine's
    // names: the record still has its twenty fields.
    stub.route("/soft/veda/ip.asp", body("no location here"));
    // A | is dropped from the user and computer names, 36.0 is written as 36, an empty end time
    // becomes 2014/1/1 0:0:0, and a page without the location pattern leaves that field empty.
    port.user = u("王|五");
    machine.computer = u("PC|08");
    in.endTime.clear();
    in.score = 36.0f;
    rank.submit(in, port);
    const QStringList f = sentFields(launcher.opened.last());
    ASSERT_EQ(f.size(), 20);
    EXPECT_EQ(f[1], u("王五"));
    EXPECT_EQ(f[3], u("36"));
    EXPECT_EQ(f[4], u("2014/1/1 0:0:0"));
    EXPECT_EQ(f[7], u("PC08"));
    EXPECT_EQ(f[8], QString());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Ranking, TheDefaultUserIsAskedForANameBeforeTheLocationIsFetched)
{
    QStringList log;
    port.log = &log;
    // This name makes submit call askNewName, and the new name is what is sent.
    port.user = u("用户一");
    port.newName = u("李四");
    stub.route("/soft/veda/ip.asp", stall());
    web::RankSubmission rank(*service);
    rank.submit(finished(), port);
    EXPECT_EQ(log, QStringList{u("name dialog")});
    EXPECT_EQ(sentFields(launcher.opened.last())[1], u("李四"));
    // The page never answered: both attempts, then an empty location.
    EXPECT_EQ(stub.hits("/soft/veda/ip.asp"), 2);
}

// ---- the update check

struct FakeUpdatePort : web::UpdatePort {
    web::UpdateDialogAnswer answer;
    int asked = 0;
    // Counts each call and returns the preset answer, which the tests change between calls.
    web::UpdateDialogAnswer askUpdate() override
    {
        ++asked;
        return answer;
    }
};

class UpdateCheck : public WebTest
{
  protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // The installed description has total 12, and a newest total above it means an update is
        // available.
        writeFile(u("typever.cfg"), "[VERSION]\r\ntotal=12\r\nver=10.1\r\n");
        writeFile(u("updater"), "#!/bin/sh\n");
        // The updater is an executable file in the program folder, so starting it can succeed.
        QFile::setPermissions(file(u("updater")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        newest(13);
    }
    void newest(int total)
    {
        stub.route("/soft/veda/typeupt.asp",
                   body("[VERSION]\r\ntotal=" + QByteArray::number(total) + "\r\n"));
    }
    FakeUpdatePort port;
};

TEST_F(UpdateCheck, ManualCheckSaysUpToDateOrAsksAndStartsTheUpdater)
{
    web::UpdateCheck check(*service);
    newest(12);
    // Total 12 equals the installed one: an information box says no upgrade is needed, and the
    // answer is stored in typeupt.cfg with a closing CRLF.
    EXPECT_FALSE(check.manualCheck());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, u("目前是最新版本，无需升级。"));
    EXPECT_EQ(prompts.shown[0].title, u("i"));
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Information);
    EXPECT_EQ(readFile(u("typeupt.cfg")), "[VERSION]\r\ntotal=12\r\n\r\n");

    newest(13);
    // The yes/no answers are used in order; a no starts nothing and leaves updating() false.
    prompts.yesNo = {false};
    EXPECT_FALSE(check.manualCheck());
    EXPECT_EQ(prompts.asked(), QStringList{u("发现新版本，关闭打字通并查看详情？")});
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_FALSE(check.updating());

    prompts.yesNo = {true};
    EXPECT_TRUE(check.manualCheck());
    EXPECT_EQ(launcher.started, QStringList{file(u("updater"))});
    EXPECT_TRUE(check.updating());

    // Once the menu started the updater, closing checks nothing more.
    check.exitCheck(port);
    EXPECT_EQ(port.asked, 0);
    EXPECT_EQ(stub.hits("/soft/veda/typeupt.asp"), 3);
}

TEST_F(UpdateCheck, ManualCheckReportsOfflineFailuresAndAMissingUpdater)
{
    web::UpdateCheck check(*service);
    online.isOnline = false;
    EXPECT_FALSE(check.manualCheck());
    online.isOnline = true;
    // A total too large for 32 bits gives the overflow message.
    stub.route("/soft/veda/typeupt.asp", body("[VERSION]\r\ntotal=99999999999\r\n"));
    EXPECT_FALSE(check.manualCheck());
    HttpStubReply gone = body("");
    gone.status = 500;
    stub.route("/soft/veda/typeupt.asp", gone);
    EXPECT_FALSE(check.manualCheck());
    newest(13);
    // With the updater removed, the question is still asked and a yes ends in the missing-updater
    // text, not a start.
    QFile::remove(file(u("updater")));
    prompts.yesNo = {true};
    EXPECT_FALSE(check.manualCheck());
    EXPECT_FALSE(check.updating());
    EXPECT_EQ(prompts.texts(),
              (QStringList{u("网络连接不可用！"), u("溢出"), u("服务器返回错误 500。"),
                           u("发现新版本，关闭打字通并查看详情？"), web::UpdateCheck::updaterMissingText()}));
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(UpdateCheck, ExitCheckHonoursTheSevenDayReminder)
{
    // The fixed clock makes the day differences exact: a date of 2026-12-06 is 6 days back,
    // 2026-12-05 is 7.
    clock.at = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
    const struct {
        const char *options;
        bool checks;
    } cases[] = {
        {"", true},
        {"[UPDATE]\r\ndonotremind=1\r\ndate=2026-12-06\r\n", false}, // 6 days ago
        {"[UPDATE]\r\ndonotremind=1\r\ndate=2026-12-05\r\n", true},  // 7 days ago
        {"[UPDATE]\r\ndonotremind=0\r\ndate=2026-12-12\r\n", true},
        {"[UPDATE]\r\ndonotremind=1\r\n", true}, // no date: 2014-01-01
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        writeFile(u("options.cfg"), c.options);
        port.asked = 0;
        const int before = stub.hits("/soft/veda/typeupt.asp");
        // A fresh UpdateCheck per case, so only options.cfg decides; each check costs one request
        // and one question.
        web::UpdateCheck(*service).exitCheck(port);
        EXPECT_EQ(stub.hits("/soft/veda/typeupt.asp") - before, c.checks ? 1 : 0);
        EXPECT_EQ(port.asked, c.checks ? 1 : 0);
    }
    EXPECT_TRUE(launcher.started.isEmpty()); // every dialog was closed
}

TEST_F(UpdateCheck, ExitCheckDialogAnswers)
{
    clock.at = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
    using Button = web::UpdateDialogAnswer::Button;
    // Ticked and 升级: nothing stored, the updater starts.
    port.answer = {Button::Update, true};
    web::UpdateCheck(*service).exitCheck(port);
    EXPECT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(readFile(u("options.cfg")), QByteArray());

    // Not ticked and 下次再说: nothing stored either.
    port.answer = {Button::Later, false};
    web::UpdateCheck(*service).exitCheck(port);
    EXPECT_EQ(readFile(u("options.cfg")), QByteArray());

    // Ticked and 下次再说: today is stored, and the next close is quiet.
    port.answer = {Button::Later, true};
    // Later with the box ticked stores today's date; the following close asks nothing, so asked
    // stays at 3.
    web::UpdateCheck(*service).exitCheck(port);
    EXPECT_EQ(readFile(u("options.cfg")), "[UPDATE]\r\ndonotremind=1\r\ndate=2026-12-12\r\n");
    EXPECT_EQ(launcher.started.size(), 1);
    web::UpdateCheck(*service).exitCheck(port);
    EXPECT_EQ(port.asked, 3);

    // Up to date, offline, or the service down: the close goes on quietly.
    writeFile(u("options.cfg"), "");
    newest(12);
    web::UpdateCheck(*service).exitCheck(port);
    online.isOnline = false;
    newest(13);
    web::UpdateCheck(*service).exitCheck(port);
    online.isOnline = true;
    stub.route("/soft/veda/typeupt.asp", stall());
    service->fetcher().setRequestTimeout(2);
    web::UpdateCheck(*service).exitCheck(port);
    EXPECT_EQ(port.asked, 3);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

} // namespace
