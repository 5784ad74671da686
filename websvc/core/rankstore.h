#pragma once
// The stored results: SQLite in the home folder, or PostgreSQL through QPSQL
// when many web services share one database. The same schema on both,
// created and migrated at open; one transaction per stored result.
//
// Besides the results a count per article and score keeps the place of a
// new result a sum over a few thousand rows, whatever the number of results.

#include "websvc/core/rankcheck.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace websvc
{

struct Submission {
    QString fileId;
    CheckedResult result; // what the ranking shows, as checked
    QString endTime;
    // For the operator only; never shown on a page.
    QString systemUser;
    QString computerName;
    QString clientIp;
    QString peer;
    QString recordHash; // of the decoded record: the same record twice is a replay
    QString received;   // "yyyy-MM-dd HH:mm:ss"
};

struct RankRow {
    qint64 id = 0;
    int place = 0;
    QString name;
    QString location;
    int scoreTenths = 0;
    int speed = 0;
    int accuracy = 0;
    QString elapsedText;
    QString received;
};

class RankStore
{
  public:
    // dbUrl empty: SQLite file websvc.db in home; else postgresql://user:pw@host:port/db
    // (?host=/socket/folder for a unix socket). Nothing and *error on failure.
    static std::unique_ptr<RankStore> open(const QString &dbUrl, const QString &home, QString *error);
    ~RankStore();

    enum class Outcome { Stored, Replay, Failed };
    Outcome store(const Submission &s, qint64 *id);

    // Best first: score, then less time, then the earlier result.
    std::vector<RankRow> top(const QString &fileId, int limit);
    std::optional<RankRow> row(qint64 id);
    // 1 + the results of the article with a higher score.
    int placeOf(const QString &fileId, int scoreTenths);
    qint64 count(const QString &fileId);
    // Adds one visit and returns the count.
    qint64 countVisit();

    bool isPostgres() const { return m_postgres; }
    QString lastError() const { return m_error; }

    static constexpr int kSchemaVersion = 1;

  private:
    RankStore() = default;
    bool migrate();
    bool exec(const QString &sql);
    bool fail(const QSqlQuery &q);

    QString m_connection;
    QSqlDatabase m_db;
    bool m_postgres = false;
    QString m_error;
    std::unique_ptr<QSqlQuery> m_insert, m_bump, m_seen, m_top, m_row, m_place, m_count, m_visit;
};

} // namespace websvc
