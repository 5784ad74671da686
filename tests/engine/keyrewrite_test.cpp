/*
 * Checks keyrewrite::rewrite, which maps one typed character to what the article receives, and
 * keyrewrite::discardsKeyDown. rewrite reads a Context made of the expected character plus the
 * substitution, no-space and no-backspace settings. typed() builds that context from UTF-8 strings
 * and flattens the result to a string. The tables keep one rule per row.
 */
#include "client/engine/keyrewrite.h"
#include "support/qtprint.h"

#include <QString>

#include <gtest/gtest.h>

namespace
{

using keyrewrite::Context;

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// "" stands for "types nothing"; expected "" for "no expected character".
QString typed(const char *key, const char *expected, int substitution = 0, bool noSpace = false,
              bool noBackspace = false)
{
    // Only the first character of expected is used, and an empty string leaves ctx.expected unset.
    // key must not be empty, since its first character is taken.
    Context ctx;
    const QString e = u(expected);
    if (!e.isEmpty())
        ctx.expected = e[0];
    ctx.substitution = substitution;
    ctx.noSpace = noSpace;
    ctx.noBackspace = noBackspace;
    const auto out = keyrewrite::rewrite(u(key)[0], ctx);
    return out.ch ? QString(*out.ch) : QString();
}

TEST(KeyRewrite, HalfWidthKeysBecomeTheArticlesCharacters)
{
    // "天" matches no key, so these rows show the plain mapping: "中" passes through, and a carriage
    // return types nothing.
    const struct {
        const char *key, *expected, *result;
    } cases[] = {
        {"a", "ａ", "ａ"},
        {"Z", "天", "Ｚ"},
        {"7", "天", "７"},
        {" ", "天", "　"},
        {"-", "天", "－"},
        {"_", "天", "—"},
        {"+", "天", "＋"},
        {"=", "天", "＝"},
        {",", "天", "，"},
        {".", "天", "．"},
        {"^", "天", "…"},
        {"(", "天", "（"},
        {")", "天", "）"},
        {"!", "天", "！"},
        {"~", "天", "～"},
        {"@", "天", "·"},
        {"#", "天", "＃"},
        {"$", "天", "￥"},
        {"%", "天", "％"},
        {"&", "天", "—"},
        {"*", "天", "＊"},
        {"/", "天", "／"},
        {"\\", "天", "、"},
        {"|", "天", "｜"},
        {"[", "天", "［"},
        {"]", "天", "］"},
        {"<", "天", "《"},
        {">", "天", "》"},
        {"'", "天", "＇"},
        {"\"", "天", "“"},
        {":", "天", "："},
        {";", "天", "；"},
        {"?", "天", "？"},
        {"中", "天", "中"},
        {"\r", "天", ""},
        // No expected character (past the comparison line): only the fixed rules.
        {"a", "", "ａ"},
        {":", "", ":"},
    };
    // The last two rows show that "a" converts with or without an expected character, but ":"
    // becomes "：" only when one is set.
    for (const auto &c : cases)
        EXPECT_EQ(typed(c.key, c.expected), u(c.result)) << c.key << " against " << c.expected;
}

TEST(KeyRewrite, KeysThatPlainlyMeanTheExpectedCharacter)
{
    // Each row pairs the expected character with a key that plainly means it, in half-width or
    // already-converted form. For example, "." and "．" against "。" both give "。".
    const struct {
        const char *key, *expected, *result;
    } cases[] = {
        {".", "。", "。"},
        {"．", "。", "。"},
        {"$", "＄", "＄"},
        {"￥", "＄", "＄"},
        {"^", "＾", "＾"},
        {"…", "＾", "＾"},
        {"&", "＆", "＆"},
        {"—", "＆", "＆"},
        {"_", "＿", "＿"},
        {"—", "＿", "＿"},
        {"<", "＜", "＜"},
        {"《", "＜", "＜"},
        {">", "＞", "＞"},
        {"》", "＞", "＞"},
        {"@", "＠", "＠"},
        {"·", "＠", "＠"},
        // An article's backslash is full width, but the key types "、".
        {"\\", "＼", "＼"},
        {"、", "＼", "＼"},
        {"&", "—", "—"}, // "&" is "—" already
        {"\"", "“", "“"},
        {"”", "“", "“"},
        {"\"", "”", "”"},
        {"“", "”", "”"},
        {"\"", "＂", "＂"},
        {"“", "＂", "＂"},
        {"”", "＂", "＂"},
        // Only the listed pairs: a different expected character leaves the key.
        {".", "，", "．"},
        {"-", "＿", "－"},
        // Each rule sees what the rules before it made: "&" is "—" by then.
        {"&", "＿", "＿"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(typed(c.key, c.expected), u(c.result)) << c.key << " against " << c.expected;
}

TEST(KeyRewrite, SubstitutionModeTurnsFourteenCharactersIntoTheExpectedOne)
{
    // In mode 3, each of these fourteen characters becomes the expected "天". The next two checks
    // show that mode 2, or a character outside the list, leaves the key as typed.
    for (const char *k : {"一", "二", "三", "四", "五", "江", "苏", "中", "华", "人", "民", "共", "和", "国"})
        EXPECT_EQ(typed(k, "天", 3), u("天")) << k;
    EXPECT_EQ(typed("中", "天", 2), u("中"));
    EXPECT_EQ(typed("地", "天", 3), u("地"));

    // A character outside the list in mode 3 arms the substitution timer; a listed one in mode 2
    // does not.
    Context ctx;
    ctx.expected = QChar(u'天');
    ctx.substitution = 3;
    EXPECT_TRUE(keyrewrite::rewrite(QChar(u'地'), ctx).armSubstitutionTimer);
    ctx.substitution = 2;
    EXPECT_FALSE(keyrewrite::rewrite(QChar(u'中'), ctx).armSubstitutionTimer);
}

TEST(KeyRewrite, DisabledSpaceAndBackspaceTypeNothing)
{
    // noSpace drops only the half-width space. Backspace passes through until noBackspace is set,
    // and is then dropped even with no expected character.
    EXPECT_EQ(typed(" ", "天", 0, true), QString());
    EXPECT_EQ(typed("　", "天", 0, true), u("　")); // only the half-width key is meant
    EXPECT_EQ(typed("\b", "天"), u("\b"));
    EXPECT_EQ(typed("\b", "天", 0, false, true), QString());
    EXPECT_EQ(typed("\b", "", 0, false, true), QString());
}

TEST(KeyRewrite, GuardsDiscardPasteAndCaretKeys)
{
    // Works on raw key codes: the first list must be discarded on key down, the second kept.
    for (int code : {86, 35, 36, 37, 38})
        EXPECT_TRUE(keyrewrite::discardsKeyDown(code)) << code;
    for (int code : {39, 40, 46, 65, 8, 123})
        EXPECT_FALSE(keyrewrite::discardsKeyDown(code)) << code;
}

} // namespace
