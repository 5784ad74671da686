#pragma once
// The F12 look-up of the next character's pinyin and five-stroke codes in the
// code lists winpy.db and winwb.db (GBK text, one line per character: the
// character, then the code text to show).

#include <QChar>
#include <QString>

#include <optional>

namespace codehint
{

inline constexpr int kPinyinLines = 60000;
inline constexpr int kWubiLines = 30000;

// Column of the hint panel for an input of that length: length mod 38, at
// most 30; the panel's left edge is 240 twips per column.
int panelColumn(qsizetype inputLength);
inline int panelLeftTwips(qsizetype inputLength)
{
    return 240 * panelColumn(inputLength);
}

// The rest of the first of the file's first maxLines lines that starts with
// ch; nothing when no line does or the file cannot be read.
std::optional<QString> lookUp(const QString &fileName, QChar ch, int maxLines);

struct Hint {
    QString word;   // lblWord
    QString pinyin; // lblPY
    QString wubi;   // lblWB
};
// A character missing from winpy.db shows no codes at all; one found there
// but missing from winwb.db shows its pinyin and an empty five-stroke code.
Hint find(const QString &word);

} // namespace codehint
