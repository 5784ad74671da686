/*
 * Keeps Zuve.db's users and their test records: each user is a table, and each UserStore operation
 * opens its own DbConnection, runs plain or prepared statements and lets the connection close when
 * it goes out of scope. Every failure becomes a Chinese message through describe and is held in
 * m_error; fail sets it and returns false, so callers end with "return fail(...)". Deleting a user
 * and appending a record also change charstore's statistics, inside one transaction on the same
 * connection. RecordViewer instead keeps a connection and a QSqlQueryModel alive together, and the
 * model must be released first. RecordStoreSink hands each finished test to appendRecord and shows
 * any failure in a message box.
 */
#include "client/shell/core/userstore.h"

#include "client/shell/core/charstore.h"
#include "client/shell/core/login.h"
#include "client/shell/core/ports.h"
#include "common/programfolder.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace shell
{
namespace
{

QString reservedNameText()
{
    return QStringLiteral("这个名字由数据库自用，不能作为用户名。");
}

// SQLite describes its failures in English; the pupil reads them in Chinese
// inside the program's own messages. The result code tells most causes
// apart; for the generic code the few this program can meet are told apart
// by SQLite's text, which has not changed in years.
QString describe(const QSqlError &e)
{
    const QString text = e.databaseText();
    if (text.contains(QLatin1String("no such table")))
        return QStringLiteral("找不到这个用户的成绩记录表。");
    if (text.contains(QLatin1String("already exists")))
        return QStringLiteral("已经有这个名字的用户。");
    if (text.contains(QLatin1String("reserved for internal use")))
        return reservedNameText();
    bool numbered = false;
    // An extended result code carries its primary code in the low byte, so for example
    // SQLITE_IOERR_READ (266) gives 266 & 0xFF = 10 and reads as an I/O error.
    const int code = e.nativeErrorCode().toInt(&numbered) & 0xFF; // the primary code
    // Without a numeric code, only a connection error is singled out, since it usually means the
    // SQLite driver could not be loaded.
    if (!numbered)
        return e.type() == QSqlError::ConnectionError ? QStringLiteral("数据库组件未能加载，无法打开数据库。")
                                                      : QStringLiteral("数据库操作失败。");
    switch (code) {
    case 3: // SQLITE_PERM
    case 8: // SQLITE_READONLY
        return QStringLiteral("数据库文件是只读的，不能写入。");
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("数据库正被别的程序使用，请稍后再试。");
    case 7: // SQLITE_NOMEM
        return QStringLiteral("内存不足，无法使用数据库。");
    case 10: // SQLITE_IOERR
        return QStringLiteral("读写数据库文件时出错。");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("数据库文件已损坏，或者不是数据库文件。");
    case 13: // SQLITE_FULL
        return QStringLiteral("磁盘已满，无法写入数据库。");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("无法打开数据库文件。");
    // Codes not listed still show their number, so an unexpected failure can be told apart from
    // another.
    default:
        return QStringLiteral("数据库操作失败（错误代码 %1）。").arg(code);
    }
}

QString createStatement(const QString &name, bool ifMissing = false)
{
    // The columns as the product has always had them, bracketed as before.
    return QStringLiteral("CREATE TABLE ") + (ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString()) +
           UserStore::quoteIdentifier(name) +
           QStringLiteral("([测试日期]TEXT(50),[测试时间]TEXT(50),[成绩]TEXT(50),[速度]TEXT(50),"
                          "[正确]TEXT(50),[错误]TEXT(50),[正确率]TEXT(50),[测试文章]TEXT(100))");
}

// Runs one unprepared statement; on failure it writes the Chinese text into *error and returns
// false, leaving the caller to roll back if needed.
bool run(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = describe(q.lastError());
    return false;
}

// Folds only A to Z, so "Zhang" and "zhang" match, while "É" and "é" stay different.
char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

} // namespace

QString describeDbError(const QSqlError &e)
{
    return describe(e);
}

// ---- connection -----------------------------------------------------------

DbConnection::DbConnection()
{
    static QAtomicInt serial;
    // Each connection needs its own name in Qt's registry, because a RecordViewer's connection can
    // stay open while a UserStore operation opens another.
    m_name = QStringLiteral("zuve-db-%1").arg(serial.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(UserStore::path());
    if (!m_db.open()) {
        m_error = describe(m_db.lastError());
        return;
    }
    // Opening is lazy: reading the schema finds a damaged file now, and a
    // record must be on the disk when the test ends, power cut or not.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")) ||
        !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        m_error = describe(q.lastError());
        return;
    }
    m_open = true;
}

DbConnection::~DbConnection()
{
    m_db.close();
    // The handle is dropped before removeDatabase, which Qt expects when no QSqlDatabase still
    // refers to the connection.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// ---- store ----------------------------------------------------------------

QString UserStore::path()
{
    return programfolder::writablePath(QString::fromLatin1(kFile));
}

QString UserStore::quoteIdentifier(const QString &name)
{
    // Doubling inner quotes keeps the whole name one identifier: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

bool UserStore::isReserved(const QString &name)
{
    // SQLite's own tables, and the "msys" names under which databases have
    // always kept theirs.
    return sameTable(name.left(7), QStringLiteral("sqlite_")) ||
           sameTable(name.left(4), QStringLiteral("msys"));
}

bool UserStore::sameTable(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    return true;
}

bool UserStore::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool UserStore::probe()
{
    DbConnection c;
    return c.isOpen() || fail(c.error());
}

bool UserStore::listUsers(QStringList *users)
{
    // Cleared first, so a failure leaves the caller with an empty list.
    users->clear();
    DbConnection c;
    if (!c.isOpen())
        return fail(c.error());
    QSqlQuery q(c.db());
    // Ordering sqlite_master by rowid lists the tables in the order they were created.
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid")))
        return fail(describe(q.lastError()));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!isReserved(name))
            users->append(name);
    }
    return true;
}

bool UserStore::ensureUser(const QString &name, qsizetype *index)
{
    QStringList users;
    if (!listUsers(&users))
        return false;
    // The index counts entries of the filtered list, matching what listUsers gave, not rows of
    // sqlite_master.
    for (qsizetype i = 0; i < users.size(); ++i) {
        if (sameTable(users[i], name)) {
            if (index)
                *index = i;
            return true;
        }
    }
    if (index)
        *index = -1;
    // With no match, the new table keeps the name exactly as given.
    return createUser(name);
}

bool UserStore::createUser(const QString &name)
{
    // Such a table would never be listed: its user could not log in again.
    if (isReserved(name))
        return fail(reservedNameText());
    DbConnection c;
    if (!c.isOpen())
        return fail(c.error());
    return run(c.db(), createStatement(name), &m_error);
}

bool UserStore::deleteUser(const QString &name)
{
    DbConnection c;
    if (!c.isOpen())
        return fail(c.error());
    // Dropping the table and removing the statistics share one transaction; on failure the
    // rollback keeps whichever part had already run from taking effect, with m_error already set
    // by run or charstore.
    if (!c.db().transaction())
        return fail(describe(c.db().lastError()));
    if (!run(c.db(), QStringLiteral("drop table ") + quoteIdentifier(name), &m_error) ||
        !charstore::removeUser(c.db(), name, &m_error)) {
        c.db().rollback();
        return false;
    }
    return c.db().commit() || fail(describe(c.db().lastError()));
}

bool UserStore::appendRecord(const QString &user, const RecordTexts &t, const QDateTime &when)
{
    DbConnection c;
    if (!c.isOpen())
        return fail(c.error());
    if (!c.db().transaction())
        return fail(describe(c.db().lastError()));
    const auto steps = [&] {
        // A table dropped behind the program's back is made again: the
        // finished test is stored, never lost.
        if (!run(c.db(), createStatement(user, true), &m_error))
            return false;
        QSqlQuery q(c.db());
        if (!q.prepare(
                QStringLiteral("INSERT INTO ") + quoteIdentifier(user) +
                QStringLiteral("([测试日期],[测试时间],[成绩],[速度],[正确],[错误],[正确率],[测试文章])"
                               " VALUES(?,?,?,?,?,?,?,?)")))
            return fail(describe(q.lastError()));
        // Bound in the same order as the column list above, the date first as generalDateTime
        // text.
        for (const QString &v :
             {generalDateTime(when), t.elapsed, t.score, t.speed, t.right, t.wrong, t.rate, t.article})
            q.addBindValue(v);
        if (!q.exec())
            return fail(describe(q.lastError()));
        return charstore::add(c.db(), user, t.chars, &m_error);
    };
    if (!steps()) {
        c.db().rollback();
        return false;
    }
    return c.db().commit() || fail(describe(c.db().lastError()));
}

bool UserStore::readRecords(const QString &user, QList<QStringList> *rows)
{
    rows->clear();
    DbConnection c;
    if (!c.isOpen())
        return fail(c.error());
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    QStringList columns;
    // Selecting the columns by name gives the cells kRecordColumns' order whatever order the table
    // has.
    for (const char16_t *name : kRecordColumns)
        columns.append(u'[' + QString::fromUtf16(name) + u']');
    if (!q.exec(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ") +
                quoteIdentifier(user) + QStringLiteral(" ORDER BY rowid")))
        return fail(describe(q.lastError()));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < int(kRecordColumns.size()); ++i)
            cells.append(q.value(i).toString());
        rows->append(cells);
    }
    return true;
}

