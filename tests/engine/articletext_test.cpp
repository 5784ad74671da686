#include "client/engine/articletext.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(ArticleText, FileLinesJoinWithNothingBetween)
{
    // 你好 CR LF 世界 CR 天, in GBK; a lone LF stays in its line.
    EXPECT_EQ(articletext::joinLines("\xC4\xE3\xBA\xC3\r\n\xCA\xC0\xBD\xE7\r\xCC\xEC"), u("你好世界天"));
    EXPECT_EQ(articletext::joinLines("\xC4\xE3\n\xBA\xC3\r\n"), u("你\n好"));
    EXPECT_EQ(articletext::joinLines(""), QString());
}

TEST(ArticleText, LocalArticleNormalising)
{
    const struct {
        const char *joined;
        bool noSpace;
        const char *normalised;
    } cases[] = {
        {"ab c", false, "ａｂ　ｃ"},
        {"ab c", true, "ａｂｃ"},
        {"你好　世界", true, "你好世界"},
        {"你\t好\x01世\n界\r\n", false, "你好世界"}, // controls and lone line feeds go
        {"a\\b", false, "ａ＼ｂ"},                   // the backslash is full width by then
        {"1+1=2。", false, "１＋１＝２。"},
        {"€😀한é你", false, "é你"}, // single-byte or missing in GBK; é is double-byte
        {"ｶﾞﾊﾟ", false, "ガパ"},   // half-width katakana join their marks
        {"", false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(articletext::normaliseLocal(u(c.joined), c.noSpace), u(c.normalised)) << c.joined;
}

TEST(ArticleText, InternetArticleNormalising)
{
    const struct {
        const char *downloaded;
        bool noSpace;
        const char *normalised;
    } cases[] = {
        {"xy你 好\r\n世界", false, "你好世界"}, // half-width spaces go, then the first two characters
        {"\r\n\r\n你好", false, "你好"},        // CR LF pairs go before the two are dropped
        {"ab", false, "ａｂ"},                  // two characters or fewer are kept
        {"xy你　好", false, "你　好"},
        {"xy你　好", true, "你好"},
        {"xy你\\好\t", false, "你＼好"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(articletext::normaliseInternet(u(c.downloaded), c.noSpace), u(c.normalised))
            << c.downloaded;
}

TEST(ArticleText, RandomStartKeepsASuffixOfAtLeastHalf)
{
    const struct {
        qsizetype length;
        double r;
        qsizetype kept;
    } cases[] = {
        {1000, 0.0, 500}, {1000, 0.5, 750}, {1000, 0.999999, 999}, {999, 0.0, 499},
        {1, 0.0, 0},      {0, 0.7, 0},      {2, 0.99, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(articletext::randomStartLength(c.length, c.r), c.kept) << c.length << " " << c.r;

    QString text;
    for (int i = 0; i < 1000; ++i)
        text.append(QChar(char16_t(0x4E00 + i)));
    const QString kept = articletext::randomStart(text, 0.3);
    EXPECT_EQ(kept.size(), 650);
    EXPECT_TRUE(text.endsWith(kept));
}

TEST(ArticleText, EndMarkersAlternate)
{
    EXPECT_EQ(articletext::endMarker(1), u("全文结束。"));
    EXPECT_EQ(articletext::endMarker(2), u("本文结束。"));
    EXPECT_EQ(articletext::endMarker(3), u("全文结束。"));
    EXPECT_EQ(articletext::paperEndMarker(), u("全文结束。"));
    EXPECT_EQ(articletext::endMarker(1).size(), articletext::kEndMarkerLength);
}

} // namespace
