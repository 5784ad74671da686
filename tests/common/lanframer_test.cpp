/*
 * Checks that lanmsg::Framer turns a GBK byte stream into keyword-and-fields messages the same way
 * however the stream is cut into reads. Each test makes a fresh Framer and feeds bytes into one
 * output list that grows across feed calls. It flattens the result to "keyword|field" strings and
 * reads pendingBytes for what the framer still holds. One expected list covers a whole read, every
 * two-way cut, byte-by-byte feeding and a grid of three-way cuts; separate cases cover junk and
 * the pending bound.
 */
#include "common/gbk.h"
#include "common/lanframer.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using lanmsg::Framer;

// "keyword|field|field" per message, for compact expectations.
QStringList flatten(const QList<lanmsg::FramedMessage> &msgs)
{
    QStringList out;
    for (const auto &m : msgs)
        out << (QStringList{m.keyword} + m.fields).join(u'|');
    return out;
}

// One framer and one read: the baseline that the split tests must match.
QStringList feedWhole(QByteArrayView bytes)
{
    Framer f;
    QList<lanmsg::FramedMessage> out;
    f.feed(bytes, out);
    return flatten(out);
}

// A session as a client sends it, joined into one stream, with junk and an
// unknown keyword between messages. 考生甲 and 用 hold letter-range second
// bytes; the score uses "%" and digits.
const QByteArray kStream =
    "#LOGIN#A01#\xBF\xBC\xC9\xFA\xBC\xD7#10.1##"
    "#GETPAPER#1#"
    "#CONTINUE#"
    "garbage\xD3\xC3"
    "#HELLO#x#"
    "#CONTINUE#"
    "#SCORE#\xCA\xD4\xBE\xED#A01#\xBF\xBC\xC9\xFA\xBC\xD7#3\xB7\xD6\x32\x35\xC3\xEB#120#3#97%#35#85.5#"
    "#QUIT#A01#";

// The LOGIN entry ends in "|" because its wire text ends in "##", so an empty last field is kept.
// The junk chunk and the HELLO message add nothing, so eight chunks give six messages.
const QStringList kExpected = {
    u("LOGIN|A01|考生甲|10.1|"),
    u("GETPAPER|1"),
    u("CONTINUE"),
    u("CONTINUE"),
    u("SCORE|试卷|A01|考生甲|3分25秒|120|3|97%|35|85.5"),
    u("QUIT|A01"),
};

TEST(LanFramer, WholeStreamGivesEveryMessageInOrder)
{
    EXPECT_EQ(feedWhole(kStream), kExpected);
}

TEST(LanFramer, EverySplitPointGivesTheSameMessages)
{
    // cut runs up to size inclusive, so an empty first read and an empty second read are both
    // tried. Nothing may stay pending, because the stream ends on QUIT's closing "#".
    for (qsizetype cut = 0; cut <= kStream.size(); ++cut) {
        Framer f;
        QList<lanmsg::FramedMessage> out;
        f.feed(QByteArrayView(kStream).first(cut), out);
        f.feed(QByteArrayView(kStream).sliced(cut), out);
        ASSERT_EQ(flatten(out), kExpected) << "cut at " << cut;
        EXPECT_EQ(f.pendingBytes(), 0);
    }
}

TEST(LanFramer, ByteByByteAndThreeWaySplits)
{
    {
        Framer f;
        QList<lanmsg::FramedMessage> out;
        // One byte per read forces every partial keyword and field to be carried across feed
        // calls.
        for (char c : kStream)
            f.feed(QByteArrayView(&c, 1), out);
        EXPECT_EQ(flatten(out), kExpected);
    }
    // b starts at a and can reach size, so empty middle and empty last reads occur; for example
    // a=7, b=12 feeds 7 bytes, then 5, then the rest.
    for (qsizetype a = 0; a <= kStream.size(); a += 7)
        for (qsizetype b = a; b <= kStream.size(); b += 5) {
            Framer f;
            QList<lanmsg::FramedMessage> out;
            f.feed(QByteArrayView(kStream).first(a), out);
            f.feed(QByteArrayView(kStream).sliced(a, b - a), out);
            f.feed(QByteArrayView(kStream).sliced(b), out);
            ASSERT_EQ(flatten(out), kExpected) << a << "," << b;
        }
}

TEST(LanFramer, JunkAndUnknownKeywords)
{
    // pending is what one read leaves held. A keyword prefix that could still grow waits
    // ("#GETPA", 6 bytes), and so does a known keyword whose fields are not all in ("#SCORE#a#b#",
    // 11 bytes). A prefix no keyword starts with, or text without "#", is dropped at once.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList expected;
        qsizetype pending;
    } cases[] = {
        {"junk without any #", "hello world", {}, 0},
        {"empty keyword", "###QUIT#A1#", {"QUIT|A1"}, 0},
        {"lower case is not a keyword", "#quit#A1##QUIT#A2#", {"QUIT|A2"}, 0},
        {"partial keyword waits", "#GETPA", {}, 6},
        {"impossible keyword is dropped", "#GETPX", {}, 0},
        {"incomplete message waits", "#SCORE#a#b#", {}, 11},
        {"extra fields become junk", "#QUIT#A1#extra#more##CONTINUE#", {"QUIT|A1", "CONTINUE"}, 0},
        {"binary noise", QByteArray("\x00\xFF\x81#\x00#CONTINUE#", 15), {"CONTINUE"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Framer f;
        QList<lanmsg::FramedMessage> out;
        EXPECT_EQ(f.feed(c.bytes, out), Framer::Status::Ok);
        EXPECT_EQ(flatten(out), c.expected);
        EXPECT_EQ(f.pendingBytes(), c.pending);
    }
}

TEST(LanFramer, ReportsOverflowOnlyForAnUnfinishedMessagePastTheBound)
{
    Framer f;
    QList<lanmsg::FramedMessage> out;
    // Endless junk is dropped as it comes and never overflows.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(f.feed(QByteArray(4096, 'x'), out), Framer::Status::Ok);
    // A name that never ends does.
    ASSERT_EQ(f.feed("#LOGIN#A01#", out), Framer::Status::Ok);
    Framer::Status s = Framer::Status::Ok;
    // The loop stops at the first status that is not Ok, so it ends as soon as the open LOGIN
    // passes kMaxPending. The bytes stay held after Overflow, which is why pendingBytes then
    // exceeds the bound.
    for (int i = 0; i < 17 && s == Framer::Status::Ok; ++i)
        s = f.feed(QByteArray(4096, 'n'), out);
    EXPECT_EQ(s, Framer::Status::Overflow);
    EXPECT_GT(f.pendingBytes(), Framer::kMaxPending);
    EXPECT_TRUE(out.isEmpty());

    // Many complete messages in one large read are fine.
    Framer g;
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += "#CONTINUE#";
    // Each CONTINUE completes within the read, so 200000 bytes in one feed stay Ok. out was still
    // empty from f, so the count is g's alone.
    EXPECT_EQ(g.feed(many, out), Framer::Status::Ok);
    EXPECT_EQ(out.size(), 20000);
}

} // namespace