bool UserStore::readCharStats(const QString &user, QList<CharStat> *stats)
{
    DbConnection c;
    if (!c.isOpen())
        return fail(c.error());
    return charstore::read(c.db(), user, stats, &m_error);
}

// ---- record viewer --------------------------------------------------------

RecordViewer::RecordViewer(const QString &user) : m_user(user) {}

RecordViewer::~RecordViewer()
{
    // The model's query must go before its connection.
    m_model.reset();
    m_conn.reset();
}

QString RecordViewer::caption() const
{
    return m_user + QStringLiteral("的成绩记录");
}

bool RecordViewer::open()
{
    // The model is released before the old connection, which the next line replaces and destroys;
    // when opening fails, m_model stays null, so refresh and deleteRow return false.
    m_model.reset();
    m_conn = std::make_unique<DbConnection>();
    if (!m_conn->isOpen()) {
        m_error = m_conn->error();
        return false;
    }
    m_model = std::make_unique<QSqlQueryModel>();
    return refresh();
}

bool RecordViewer::refresh()
{
    if (!m_model)
        return false;
    m_model->setQuery(QStringLiteral("SELECT * FROM ") + UserStore::quoteIdentifier(m_user), m_conn->db());
    if (m_model->lastError().isValid()) {
        m_error = describe(m_model->lastError());
        return false;
    }
    // QSqlQueryModel fetches rows in batches, so this loads them all and rowCount then covers the
    // whole table.
    while (m_model->canFetchMore())
        m_model->fetchMore();
    return true;
}

bool RecordViewer::deleteRow(int row)
{
    // A row out of range returns false without touching m_error.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return false;
    const QSqlRecord r = m_model->record(row);
    QSqlQuery q(m_conn->db());
    q.prepare(QStringLiteral("delete from ") + UserStore::quoteIdentifier(m_user) +
              QStringLiteral(" where [测试日期]=? and [成绩]=? and [速度]=?"));
    q.addBindValue(r.value(QStringLiteral("测试日期")).toString());
    q.addBindValue(r.value(QStringLiteral("成绩")).toString());
    q.addBindValue(r.value(QStringLiteral("速度")).toString());
    if (!q.exec()) {
        m_error = describe(q.lastError());
        return false;
    }
    // Releases the delete statement before the model re-runs its query on the same connection.
    q.finish();
    return refresh();
}

void RecordStoreSink::storeRecord(const engine::TestRecord &record)
{
    // The record goes under the session's current user, dated by the injected clock.
    if (!m_store.appendRecord(m_session.currentUser, record, m_clock.now()))
        m_prompts.message(desktop::Icon::None, appTitle(), m_store.lastError());
}

} // namespace shell
