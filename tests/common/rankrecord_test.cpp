#include "common/rankrecord.h"

#include "common/gbk.h"
#include "support/qtprint.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Expected letters with '.' where a random separator stands.
void expectEncodes(const QString &text, const QString &pattern)
{
    QRandomGenerator random(7);
    const QString got = rank::encodeText(text, random);
    ASSERT_EQ(got.size(), pattern.size()) << got.toStdString();
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (pattern[i] == u'.')
            EXPECT_TRUE(got[i] >= u'a' && got[i] <= u'f') << "separator " << i << " in " << got.toStdString();
        else
            EXPECT_EQ(got[i], pattern[i]) << i << " in " << got.toStdString();
    }
}

// The pattern with its separators filled from a to f in turn: any of them must do.
QString withSeparators(const QString &pattern)
{
    QString s = pattern;
    int next = 0;
    for (QChar &c : s)
        if (c == u'.')
            c = QChar(char16_t(u'a' + next++ % 6));
    return s;
}

// Worked out by hand from the rules: each character's signed GBK code in
// upper-case hex and a "g", all reversed, digits +63, letters +7, lower case,
// "o" -> "y", separators random a-f.
const struct {
    const char *text;
    const char *encoded;
} kVectors[] = {
    {"abc", ".ru.qu.pu"},
    {"用", ".rjrk"},        // D3C3
    {"张三", ".kmwj.tjtk"}, // D5C5 C8FD: four letters and a separator each
    {"0", ".yr"},           // 0x30: its zero becomes y, never o
    {"\n", ".h"},           // one hex digit, no leading zero
    {"€", ".yw"},           // 0x80, the one-byte euro sign of the Windows code page
    {"1||X|||||||||||||||||", ".jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.jv.wt.jv.jv.pr"},
    {"1|张三|X|85.5|2026/5/4 9:05:03|pupil|10.1.2.3|PC-01|青禾一中|A001|300|20|94%|32|10分00秒|0||||",
     ".jv.jv.jv.jv.yr.jv.ilrj.yr.yr.ukvi.yr.pr.jv.qr.rr.jv.tq.sr.xr.jv.yr.qr.jv.yr.yr.rr.jv.pr.yr.yr.ps."
     "jv.ykuk.iiqk.jjhi.ylvj.jv.pr.yr.kq.rs.yt.jv.rr.lq.qr.lq.pr.lq.yr.pr.jv.ju.xu.yv.tv.yv.jv.rr.yr.hr."
     "tr.yr.hr.xr.yq.sr.mq.tr.mq.ur.qr.yr.qr.jv.tr.lq.tr.wr.jv.wt.jv.kmwj.tjtk.jv.pr"},
};

TEST(RankRecord, EncodesAndDecodesFixedVectors)
{
    for (const auto &v : kVectors) {
        SCOPED_TRACE(v.text);
        const QString text = u(v.text);
        expectEncodes(text, u(v.encoded));
        const rank::DecodedText back = rank::decodeText(withSeparators(u(v.encoded)));
        EXPECT_EQ(back.refusal, rank::Refusal::None);
        EXPECT_EQ(back.text, text);
    }
}

TEST(RankRecord, DecodesTheFieldsByName)
{
    const rank::DecodedRecord d = rank::decode(withSeparators(u(kVectors[7].encoded)));
    ASSERT_TRUE(d.ok());
    const rank::RankRecord &r = d.record;
    EXPECT_EQ(r.kind, u"1");
    EXPECT_EQ(r.userName, u("张三"));
    EXPECT_EQ(r.mark, u"X");
    EXPECT_EQ(r.score, u"85.5");
    EXPECT_EQ(r.endTime, u"2026/5/4 9:05:03");
    EXPECT_EQ(r.systemUser, u"pupil");
    EXPECT_EQ(r.localIp, u"10.1.2.3");
    EXPECT_EQ(r.computerName, u"PC-01");
    EXPECT_EQ(r.location, u("青禾一中"));
    EXPECT_EQ(r.fileId, u"A001");
    EXPECT_EQ(r.rightCount, u"300");
    EXPECT_EQ(r.wrongCount, u"20");
    EXPECT_EQ(r.accuracy, u"94%");
    EXPECT_EQ(r.speed, u"32");
    EXPECT_EQ(r.elapsed, u("10分00秒"));
    EXPECT_EQ(r.deleteCount, u"0");
    for (const QString &s : r.spare)
        EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(r.text(), u(kVectors[7].text));
}

