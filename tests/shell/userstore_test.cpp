/*
 * Tests UserStore and RecordViewer against a real SQLite file, Zuve.db, in a temporary program
 * folder. Each user is one table; the store creates, ensures, lists and deletes these tables and
 * appends records, while the viewer opens one user's table as a query model and deletes rows from
 * it. The tests check that names and cell texts are bound as data, that names are matched the way
 * SQLite matches them, that reserved table names are hidden and refused, and that every failure
 * ends up as a Chinese message in lastError. Connections are expected to last only as long as each
 * call or open viewer.
 */
#include "client/shell/core/userstore.h"
#include "fakes.h"
#include "support/qtprint.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

using namespace shell;
using shelltest::u;

namespace
{

class Store : public shelltest::ProgramFolder
{
  protected:
    UserStore store;

    QStringList users()
    {
        QStringList list;
        // A listing failure shows up as a test failure carrying the store's message.
        EXPECT_TRUE(store.listUsers(&list)) << store.lastError().toStdString();
        return list;
    }
    // The seven texts of one record; only score, speed and article vary in these tests.
    RecordTexts texts(const QString &score, const QString &speed, const QString &article = u("春晓"))
    {
        return {u("2分30秒"), score, speed, u(" 120"), u(" 3"), u("98%"), article};
    }
    // Every row of the user's table as the viewer shows it, columns joined by "|".
    QStringList rows(const QString &user)
    {
        // A fresh viewer per call, so each listing reads the table as it stands now.
        RecordViewer viewer(user);
        EXPECT_TRUE(viewer.open()) << viewer.lastError().toStdString();
        QStringList out;
        for (int r = 0; viewer.model() && r < viewer.model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < viewer.model()->columnCount(); ++c)
                cells.append(viewer.model()->record(r).value(c).toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }
};

// Names and cell texts that would rewrite a statement built by pasting them in.
TEST_F(Store, HostileNamesAndTextsStayData)
{
    // The victim table stays in place while the hostile names are used; if any statement ran as
    // SQL it would be dropped.
    ASSERT_TRUE(store.createUser(u("victim")));
    const QStringList names = {u("a);drop table victim;--"),
                               u("a\"b"),
                               u("x'y"),
                               u("li.lei"),
                               u("[z]"),
                               u("\"quoted\""),
                               u("名字 带空格"),
                               u("drop table victim")};
    const QString hostileText = u("');drop table victim;--\"");
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(store.createUser(name)) << store.lastError().toStdString();
        EXPECT_TRUE(users().contains(name));
        ASSERT_TRUE(store.appendRecord(name, texts(hostileText, u("90字/分钟"), hostileText),
                                       QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))))
            << store.lastError().toStdString();
        // The date cell is followed by the seven texts in order, with the hostile text stored
        // unchanged.
        EXPECT_EQ(rows(name), QStringList{u("2026/1/2 3:04:05|2分30秒|") + hostileText +
                                          u("|90字/分钟| 120| 3|98%|") + hostileText});
        {
            RecordViewer viewer(name);
            ASSERT_TRUE(viewer.open());
            EXPECT_EQ(viewer.caption(), name + u("的成绩记录"));
            ASSERT_TRUE(viewer.deleteRow(0)) << viewer.lastError().toStdString();
            EXPECT_EQ(viewer.model()->rowCount(), 0);
        }
        ASSERT_TRUE(store.deleteUser(name)) << store.lastError().toStdString();
        // Only victim is left after each name is deleted, so no hostile name dropped it or any
        // other table.
        EXPECT_EQ(users(), QStringList{u("victim")});
    }
}

