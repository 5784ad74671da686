#include "websvc/core/rankstore.h"

#include <QDir>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>

namespace websvc
{

namespace
{

// Qt's named connections are shared across the process, so each store takes a distinct number. The
// atomic keeps the numbers distinct even when stores are opened on different threads.
std::atomic<int> g_connections{0};

// Only the id column differs between the two databases. The results_rank index matches the order
// that m_top reads in.
QStringList schemaV1(bool postgres)
{
    const QString key = postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                 : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    return {
        QStringLiteral("CREATE TABLE results (id ") + key +
            QStringLiteral(
                ", fileid TEXT NOT NULL, name TEXT NOT NULL, location TEXT NOT NULL,"
                " score_tenths INTEGER NOT NULL, speed INTEGER NOT NULL, accuracy INTEGER NOT NULL,"
                " right_count INTEGER NOT NULL, wrong_count INTEGER NOT NULL,"
                " elapsed_seconds INTEGER NOT NULL, elapsed_text TEXT NOT NULL,"
                " delete_count INTEGER NOT NULL, end_time TEXT NOT NULL,"
                " account_name TEXT NOT NULL, computer_name TEXT NOT NULL, client_ip TEXT NOT NULL,"
                " peer TEXT NOT NULL, record_hash TEXT NOT NULL UNIQUE, received TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE INDEX results_rank ON results (fileid, score_tenths DESC, elapsed_seconds, id)"),
        QStringLiteral("CREATE TABLE score_counts (fileid TEXT NOT NULL, score_tenths INTEGER NOT NULL,"
                       " n BIGINT NOT NULL, PRIMARY KEY (fileid, score_tenths))"),
        QStringLiteral("CREATE TABLE counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL)"),
    };
}

// readRow reads columns 0 to 7 by position, so this order must not change. fileid at 8 is read
// only by row.
const QString kRowColumns =
    QStringLiteral("id, name, location, score_tenths, speed, accuracy, elapsed_text, received, fileid");

RankRow readRow(const QSqlQuery &q)
{
    RankRow r;
    r.id = q.value(0).toLongLong();
    r.name = q.value(1).toString();
    r.location = q.value(2).toString();
    r.scoreTenths = q.value(3).toInt();
    r.speed = q.value(4).toInt();
    r.accuracy = q.value(5).toInt();
    r.elapsedText = q.value(6).toString();
    r.received = q.value(7).toString();
    return r;
}

} // namespace

// On any failure, open sets *error and returns nullptr. The half-built store is then destroyed,
// which removes its connection.
std::unique_ptr<RankStore> RankStore::open(const QString &dbUrl, const QString &home, QString *error)
{
    std::unique_ptr<RankStore> s(new RankStore);
    s->m_connection = QStringLiteral("websvc-%1").arg(g_connections++);
    if (dbUrl.isEmpty()) {
        s->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s->m_connection);
        s->m_db.setDatabaseName(QDir(home).filePath(QStringLiteral("websvc.db")));
    } else {
        const QUrl url(dbUrl);
        // Both scheme spellings are accepted; anything else is refused before a driver is loaded.
        if (url.scheme() != u"postgresql" && url.scheme() != u"postgres") {
            *error = QStringLiteral("数据库地址应以 postgresql:// 开头：") + dbUrl;
            return nullptr;
        }
        s->m_postgres = true;
        s->m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), s->m_connection);
        const QUrlQuery query(url);
        // A unix socket folder travels as ?host=/path, as libpq's own URLs write it.
        s->m_db.setHostName(query.hasQueryItem(QStringLiteral("host"))
                                ? query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded)
                                : url.host());
        // QUrl gives -1 when no port is written, so the driver default stays in that case.
        if (url.port() > 0)
            s->m_db.setPort(url.port());
        s->m_db.setUserName(url.userName(QUrl::FullyDecoded));
        s->m_db.setPassword(url.password(QUrl::FullyDecoded));
        // The path "/rank" becomes the database name "rank".
        s->m_db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
    }
    // The handle is invalid when the Qt driver plugin could not be loaded.
    if (!s->m_db.isValid()) {
        *error = QStringLiteral("找不到数据库驱动（QSQLITE 或 QPSQL）。");
        return nullptr;
    }
    if (!s->m_db.open()) {
        *error = QStringLiteral("无法打开数据库：") + s->m_db.lastError().text();
        return nullptr;
    }
    if (!s->m_postgres) {
        // WAL: readers never wait for the writer; NORMAL syncs at checkpoints,
        // so a power cut may lose the last results but never the file.
        s->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        s->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        s->exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    }
    if (!s->migrate()) {
        *error = QStringLiteral("无法建立数据表：") + s->m_error;
        return nullptr;
    }
    // On failure, the lambda writes the driver's message to *error. The && chain below then stops
    // at the first statement that fails.
    const auto prepare = [&](std::unique_ptr<QSqlQuery> &q, const QString &sql) {
        q = std::make_unique<QSqlQuery>(s->m_db);
        if (!q->prepare(sql)) {
            *error = QStringLiteral("数据库语句有误：") + q->lastError().text();
            return false;
        }
        return true;
    };
    const bool ok =
        prepare(
            s->m_insert,
            QStringLiteral("INSERT INTO results (fileid, name, location, score_tenths, speed, accuracy,"
                           " right_count, wrong_count, elapsed_seconds, elapsed_text, delete_count, end_time,"
                           " account_name, computer_name, client_ip, peer, record_hash, received)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")) &&
        prepare(s->m_bump,
                QStringLiteral("INSERT INTO score_counts (fileid, score_tenths, n) VALUES (?, ?, 1)"
                               " ON CONFLICT (fileid, score_tenths) DO UPDATE SET n = score_counts.n + 1")) &&
        prepare(s->m_seen, QStringLiteral("SELECT id FROM results WHERE record_hash = ?")) &&
        prepare(s->m_top, QStringLiteral("SELECT ") + kRowColumns +
                              QStringLiteral(" FROM results WHERE fileid = ?"
                                             " ORDER BY score_tenths DESC, elapsed_seconds, id LIMIT ?")) &&
        prepare(s->m_row,
                QStringLiteral("SELECT ") + kRowColumns + QStringLiteral(" FROM results WHERE id = ?")) &&
        prepare(s->m_place, QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM score_counts"
                                           " WHERE fileid = ? AND score_tenths > ?")) &&
        prepare(s->m_count,
                QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE fileid = ?")) &&
        prepare(s->m_visit, QStringLiteral("INSERT INTO counters (name, value) VALUES ('visits', 1)"
                                           " ON CONFLICT (name) DO UPDATE SET value = counters.value + 1"
                                           " RETURNING value"));
    if (!ok)
        return nullptr;
    return s;
}

