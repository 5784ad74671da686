/*
 * Converts between Unicode text and GBK bytes with two 65536-entry tables, built on first use from
 * Qt's GBK decoder. Decoding walks the bytes itself: ASCII and 0x80 stand alone, a lead byte
 * followed by a trail byte is looked up as one code, and anything else becomes U+FFFD. Encoding,
 * byte counting and prefix fitting all read the reverse table. StreamDecoder carries one pending
 * lead byte between chunks.
 */
#include "common/gbk.h"

#include <QStringDecoder>

#include <array>
#include <memory>

namespace gbk
{
namespace
{

constexpr char16_t kReplacement = 0xFFFD;

bool isLead(quint8 b)
{
    return b >= 0x81 && b <= 0xFE;
}
bool isTrail(quint8 b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

struct Tables {
    // Double-byte code (lead << 8 | trail) -> UTF-16 unit, 0 when unmapped.
    std::array<char16_t, 65536> toUnicode{};
    // UTF-16 unit -> GBK code: < 0x100 single byte, otherwise two bytes, 0 when unmapped
    // (U+0000 itself is handled before the look-up).
    std::array<quint16, 65536> fromUnicode{};

    Tables()
    {
        for (quint16 b = 0; b < 0x80; ++b)
            fromUnicode[b] = b;
        // One converter call for all 23940 possible pairs; ICU's GBK yields one
        // UTF-16 unit per pair.
        QByteArray all;
        // 126 lead bytes times 190 trail bytes (0x40 to 0xFE without 0x7F) gives 23940 pairs, or
        // 47880 bytes.
        all.reserve(2 * 126 * 190);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                if (trail != 0x7F) {
                    all.append(char(lead));
                    all.append(char(trail));
                }
        QStringDecoder icu("GBK", QStringDecoder::Flag::Stateless);
        const QString units = icu(all);
        // If the converter returned exactly one unit per pair, unit i/2 belongs to the pair at
        // byte i; otherwise each pair is decoded on its own below.
        const bool onePerPair = units.size() * 2 == all.size();
        for (qsizetype i = 0; i + 1 < all.size(); i += 2) {
            const quint16 code = quint16(quint8(all[i]) << 8 | quint8(all[i + 1]));
            char16_t u = kReplacement;
            if (onePerPair) {
                u = units[i / 2].unicode();
            } else {
                QStringDecoder one("GBK", QStringDecoder::Flag::Stateless);
                const QString s = one(all.mid(i, 2));
                if (s.size() == 1)
                    u = s[0].unicode();
            }
            // Pairs that decode to U+FFFD or to a surrogate stay 0, which both tables read as
            // unmapped.
            if (u == kReplacement || QChar::isSurrogate(u))
                continue;
            toUnicode[code] = u;
            // Pairs are visited in ascending code order, so when several decode to one character,
            // encoding keeps the lowest code.
            if (fromUnicode[u] == 0) // first pair wins, as the Windows table does
                fromUnicode[u] = code;
        }
        // 0x80 is the euro sign in the Windows variant, a single byte.
        QStringDecoder euro("GBK", QStringDecoder::Flag::Stateless);
        const QString e = euro(QByteArray("\x80", 1));
        if (e.size() == 1 && e[0].unicode() != kReplacement)
            fromUnicode[e[0].unicode()] = 0x80;
    }
};

const Tables &tables()
{
    // Built on the first call; C++ runs a function-local static's initialiser only once, even when
    // first callers arrive concurrently.
    static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
    return *t;
}

char16_t singleByteToUnicode(quint8 b)
{
    if (b < 0x80)
        return b;
    if (b == 0x80)
        return 0x20AC;
    // From decodeInto, only 0xFF reaches here, because 0x81 to 0xFE are lead bytes.
    return kReplacement;
}

// Decodes bytes[0..n); a lead byte at the very end is left for the caller
// (returned through pendingLead) when keepTrailingLead is set.
void decodeInto(QString &out, const quint8 *p, qsizetype n, bool keepTrailingLead, int &pendingLead)
{
    const Tables &t = tables();
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = p[i];
        if (!isLead(b)) {
            out.append(QChar(singleByteToUnicode(b)));
            continue;
        }
        // A lead byte as the last byte is kept for the next chunk when streaming; otherwise it
        // becomes U+FFFD.
        if (i + 1 == n) {
            if (keepTrailingLead)
                pendingLead = b;
            else
                out.append(QChar(kReplacement));
            return;
        }
        const quint8 next = p[i + 1];
        // Example: 0x81 0x23 gives U+FFFD and then '#', as the loop goes on at 0x23.
        if (!isTrail(next)) {
            // A broken pair: the lead byte alone is invalid; the next byte starts
            // afresh, so an ASCII "#" after it is never swallowed.
            out.append(QChar(kReplacement));
            continue;
        }
        // A well-formed pair that the table does not map still consumes both bytes and yields one
        // U+FFFD.
        const char16_t u = t.toUnicode[quint16(b << 8 | next)];
        out.append(QChar(u ? u : kReplacement));
        ++i;
    }
}

} // namespace

QByteArray encode(QStringView text)
{
    const Tables &t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A surrogate pair cannot be held in GBK and becomes one '?'; a lone surrogate is unmapped
        // and also becomes '?'.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append('?');
            ++i;
            continue;
        }
        // U+0000 is special-cased because 0 in the table means unmapped.
        const quint16 code = u == 0 ? 0 : t.fromUnicode[u];
        if (u == 0)
            out.append('\0');
        else if (code == 0)
            out.append('?');
        else if (code < 0x100)
            out.append(char(code));
        else {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        }
    }
    return out;
}

