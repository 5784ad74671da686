#include "common/lanreplyframer.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

using lanmsg::Reply;
using lanmsg::ReplyFramer;

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// 登录成功 and 汉字题 in GBK: second bytes in the letter range and above 0x80.
const QByteArray kLoginOk =
    "#LOGINOK#10.1#\xB5\xC7\xC2\xBC\xB3\xC9\xB9\xA6#NOSEL#NOPAUSE#FROMRAND#NOBACKSPACE#"
    "NOCHECKCODE#";
const QByteArray kHeader = "#PAPER#7#NOLOCK#ALLOWSEL#ALLOWPAUSE#FROMSTART#ALLOWBACKSPACE#ALLOWCHECKCODE#";
const QByteArray kPaper = kHeader + "\xBA\xBA\xD7\xD6\xCC\xE2$#";
const QByteArray kNoPaper = kHeader + "$#"; // the server had no paper prepared

// Junk before, between and after the replies: high bytes, an unknown keyword,
// a keyword that starts like PAPER and is not, bytes with no "#" at all.
const QByteArray kJunk1 = "\xFF\x81zz";
const QByteArray kJunk2 = "#HELLO#";
const QByteArray kJunk3 = "#PAPX";
const QByteArray kJunk4 = "tail\xB5";
const QByteArray kStream = kJunk1 + kLoginOk + kJunk2 + kPaper + kJunk3 + kNoPaper + kJunk4;

// "LOGINOK " or "PAPER " and the text per reply, for compact expectations.
QStringList described(const QList<Reply> &replies)
{
    QStringList out;
    for (const Reply &r : replies)
        out << (r.kind == Reply::Kind::LoginOk ? u("LOGINOK ") : u("PAPER ")) + r.text;
    return out;
}

const QString kLoginOkText = u("#LOGINOK#10.1#登录成功#NOSEL#NOPAUSE#FROMRAND#NOBACKSPACE#NOCHECKCODE#");
const QStringList kExpected = {
    u("LOGINOK ") + kLoginOkText,
    u("PAPER ") + QString::fromLatin1(kHeader) + u("汉字题$#"),
    u("PAPER ") + QString::fromLatin1(kNoPaper),
};

// Whether a read ending after `fed` bytes of kStream ends inside a paper: its
// keyword is whole and its "$#" has not arrived.
bool insidePaper(qsizetype fed)
{
    const qsizetype paper = kJunk1.size() + kLoginOk.size() + kJunk2.size();
    const qsizetype noPaper = paper + kPaper.size() + kJunk3.size();
    auto within = [&](qsizetype start, qsizetype size) { return fed >= start + 7 && fed < start + size; };
    return within(paper, kPaper.size()) || within(noPaper, kNoPaper.size());
}

TEST(ReplyFramer, EverySplitPointGivesTheSameReplies)
{
    for (qsizetype cut = 0; cut <= kStream.size(); ++cut) {
        ReplyFramer f;
        QList<Reply> out;
        const auto first = f.feed(QByteArrayView(kStream).first(cut), out);
        EXPECT_EQ(first.paperOpen, insidePaper(cut)) << "cut at " << cut;
        const auto second = f.feed(QByteArrayView(kStream).sliced(cut), out);
        EXPECT_FALSE(second.paperOpen) << "cut at " << cut;
        EXPECT_FALSE(first.overflowed || second.overflowed);
        ASSERT_EQ(described(out), kExpected) << "cut at " << cut;
        EXPECT_EQ(f.pendingBytes(), 0);
    }
}

TEST(ReplyFramer, ByteByByteAnswersEveryReadInsideAPaper)
{
    ReplyFramer f;
    QList<Reply> out;
    for (qsizetype i = 0; i < kStream.size(); ++i) {
        const auto fed = f.feed(QByteArrayView(kStream).sliced(i, 1), out);
        ASSERT_EQ(fed.paperOpen, insidePaper(i + 1)) << "after byte " << i;
    }
    EXPECT_EQ(described(out), kExpected);
    EXPECT_EQ(f.pendingBytes(), 0);
}

TEST(ReplyFramer, WaitsForKeywordsAndSkipsWhatStartsNoReply)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList replies; // as described()
        qsizetype pending;
        bool paperOpen;
    } cases[] = {
        {"keyword still arriving", "#PAP", {}, 4, false},
        {"paper header still arriving", "#PAPER#7#NO", {}, 11, true},
        {"login reply still arriving", "#LOGINOK#10.1#x#", {}, 16, false},
        {"no hash at all", "no hash \xB5\xC7", {}, 0, false},
        {"almost LOGINOK", "#LOGINOKX" + kNoPaper, {kExpected[2]}, 0, false},
        {"\"$#\" inside the header",
         "#PAPER#$#a#b#c#d#e#f#\xBA\xBA$#",
         {u("PAPER #PAPER#$#a#b#c#d#e#f#汉$#")},
         0,
         false},
        {"LOGINOK and an open paper in one read",
         kLoginOk + kHeader + "\xBA",
         {kExpected[0]},
         kHeader.size() + 1,
         true},
    };
    for (const auto &c : cases) {
        ReplyFramer f;
        QList<Reply> out;
        const auto fed = f.feed(c.bytes, out);
        EXPECT_EQ(described(out), c.replies) << c.name;
        EXPECT_EQ(f.pendingBytes(), c.pending) << c.name;
        EXPECT_EQ(fed.paperOpen, c.paperOpen) << c.name;
    }
}

TEST(ReplyFramer, BoundDropsARunawayReplyAndFramingGoesOn)
{
    ReplyFramer f;
    QList<Reply> out;
    // A paper that never ends: exactly at the bound it still waits.
    auto fed = f.feed(kHeader + QByteArray(ReplyFramer::kMaxPending - kHeader.size(), 'a'), out);
    EXPECT_TRUE(fed.paperOpen);
    EXPECT_FALSE(fed.overflowed);
    EXPECT_EQ(f.pendingBytes(), ReplyFramer::kMaxPending);
    // One byte more and it is gone; the read was still inside a paper, so it is answered.
    fed = f.feed("b", out);
    EXPECT_TRUE(fed.paperOpen);
    EXPECT_TRUE(fed.overflowed);
    EXPECT_EQ(f.pendingBytes(), 0);
    fed = f.feed(kLoginOk, out);
    EXPECT_FALSE(fed.overflowed);
    EXPECT_EQ(described(out), QStringList{kExpected[0]});

    // A login reply that never closes is dropped the same way.
    fed = f.feed("#LOGINOK#" + QByteArray(ReplyFramer::kMaxPending, 'x'), out);
    EXPECT_FALSE(fed.paperOpen);
    EXPECT_TRUE(fed.overflowed);

    // Junk without a "#" never waits, however long.
    fed = f.feed(QByteArray(ReplyFramer::kMaxPending + 1, 'j'), out);
    EXPECT_FALSE(fed.overflowed);
    EXPECT_EQ(f.pendingBytes(), 0);
    EXPECT_EQ(out.size(), 1);
}

TEST(ReplyFramer, ClearForgetsAHalfReply)
{
    ReplyFramer f;
    QList<Reply> out;
    f.feed(QByteArrayView(kPaper).first(20), out);
    f.clear();
    EXPECT_EQ(f.pendingBytes(), 0);
    // Without the clear, these would close the half paper instead.
    f.feed(kLoginOk + kNoPaper, out);
    EXPECT_EQ(described(out), (QStringList{kExpected[0], kExpected[2]}));
}

} // namespace
