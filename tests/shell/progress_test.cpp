// The character statistics beside the user tables, the progress figures read
// back from the records, and the mistake-practice article.

#include "client/engine/articletext.h"
#include "client/shell/core/charstore.h"
#include "client/shell/core/mistakepractice.h"
#include "client/shell/core/progress.h"
#include "client/shell/core/userstore.h"
#include "common/gbk.h"
#include "common/programfolder.h"
#include "fakes.h"
#include "support/programfolder_fixture.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace shell;
using shelltest::u;

namespace
{

// Returns the first UTF-16 unit, so callers pass single BMP characters.
QChar ch(const char *utf8)
{
    return u(utf8)[0];
}

// A tally as a test of typing `typed` against `expected` leaves it.
engine::CharTally tally(const char *expected, const char *typed)
{
    engine::CharTally t;
    const QString e = u(expected), y = u(typed);
    for (qsizetype i = 0; i < e.size() && i < y.size(); ++i)
        t.add(e[i], y[i]);
    return t;
}

// Fields follow the record columns: duration, score, speed, correct count, wrong count, rate,
// article; only score, speed, rate, article and tally vary.
RecordTexts record(const char *score, const char *speed, const char *rate, const char *article,
                   const engine::CharTally &chars = {})
{
    return {u("2分30秒"), u(score), u(speed), u(" 120"), u(" 3"), u(rate), u(article), chars};
}

class Stats : public shelltest::ProgramFolder
{
  protected:
    UserStore store;
    // A fixed timestamp keeps appended records identical between runs.
    const QDateTime when{QDate(2026, 3, 1), QTime(9, 5, 3)};

