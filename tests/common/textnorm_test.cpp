#include "common/textnorm.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(TextNorm, FullWidth)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"ab c", "ａｂ　ｃ"},       {"!~09AZaz", "！～０９ＡＺａｚ"},
        {"\\#$", "＼＃＄"},         {"用，。\t\r\n", "用，。\t\r\n"}, // controls and Chinese unchanged
        {"ｱｲｳｴｵ", "アイウエオ"},    {"ｶﾞｷﾞﾊﾟﾎﾟｳﾞ", "ガギパポヴ"},     // voiced marks join their base
        {"ｱﾞﾞ", "ア゛゛"},                                            // and stand alone where they cannot
        {"｡｢｣､･ｰ", "。「」、・ー"}, {"\x7f", "\x7f"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textnorm::toFullWidth(u(c.in)), u(c.out)) << c.in;
}

TEST(TextNorm, RemoveCrLfAndKeepDoubleByte)
{
    EXPECT_EQ(textnorm::removeCrLf(u("你好\r\n世界\r\n")), u("你好世界"));
    EXPECT_EQ(textnorm::removeCrLf(u("a\rb\nc\r\r\n")), u("a\rb\nc\r"));
    EXPECT_EQ(textnorm::keepDoubleByte(u("你\t好a,，€😀ก　世界\n")), u("你好，　世界"));
    // Lone line feeds that survive CR LF removal are dropped by the filter.
    EXPECT_EQ(textnorm::keepDoubleByte(textnorm::removeCrLf(u("你\n好\r\n"))), u("你好"));
}

TEST(TextNorm, DailyCounterKey)
{
    const struct {
        const char *name, *key;
    } cases[] = {
        {"abc", "294S"},    {"ab", "195S"}, {"ba", "195S"},      {"用", "-11325S"},
        {"用a", "-11228S"}, {"", "0S"},     {"张三", "-24894S"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textnorm::dailyCounterKey(u(c.name)), u(c.key)) << c.name;
}

} // namespace
