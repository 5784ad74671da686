/*
 * Keeps each user's per-character typing counts, and what was typed instead of each character, in
 * two SQLite tables keyed by user name. add creates the tables when needed and folds one tally
 * into the stored sums with upserts. read and removeUser first check that both tables exist and do
 * nothing otherwise. Every function reports failure by returning false with the database error
 * text in *error.
 */
#include "client/shell/core/charstore.h"

#include "client/shell/core/userstore.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace shell::charstore
{
namespace
{

QString table(const char *name)
{
    return QString::fromLatin1(name);
}

// Fills *error from the query's last error and returns false, so callers can end with return
// fail(q, error); error must not be null.
bool fail(const QSqlQuery &q, QString *error)
{
    *error = describeDbError(q.lastError());
    return false;
}

// A database from before the statistics has neither table: nothing to
// read or remove, and no reason to write to it for that.
bool haveTables(QSqlDatabase &db, bool *have, QString *error)
{
    QSqlQuery q(db);
    // Counts how many of the two names exist as tables; *have is true only when both do, so a
    // database holding just one is treated like one with neither.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('") +
                table(kCountsTable) + QStringLiteral("','") + table(kConfusionsTable) + QStringLiteral("')")))
        return fail(q, error);
    *have = q.next() && q.value(0).toInt() == 2;
    return true;
}

} // namespace

bool ensureTables(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    // The composite keys give one counts row per user and character, and one confusions row per
    // user, expected and typed pair; the upserts in add rely on these conflicts.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table(kCountsTable) +
                QStringLiteral("(userName TEXT NOT NULL COLLATE NOCASE, ch TEXT NOT NULL,"
                               " typed INTEGER NOT NULL, wrong INTEGER NOT NULL,"
                               " PRIMARY KEY(userName, ch))")))
        return fail(q, error);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table(kConfusionsTable) +
                QStringLiteral("(userName TEXT NOT NULL COLLATE NOCASE, expected TEXT NOT NULL,"
                               " typed TEXT NOT NULL, times INTEGER NOT NULL,"
                               " PRIMARY KEY(userName, expected, typed))")))
        return fail(q, error);
    return true;
}

bool add(QSqlDatabase &db, const QString &user, const engine::CharTally &tally, QString *error)
{
    // An empty tally returns before the tables are created.
    if (tally.isEmpty())
        return true;
    if (!ensureTables(db, error))
        return false;
    QSqlQuery q(db);
    // Adds the test's numbers to any stored row: stored typed 10 and wrong 2, plus a tally of 5
    // and 1, gives 15 and 3. One prepared statement is re-bound for each character.
    if (!q.prepare(QStringLiteral("INSERT INTO ") + table(kCountsTable) +
                   QStringLiteral("(userName, ch, typed, wrong) VALUES(?,?,?,?)"
                                  " ON CONFLICT(userName, ch) DO UPDATE SET"
                                  " typed = typed + excluded.typed, wrong = wrong + excluded.wrong")))
        return fail(q, error);
    for (auto it = tally.counts().cbegin(); it != tally.counts().cend(); ++it) {
        q.addBindValue(user);
        q.addBindValue(QString(QChar(it.key())));
        q.addBindValue(qint64(it.value().typed));
        q.addBindValue(qint64(it.value().wrong));
        if (!q.exec())
            return fail(q, error);
    }
    if (!q.prepare(QStringLiteral("INSERT INTO ") + table(kConfusionsTable) +
                   QStringLiteral("(userName, expected, typed, times) VALUES(?,?,?,?)"
                                  " ON CONFLICT(userName, expected, typed) DO UPDATE SET"
                                  " times = times + excluded.times")))
        return fail(q, error);
    for (auto it = tally.confusions().cbegin(); it != tally.confusions().cend(); ++it) {
        q.addBindValue(user);
        q.addBindValue(QString(engine::CharTally::expectedOf(it.key())));
        q.addBindValue(QString(engine::CharTally::typedOf(it.key())));
        q.addBindValue(qint64(it.value()));
        if (!q.exec())
            return fail(q, error);
    }
    return true;
}

bool removeUser(QSqlDatabase &db, const QString &user, QString *error)
{
    bool have = false;
    if (!haveTables(db, &have, error))
        return false;
    if (!have)
        return true;
    QSqlQuery q(db);
    // The one query object is prepared again for each table, with the user as its only binding.
    for (const char *name : {kCountsTable, kConfusionsTable}) {
        if (!q.prepare(QStringLiteral("DELETE FROM ") + table(name) + QStringLiteral(" WHERE userName=?")))
            return fail(q, error);
        q.addBindValue(user);
        if (!q.exec())
            return fail(q, error);
    }
    return true;
}

bool read(QSqlDatabase &db, const QString &user, QList<CharStat> *stats, QString *error)
{
    // Cleared first, so a failure or missing tables leave an empty list.
    stats->clear();
    bool have = false;
    if (!haveTables(db, &have, error))
        return false;
    if (!have)
        return true;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT ch, typed, wrong FROM ") + table(kCountsTable) +
                   QStringLiteral(" WHERE userName=?")))
        return fail(q, error);
    q.addBindValue(user);
    if (!q.exec())
        return fail(q, error);
    // Maps each character to its position in stats; confusion rows whose expected character has no
    // counts row are dropped.
    QHash<char16_t, qsizetype> index;
    while (q.next()) {
        const QString ch = q.value(0).toString();
        if (ch.size() != 1)
            continue; // not one of ours
        index.insert(ch[0].unicode(), stats->size());
        stats->append({ch[0], quint32(q.value(1).toLongLong()), quint32(q.value(2).toLongLong()), {}});
    }
    if (!q.prepare(QStringLiteral("SELECT expected, typed, times FROM ") + table(kConfusionsTable) +
                   QStringLiteral(" WHERE userName=?")))
        return fail(q, error);
    q.addBindValue(user);
    if (!q.exec())
        return fail(q, error);
    while (q.next()) {
        const QString expected = q.value(0).toString();
        const QString typed = q.value(1).toString();
        if (expected.size() != 1 || typed.size() != 1)
            continue;
        const auto at = index.constFind(expected[0].unicode());
        if (at != index.cend())
            (*stats)[*at].confusions.append({typed[0], quint32(q.value(2).toLongLong())});
    }
    // Orders confusions by times descending, with ties by character ascending: a 3, b 5, c 3
    // becomes b 5, a 3, c 3.
    for (CharStat &s : *stats)
        std::sort(s.confusions.begin(), s.confusions.end(), [](const auto &a, const auto &b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
    return true;
}

} // namespace shell::charstore