QString randomField(QRandomGenerator &random, bool chinese)
{
    QString s;
    const int length = random.bounded(0, 12);
    for (int i = 0; i < length; ++i) {
        if (chinese && random.bounded(2) == 0) {
            // Level one of GB2312, 0xB0A1..0xD7F9.
            const int lead = random.bounded(0xB0, 0xD8);
            const int trail = random.bounded(0xA1, lead == 0xD7 ? 0xFA : 0xFF);
            s += gbk::decode(QByteArray{char(lead), char(trail)});
        } else {
            char16_t c;
            do
                c = char16_t(random.bounded(0x20, 0x7F));
            while (c == u'|');
            s += QChar(c);
        }
    }
    return s;
}

TEST(RankRecord, RandomRecordsRoundTripInTheLettersOfTheEncoding)
{
    QRandomGenerator random(2024);
    const QRegularExpression alphabet(QStringLiteral("^[a-fh-mp-y]+$"));
    for (int n = 0; n < 500; ++n) {
        QStringList fields;
        for (int i = 0; i < rank::RankRecord::kFieldCount; ++i)
            fields.append(randomField(random, true));
        const rank::RankRecord record = rank::RankRecord::fromFields(fields);
        ASSERT_EQ(record.fields(), fields);
        const QString encoded = rank::encode(record, random);
        ASSERT_TRUE(alphabet.match(encoded).hasMatch()) << encoded.toStdString();
        const rank::DecodedRecord back = rank::decode(encoded);
        ASSERT_TRUE(back.ok()) << record.text().toStdString();
        ASSERT_EQ(back.record, record) << record.text().toStdString();
    }
}

TEST(RankRecord, RefusesWhatTheEncodingNeverWrites)
{
    const struct {
        const char *encoded;
        rank::Refusal refusal;
    } cases[] = {
        {"", rank::Refusal::Empty},         {"arz", rank::Refusal::BadLetter}, // z is never written
        {"ARU", rank::Refusal::BadLetter},                                     // upper case
        {"agru", rank::Refusal::BadLetter},                                    // g, n and o are never written
        {"a1ru", rank::Refusal::BadLetter},                                    // digits neither
        {"ru", rank::Refusal::BadCode},     // no separator after the last code
        {"arubb", rank::Refusal::BadCode},  // an empty code between two separators
        {"appp", rank::Refusal::BadCode},   // 0x111: three digits are no character
        {"apuy", rank::Refusal::BadCode},   // 0x061 with a leading zero
        {"apw", rank::Refusal::BadCode},    // 0x81: a lead byte alone
        {"amvpw", rank::Refusal::BadCode},  // 0x817F: 7F never trails
        {"apppp", rank::Refusal::BadCode},  // 0x1111: positive four digits
        {"ayyyyp", rank::Refusal::BadCode}, // five digits
        {"apr", rank::Refusal::FieldCount}, // "1"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(rank::decode(QString::fromLatin1(c.encoded)).refusal, c.refusal);
    }
}

TEST(RankRecord, APipeInAFieldShiftsTheRestAndIsRefused)
{
    rank::RankRecord r;
    r.userName = u("张|三");
    QRandomGenerator random(1);
    EXPECT_EQ(rank::decode(rank::encode(r, random)).refusal, rank::Refusal::FieldCount);
    r.userName = u("张三");
    EXPECT_TRUE(rank::decode(rank::encode(r, random)).ok());
}

TEST(RankRecord, LocationIsReadFromTheIpPageAsTheClientReadsIt)
{
    const struct {
        QString page;
        QString location;
    } cases[] = {
        {rank::ipLocationPage(u("10.1.2.3"), u("青禾市第一中学")), u("青禾市第一中学")},
        {rank::ipLocationPage(u("10.1.2.3"), QString()), QString()},
        // the page leaves out what would cut the location short
        {rank::ipLocationPage(u("10.1.2.3"), u("机房：三楼<b>")), u("机房三楼b")},
        {u("<center>您的IP是：1.2.3.4 来自：北京市</center>"), u("北京市")},
        {u("<center>北京市</center>"), u("北京市")}, // fewer than three pieces: the whole text
        {u("<p>北京市</p>"), QString()},
        {u("<center>：：一二三四五六七八九十一二三四五六七八九十多</center>"),
         u("一二三四五六七八九十一二三四五六七八九十")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        EXPECT_EQ(rank::locationFromIpPage(c.page), c.location);
    }
}

} // namespace
