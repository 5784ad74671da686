#pragma once
// The rank record: one line of text describing a finished test on an Internet
// article, sent by the client in the address of the ranking page and read back
// by the web service. Both sides use this one codec, so they cannot drift.
//
// On the wire every character becomes its signed GBK code in hexadecimal and a
// separator; the whole is reversed and shifted into lower-case letters, and the
// separators are random letters a to f. Only a-f, h-m and p-y ever appear.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace rank
{

// The 20 fields in their order, as the texts the client shows. No field may
// hold "|": it is sent unescaped and would shift the later ones.
struct RankRecord {
    static constexpr int kFieldCount = 20;

    QString kind = QStringLiteral("1"); // 1: always "1"
    QString userName;                   // 2
    QString mark = QStringLiteral("X"); // 3: always "X"
    QString score;                      // 4: shortest decimal text, "85.5"
    QString endTime;                    // 5: "2026/12/12 9:05:03"
    QString systemUser;                 // 6: the desktop account
    QString localIp;                    // 7
    QString computerName;               // 8
    QString location;                   // 9: at most 20 characters, may be empty
    QString fileId;                     // 10: the article's id in netlist.cfg
    QString rightCount;                 // 11
    QString wrongCount;                 // 12
    QString accuracy;                   // 13: with its "%", "94%"
    QString speed;                      // 14: characters per minute
    QString elapsed;                    // 15: "1分01秒"
    QString deleteCount;                // 16: Delete-key substitutions, 0 to 3
    std::array<QString, 4> spare;       // 17 to 20: empty

    QStringList fields() const;
    // Exactly kFieldCount fields, else an empty record.
    static RankRecord fromFields(const QStringList &fields);
    // The fields joined by "|", as encoded.
    QString text() const;

    bool operator==(const RankRecord &) const = default;
};

// The end time sent when a test has none.
inline QString defaultEndTime()
{
    return QStringLiteral("2014/1/1 0:0:0");
}

// The record's text in rank letters; the separators come from random.
QString encodeText(QStringView text, QRandomGenerator &random);
inline QString encode(const RankRecord &record, QRandomGenerator &random)
{
    return encodeText(record.text(), random);
}

enum class Refusal {
    None,
    Empty,      // nothing to decode
    BadLetter,  // a character the encoding never writes
    BadCode,    // a code that is no GBK character, has leading zeros, or a separator missing
    FieldCount, // the text does not split into 20 fields
};

struct DecodedText {
    QString text;
    Refusal refusal = Refusal::None;
};
struct DecodedRecord {
    RankRecord record;
    Refusal refusal = Refusal::None;
    bool ok() const { return refusal == Refusal::None; }
};

// The exact inverse of encodeText: whichever letters a to f stand for the
// separators, only what encodeText can write is accepted.
DecodedText decodeText(QStringView encoded);
DecodedRecord decode(QStringView encoded);

// The IP-to-location page, in the one shape the client reads: the location is
// the third "："-piece of the first <center> element. A location holding "："
// would be cut there, so the page leaves such characters out.
QString ipLocationPage(const QString &address, const QString &location);
// The client's reading of that page; empty when the page has no such shape.
// At most 20 characters.
QString locationFromIpPage(const QString &page);

} // namespace rank