    // EXPECT is non-fatal, so a failed read is reported with the store's error and whatever rows
    // were read are still returned.
    QList<QStringList> records(const QString &user)
    {
        QList<QStringList> rows;
        EXPECT_TRUE(store.readRecords(user, &rows)) << store.lastError().toStdString();
        return rows;
    }
    // "字 typed/wrong 错:n ..." per character, sorted, for whole comparisons.
    QStringList stats(const QString &user)
    {
        QList<CharStat> list;
        EXPECT_TRUE(store.readCharStats(user, &list)) << store.lastError().toStdString();
        QStringList out;
        for (const CharStat &s : list) {
            QString line = QString(s.ch) + u' ' + QString::number(s.typed) + u'/' + QString::number(s.wrong);
            for (const auto &[typed, n] : s.confusions)
                line += u' ' + QString(typed) + u':' + QString::number(n);
            out.append(line);
        }
        out.sort();
        return out;
    }
    // Opens a second connection named "raw" for SQL outside the store's API.
    void exec(const QString &sql)
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(UserStore::path());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        // The query is finished, the connection closed and the handle reset before removeDatabase,
        // because Qt warns and keeps the connection while a QSqlDatabase copy still refers to it.
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
};

TEST_F(Stats, TestsAddUpPerUserMatchedAsTheirTablesAre)
{
    ASSERT_TRUE(store.createUser(u("Tom")));
    ASSERT_TRUE(store.appendRecord(
        u("Tom"), record("30分", "40字/分钟", "90%", "春晓", tally("的地得", "得地的")), when));
    // "TOM" is the same table for the database, so the same statistics.
    ASSERT_TRUE(store.appendRecord(u("TOM"),
                                   record("31分", "41字/分钟", "91%", "春晓", tally("的了", "得了")), when));
    // Appending for a user never created still succeeds, so the user's table is made on demand.
    ASSERT_TRUE(
        store.appendRecord(u("小明"), record("5分", "5字/分钟", "50%", "春晓", tally("的", "的")), when));

    EXPECT_EQ(records(u("tom")).size(), 2);
    // Summed over both appends: 的 typed twice, both times as 得; 得 once, as 的; 地 and 了 once each
    // and right.
    EXPECT_EQ(stats(u("tom")), (QStringList{u("了 1/0"), u("地 1/0"), u("得 1/1 的:1"), u("的 2/2 得:2")}));
    EXPECT_EQ(stats(u("小明")), QStringList{u("的 1/0")});
    // An unknown user reads as empty statistics, not as a failure.
    EXPECT_EQ(stats(u("nobody")), QStringList());
}

// The record and its counts are one transaction: a failure in any of the
// statements leaves the file as it was.
TEST_F(Stats, ARecordAndItsCountsAreStoredTogetherOrNotAtAll)
{
    ASSERT_TRUE(store.createUser(u("tom")));
    ASSERT_TRUE(
        store.appendRecord(u("tom"), record("30分", "40字/分钟", "90%", "春晓", tally("的", "得")), when));
    const QStringList before = stats(u("tom"));

    // Each pass makes inserts into one table abort; the record touches all three, so each pass
    // checks rollback from a different point.
    const char *failing[] = {"tom", charstore::kCountsTable, charstore::kConfusionsTable};
    for (const char *table : failing) {
        SCOPED_TRACE(table);
        exec(QStringLiteral(
                 "CREATE TRIGGER refuse BEFORE INSERT ON \"%1\" BEGIN SELECT RAISE(ABORT, 'disk gone'); END")
                 .arg(QString::fromLatin1(table)));
        EXPECT_FALSE(store.appendRecord(
            u("tom"), record("50分", "60字/分钟", "95%", "春晓", tally("的地", "得的")), when));
        EXPECT_FALSE(store.lastError().isEmpty());
        EXPECT_EQ(records(u("tom")).size(), 1);
        EXPECT_EQ(stats(u("tom")), before);
        // Dropping the trigger confines each pass to its own table.
        exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    // With no trigger left, 的 rises to 2/2 (one earlier slip plus 的 as 得) and 地 gains 1/1 typed as
    // 的.
    ASSERT_TRUE(store.appendRecord(u("tom"),
                                   record("50分", "60字/分钟", "95%", "春晓", tally("的地", "得的")), when));
    EXPECT_EQ(stats(u("tom")), (QStringList{u("地 1/1 的:1"), u("的 2/2 得:2")}));
}

// No user can be given the statistics' table names; users are never listed
// from them; a user's going takes their statistics along, and a name taken
// again starts afresh.
TEST_F(Stats, UsersNamedLikeTheStatisticsTables)
{
    ASSERT_TRUE(store.createUser(u("tom")));
    ASSERT_TRUE(
        store.appendRecord(u("tom"), record("30分", "40字/分钟", "90%", "春晓", tally("的", "得")), when));
    // Both creation paths refuse these names in any case, including one that only resembles the
    // table names, with the same message.
    for (const char *name : {"msysZuveChars", "MSYSZUVECONFUSIONS", "msysZuveChars2"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(store.createUser(u(name)));
        EXPECT_FALSE(store.ensureUser(u(name)));
        EXPECT_EQ(store.lastError(), u("这个名字由数据库自用，不能作为用户名。"));
    }
    // Names that read like the tables' columns or their SQL are ordinary users.
    for (const char *name : {"userName", "ch", "x' OR '1'='1"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(store.createUser(u(name)));
        ASSERT_TRUE(
            store.appendRecord(u(name), record("1分", "1字/分钟", "10%", "春晓", tally("的", "地")), when));
        EXPECT_EQ(stats(u(name)), QStringList{u("的 1/1 地:1")});
    }
    QStringList users;
    ASSERT_TRUE(store.listUsers(&users));
    // listUsers keeps creation order and never lists the statistics tables.
    EXPECT_EQ(users, (QStringList{u("tom"), u("userName"), u("ch"), u("x' OR '1'='1")}));
    EXPECT_EQ(stats(u("tom")), QStringList{u("的 1/1 得:1")});

    // Deleting in another case removes the user and their statistics; the re-created user starts
    // empty, while other users' figures remain.
    ASSERT_TRUE(store.deleteUser(u("TOM")));
    ASSERT_TRUE(store.createUser(u("tom")));
    EXPECT_EQ(stats(u("tom")), QStringList());
    EXPECT_EQ(stats(u("ch")), QStringList{u("的 1/1 地:1")});
}

// A Zuve.db from before the statistics: the records show at once, the
// statistics are empty, and reading writes nothing.
TEST_F(Stats, ADatabaseFromBeforeShowsItsRecords)
{
    // An old-layout table with only the eight record columns and no statistics tables.
    exec(u("CREATE TABLE 小红([测试日期]TEXT(50),[测试时间]TEXT(50),[成绩]TEXT(50),[速度]TEXT(50),"
           "[正确]TEXT(50),[错误]TEXT(50),[正确率]TEXT(50),[测试文章]TEXT(100))"));
    exec(u("INSERT INTO 小红 VALUES('2025/9/1 "
           "8:00:00','10分00秒','20.5分','25字/分钟','205','10','95%','水的旅行')"));
    // The file bytes are captured before load, to show that loading writes nothing.
    const QByteArray file = readFile(QStringLiteral("Zuve.db"));
    progress::ProgressModel model;
    QString error;
    ASSERT_TRUE(model.load(store, u("小红"), &error)) << error.toStdString();
    ASSERT_EQ(model.allTests().size(), 1);
    // "20.5分" parses to 20.5; with no statistics tables, weak() is empty.
    EXPECT_EQ(model.allTests()[0].score, 20.5);
    EXPECT_TRUE(model.weak().isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("Zuve.db")), file);
}

// Cells are date, duration, score, speed, correct, wrong, rate and article. Unit suffixes and
// leading spaces are ignored, empty or missing cells read as 0, and an unparsable date leaves when
// invalid. An article ending "(网)" gives Internet and "内网试卷" gives Paper; a single-cell row still
// yields a Local test.
TEST(Progress, RecordTextsBecomeNumbersAndKinds)
{
    struct Case {
        QStringList cells;
        double score, speed, accuracy;
        progress::Kind kind;
        bool dated;
    };
    const Case cases[] = {
        {{u("2026/3/1 9:05:03"), u("2分30秒"), u("30.5分"), u("96字/分钟"), u("300"), u("20"), u("94%"),
          u("水的旅行")},
         30.5,
         96,
         94,
         progress::Kind::Local,
         true},
        {{u("2026/12/12 19:05:03"), u("10分00秒"), u("0分"), u("12字/分钟"), u(" 5"), u(" 9"), u(" 36%"),
          u("新闻(网)")},
         0,
         12,
         36,
         progress::Kind::Internet,
         true},
        {{u("星期一"), u(""), u("45分"), u(""), u(""), u(""), u("100%"), u("内网试卷")},
         45,
         0,
         100,
         progress::Kind::Paper,
         false},
        {{u("2026/1/1 0:00:00")}, 0, 0, 0, progress::Kind::Local, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells.join(u'|').toStdString());
        const progress::Test t = progress::testFromRecord(c.cells);
        EXPECT_EQ(t.score, c.score);
        EXPECT_EQ(t.speed, c.speed);
        EXPECT_EQ(t.accuracy, c.accuracy);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.when.isValid(), c.dated);
    }
}

TEST(Progress, FilterAverageBestAndLatest)
{
    const QDateTime now(QDate(2026, 3, 31), QTime(12, 0));
    QList<progress::Test> tests;
    const auto add = [&](int daysAgo, double score, progress::Kind kind) {
        progress::Test t;
        t.when = now.addDays(-daysAgo);
        t.whenText = QString::number(daysAgo);
        t.score = score;
        // Speed is twice the score, so the speed series below reads 20, 80, 60, 80, 40, oldest
        // first.
        t.speed = score * 2;
        t.kind = kind;
        tests.append(t);
    };
    add(400, 10, progress::Kind::Local);
    add(20, 40, progress::Kind::Paper);
    add(6, 30, progress::Kind::Local);
    add(5, 40, progress::Kind::Local); // as good as the paper, but later
    add(1, 20, progress::Kind::Internet);
    progress::ProgressModel m;
    m.setData(tests, {});

    EXPECT_EQ(m.series(progress::Measure::Speed), (QList<double>{20, 80, 60, 80, 40}));
    // A trailing window of up to five values: 10, (10+20)/2=15, 20, 25, then (10..50)/5=30,
    // (20..60)/5=40, (30..70)/5=50.
    EXPECT_EQ(progress::movingAverage({10, 20, 30, 40, 50, 60, 70}, 5),
              (QList<double>{10, 15, 20, 25, 30, 40, 50}));
    // The tie at 40 goes to the earlier paper test, whenText "20"; latest is the most recent, one
    // day ago.
    EXPECT_EQ(m.best()->whenText, u("20"));
    EXPECT_EQ(m.latest()->whenText, u("1"));

    struct Case {
        progress::Kind kind;
        progress::Period period;
        QList<double> scores;
        const char *best;
    };
    // Local keeps 10, 30, 40. Week keeps the tests 6, 5 and 1 days ago. Month also keeps 20 days
    // ago, but not 400, and its 40-point tie again goes to the earlier test. Paper in the last
    // week matches nothing: no best, no latest, and an explanatory empty text.
    const Case cases[] = {
        {progress::Kind::Local, progress::Period::All, {10, 30, 40}, "5"},
        {progress::Kind::All, progress::Period::Week, {30, 40, 20}, "5"},
        {progress::Kind::All, progress::Period::Month, {40, 30, 40, 20}, "20"},
        {progress::Kind::Paper, progress::Period::Week, {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(progress::kindText(c.kind).toStdString() + progress::periodText(c.period).toStdString());
        m.setFilter(c.kind, c.period, now);
        EXPECT_EQ(m.series(progress::Measure::Score), c.scores);
        if (c.best)
            EXPECT_EQ(m.best()->whenText, u(c.best));
        else
            EXPECT_TRUE(!m.best() && !m.latest() && !m.emptyText().isEmpty());
    }
}

// Weakest first, sure mistakes before single slips; hanzi only.
TEST(Progress, WeakCharacterOrder)
{
    // Fields are character, times typed, times wrong and confusions.
    const QList<CharStat> stats = {
        {ch("的"), 200, 40, {{ch("得"), 30}, {ch("地"), 10}}},
        {ch("蜂"), 1, 1, {}},   // one slip in one try
        {ch("蜜"), 3, 3, {}},   // three in three
        {ch("树"), 50, 0, {}},  // never wrong: not weak
        {ch("，"), 90, 60, {}}, // punctuation: not listed
        {ch("ａ"), 90, 60, {}}, // nor letters
        {ch("花"), 10, 4, {}},
        {ch("草"), 10, 4, {}}, // the same figures: code point order
    };
    QStringList order;
    for (const progress::WeakChar &w : progress::weakest(stats, 10))
        order.append(QString(w.ch));
    // 蜜 fails 3 of 3. 花 and 草 fail 4 of 10 and fall back to code point order (U+82B1 before
    // U+8349). 的 fails 40 of 200, a rate of 0.2. 蜂 has the highest raw rate from one try, yet
    // sorts last.
    EXPECT_EQ(order, (QStringList{u("蜜"), u("花"), u("草"), u("的"), u("蜂")}));
    EXPECT_EQ(progress::weakest(stats, 2).size(), 2);
    // With a limit of 4, index 3 is 的: 40/200 = 0.2, and its most frequent confusion comes first.
    const auto top = progress::weakest(stats, 4)[3];
    EXPECT_DOUBLE_EQ(top.errorRate, 0.2);
    EXPECT_EQ(top.confusions.first(), (std::pair<QChar, quint32>{ch("得"), 30}));
}

TEST(Progress, CsvOpensInChineseAndCarriesNoFormulas)
{
    progress::ProgressModel m;
    m.setData({progress::testFromRecord({u("2026/3/1 9:05:03"), u("2分30秒"), u("30.5分"), u("96字/分钟"),
                                         u("300"), u("20"), u("94%"), u("=HYPERLINK(\"x\",\"点我\")(网)")})},
              {{ch("的"), 3, 2, {{ch("得"), 1}, {ch(","), 1}}}});
    const QByteArray csv = m.csv(u("小明"));
    // The UTF-8 byte-order mark lets spreadsheet programs detect the encoding.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // Numbers lose their units. The article starting with '=' gets a leading apostrophe, is quoted
    // and has its quotes doubled. 2 of 3 prints as 66.7%. The confusion list is quoted because it
    // holds a comma, and each section ends with a blank line.
    EXPECT_EQ(
        QString::fromUtf8(csv.mid(3)).split(u("\r\n")),
        (QStringList{u("小明的成绩记录"), u("测试日期,类型,成绩,速度,正确率,测试文章"),
                     u("2026/3/1 9:05:03,互联网,30.5,96,94,\"'=HYPERLINK(\"\"x\"\",\"\"点我\"\")(网)\""),
                     QString(), u("小明的字符统计"), u("字,打过,打错,错误率,常打成"),
                     u("的,3,2,66.7%,\"得×1 ,×1\""), QString()}));
}

class Practice : public shelltest::ProgramFolder
{
  protected:
    void writeArticle(const QString &name, const QString &text)
    {
        QDir(dir.path()).mkpath(QStringLiteral("Files"));
        // Articles are read as GBK, so the text is encoded before writing.
        writeFile(QStringLiteral("Files/") + name, gbk::encode(text));
    }
};

TEST_F(Practice, SentencesAreCutAfterTheirEndMarks)
{
    // The title line, the author line and the fragment with no end mark are dropped, as is the
    // full-width indent. The closing quote after "！" stays with its sentence.
    EXPECT_EQ(mistakepractice::sentencesOf(
                  u("《静夜思》\r\n作者：李白\r\n床前明月光，疑是地上霜。举头望明月，低头思故乡。\r\n"
                    "　　他说：“走吧！”我们就走了。没有句号的尾巴\r\n")),
              (QStringList{u("床前明月光，疑是地上霜。"), u("举头望明月，低头思故乡。"), u("他说：“走吧！”"),
                           u("我们就走了。")}));
}

// A pool where each weak character sits in sentences of its own, among
// sentences that hold none.
TEST_F(Practice, TheArticleHoldsTheWeakestInShippedSentencesOnly)
{
    QStringList pool;
    const QString weakChars = u("的地得蜂蜜花草树叶风");
    for (int i = 0; i < 40; ++i)
        pool.append(u("今天天气很好我们去公园玩耍。").repeated(1 + i % 3));
    for (int k = 0; k < weakChars.size(); ++k)
        for (int v = 0; v < 3; ++v)
            pool.append(u("小朋友在") + weakChars[k] + u("旁边唱歌跳舞") + u("一二三四五").left(v) + u("。"));
    QList<QChar> weak(weakChars.cbegin(), weakChars.cend());

    const QString article = mistakepractice::build(weak, pool);
    EXPECT_GE(article.size(), mistakepractice::kMinLength);
    EXPECT_LE(article.size(), mistakepractice::kMaxLength);
    for (const QString &s : mistakepractice::sentencesOf(article))
        EXPECT_TRUE(pool.contains(s)) << s.toStdString();
    for (QChar c : weak)
        EXPECT_TRUE(article.contains(c)) << QString(c).toStdString();
    // The weakest first and most often.
    EXPECT_TRUE(mistakepractice::sentencesOf(article).first().contains(weak.first()));
    EXPECT_GE(article.count(weak.first()), article.count(weak.last()));

    // Too few sentences for the least length: they come again.
    const QString short_ = mistakepractice::build({ch("蜂")}, {u("蜜蜂飞。"), u("花开了。")});
    EXPECT_EQ(short_, u("蜜蜂飞。").repeated(75));
    // Nothing holds them, or every sentence is too long: no article.
    EXPECT_EQ(mistakepractice::build({ch("龙")}, pool), QString());
    // This sole sentence is 602 characters long, too long to fit, so no article is built.
    EXPECT_EQ(mistakepractice::build({ch("蜂")}, {u("蜂") + u("飞").repeated(600) + u("。")}), QString());
}

// From the user's statistics and the articles in Files to a GBK article file
// beside them, which is never a source itself.
TEST_F(Practice, PrepareWritesTheArticleFromTheFilesFolder)
{
    UserStore store;
    // A user with no records has no weak characters, so nothing is prepared.
    const mistakepractice::Outcome none = mistakepractice::prepare(store, u("小明"));
    EXPECT_FALSE(none.ready);
    EXPECT_EQ(none.message, u("还没有打错过的汉字。先做几次测试，再来练习错字吧。"));

    ASSERT_TRUE(store.createUser(u("小明")));
    // 蜜 and 蜂 are each wrong twice and 的 is right, so the weak characters are 蜜 and 蜂.
    ASSERT_TRUE(store.appendRecord(
        u("小明"), record("30分", "40字/分钟", "90%", "春晓", tally("蜜蜂蜜蜂的", "密峰密峰的")),
        QDateTime::currentDateTime()));
    writeArticle(u("花园.txt"), u("《花园》\r\n蜜蜂在花丛里忙着采蜜。蝴蝶也来了。\r\n"));
    // A stale practice file full of 蜂 sits in Files; the result contains none of it.
    writeArticle(mistakepractice::fileName(), u("蜂蜂蜂蜂蜂蜂蜂蜂蜂。\r\n"));
    const mistakepractice::Outcome made = mistakepractice::prepare(store, u("小明"));
    ASSERT_TRUE(made.ready) << made.message.toStdString();
    const QString text = gbk::decode(readFile(QStringLiteral("Files/") + mistakepractice::fileName()));
    // Only the garden sentence holds 蜜 or 蜂, so it repeats 28 times; its 11 characters make 308.
    EXPECT_EQ(text, u("蜜蜂在花丛里忙着采蜜。\r\n").repeated(28));
    // The engine reads it as any article.
    EXPECT_EQ(articletext::normaliseLocal(
                  articletext::joinLines(*articletext::readArticleFile(mistakepractice::fileName())), false)
                  .size(),
              308);

    // An installed, read-only program folder: the article goes to the user's
    // data folder, the shipped folder stays as it was, and the engine reads
    // the user's copy.
    writeArticle(mistakepractice::fileName(), u("旧的。\r\n"));
    // While installed is in scope, prepare must still succeed without touching the shipped copy.
    ReadOnlyProgramFolder installed;
    const mistakepractice::Outcome again = mistakepractice::prepare(store, u("小明"));
    ASSERT_TRUE(again.ready) << again.message.toStdString();
    EXPECT_EQ(gbk::decode(readFile(QStringLiteral("Files/") + mistakepractice::fileName())), u("旧的。\r\n"));
    // With the shipped copy gone, readArticleFile finds the user's copy, which matches the first
    // article.
    QFile::remove(dir.filePath(QStringLiteral("Files/") + mistakepractice::fileName()));
    const auto user = articletext::readArticleFile(mistakepractice::fileName());
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(gbk::decode(*user), text);
}

} // namespace
