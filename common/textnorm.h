#pragma once
// Text steps shared by the article loaders (client) and the paper cleaning
// (server): each is one pass over the text.

#include <QString>
#include <QStringView>

namespace textnorm
{

// Printable ASCII (U+0021-U+007E) to its full-width form (U+FF01-U+FF5E), the
// space to U+3000, half-width katakana to full-width katakana (a following
// half-width voiced or semi-voiced mark joins its base, as Windows does).
// Everything else is unchanged.
QString toFullWidth(QStringView text);

// Removes every CR LF pair; lone CRs and LFs stay.
QString removeCrLf(QStringView text);

// Keeps only the characters whose GBK form is two bytes.
QString keepDoubleByte(QStringView text);

// A user's or candidate's name as the program keeps it: every half-width and
// full-width space removed. Every path that takes a name (local login, the
// name dialog, the LAN login) goes through here, so "李 雷" and "李　雷" are
// one pupil with one record table.
QString withoutBlanks(QStringView name);

// Key of a user's daily article counter in [CNT]: the sum of the signed GBK
// codes of the name's characters, then "S" ("abc" -> "294S", "用" -> "-11325S").
QString dailyCounterKey(QStringView userName);

} // namespace textnorm
