#pragma once
// Every user's character statistics in Zuve.db, beside the user tables: what
// each character cost them over all their stored tests. The two tables are
// named with the "msys" prefix, which the user store keeps for the database
// itself: no user can be given such a name, and no user list shows them.
// Keeping them in Zuve.db lets a test's record and its counts go in one
// transaction, so a crash leaves both or neither.
//
// Users are matched as their tables are: ASCII letters without regard to
// case (SQLite's NOCASE), every other character exactly.

#include "client/engine/chartally.h"

#include <QChar>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace shell
{

struct CharStat {
    QChar ch;
    quint32 typed = 0;
    quint32 wrong = 0;
    // What was typed instead, most frequent first.
    QList<std::pair<QChar, quint32>> confusions;
};

namespace charstore
{

inline constexpr auto kCountsTable = "msysZuveChars";
inline constexpr auto kConfusionsTable = "msysZuveConfusions";

// Both tables, made when missing (a database from before has none).
bool ensureTables(QSqlDatabase &db, QString *error);
// Adds one test's counts to the user's. Runs inside the caller's transaction.
bool add(QSqlDatabase &db, const QString &user, const engine::CharTally &tally, QString *error);
// The user's counts go with the user.
bool removeUser(QSqlDatabase &db, const QString &user, QString *error);
// The user's counts, in no particular order; empty for a user without any.
bool read(QSqlDatabase &db, const QString &user, QList<CharStat> *stats, QString *error);

} // namespace charstore
} // namespace shell
