/*
 * Checks the GBK codec against fixed byte tables and full-range loops. encode and decode are
 * tested in both directions, and unknown characters must become '?'. Broken bytes must decode to
 * U+FFFD, and StreamDecoder must give the same text however its input is split. signedCode,
 * isDoubleByte, byteLength and prefixFittingBytes are checked on both single-byte and double-byte
 * characters.
 */
#include "common/gbk.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

QByteArray bytes(const char *s)
{
    return QByteArray(s);
}
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Both directions from one table: text <-> GBK bytes.
TEST(Gbk, EncodesAndDecodesKnownCharacters)
{
    // Each row must hold both ways: encoding text gives the bytes, and decoding the bytes gives
    // the same text back. The empty row pins the empty-in, empty-out case.
    const struct {
        const char *text;
        QByteArray gbk;
    } cases[] = {
        {"", QByteArray()},
        {"abc#$09", bytes("abc#$09")},
        {"用", bytes("\xD3\xC3")},
        {"啊", bytes("\xB0\xA1")},
        {"齄", bytes("\xF7\xFE")},
        {"　，。", bytes("\xA1\xA1\xA3\xAC\xA1\xA3")},
        {"ａＺ！", bytes("\xA3\xE1\xA3\xDA\xA3\xA1")},
        {"丂", bytes("\x81\x40")}, // GBK extension, lead 0x81
        {"€", bytes("\x80")},      // Windows variant: the euro sign is one byte
        {"考生A01#", bytes("\xBF\xBC\xC9\xFA"
                           "A01#")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gbk::encode(u(c.text)), c.gbk);
        EXPECT_EQ(gbk::decode(c.gbk), u(c.text));
    }
}

TEST(Gbk, AllOfGb2312RoundTrips)
{
    int count = 0;
    // The loops cover 72 lead bytes times 94 trail bytes, which is 6768 pairs. Skipping trails
    // above 0xF9 under lead 0xD7 drops 5 of them, so 6763 pairs are left.
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9)
                continue; // the gap at the end of level one
            QByteArray b;
            b.append(char(lead)).append(char(trail));
            const QString s = gbk::decode(b);
            // Each valid pair must decode to exactly one character that is not the replacement.
            // That character must count as double-byte and must encode back to the same two bytes.
            ASSERT_EQ(s.size(), 1);
            ASSERT_NE(s[0].unicode(), 0xFFFD) << b.toHex().toStdString();
            ASSERT_TRUE(gbk::isDoubleByte(s[0].unicode()));
            ASSERT_EQ(gbk::encode(s), b);
            ++count;
        }
    EXPECT_EQ(count, 6763);
}

TEST(Gbk, CharactersOutsideGbkBecomeQuestionMarks)
{
    // A surrogate pair is a single character here, so it gives one '?' rather than two. The same
    // rule makes byteLength count the emoji as 1 byte, so "a", emoji and one double-byte character
    // add up to 4.
    EXPECT_EQ(gbk::encode(u("a😀b")), bytes("a?b"));             // one '?' for a surrogate pair
    EXPECT_EQ(gbk::encode(u("กข用")), bytes("??\xD3\xC3"));     // Thai
    EXPECT_EQ(gbk::encode(QString(QChar(0xD800))), bytes("?")); // lone surrogate
    EXPECT_EQ(gbk::byteLength(u("a😀用")), 4);
}

TEST(Gbk, InvalidBytesDecodeToReplacement)
{
    const QString r(QChar(0xFFFD));
    EXPECT_EQ(gbk::decode(bytes("\xFF")), r);
    EXPECT_EQ(gbk::decode(bytes("a\xD3")), u("a") + r);   // truncated pair
    // Only the lead byte is used up when its trail is not valid. The next byte is read again on
    // its own, so '#' and 0x7F still come through.
    EXPECT_EQ(gbk::decode(bytes("\x81#x")), r + u("#x")); // broken pair keeps the "#"
    EXPECT_EQ(gbk::decode(bytes("\x81\x7F")), r + QChar(0x7F));
    // The explicit length keeps the leading NUL in the array. It must decode to U+0000, not end
    // the text.
    EXPECT_EQ(gbk::decode(QByteArray("\0a", 2)), QString(QChar(0)) + u("a"));
}

TEST(Gbk, StreamDecoderSurvivesEverySplitPoint)
{
    // The input ends with 0xFF and a lone lead byte 0x81. finish() must therefore turn a held lead
    // byte into output for every cut, including a cut at 0 or at the full size.
    const QByteArray whole = bytes("#LOGIN#A01#\xBF\xBC\xC9\xFA\xBC\xD7#10.1##\xD3\xC3z\xFF\x81");
    const QString expected = gbk::decode(whole);
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        gbk::StreamDecoder d;
        QString got = d.decode(whole.first(cut));
        got += d.decode(whole.sliced(cut));
        got += d.finish();
        EXPECT_EQ(got, expected) << "cut at " << cut;
    }
    // Byte by byte.
    gbk::StreamDecoder d;
    QString got;
    for (char c : whole)
        got += d.decode(QByteArrayView(&c, 1));
    got += d.finish();
    EXPECT_EQ(got, expected);
}

TEST(Gbk, StreamDecoderKeepsLeadByteUntilNextChunk)
{
    gbk::StreamDecoder d;
    // The lead byte 0xD3 is held back and not output as a replacement. When the trail arrives in
    // the next call, the pair decodes as one character, and afterwards nothing is left pending.
    EXPECT_EQ(d.decode(bytes("a\xD3")), u("a"));
    EXPECT_TRUE(d.hasPendingByte());
    EXPECT_EQ(d.decode(bytes("\xC3")), u("用"));
    EXPECT_FALSE(d.hasPendingByte());
    EXPECT_EQ(d.finish(), QString());
}

TEST(Gbk, SignedCodesAndWidths)
{
    const struct {
        char16_t ch;
        qint16 code;
        bool doubleByte;
    } cases[] = {
        {u'a', 97, false},      {u'#', 35, false},    {u'用', -11325, true}, {u'啊', -20319, true},
        {0x3000, -24159, true}, {0x20AC, 128, false}, {0x0E01, 63, false},   {0xD83D, 63, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.ch));
        EXPECT_EQ(gbk::signedCode(c.ch), c.code);
        EXPECT_EQ(gbk::isDoubleByte(c.ch), c.doubleByte);
    }
}

TEST(Gbk, PrefixFittingBytesNeverSplitsACharacter)
{
    const QString s = u("ab用户c");
    EXPECT_EQ(gbk::byteLength(s), 7);
    // The byte lengths are 1, 1, 2, 2 and 1, for 7 in all. A limit of 3 still gives 2 characters
    // because the next one needs 4 bytes. A limit of 6 gives 4 characters, and 7 or 8 gives all 5.
    const qsizetype expected[] = {0, 1, 2, 2, 3, 3, 4, 5, 5};
    for (int max = 0; max <= 8; ++max)
        EXPECT_EQ(gbk::prefixFittingBytes(s, max), expected[max]) << max;
}

} // namespace