TEST_F(Store, ListsTablesInCreationOrderWithoutReservedNames)
{
    // Names are listed in the order they were made, not sorted.
    for (const char *name : {"b", "a", "C", "用户一"})
        ASSERT_TRUE(store.createUser(u(name)));
    {
        // AUTOINCREMENT makes SQLite add sqlite_sequence, which is no user.
        DbConnection c;
        ASSERT_TRUE(c.isOpen());
        QSqlQuery(c.db()).exec(u("CREATE TABLE \"auto\"(id INTEGER PRIMARY KEY AUTOINCREMENT)"));
    }
    {
        // Tables a database keeps for itself under the "msys" names are no users either.
        DbConnection c;
        ASSERT_TRUE(c.isOpen());
        for (const char *sys : {"MSysObjects", "msysACEs", "mSySx"})
            ASSERT_TRUE(QSqlQuery(c.db()).exec(u("CREATE TABLE ") + u(sys) + u("(x TEXT)")));
    }
    // sqlite_sequence and the three tables starting with msys in any case are left out; the table
    // named auto is listed as a user.
    EXPECT_EQ(users(), (QStringList{u("b"), u("a"), u("C"), u("用户一"), u("auto")}));

    // Reserved prefixes are refused whatever their case, and no table is made.
    for (const char *reserved : {"SQLITE_mine", "MSysMine"}) {
        EXPECT_FALSE(store.createUser(u(reserved)));
        EXPECT_EQ(store.lastError(), u("这个名字由数据库自用，不能作为用户名。"));
    }
    EXPECT_EQ(users().size(), 5);
    // Reserved means starting with sqlite_ or msys, ignoring case; sqlite and msy are too short,
    // and msys placed later in a name does not count.
    EXPECT_TRUE(UserStore::isReserved(u("Sqlite_sequence")));
    EXPECT_TRUE(UserStore::isReserved(u("msys")));
    EXPECT_FALSE(UserStore::isReserved(u("sqlite")));
    EXPECT_FALSE(UserStore::isReserved(u("msy")));
    EXPECT_FALSE(UserStore::isReserved(u("用户msys")));
}