// The prepared queries and the database handle are released before removeDatabase, because Qt
// warns about removing a connection that is still in use.
RankStore::~RankStore()
{
    m_insert.reset();
    m_bump.reset();
    m_seen.reset();
    m_top.reset();
    m_row.reset();
    m_place.reset();
    m_count.reset();
    m_visit.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool RankStore::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    return fail(q);
}

// Keeps the query's error text and returns false, so callers can write return fail(q).
bool RankStore::fail(const QSqlQuery &q)
{
    m_error = q.lastError().text();
    return false;
}

// Runs all schema work in one transaction. Every failure path rolls back, so a schema is never
// left half-built.
bool RankStore::migrate()
{
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    // Several services may start at once against one PostgreSQL database.
    if (m_postgres && !exec(QStringLiteral("SELECT pg_advisory_xact_lock(20140101)"))) {
        m_db.rollback();
        return false;
    }
    if (!exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_info (version INTEGER NOT NULL)"))) {
        m_db.rollback();
        return false;
    }
    // An empty schema_info gets a row with version 0, which the loop then brings up to date.
    int version = 0;
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT version FROM schema_info"))) {
            fail(q);
            m_db.rollback();
            return false;
        }
        if (q.next())
            version = q.value(0).toInt();
        else if (!exec(QStringLiteral("INSERT INTO schema_info (version) VALUES (0)"))) {
            m_db.rollback();
            return false;
        }
    }
    if (version > kSchemaVersion) {
        m_error = QStringLiteral("数据库由更新的版本建立（版本 %1）。").arg(version);
        m_db.rollback();
        return false;
    }
    // Each later version appends its steps here.
    const std::vector<QStringList> steps = {schemaV1(m_postgres)};
    // steps[v] takes the schema from version v to v + 1, so steps needs kSchemaVersion entries.
    // Example: from version 0 with kSchemaVersion 1, only schemaV1 runs.
    for (int v = version; v < kSchemaVersion; ++v)
        for (const QString &sql : steps[v])
            if (!exec(sql)) {
                m_db.rollback();
                return false;
            }
    if (!exec(QStringLiteral("UPDATE schema_info SET version = %1").arg(kSchemaVersion)) || !m_db.commit()) {
        m_db.rollback();
        return false;
    }
    return true;
}

