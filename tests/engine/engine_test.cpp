// Whole tests driven through the engine, the desktop replaced by a recorder.

#include "client/engine/practiceengine.h"
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "fakeports.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using MsgIcon = desktop::Icon;
using engine::PracticeEngine;
using engine::PracticeOptions;
using engine::Timer;
using enginetest::FakeDesktop;

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A text of n different double-byte characters.
QString hanzi(qsizetype n)
{
    // Characters cycle through 2000 code points from U+4E00, all CJK ideographs and so double-byte
    // in GBK.
    QString s;
    s.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        s.append(QChar(char16_t(0x4E00 + i % 2000)));
    return s;
}

constexpr int kBackspace = 8;

class Engine : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    FakeDesktop desk;
    PracticeOptions opts;
    std::unique_ptr<PracticeEngine> eng;

    void SetUp() override
    {
        // Articles are read from the Files folder under the program folder, which here is the
        // temporary directory. The engine is built on the recorder's ports, so every outward
        // effect lands in desk's log.
        programfolder::setPath(dir.path());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Files")));
        opts.notesum = 21;
        // The switches as the shipped options.cfg holds them.
        opts.optmusic = opts.optsound = opts.checkcode = 1;
        eng = std::make_unique<PracticeEngine>(desk.ports());
        eng->applyOptions(opts);
    }
    void TearDown() override { programfolder::clearOverride(); }

    void apply() { eng->applyOptions(opts); }
    void writeArticle(const QString &name, const QString &text)
    {
        QFile f(dir.filePath(QStringLiteral("Files/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::encode(text));
    }
    void load(const QString &text)
    {
        writeArticle(u("测试.txt"), text);
        ASSERT_TRUE(eng->loadLocalArticle(u("测试.txt")));
    }
    void start()
    {
        // The log is cleared after Begin so that each test sees only what follows the start.
        eng->begin();
        ASSERT_TRUE(eng->clockRunning());
        desk.log.clear();
    }
    void type(QStringView text) { eng->commitText(text); }
    void backspace() { eng->keyPress(QChar(u'\b')); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            eng->clockTick();
    }
    const engine::Display &d() const { return eng->display(); }
    const engine::Controls &c() const { return eng->controls(); }
    quint32 cell(int i) const { return d().cellColour[size_t(i)]; }

    QString paper(const char *minutes, const lanmsg::PaperWords &w, const char *text)
    {
        // Fields in order: minutes, then the lock, selection, pause, start, backspace and
        // code-hint words, then the text, closed by "$#".
        return QStringLiteral("#PAPER#") + u(minutes) + u'#' + w.lock + u'#' + w.sel + u'#' + w.pause + u'#' +
               w.start + u'#' + w.backspace + u'#' + w.checkcode + u'#' + u(text) + QStringLiteral("$#");
    }
    static lanmsg::PaperWords openWords()
    {
        // The six words with every restriction lifted.
        return {u("NOLOCK"),    u("ALLOWSEL"),       u("ALLOWPAUSE"),
                u("FROMSTART"), u("ALLOWBACKSPACE"), u("ALLOWCHECKCODE")};
    }
    void examLogin() { eng->setLanExam(true, u("A123"), u("张三")); }
};

TEST_F(Engine, StartCountsDownAndEndsAtTimeOut)
{
    load(u("你好世界"));
    eng->setArticleSource(1);
    desk.log.clear();
    eng->begin();
    // Ten minutes is the limit the engine falls back to when none has been set.
    EXPECT_EQ(desk.log, (QStringList{u("message 您的测试时间是10分钟。按Enter键开始测试。"), u("Clock on"),
                                     u("focus"), u("play music")}));
    EXPECT_EQ(desk.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(desk.messages.last().title, u("Zuve"));
    EXPECT_EQ(d().txtMinute, u("10"));
    EXPECT_EQ(d().txtSecond, u("00"));
    EXPECT_EQ(d().txtRight, u(" 0"));
    EXPECT_EQ(d().txtRate, u(" 0%"));
    EXPECT_EQ(d().beginCaption, u("开始测试(&B)"));
    EXPECT_TRUE(d().pauseVisible);
    EXPECT_FALSE(c().inputLocked);
    EXPECT_FALSE(c().mnfileselect || c().mntime || c().mnUser);
    EXPECT_TRUE(c().mnStop);
    EXPECT_EQ(c().toolbar, (std::array<bool, 7>{false, false, true, true, false, true, true}));

    eng->clockTick();
    EXPECT_EQ(d().txtMinute, u("9"));
    EXPECT_EQ(d().txtSecond, u("59"));
    EXPECT_EQ(d().txtRealTime, u("0分01秒"));
    EXPECT_EQ(d().beginCaption, u("暂停测试(&P)"));

    type(u("你好"));
    desk.log.clear();
    // One tick plus 599 more make 600 seconds, exactly the ten-minute limit, so the clock itself
    // ends the test as a normal end.
    ticks(599);
    EXPECT_EQ(d().txtMinute, u("0"));
    EXPECT_EQ(d().txtSecond, u("00"));
    EXPECT_FALSE(eng->clockRunning());
    EXPECT_TRUE(eng->normalEnd());
    EXPECT_EQ(desk.log,
              (QStringList{u("Clock off"), u("close right"), u("close wrong"), u("close music"),
                           u("end sound"), u("events"), u("result 考试结束，您的成绩是："), u("record")}));
    EXPECT_EQ(desk.results.last().score, u("0.2分"));
    EXPECT_EQ(desk.results.last().remark, u("革命尚未成功，同志还需努力！"));
    EXPECT_EQ(desk.results.last().rankHint, u("点击“排名”按钮，看看你在全国排第几名？"));
    const engine::TestRecord r = desk.records.last();
    EXPECT_EQ(QStringList({r.elapsed, r.score, r.speed, r.right, r.wrong, r.rate, r.article}),
              QStringList({u("10分00秒"), u("0.2分"), u("0字/分钟"), u("2"), u("0"), u("100%"), u("测试")}));
    EXPECT_EQ(eng->endDate(), desk.clock.at);
    EXPECT_EQ(d().beginCaption, u("开始测试(&B)"));
    EXPECT_FALSE(d().pauseVisible);
    EXPECT_TRUE(c().inputLocked);
    EXPECT_TRUE(c().mnfileselect && c().mntime && c().mnUser);
    EXPECT_FALSE(c().mnStop);
    EXPECT_EQ(c().toolbar, (std::array<bool, 7>{true, true, true, false, true, true, true}));

    // An ended test is discarded by the next Begin.
    desk.log.clear();
    // Begin after an ended test clears the used text and resets the time boxes instead of starting
    // again.
    eng->begin();
    EXPECT_EQ(desk.log, QStringList{u("message 请选择文章或领卷后开始测试!")});
    EXPECT_EQ(eng->standardText(), QString());
    EXPECT_EQ(d().txtChar, QString());
    EXPECT_EQ(d().txtMinute, u("10"));
    EXPECT_EQ(d().txtSecond, u("00"));
}

// The time used is worked out when the test ends, from the limit and the
// clock, not taken from the last tick's text.
TEST_F(Engine, TheTimeUsedIsTakenFromTheClockWhenTheTestEnds)
{
    examLogin();
    load(u("你好世界"));
    start();
    // With no tick taken the time used is zero. The record, the display and the sent score all
    // show it.
    eng->stop(); // before the first tick
    EXPECT_EQ(desk.records.last().elapsed, u("0分00秒"));
    EXPECT_EQ(d().txtRealTime, u("0分00秒"));
    EXPECT_TRUE(desk.sent.last().contains(u("#0分00秒#"))) << desk.sent.last().toStdString();

    load(u("你好世界"));
    start();
    ticks(90);
    eng->stop();
    EXPECT_EQ(desk.records.last().elapsed, u("1分30秒"));

    // A paper arriving mid-test starts its own time: the old test's is not stored.
    load(u("你好世界"));
    start();
    ticks(75);
    // After 75 ticks the paper replaces the running test, and the stored time is the paper's,
    // still zero.
    ASSERT_TRUE(eng->loadExamPaper(paper("3", openWords(), "春眠不觉晓")));
    eng->stop();
    EXPECT_EQ(desk.records.last().elapsed, u("0分00秒"));
    EXPECT_TRUE(desk.sent.last().contains(u("#0分00秒#"))) << desk.sent.last().toStdString();
}

TEST_F(Engine, MarksRightAndWrongAndTakesBackADeletedCharacter)
{
    load(u("你好世界和平"));
    start();
    type(u("你"));
    EXPECT_EQ(eng->rightCount(), 1);
    EXPECT_EQ(cell(0), opts.rightcolor);
    EXPECT_EQ(d().txtChar, u("好"));
    EXPECT_EQ(d().txtRight, u("1"));
    EXPECT_EQ(d().txtRate, u("100%"));
    type(u("x"));
    // A half-width key is turned to full width before marking, so x is entered as its full-width
    // form.
    EXPECT_EQ(eng->inputText(), u("你ｘ"));
    EXPECT_EQ(eng->wrongCount(), 1);
    EXPECT_EQ(cell(1), opts.wrongcolor);
    EXPECT_EQ(d().txtRate, u("50%"));
    EXPECT_EQ(desk.log, (QStringList{u("right key"), u("wrong key")}));

    backspace();
    EXPECT_EQ(eng->wrongCount(), 0);
    EXPECT_EQ(eng->rightCount(), 1);
    EXPECT_EQ(cell(1), opts.initcolor);
    EXPECT_EQ(d().txtChar, u("好"));
    // A count that falls back to zero while text stands shows "0". The padded " 0" appears only
    // once the box is emptied.
    EXPECT_EQ(d().txtWrong, u("0"));
    EXPECT_EQ(d().txtRate, u("100%"));

    // Emptying the box resets both counts.
    backspace();
    EXPECT_EQ(eng->rightCount(), 0);
    EXPECT_EQ(d().txtRight, u(" 0"));
    EXPECT_EQ(d().txtRate, u(" 0%"));
    EXPECT_EQ(cell(0), opts.initcolor);
    EXPECT_EQ(d().txtChar, u("你"));
    // Backspace on an empty box changes nothing.
    backspace();
    EXPECT_EQ(eng->inputText(), QString());

    // Key sounds follow the option.
    opts.optsound = 0;
    apply();
    desk.log.clear();
    type(u("你x"));
    EXPECT_EQ(desk.log, QStringList());
    EXPECT_EQ(eng->rightCount(), 1);
}

TEST_F(Engine, CommittedWordsAreMarkedCharacterByCharacter)
{
    load(u("你好世界"));
    start();
    type(u("你好世"));
    EXPECT_EQ(eng->rightCount(), 3);
    EXPECT_EQ(desk.log, (QStringList{u("right key"), u("right key"), u("right key")}));
    EXPECT_EQ((std::array{cell(0), cell(1), cell(2), cell(3)}),
              (std::array{opts.rightcolor, opts.rightcolor, opts.rightcolor, opts.initcolor}));
    type(u("介b"));
    // 介 is wrong for 界 and b is wrong too: 3 right out of 5 gives 60%.
    EXPECT_EQ(eng->wrongCount(), 2);
    EXPECT_EQ(d().txtRate, u("60%"));
}

// Every character typed is one attempt at the character expected there; a
// mistake corrected with Backspace stays a mistake. The record carries them.
TEST_F(Engine, CharacterCountsOfAScriptedTest)
{
    load(u("我的书在地上。"));
    start();
    type(u("我"));       // right
    type(u("得"));       // wrong for 的
    backspace();         // taken back from the wrong count, not from the tally
    type(u("的书在的")); // an input-method commit: 的 书 在 right, 的 wrong for 地
    type(u("."));        // 上 expected: the key becomes ． and counts wrong
    backspace();
    type(u("上.")); // right, and "." becomes the 。 expected
    eng->stop();

    const engine::CharTally &t = desk.records.last().chars;
    struct Row {
        const char *ch;
        quint32 typed, wrong;
    };
    for (const Row &r : {Row{"我", 1, 0}, Row{"的", 2, 1}, Row{"书", 1, 0}, Row{"在", 1, 0}, Row{"地", 1, 1},
                         Row{"上", 2, 1}, Row{"。", 1, 0}, Row{"全", 0, 0}}) {
        SCOPED_TRACE(r.ch);
        // 的 was tried twice, once as 得. 上 was tried twice, once as the rewritten dot. 全 was never
        // reached, so it shows zero.
        EXPECT_EQ(t.count(u(r.ch)[0]).typed, r.typed);
        EXPECT_EQ(t.count(u(r.ch)[0]).wrong, r.wrong);
    }
    EXPECT_EQ(t.confusion(u'的', u'得'), 1u);
    EXPECT_EQ(t.confusion(u'地', u'的'), 1u);
    EXPECT_EQ(t.confusion(u'上', u'．'), 1u); // what was typed after rewriting
    EXPECT_EQ(t.confusions().size(), 3);
    // Only 的 typed for 地 still stands in the box.
    EXPECT_EQ(eng->wrongCount(), 1); // the box counts what stands, the tally every attempt

    // The next text starts from nothing, and keys outside a running test count for nothing.
    load(u("我的"));
    EXPECT_TRUE(eng->charTally().isEmpty());
    type(u("我"));
    EXPECT_TRUE(eng->charTally().isEmpty());
}

TEST_F(Engine, AnArticlesBackslashIsTypedWithTheBackslashKey)
{
    load(u("a\\b"));
    ASSERT_EQ(eng->standardText().left(3), u("ａ＼ｂ"));
    start();
    for (QChar key : u("a\\b"))
        eng->keyPress(key);
    EXPECT_EQ(eng->inputText(), u("ａ＼ｂ"));
    EXPECT_EQ(eng->rightCount(), 3);
}

class LineWidth : public Engine, public ::testing::WithParamInterface<int>
{
};

TEST_P(LineWidth, LinesAdvanceAndStepBackAcrossTheBoundary)
{
    const int w = GetParam();
    // notesum sets how many cells a line has. The test runs with 38, 21 and 17.
    opts.notesum = qint16(w);
    apply();
    const QString article = hanzi(3 * w);
    load(article);
    start();
    // Line one with one wrong character at cell 2.
    QString line = article.left(w);
    line[2] = QChar(u'错');
    type(line.left(w - 1));
    EXPECT_EQ(eng->lineIndex(), 0);
    EXPECT_EQ(cell(w - 2), opts.rightcolor);
    // The line's last character moves the comparison on to the next line: the cell position
    // becomes w, the compare text starts at w, and every cell is cleared.
    type(line.right(1));
    EXPECT_EQ(eng->lineIndex(), 1);
    EXPECT_EQ(eng->cellPosition(), w);
    EXPECT_EQ(eng->txtCompare().toString(), eng->standardText().mid(w));
    for (int i = 0; i < w; ++i)
        EXPECT_EQ(cell(i), opts.initcolor) << "cell " << i;
    EXPECT_EQ(d().txtChar, article.mid(w, 1));

    // Backspace right after the line's last character: the line comes back.
    backspace();
    EXPECT_EQ(eng->lineIndex(), 0);
    EXPECT_EQ(eng->txtCompare().toString(), eng->standardText());
    for (int i = 0; i < w - 1; ++i)
        EXPECT_EQ(cell(i), i == 2 ? opts.wrongcolor : opts.rightcolor) << "cell " << i;
    EXPECT_EQ(cell(w - 1), opts.initcolor);
    // w characters were typed and one of them was wrong; after one Backspace, w - 1 remain, w - 2
    // of them right.
    EXPECT_EQ(eng->rightCount(), w - 2);
    EXPECT_EQ(eng->wrongCount(), 1);

    // Retyping it moves on again, and the next line is compared at its own cells.
    type(article.mid(w - 1, 2));
    EXPECT_EQ(eng->lineIndex(), 1);
    EXPECT_EQ(cell(0), opts.rightcolor);
    EXPECT_EQ(cell(1), opts.initcolor);
    EXPECT_EQ(eng->rightCount(), w);
    EXPECT_EQ(eng->wrongCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Widths, LineWidth, ::testing::Values(38, 21, 17));

TEST_F(Engine, PauseAndContinueKeepTheClockWhereItStood)
{
    load(u("你好世界"));
    start();
    // Five ticks leave 9:55. After the pause and Continue, the next tick shows 9:54, so no time
    // passed while paused.
    ticks(5);
    eng->begin();
    EXPECT_EQ(desk.log.mid(desk.log.size() - 2), (QStringList{u("Clock off"), u("pause music")}));
    EXPECT_TRUE(eng->paused());
    EXPECT_EQ(d().beginCaption, u("继续测试(&C)"));
    EXPECT_FALSE(d().pauseVisible);
    EXPECT_TRUE(c().inputLocked);
    type(u("你"));
    EXPECT_EQ(eng->inputText(), QString()); // a locked box takes no keys

    desk.log.clear();
    eng->begin();
    EXPECT_EQ(desk.log, (QStringList{u("Clock on"), u("focus"), u("play music")}));
    EXPECT_FALSE(eng->paused());
    EXPECT_TRUE(d().pauseVisible);
    // After Continue the paper request stays off until that test ends.
    EXPECT_FALSE(c().toolbar[6]);
    EXPECT_EQ(d().beginCaption, u("继续测试(&C)"));
    eng->clockTick();
    EXPECT_EQ(d().txtMinute + u':' + d().txtSecond, u("9:54"));
    EXPECT_EQ(d().beginCaption, u("暂停测试(&P)"));

    // Stop while paused ends the test as stopped.
    eng->begin();
    desk.log.clear();
    eng->stop();
    // Nothing was typed, so the accuracy is below half. The stopped result brings the
    // invalid-score message, no ranking hint and a zero score.
    EXPECT_FALSE(eng->normalEnd());
    EXPECT_FALSE(eng->paused());
    EXPECT_EQ(desk.results.last().heading, u("考试终止，您的成绩是："));
    EXPECT_EQ(desk.results.last().rankHint, QString());
    EXPECT_EQ(desk.only(u("message")),
              QStringList{u("message 测试正确率低于50%，此次成绩无效。\r\n请认真考试。")});
    EXPECT_EQ(d().txtScore, u("0分"));
    // Continue took the paper request away for the rest of that test only.
    EXPECT_TRUE(c().toolbar[6]);
}

TEST_F(Engine, CompletionNeedsTheEndMarkerAndIsNotMarked)
{
    load(u("你好"));
    EXPECT_EQ(eng->standardText(), u("你好全文结束。"));
    // Two article characters plus the five-character end marker make 7.
    EXPECT_EQ(d().txtSum, u("7"));
    start();
    type(u("你好全文结束"));
    EXPECT_TRUE(eng->clockRunning());
    // The marker's characters typed count as right. The final full stop ends the test and is not
    // marked, so the count stays at 6.
    EXPECT_EQ(eng->rightCount(), 6);
    type(u("。"));
    EXPECT_FALSE(eng->clockRunning());
    EXPECT_TRUE(eng->normalEnd());
    EXPECT_EQ(eng->rightCount(), 6);
    EXPECT_EQ(desk.results.last().heading, u("考试结束，您的成绩是："));
    // The rest of a committed word after the end goes nowhere.
    type(u("多余"));
    // The box holds 7 characters, as many as the standard text.
    EXPECT_EQ(eng->inputText().size(), 7);
}

TEST_F(Engine, NothingToBeginOrStop)
{
    eng->stop();
    EXPECT_EQ(desk.log, QStringList());
    eng->begin();
    EXPECT_EQ(desk.log, QStringList{u("message 请选择文章或领卷后开始测试!")});
    // Typing is refused while no article is loaded.
    desk.log.clear();
    // Typing with no article loaded brings a warning and leaves the box empty.
    eng->setInputText(u("a"));
    EXPECT_EQ(desk.log, QStringList{u("message 请选择好文章后，按开始按钮进行测试。")});
    EXPECT_EQ(desk.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(eng->inputText(), QString());
}

TEST_F(Engine, TimeLimitRules)
{
    eng->setTimeLimit(0);
    load(u("你好"));
    // A limit of zero is replaced by ten minutes when an article loads.
    EXPECT_EQ(eng->timeLimit(), 10);

    desk.timeAnswer = u("64");
    desk.log.clear();
    eng->setTime();
    EXPECT_EQ(desk.log, QStringList{u("time dialog 10")});
    EXPECT_EQ(eng->timeLimit(), 64);
    EXPECT_EQ(d().txtMinute, u("64"));
    desk.log.clear();
    // With the 64-minute limit, Begin only logs the credits and the clock stays off.
    eng->begin();
    EXPECT_EQ(desk.log, QStringList{u("credits")});
    EXPECT_FALSE(eng->clockRunning());

    desk.timeAnswer = u("3");
    eng->setTime();
    start();
    EXPECT_EQ(d().txtMinute, u("3"));
    // While the clock runs: the warning, with the clock standing still meanwhile.
    eng->setTime();
    EXPECT_EQ(desk.log, (QStringList{u("Clock off"), u("message 测试中不可重设时间！"), u("Clock on")}));
    ticks(30);
    eng->stop();

    // After a test: the used text goes, the chooser opens before the dialog.
    desk.log.clear();
    // No answer stands for the dialog closed without OK.
    desk.timeAnswer.reset();
    eng->setTime();
    EXPECT_EQ(desk.log, (QStringList{u("chooser"), u("time dialog 3")}));
    EXPECT_EQ(eng->standardText(), QString());
    EXPECT_EQ(d().txtSum, QString());
    EXPECT_EQ(eng->timeLimit(), 3); // closed without "确定"

    const struct {
        const char *box;
        qint16 minutes;
    } cases[] = {{"0", 10},  {"-3", 10}, {"abc", 10}, {"", 10},   {"0.4", 10},
                 {"2.5", 2}, {"3.5", 4}, {" 15", 15}, {"64", 64}, {"99999", 32767}};
    for (const auto &t : cases)
        EXPECT_EQ(PracticeEngine::timeFromBox(u(t.box)), t.minutes) << t.box;
}

TEST_F(Engine, LoadingLeavesTheReadyStateAndAlternatesTheEndMarker)
{
    eng->chooseArticleFile(u("测试.txt"));
    EXPECT_EQ(desk.log, QStringList{u("LoadFile on")});
    writeArticle(u("测试.txt"), u("ab c\r\n你好\t"));
    desk.log.clear();
    // chooseArticleFile only starts the load timer; the file is read when the timer fires, so it
    // may be written in between.
    eng->loadTimerFired();
    EXPECT_EQ(desk.log, (QStringList{u("LoadFile off"), u("busy"), u("idle"), u("open music"), u("events")}));
    // The CR LF is joined away, the tab dropped and the Latin letters and space widened. That
    // gives 6 characters, plus the 5-character marker: 11.
    EXPECT_EQ(eng->standardText(), u("ａｂ　ｃ你好全文结束。"));
    EXPECT_EQ(eng->txtCompare().toString(), eng->standardText());
    EXPECT_EQ(d().txtSum, u("11"));
    EXPECT_EQ(d().txtChar, u("ａ"));
    EXPECT_EQ(d().statusPanel[3], u("测试"));
    EXPECT_EQ(eng->testKind(), u("自选"));
    EXPECT_EQ(d().txtMinute + u':' + d().txtSecond, u("10:00"));
    EXPECT_TRUE(c().inputLocked);

    // A used test: counts, boxes and cells all start afresh on the next load.
    eng->begin();
    type(u("ax"));
    ticks(3);
    ASSERT_NE(d().txtScore, QString());
    eng->stop();
    opts.space = 1;
    apply();
    ASSERT_TRUE(eng->loadLocalArticle(u("测试.txt")));
    // The space option drops the space, and the second load gets the other end marker.
    EXPECT_EQ(eng->standardText(), u("ａｂｃ你好本文结束。"));
    EXPECT_EQ(eng->inputText(), QString());
    EXPECT_EQ(eng->rightCount() + eng->wrongCount() + eng->lineIndex() + eng->previousLength(), 0);
    EXPECT_EQ(
        QStringList({d().txtRight, d().txtWrong, d().txtRate, d().txtSpeed, d().txtScore, d().txtRealTime}),
        QStringList({u(" 0"), u(" 0"), u(" 0%"), QString(), QString(), QString()}));
    EXPECT_EQ(cell(0), opts.initcolor);
    EXPECT_EQ(cell(1), opts.initcolor);
    EXPECT_EQ(eng->scoreValue(), 0.0f);
    EXPECT_EQ(eng->speed(), 0);
    EXPECT_FALSE(eng->clockRunning());
    EXPECT_TRUE(c().mnfileselect && c().mntime);
    EXPECT_EQ(d().beginCaption, u("开始测试(&B)"));

    // A file that cannot be read changes nothing.
    desk.log.clear();
    EXPECT_FALSE(eng->loadLocalArticle(u("没有.txt")));
    EXPECT_EQ(desk.messages.last().icon, MsgIcon::Error);
    // A missing file shows an error and leaves the loaded text in place.
    EXPECT_EQ(eng->standardText(), u("ａｂｃ你好本文结束。"));
}

TEST_F(Engine, RandomStartAndInternetArticles)
{
    opts.filestart = 1;
    apply();
    const QString article = hanzi(1000);
    desk.clock.randoms = {0.25};
    load(article);
    // From 1000 characters and a random value of 0.25, the start keeps 500 + 0.25 × 500 = 625.
    // With the marker that makes 630.
    EXPECT_EQ(eng->standardText(), article.right(625) + u("全文结束。"));
    EXPECT_EQ(d().txtSum, u("630"));

    eng->loadInternetArticle(u("秋天.txt"), u("xy秋 天\r\n的校园"), 50);
    // Half-width spaces and CR LF go and the first two characters are dropped. The marker
    // alternates again on this third load.
    EXPECT_EQ(eng->standardText(), u("秋天的校园本文结束。"));
    EXPECT_EQ(eng->testKind(), u("互联网"));
    EXPECT_EQ(d().statusPanel[3], u("(网)秋天"));
    EXPECT_EQ(eng->timeLimit(), 50);
    EXPECT_EQ(d().txtMinute, u("50"));

    // The list sets the duration: not the user, not even after the test.
    EXPECT_FALSE(c().mntime);
    eng->begin();
    type(u("秋"));
    eng->stop();
    EXPECT_FALSE(c().mntime);
    EXPECT_TRUE(c().mnfileselect);
    eng->loadInternetArticle(u("短.txt"), u("xy短"), 0);
    // A time of zero from the list falls back to ten minutes.
    EXPECT_EQ(eng->timeLimit(), 10);
    load(article);
    // Only a local article gives the time menu back.
    EXPECT_TRUE(c().mntime);
}

TEST_F(Engine, SubstitutionModeAfterThreeDeletes)
{
    load(u("天地"));
    start();
    // 46 is the Delete key's virtual-key code. The counter stops at 3 however many more presses
    // follow.
    for (int i = 0; i < 4; ++i)
        eng->keyUp(46);
    EXPECT_EQ(eng->substitutionCounter(), 3);
    type(u("中"));
    // In substitution mode the expected character is entered in place of the key, and it counts as
    // right.
    EXPECT_EQ(eng->inputText(), u("天"));
    EXPECT_EQ(eng->rightCount(), 1);
    EXPECT_TRUE(eng->timerEnabled(Timer::Substitution));
    // The timer ends substitution mode, resetting the counter, so the next key is marked as typed.
    eng->substitutionTimerFired();
    EXPECT_EQ(eng->substitutionCounter(), 0);
    EXPECT_FALSE(eng->timerEnabled(Timer::Substitution));
    type(u("中"));
    EXPECT_EQ(eng->inputText(), u("天中"));
    EXPECT_EQ(eng->wrongCount(), 1);
}

TEST_F(Engine, SubstitutionIsOffInAPaperTestAndBackInPractice)
{
    examLogin();
    for (int i = 0; i < 3; ++i)
        eng->keyUp(46); // counted in practice before the paper arrives
    ASSERT_TRUE(eng->loadExamPaper(paper("10", openWords(), "天地")));
    start();
    for (int i = 0; i < 3; ++i)
        eng->keyUp(46);
    // In a paper test Delete does not count, even after presses counted earlier in practice, so 中
    // stays wrong.
    EXPECT_EQ(eng->substitutionCounter(), 0);
    type(u("中"));
    EXPECT_EQ(eng->rightCount(), 0);
    EXPECT_EQ(eng->wrongCount(), 1);

    load(u("天地"));
    start();
    for (int i = 0; i < 3; ++i)
        eng->keyUp(46);
    type(u("中"));
    EXPECT_EQ(eng->rightCount(), 1);
}

TEST_F(Engine, BackspaceOption)
{
    opts.backspace = 1;
    apply();
    load(u("你好"));
    start();
    type(u("你"));
    backspace();
    // The backspace option refuses the key, so the character stays.
    EXPECT_EQ(eng->inputText(), u("你"));
}

TEST_F(Engine, CodeHintShowsForTwoSeconds)
{
    QFile py(dir.filePath(QStringLiteral("winpy.db")));
    ASSERT_TRUE(py.open(QIODevice::WriteOnly));
    py.write("\xD3\xC3"
             "yong\r\n");
    py.close();
    QFile wb(dir.filePath(QStringLiteral("winwb.db")));
    ASSERT_TRUE(wb.open(QIODevice::WriteOnly));
    wb.write("\xD3\xC3"
             "etnh et\r\n");
    wb.close();

    load(u("用天"));
    desk.log.clear();
    eng->keyUp(123); // also before Begin
    EXPECT_TRUE(d().hintVisible);
    // Before any typing the hint is for the first character, at the panel's left edge.
    EXPECT_EQ(d().hintLeftTwips, 0);
    EXPECT_EQ(QStringList({d().lblWord, d().lblPY, d().lblWB}),
              QStringList({u("用"), u("yong"), u("etnh et")}));
    EXPECT_EQ(desk.log, QStringList{u("Hint on")});
    eng->hintTimerFired();
    EXPECT_FALSE(d().hintVisible);
    EXPECT_FALSE(eng->timerEnabled(Timer::Hint));

    start();
    type(u("用"));
    eng->keyUp(123);
    // One character typed moves the panel one column, 240 twips. 天 is in neither list, so both
    // codes are empty.
    EXPECT_EQ(d().hintLeftTwips, 240);
    EXPECT_EQ(QStringList({d().lblWord, d().lblPY, d().lblWB}), QStringList({u("天"), QString(), QString()}));
    eng->hintTimerFired();

    opts.checkcode = 0;
    apply();
    eng->keyUp(123);
    // With the code-hint option off, F12 shows nothing.
    EXPECT_FALSE(d().hintVisible);
}

TEST_F(Engine, StatusBar)
{
    eng->setStatusBar(u("本地"), u("小明"));
    EXPECT_EQ(QStringList(d().statusPanel.begin(), d().statusPanel.end()),
              QStringList({u("标准模式"), u("本地"), u("小明"), QString(), u("欢迎使用青禾打字通")}));
    examLogin();
    eng->setStatusBar(u("A123"), u("张三"));
    // The first panel shows the mode, which follows the LAN exam setting.
    EXPECT_EQ(d().statusPanel[0], u("内网模式"));
}

// ---- exam papers

TEST_F(Engine, ExamPaperLoadAndScoreReport)
{
    examLogin();
    desk.log.clear();
    ASSERT_TRUE(eng->loadExamPaper(paper("15", openWords(), "你好$世界")));
    // The $ inside the paper text does not reach the standard text. txtSum counts the paper's 4
    // characters without the marker.
    EXPECT_EQ(eng->standardText(), u("你好世界全文结束。"));
    EXPECT_EQ(d().txtSum, u("4"));
    EXPECT_EQ(eng->testKind(), u("试卷"));
    EXPECT_EQ(d().statusPanel[3], u("内网试卷"));
    EXPECT_EQ(eng->timeLimit(), 15);
    EXPECT_EQ(d().txtMinute + u':' + d().txtSecond, u("15:00"));
    EXPECT_FALSE(c().mnUser);
    EXPECT_TRUE(c().mnfileselect); // not locked
    EXPECT_EQ(desk.log, QStringList());

    start();
    eng->clockTick();
    type(u("你好x"));
    eng->clockTick();
    desk.log.clear();
    eng->stop();
    ASSERT_EQ(desk.sent.size(), 1);
    // 3 keys in 2 seconds, 2 of them right.
    EXPECT_EQ(desk.sent.last(), u("#SCORE#试卷#A123#张三#0分02秒#2#1#67%#90#60#"));
    EXPECT_EQ(desk.log.mid(desk.log.indexOf(u("end sound"))),
              (QStringList{u("end sound"), u("send"), u("events"), u("result 考试终止，您的成绩是："),
                           u("record")}));
}

TEST_F(Engine, UnsentScoreReportStillShowsAndStoresTheResult)
{
    // A result kept for the reconnect is announced as such, with a warning;
    // only a lost one is reported as lost.
    struct Case {
        engine::ScoreSender::Delivery outcome;
        const char *message;
        MsgIcon icon;
    };
    const Case cases[] = {
        {engine::ScoreSender::Delivery::Lost,
         "message "
         "与服务端的连接中断，成绩未能上传到服务端。请关闭后重新打开本软件，并确认网络配置正确。\r\n连接已断"
         "开",
         MsgIcon::Error},
        {engine::ScoreSender::Delivery::Queued,
         "message "
         "与服务端的连接中断，成绩已暂存在本机，重新连接上服务端后会自动上传。请不要关闭本软件。\r\n连接已断"
         "开",
         MsgIcon::Warning},
    };
    for (const Case &k : cases) {
        // SetUp is run again for each case to build a new engine. The recorder is kept, hence the
        // clearing of its log and records before the stop.
        SetUp();
        examLogin();
        ASSERT_TRUE(eng->loadExamPaper(paper("10", openWords(), "你好世界")));
        start();
        type(u("你好"));
        desk.sendOutcome = k.outcome;
        desk.log.clear();
        desk.records.clear();
        eng->stop();
        EXPECT_EQ(desk.log.mid(desk.log.indexOf(u("send"))),
                  (QStringList{u("send"), u(k.message), u("events"), u("result 考试终止，您的成绩是："),
                               u("record")}))
            << k.message;
        EXPECT_EQ(desk.messages.last().title, u("Quillmoor"));
        EXPECT_EQ(desk.messages.last().icon, k.icon);
        EXPECT_EQ(desk.records.size(), 1);
        EXPECT_TRUE(c().inputLocked);
    }
}

TEST_F(Engine, LockedPaperCanBeStoppedBeforeBegin)
{
    examLogin();
    auto w = openWords();
    w.lock = u("LOCK");
    desk.log.clear();
    ASSERT_TRUE(eng->loadExamPaper(paper("10", w, "你好")));
    // A locked paper takes the focus on arrival and disables file and time choice. Stop stays
    // available even before Begin.
    EXPECT_EQ(desk.log, QStringList{u("focus")});
    EXPECT_FALSE(c().mnfileselect || c().mntime);
    EXPECT_TRUE(c().mnStop);
    EXPECT_EQ(c().toolbar, (std::array<bool, 7>{false, false, true, false, false, true, true}));
    eng->stop();
    EXPECT_EQ(desk.results.size(), 1);
    EXPECT_EQ(desk.results.last().heading, u("考试终止，您的成绩是："));
    // Stopped before Begin, the paper still sends a score, all zeros.
    EXPECT_EQ(desk.sent.last(), u("#SCORE#试卷#A123#张三#0分00秒#0#0#0%#0#0#"));
}

TEST_F(Engine, NoPauseRefusesPauseAndStop)
{
    examLogin();
    auto w = openWords();
    w.pause = u("NOPAUSE");
    ASSERT_TRUE(eng->loadExamPaper(paper("10", w, "你好")));
    start();
    eng->begin();
    // Under NOPAUSE both the pause and Stop are refused without a message, and the clock keeps
    // running.
    eng->stop();
    EXPECT_TRUE(eng->clockRunning());
    EXPECT_FALSE(eng->paused());
    EXPECT_EQ(desk.log, QStringList());

    // Outside LAN exam mode the words have no effect.
    eng->setLanExam(false);
    eng->begin();
    // With LAN exam mode off, the same Begin pauses.
    EXPECT_TRUE(eng->paused());
}

TEST_F(Engine, ClosingEndsAnExamThatRefusesStopAndKeepsItsResult)
{
    examLogin();
    // The login reply's words are in force before any paper arrives.
    eng->setLoginReply(u("登录成功"),
                       {QString(), u("NOSEL"), u("NOPAUSE"), u("FROMSTART"), QString(), QString()});
    EXPECT_EQ(d().statusPanel[4], u("登录成功"));
    load(u("你好世界"));
    start();
    type(u("你好"));
    eng->stop();
    ASSERT_TRUE(eng->clockRunning()); // refused
    // Closing ends the test despite NOPAUSE, and sends, shows and stores the result once.
    eng->stopForClose();
    EXPECT_FALSE(eng->clockRunning());
    EXPECT_EQ(desk.sent.size(), 1);
    EXPECT_EQ(desk.results.size(), 1);
    EXPECT_EQ(desk.records.size(), 1);
    desk.log.clear();
    eng->stopForClose(); // nothing running: nothing happens
    EXPECT_EQ(desk.log, QStringList());

    // A paused test is a test under way: closing keeps its result too.
    eng->setLanExam(false);
    load(u("你好世界"));
    start();
    type(u("你"));
    eng->begin();
    ASSERT_TRUE(eng->paused());
    // The paused test is ended and stored with its one right character.
    eng->stopForClose();
    EXPECT_FALSE(eng->paused());
    EXPECT_EQ(desk.records.size(), 2);
    EXPECT_EQ(desk.records.last().right, u("1"));
}

TEST_F(Engine, FromRandNoBackspaceAndNoCheckCode)
{
    examLogin();
    const lanmsg::PaperWords w{u("NOLOCK"),   u("NOSEL"),       u("ALLOWPAUSE"),
                               u("FROMRAND"), u("NOBACKSPACE"), u("NOCHECKCODE")};
    desk.clock.randoms = {0.5};
    ASSERT_TRUE(eng->loadExamPaper(paper("10", w, "一二三四五六七八九十")));
    // Of 10 characters and a random value of 0.5, the start keeps 5 + 0.5 × 5 = 7.5, rounded down
    // to 7. txtSum still counts the paper's full 10.
    EXPECT_EQ(eng->standardText(), u("四五六七八九十全文结束。"));
    EXPECT_EQ(d().txtSum, u("10"));
    start();
    type(u("四"));
    backspace();
    // NOBACKSPACE keeps the character, and NOCHECKCODE keeps the hint hidden.
    EXPECT_EQ(eng->inputText(), u("四"));
    eng->keyUp(123);
    EXPECT_FALSE(d().hintVisible);
    EXPECT_EQ(eng->words().sel, u("NOSEL"));
}

TEST_F(Engine, PapersTheEngineCannotUse)
{
    examLogin();
    load(u("你好"));
    const QString before = eng->standardText();
    desk.log.clear();
    // A paper with an empty text is refused with the server's not-ready message, shown without an
    // icon, and the article in hand stays.
    EXPECT_FALSE(eng->loadExamPaper(
        QStringLiteral("#PAPER#10#LOCK#NOSEL#NOPAUSE#FROMRAND#NOBACKSPACE#NOCHECKCODE#$#")));
    EXPECT_EQ(desk.log, QStringList{u("message 服务端还没有准备好，请稍候！")});
    EXPECT_EQ(desk.messages.last().icon, MsgIcon::None);
    EXPECT_EQ(eng->standardText(), before);

    // A paper with no time: Begin discards it.
    ASSERT_TRUE(eng->loadExamPaper(paper("0", openWords(), "你好")));
    EXPECT_EQ(d().txtMinute + u':' + d().txtSecond, u("0:00"));
    desk.log.clear();
    eng->begin();
    EXPECT_EQ(eng->standardText(), QString());
    EXPECT_EQ(desk.log, QStringList{u("message 请选择文章或领卷后开始测试!")});
}

TEST_F(Engine, PaperDuringATestReplacesTheTextWhileTheClockRuns)
{
    examLogin();
    // Zero and negative minutes alike must end the running test at the next tick.
    for (const char *minutes : {"0", "-1", "-30"}) {
        SCOPED_TRACE(minutes);
        load(u("你好"));
        start();
        type(u("你"));
        ASSERT_TRUE(eng->loadExamPaper(paper(minutes, openWords(), "世界")));
        EXPECT_TRUE(eng->clockRunning());
        EXPECT_EQ(eng->inputText(), QString());
        EXPECT_TRUE(c().inputLocked);
        EXPECT_EQ(eng->rightCount(), 0);
        // A paper without time (or less than none) ends the running test at
        // the next tick instead of counting below zero.
        EXPECT_EQ(d().txtMinute + u':' + d().txtSecond, u("0:00"));
        eng->clockTick();
        EXPECT_FALSE(eng->clockRunning());
        EXPECT_EQ(d().txtMinute + u':' + d().txtSecond, u("0:00"));
        EXPECT_TRUE(eng->normalEnd());
    }
}

// A paper not prepared yet still brings the teacher's words (only the text is
// missing): they hold for the article in hand.
TEST_F(Engine, WordsOfAnUnpreparedPaperTakeEffect)
{
    examLogin();
    load(u("你好"));
    EXPECT_FALSE(eng->loadExamPaper(
        QStringLiteral("#PAPER#10#NOLOCK#NOSEL#NOPAUSE#FROMSTART#NOBACKSPACE#NOCHECKCODE#$#")));
    EXPECT_EQ(eng->words().pause, u("NOPAUSE"));
    start();
    type(u("你"));
    backspace();
    EXPECT_EQ(eng->inputText(), u("你"));
    eng->keyUp(123);
    EXPECT_FALSE(d().hintVisible);
    eng->begin();
    EXPECT_FALSE(eng->paused());

    // The exam client hands over the words alone.
    eng->takePaperWords(openWords());
    eng->begin();
    EXPECT_TRUE(eng->paused());
}

// ---- long articles

TEST_F(Engine, MillionCharacterArticleLoadsAndMarksDeepIntoIt)
{
    opts.notesum = 17;
    opts.optsound = 0;
    apply();
    const QString article = hanzi(1'000'000);
    load(article);
    EXPECT_EQ(d().txtSum, u("1000005"));
    // The compare text is capped at kCompareMax characters, however long the article.
    EXPECT_EQ(eng->txtCompare().size(), engine::kCompareMax);
    start();
    // 600,015 characters: 35,295 lines, more than a 16-bit counter holds.
    type(QStringView(article).first(600'015));
    EXPECT_EQ(eng->rightCount(), 600'015);
    EXPECT_EQ(eng->lineIndex(), 35'295);
    EXPECT_EQ(eng->txtCompare().first(3).toString(), article.mid(600'015, 3));
    EXPECT_EQ(d().txtChar, article.mid(600'015, 1));
    EXPECT_EQ(d().txtRight, u("600015"));
    backspace();
    EXPECT_EQ(eng->lineIndex(), 35'294);
    EXPECT_EQ(eng->txtCompare().first(3).toString(), article.mid(35'294 * 17, 3));
    EXPECT_EQ(cell(0), opts.rightcolor);
    EXPECT_EQ(cell(16), opts.initcolor);
    EXPECT_EQ(eng->rightCount(), 600'014);
}

} // namespace