QString decode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    int unused = -1;
    decodeInto(out, reinterpret_cast<const quint8 *>(bytes.data()), bytes.size(), false, unused);
    return out;
}

bool isDoubleByte(char16_t ch)
{
    return tables().fromUnicode[ch] >= 0x100;
}

qint16 signedCode(char16_t ch)
{
    if (ch == 0)
        return 0;
    const quint16 code = tables().fromUnicode[ch];
    // Read as qint16, every two-byte code is negative, because its lead byte is at least 0x81.
    return code == 0 ? qint16('?') : qint16(code);
}

qsizetype byteLength(QStringView text)
{
    const Tables &t = tables();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++n;
            ++i;
            continue;
        }
        // An unmapped character counts 1 byte, matching the '?' that encode writes.
        n += t.fromUnicode[u] >= 0x100 ? 2 : 1;
    }
    return n;
}

qsizetype prefixFittingBytes(QStringView text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t u = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        const qsizetype w = pair ? 1 : (isDoubleByte(u) ? 2 : 1);
        // Example: with "a用b" and maxBytes 2, 'a' takes 1 byte and '用' would bring the total to 3,
        // so the result is 1.
        if (bytes + w > maxBytes)
            break;
        bytes += w;
        i += pair ? 2 : 1;
    }
    return i;
}

QString StreamDecoder::decode(QByteArrayView chunk)
{
    QString out;
    // An empty chunk returns at once and leaves a pending lead byte in place.
    if (chunk.isEmpty())
        return out;
    out.reserve(chunk.size() + 1);
    const quint8 *p = reinterpret_cast<const quint8 *>(chunk.data());
    qsizetype n = chunk.size();
    if (m_pending >= 0) {
        const quint8 lead = quint8(m_pending);
        m_pending = -1;
        // A pending lead joins the chunk's first byte only if that byte is a trail. Otherwise the
        // lead becomes U+FFFD and the first byte is decoded afresh.
        if (isTrail(p[0])) {
            const char16_t u = tables().toUnicode[quint16(lead << 8 | p[0])];
            out.append(QChar(u ? u : kReplacement));
            ++p;
            --n;
        } else {
            out.append(QChar(kReplacement));
        }
    }
    decodeInto(out, p, n, true, m_pending);
    return out;
}

QString StreamDecoder::finish()
{
    if (m_pending < 0)
        return {};
    m_pending = -1;
    return QString(QChar(kReplacement));
}

} // namespace gbk