// Checks the hash, inserts the result and raises its score count, all inside one transaction. *id
// is set only when the outcome is Stored. A hash already present gives Replay without writing
// anything.
RankStore::Outcome RankStore::store(const Submission &s, qint64 *id)
{
    // finish releases the prepared query, so the next call can bind again.
    const auto seen = [&] {
        m_seen->addBindValue(s.recordHash);
        const bool found = m_seen->exec() && m_seen->next();
        m_seen->finish();
        return found;
    };
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return Outcome::Failed;
    }
    if (seen()) {
        m_db.rollback();
        return Outcome::Replay;
    }
    const QVariantList values = {s.fileId,
                                 s.result.name,
                                 s.result.location,
                                 s.result.scoreTenths,
                                 s.result.speed,
                                 s.result.accuracy,
                                 s.result.right,
                                 s.result.wrong,
                                 s.result.elapsedSeconds,
                                 s.result.elapsedText,
                                 s.result.deleteCount,
                                 s.endTime,
                                 s.systemUser,
                                 s.computerName,
                                 s.clientIp,
                                 s.peer,
                                 s.recordHash,
                                 s.received};
    for (const QVariant &v : values)
        m_insert->addBindValue(v);
    // The seen check runs after the rollback, outside the transaction. It tells a unique-hash
    // clash from another process apart from a real failure.
    if (!m_insert->exec() || !m_insert->next()) {
        fail(*m_insert);
        m_insert->finish();
        m_db.rollback();
        // Another service stored the same record a moment ago.
        return seen() ? Outcome::Replay : Outcome::Failed;
    }
    *id = m_insert->value(0).toLongLong();
    m_insert->finish();
    // Raising the score count in the same transaction keeps score_counts in step with results,
    // which place and count rely on.
    m_bump->addBindValue(s.fileId);
    m_bump->addBindValue(s.result.scoreTenths);
    if (!m_bump->exec()) {
        fail(*m_bump);
        m_db.rollback();
        return Outcome::Failed;
    }
    if (!m_db.commit()) {
        m_error = m_db.lastError().text();
        m_db.rollback();
        return Outcome::Failed;
    }
    return Outcome::Stored;
}

std::vector<RankRow> RankStore::top(const QString &fileId, int limit)
{
    std::vector<RankRow> rows;
    m_top->addBindValue(fileId);
    m_top->addBindValue(limit);
    if (!m_top->exec()) {
        fail(*m_top);
        return rows;
    }
    // Equal scores share a place: 1, 2, 2, 4.
    int lastScore = -1;
    int place = 0;
    while (m_top->next()) {
        RankRow r = readRow(*m_top);
        // Example: scores 900, 855, 855 and 800 give places 1, 2, 2 and 4. A new score takes its
        // row position plus one. Equal scores are ordered by time used, then by id.
        r.place = r.scoreTenths == lastScore ? place : int(rows.size()) + 1;
        place = r.place;
        lastScore = r.scoreTenths;
        rows.push_back(std::move(r));
    }
    m_top->finish();
    return rows;
}

std::optional<RankRow> RankStore::row(qint64 id)
{
    m_row->addBindValue(id);
    std::optional<RankRow> r;
    if (m_row->exec() && m_row->next()) {
        r = readRow(*m_row);
        const QString fileId = m_row->value(8).toString();
        m_row->finish();
        // The place comes from the score counts, so it agrees with top's rule: the number of
        // results with a strictly higher score, plus one.
        r->place = placeOf(fileId, r->scoreTenths);
    }
    m_row->finish();
    return r;
}

// Example: 3 results above this score give place 4. A failed query gives 0.
int RankStore::placeOf(const QString &fileId, int scoreTenths)
{
    m_place->addBindValue(fileId);
    m_place->addBindValue(scoreTenths);
    int place = 0;
    if (m_place->exec() && m_place->next())
        place = int(m_place->value(0).toLongLong()) + 1;
    m_place->finish();
    return place;
}

// Sums every score count of the article. No results or a failed query give 0.
qint64 RankStore::count(const QString &fileId)
{
    m_count->addBindValue(fileId);
    qint64 n = 0;
    if (m_count->exec() && m_count->next())
        n = m_count->value(0).toLongLong();
    m_count->finish();
    return n;
}

// The upsert creates the visits counter at 1 or increments it, and returns the new value. On
// failure the result is 0 and m_error holds the reason.
qint64 RankStore::countVisit()
{
    qint64 n = 0;
    if (m_visit->exec() && m_visit->next())
        n = m_visit->value(0).toLongLong();
    else
        fail(*m_visit);
    m_visit->finish();
    return n;
}

} // namespace websvc
