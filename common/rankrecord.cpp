/*
 * Converts a rank record to and from its wire text. fields() and fromFields() map the twenty
 * fields to a list in one fixed order, and text() joins that list with "|". encodeText() turns
 * each character into rank letters, and decodeText() reverses it, refusing anything encodeText
 * could not have written. decode() chains decodeText, the split into twenty fields and fromFields.
 * Two further helpers build the IP-location page and read it back.
 */
#include "common/rankrecord.h"

#include "common/gbk.h"

namespace rank
{

QStringList RankRecord::fields() const
{
    // Sixteen named fields and then the four spares give kFieldCount entries, in the order
    // fromFields expects.
    QStringList f{kind,     userName, mark,       score,      endTime,  systemUser, localIp, computerName,
                  location, fileId,   rightCount, wrongCount, accuracy, speed,      elapsed, deleteCount};
    for (const QString &s : spare)
        f.append(s);
    return f;
}

RankRecord RankRecord::fromFields(const QStringList &f)
{
    RankRecord r;
    // On a wrong count every field keeps its default, so kind is "1", mark is "X" and the rest are
    // empty.
    if (f.size() != kFieldCount)
        return r;
    // Index i of the list lands in member i, so this order must stay the same as in fields().
    QString *const targets[] = {&r.kind,        &r.userName,   &r.mark,         &r.score,    &r.endTime,
                                &r.systemUser,  &r.localIp,    &r.computerName, &r.location, &r.fileId,
                                &r.rightCount,  &r.wrongCount, &r.accuracy,     &r.speed,    &r.elapsed,
                                &r.deleteCount, &r.spare[0],   &r.spare[1],     &r.spare[2], &r.spare[3]};
    for (int i = 0; i < kFieldCount; ++i)
        *targets[i] = f[i];
    return r;
}

QString RankRecord::text() const
{
    return fields().join(u'|');
}

QString encodeText(QStringView text, QRandomGenerator &random)
{
    QString hex;
    // Each character takes at most four hex digits and a separator.
    hex.reserve(text.size() * 5);
    for (const QChar ch : text) {
        const qint16 code = gbk::signedCode(ch.unicode());
        // A negative code prints as the four digits of its 16-bit form.
        hex += QString::number(quint16(code), 16).toUpper();
        hex += u'g';
    }
    QString out;
    out.reserve(hex.size());
    // Walking backwards reverses the text. Each separator becomes a random a-f, digits 1-9 shift
    // to p-x, 0 becomes y, and A-F become h-m. For "a" (code 0x61) the hex is "61g" and the result
    // is, for example, "cpu".
    for (qsizetype i = hex.size() - 1; i >= 0; --i) {
        const char16_t c = hex[i].unicode();
        if (c == u'g')
            out += QChar(char16_t(u'a' + random.bounded(6)));
        else if (c >= u'0' && c <= u'9')
            out += c == u'0' ? QChar(u'y') : QChar(char16_t(c + 63));
        else
            out += QChar(char16_t(c + 7)).toLower();
    }
    return out;
}

namespace
{

constexpr char16_t kSeparator = u'|';

// A rank letter back to its hex digit, kSeparator for a-f, 0 for none.
char16_t hexDigitOf(char16_t c)
{
    if (c >= u'a' && c <= u'f')
        return kSeparator;
    if (c >= u'h' && c <= u'm')
        return char16_t(u'A' + (c - u'h'));
    if (c >= u'p' && c <= u'x')
        return char16_t(u'1' + (c - u'p'));
    if (c == u'y')
        return u'0';
    return 0;
}

// One code as encodeText writes it, or no character.
bool appendCharacter(QStringView digits, QString &out)
{
    // QString::number never writes leading zeros or more than four digits, so such runs are
    // refused; a lone "0" still passes.
    if (digits.isEmpty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == u'0'))
        return false;
    bool ok = false;
    const uint code = digits.toString().toUInt(&ok, 16);
    if (!ok)
        return false;
    QByteArray bytes;
    if (code <= 0x80)
        bytes.append(char(code));
    else if (code >= 0x8000)
        bytes.append(char(code >> 8)).append(char(code & 0xFF));
    else
        return false; // between one byte and a negative code: never written
    const QString ch = gbk::decode(bytes);
    // Re-encoding the decoded character must give back the same code, so only the form encodeText
    // writes is accepted; U+FFFD marks bytes GBK could not decode.
    if (ch.size() != 1 || ch[0] == QChar(u'\xFFFD') || quint16(gbk::signedCode(ch[0].unicode())) != code)
        return false;
    out += ch;
    return true;
}

} // namespace

DecodedText decodeText(QStringView encoded)
{
    if (encoded.isEmpty())
        return {{}, Refusal::Empty};
    QString hex;
    hex.reserve(encoded.size());
    // Reading from the end undoes the reversal, so "cpu" gives "61|".
    for (qsizetype i = encoded.size() - 1; i >= 0; --i) {
        const char16_t d = hexDigitOf(encoded[i].unicode());
        if (d == 0)
            return {{}, Refusal::BadLetter};
        hex += QChar(d);
    }
    // Every code is followed by its separator, so the text ends with one.
    if (hex.back() != QChar(kSeparator))
        return {{}, Refusal::BadCode};
    QString text;
    text.reserve(hex.size() / 3);
    qsizetype start = 0;
    for (qsizetype i = 0; i < hex.size(); ++i) {
        if (hex[i] != QChar(kSeparator))
            continue;
        // Each run between separators is one code; an empty run, as between two separators in a
        // row, is refused.
        if (!appendCharacter(QStringView(hex).sliced(start, i - start), text))
            return {{}, Refusal::BadCode};
        start = i + 1;
    }
    return {text, Refusal::None};
}

DecodedRecord decode(QStringView encoded)
{
    const DecodedText t = decodeText(encoded);
    if (t.refusal != Refusal::None)
        return {{}, t.refusal};
    // Because no field holds "|", the split gives back the twenty fields; any other count is
    // refused here instead of becoming an empty record in fromFields.
    const QStringList f = t.text.split(u'|');
    if (f.size() != RankRecord::kFieldCount)
        return {{}, Refusal::FieldCount};
    return {RankRecord::fromFields(f), Refusal::None};
}

QString ipLocationPage(const QString &address, const QString &location)
{
    // The client reads the text between the tags as it stands, unescaped:
    // characters that would change the shape are left out instead.
    const auto plain = [](QString s) {
        // A full-width colon would cut the location when locationFromIpPage splits on it, and the
        // angle brackets could open or close a tag.
        s.remove(u'：');
        s.remove(u'<');
        s.remove(u'>');
        return s;
    };
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                          "<title>IP</title></head><body><center>您的IP地址：[") +
           plain(address) + QStringLiteral("] 来自：") + plain(location) +
           QStringLiteral("</center></body></html>");
}

QString locationFromIpPage(const QString &page)
{
    // A page of the right shape splits into the part before "<center>", the element's text
    // followed by "</", and the rest; fewer pieces mean there is no such element.
    const QStringList outer = page.split(QStringLiteral("center>"));
    if (outer.size() < 3)
        return {};
    // Drops the "</" of the closing tag; qMin keeps a piece shorter than two characters from being
    // chopped past its length.
    const QString inner = outer[1].chopped(qMin<qsizetype>(2, outer[1].size()));
    const QStringList parts = inner.split(u'：');
    // The text splits into the label, "[address] 来自" and the location; a text without two colons
    // is taken whole.
    const QString location = parts.size() >= 3 ? parts[2] : inner;
    return location.left(20);
}

} // namespace rank
