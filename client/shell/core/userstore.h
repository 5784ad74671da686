#pragma once
// Zuve.db in the program folder: one table per local user, named by the user
// name, one row per finished test, every value stored as the text shown.
//
// Each operation opens the file (SQLite creates it when missing), does its
// work and closes it again, so only one connection exists at a time; the
// record viewer keeps its own connection while it is open and runs its delete
// through it. A user name only ever reaches a statement as a quoted
// identifier and record values only as bound parameters, so no name or cell
// text can change what a statement does.

#include "client/engine/ports.h"
#include "common/clock.h"
#include "common/prompts.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QSqlError;
class QSqlQueryModel;

namespace shell
{

// The texts of one finished test as the practice window shows them.
// One record row's texts: the practice engine's finished test.
using RecordTexts = engine::TestRecord;

// Columns of a user table, in table order.
inline constexpr std::array<const char16_t *, 8> kRecordColumns = {
    u"测试日期", u"测试时间", u"成绩", u"速度", u"正确", u"错误", u"正确率", u"测试文章"};

struct CharStat;

// A database failure as the pupil reads it, in Chinese.
QString describeDbError(const QSqlError &e);

// An open Zuve.db; closed and removed from Qt's registry when destroyed.
class DbConnection
{
  public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase &db() { return m_db; }

  private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
};

class UserStore
{
  public:
    static constexpr auto kFile = "Zuve.db";
    static QString path();

    // "name" with every inner double quote doubled.
    static QString quoteIdentifier(const QString &name);
    // Names the database keeps for itself (sqlite_ or msys, in any case):
    // never listed as users, never made into one.
    static bool isReserved(const QString &name);
    // How the database matches table names: ASCII letters without regard to
    // case, every other character exactly.
    static bool sameTable(const QString &a, const QString &b);

    // Opens and closes the file once (start-up check). False when unusable.
    bool probe();
    // Every user table in creation order; false when the file cannot be read.
    bool listUsers(QStringList *users);
    // The listed user matching name (see sameTable), or a new table for it.
    // *index gets the matching entry of the list, -1 when the table was created.
    bool ensureUser(const QString &name, qsizetype *index = nullptr);
    // CREATE TABLE for the name dialog; the caller ignores the result.
    bool createUser(const QString &name);
    // The table and the user's character statistics, together or not at all.
    bool deleteUser(const QString &name);
    // One row in the user's table, dated when, and the test's character
    // counts added to the user's, in one transaction: both are stored or
    // neither. A table that has gone missing is made again first.
    bool appendRecord(const QString &user, const RecordTexts &texts, const QDateTime &when);
    // Every row of the user's table in the order stored, cells as kRecordColumns.
    bool readRecords(const QString &user, QList<QStringList> *rows);
    bool readCharStats(const QString &user, QList<CharStat> *stats);

    // What the last failure was, in Chinese.
    QString lastError() const { return m_error; }

  private:
    bool fail(const QString &error);
    QString m_error;
};

// frmRecord's data: the current user's table, bound while the viewer exists.
class RecordViewer
{
  public:
    explicit RecordViewer(const QString &user);
    ~RecordViewer();

    // Binds the table; false with lastError() (in Chinese) when the table cannot be read.
    bool open();
    QString caption() const;
    // Rows in table order, columns as kRecordColumns. Owned by the viewer.
    QSqlQueryModel *model() const { return m_model.get(); }
    bool refresh();
    // "删除": every row with the same date, score and speed as this row goes.
    bool deleteRow(int row);
    QString lastError() const { return m_error; }

    // Column widths of the grid in twips, in column order.
    static constexpr std::array<int, 8> kColumnTwips = {2050, 1000, 750, 1150, 500, 500, 650, 1700};

  private:
    QString m_user;
    std::unique_ptr<DbConnection> m_conn;
    std::unique_ptr<QSqlQueryModel> m_model;
    QString m_error;
};

struct Session;

// Where a finished test goes: a row in the current user's table. A failure is
// said in a box, so a lost record never goes unnoticed.
class RecordStoreSink : public engine::RecordSink
{
  public:
    RecordStoreSink(const Session &session, UserStore &store, desktop::Prompts &prompts,
                    desktop::Clock &clock)
        : m_session(session), m_store(store), m_prompts(prompts), m_clock(clock)
    {
    }
    void storeRecord(const engine::TestRecord &record) override;

  private:
    const Session &m_session;
    UserStore &m_store;
    desktop::Prompts &m_prompts;
    desktop::Clock &m_clock;
};

} // namespace shell
