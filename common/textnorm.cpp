/*
 * Single-pass text transforms. They convert text to full width, joining half-width katakana with a
 * following voiced mark. They remove CR LF pairs, keep only double-byte GBK characters, strip
 * blanks from names, and build the daily counter key. The katakana table and the voiced helpers
 * serve toFullWidth only, and every GBK question goes to gbk.
 */
#include "common/textnorm.h"

#include "common/gbk.h"

namespace textnorm
{
namespace
{

// U+FF61..U+FF9F in order.
constexpr char16_t kKatakana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
// Holds the table's length equal to the range, so the index c - 0xFF61 stays in bounds for every c
// that toFullWidth lets through.
static_assert(std::size(kKatakana) == 0xFF9F - 0xFF61 + 1);

constexpr char16_t kVoicedMark = 0xFF9E;
constexpr char16_t kSemiVoicedMark = 0xFF9F;

// The full-width character a voiced mark turns base into, or 0.
char16_t voiced(char16_t base)
{
    if (base == 0x30A6)
        return 0x30F4; // ウ -> ヴ
    // Even offsets 0 to 22 from 0x30AB take +1. 0x30C4, 0x30C6 and 0x30C8 lie at odd offsets (25,
    // 27 and 29), so they are listed apart.
    if ((base >= 0x30AB && base <= 0x30C2 && (base - 0x30AB) % 2 == 0) || base == 0x30C4 || base == 0x30C6 ||
        base == 0x30C8)
        return base + 1; // カ..ト rows
    // Every third code from 0x30CF to 0x30DB qualifies: 0x30CF gives 0x30D0 here and 0x30D1 in
    // semiVoiced.
    if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0)
        return base + 1; // ハ row
    return 0;
}

char16_t semiVoiced(char16_t base)
{
    if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0)
        return base + 2;
    return 0;
}

} // namespace

QString toFullWidth(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x21 && c <= 0x7E) {
            // A fixed offset of 0xFEE0: "A" (0x41) becomes 0xFF21.
            out.append(QChar(char16_t(c - 0x21 + 0xFF01)));
        } else if (c == 0x20) {
            out.append(QChar(char16_t(0x3000)));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            const char16_t full = kKatakana[c - 0xFF61];
            const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            char16_t joined = 0;
            // A mark its base cannot take is not consumed; on the next pass it goes through the
            // same table as a character of its own.
            if (next == kVoicedMark)
                joined = voiced(full);
            else if (next == kSemiVoicedMark)
                joined = semiVoiced(full);
            if (joined) {
                out.append(QChar(joined));
                // Skips the mark that has just been joined into its base.
                ++i;
            } else {
                out.append(QChar(full));
            }
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

QString removeCrLf(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a\r\nb" becomes "ab", and in "\r\r\n" the first CR stays.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            continue;
        }
        out.append(text[i]);
    }
    return out;
}

QString keepDoubleByte(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (gbk::isDoubleByte(c.unicode()))
            out.append(c);
    return out;
}

QString dailyCounterKey(QStringView userName)
{
    // An empty name gives "0S".
    qint64 sum = 0;
    for (QChar c : userName)
        sum += gbk::signedCode(c.unicode());
    return QString::number(sum) + u'S';
}

QString withoutBlanks(QStringView name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (c != u' ' && c != u'　')
            out.append(c);
    return out;
}

} // namespace textnorm