// The store must agree with SQLite on which names are one table, or a login
// would skip CREATE TABLE for a table that does not exist.
TEST_F(Store, EnsureMatchesNamesAsTheDatabaseDoes)
{
    ASSERT_TRUE(store.createUser(u("tom")));
    ASSERT_TRUE(store.createUser(u("ä")));
    qsizetype index = -2;
    // SQLite folds case only for ASCII letters, so Tom finds tom at index 0 without creating a
    // table.
    ASSERT_TRUE(store.ensureUser(u("Tom"), &index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(store.ensureUser(u("Ä"), &index)) << store.lastError().toStdString();
    // Ä and ä are different tables to SQLite, so -1 reports that a new table was created.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(users(), (QStringList{u("tom"), u("ä"), u("Ä")}));
    // Appending under another ASCII case writes to the existing tom table.
    EXPECT_TRUE(store.appendRecord(u("TOM"), texts(u("1分"), u("2")), QDateTime::currentDateTime()));
    EXPECT_TRUE(store.appendRecord(u("Ä"), texts(u("1分"), u("2")), QDateTime::currentDateTime()));
}

TEST_F(Store, FileIsCreatedOnFirstUseAndDamageIsReported)
{
    // The first probe creates the database file.
    EXPECT_TRUE(store.probe()) << store.lastError().toStdString();
    EXPECT_TRUE(QFile::exists(file(u("Zuve.db"))));

    // A large text file in place of the database, so opening it fails as damaged.
    writeFile(u("Zuve.db"), QByteArray("this is no database, just text that fills a page\n").repeated(100));
    QStringList list{u("stale")};
    EXPECT_FALSE(store.probe());
    EXPECT_FALSE(store.listUsers(&list));
    // A failed listing empties the list rather than leaving stale names in it.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_FALSE(store.ensureUser(u("tom")));
}

TEST_F(Store, ViewerDeletesEveryRowWithTheSameDateScoreAndSpeed)
{
    ASSERT_TRUE(store.createUser(u("张三")));
    const QDateTime t(QDate(2026, 12, 12), QTime(9, 5, 3));
    ASSERT_TRUE(store.appendRecord(u("张三"), texts(u("36分"), u("40字/分钟"), u("甲")), t));
    ASSERT_TRUE(store.appendRecord(u("张三"), texts(u("36分"), u("40字/分钟"), u("乙")), t));
    ASSERT_TRUE(store.appendRecord(u("张三"), texts(u("36分"), u("41字/分钟"), u("丙")), t));
    ASSERT_TRUE(store.appendRecord(u("张三"), texts(u("36分"), u("40字/分钟"), u("丁")), t.addSecs(1)));

    RecordViewer viewer(u("张三"));
    ASSERT_TRUE(viewer.open());
    // Eight columns: the date followed by the seven texts, named as in kRecordColumns.
    ASSERT_EQ(viewer.model()->columnCount(), 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(viewer.model()->record().fieldName(c), QString::fromUtf16(kRecordColumns[c]));
    // Dates are shown as year/month/day with the hour not padded.
    EXPECT_EQ(viewer.model()->record(0).value(0).toString(), u("2026/12/12 9:05:03"));
    // Deleting row 1 removes every row with its date, score and speed, so 甲 goes with 乙; 丙 differs
    // in speed and 丁 by one second.
    ASSERT_TRUE(viewer.deleteRow(1));
    ASSERT_EQ(viewer.model()->rowCount(), 2);
    EXPECT_EQ(viewer.model()->record(0).value(u("测试文章")).toString(), u("丙"));
    EXPECT_EQ(viewer.model()->record(1).value(u("测试文章")).toString(), u("丁"));
    // A row index past the end deletes nothing and returns false.
    EXPECT_FALSE(viewer.deleteRow(5));
}

// A finished test is never lost to a missing table: the table is made again.
TEST_F(Store, ARecordWhoseTableIsGoneIsStoredInANewOne)
{
    ASSERT_TRUE(store.createUser(u("tom")));
    ASSERT_TRUE(store.deleteUser(u("tom")));
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
    // Appending to a missing table creates it under the name passed in, here Tom.
    ASSERT_TRUE(store.appendRecord(u("Tom"), texts(u("1分"), u("1字/分钟")), t))
        << store.lastError().toStdString();
    EXPECT_EQ(users(), QStringList{u("Tom")});
    // The viewer finds the table through a name in another case.
    EXPECT_EQ(rows(u("tom")), QStringList{u("2026/1/2 3:04:05|2分30秒|1分|1字/分钟| 120| 3|98%|春晓")});
    // An existing table (any case) is written to, not made again.
    ASSERT_TRUE(store.appendRecord(u("TOM"), texts(u("2分"), u("2字/分钟")), t));
    EXPECT_EQ(rows(u("tom")).size(), 2);
    EXPECT_EQ(users(), QStringList{u("Tom")});
}

// The pupil reads what went wrong in Chinese, whatever the database said.
TEST_F(Store, FailuresAreReportedInChinese)
{
    const auto chineseOnly = [](const QString &text) {
        // True only for non-empty text with no Latin letters, so an English message passed through
        // from the database fails the check.
        return !text.isEmpty() && !text.contains(QRegularExpression(u("[A-Za-z]")));
    };
    EXPECT_FALSE(store.deleteUser(u("nobody")));
    EXPECT_EQ(store.lastError(), u("找不到这个用户的成绩记录表。"));
    ASSERT_TRUE(store.createUser(u("tom")));
    EXPECT_FALSE(store.createUser(u("TOM"))); // the name dialog ignores this; the table stays
    EXPECT_EQ(store.lastError(), u("已经有这个名字的用户。"));
    {
        RecordViewer viewer(u("nobody"));
        EXPECT_FALSE(viewer.open());
        EXPECT_EQ(viewer.lastError(), u("找不到这个用户的成绩记录表。"));
        EXPECT_FALSE(viewer.deleteRow(0));
    }

    writeFile(u("Zuve.db"), QByteArray("this is no database, just text that fills a page\n").repeated(100));
    EXPECT_FALSE(store.appendRecord(u("tom"), texts(u("1分"), u("1")), QDateTime::currentDateTime()));
    // Opening the damaged file is reported with its own message.
    EXPECT_EQ(store.lastError(), u("数据库文件已损坏，或者不是数据库文件。"));
    RecordViewer damaged(u("tom"));
    EXPECT_FALSE(damaged.open());
    EXPECT_TRUE(chineseOnly(damaged.lastError())) << damaged.lastError().toStdString();

    // A folder where the file should be cannot be opened at all.
    QFile::remove(file(u("Zuve.db")));
    // A folder in place of the file, so opening the database fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("Zuve.db")));
    EXPECT_FALSE(store.probe());
    EXPECT_TRUE(chineseOnly(store.lastError())) << store.lastError().toStdString();
}

TEST_F(Store, OneConnectionAtATime)
{
    ASSERT_TRUE(store.createUser(u("tom")));
    ASSERT_TRUE(store.appendRecord(u("tom"), texts(u("1分"), u("1")), QDateTime::currentDateTime()));
    // Each store call closes its connection before returning.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
    {
        RecordViewer viewer(u("tom"));
        ASSERT_TRUE(viewer.open());
        ASSERT_TRUE(viewer.deleteRow(0));
        // An open viewer holds exactly one connection, including while it deletes.
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), 1);
    }
    // Destroying the viewer releases its connection.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

} // namespace
