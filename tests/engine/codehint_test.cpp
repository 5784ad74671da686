/*
 * Tests the lookup of pinyin and five-stroke codes in small list files written into a temporary
 * program folder, and the arithmetic that places the hint panel. The fixture points the program
 * folder at its directory in SetUp and clears the override in TearDown, so lookups see only the
 * files written here. The pinyin list uses CR LF lines and the five-stroke list LF lines, so both
 * endings are covered.
 */
#include "client/engine/codehint.h"
#include "common/programfolder.h"
#include "support/qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class CodeHint : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        programfolder::setPath(dir.path());
        // 用yong / 天tian / 用yòng (a later duplicate) in GBK, CR LF lines.
        write("winpy.db", "\xCC\xEC"
                          "tian\r\n\xD3\xC3"
                          "yong\r\n\xD3\xC3"
                          "later\r\n");
        // 用etnh et / 你wqiy (LF lines)
        write("winwb.db", "\xD3\xC3"
                          "etnh et\n\xC4\xE3"
                          "wqiy\n");
    }
    void TearDown() override { programfolder::clearOverride(); }
    void write(const char *name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(CodeHint, FirstMatchingLineGivesTheCodes)
{
    // The pinyin list has two lines for the character, and the first one wins, so the later
    // duplicate never shows.
    const auto h = codehint::find(u("用"));
    EXPECT_EQ(h.word, u("用"));
    EXPECT_EQ(h.pinyin, u("yong"));
    EXPECT_EQ(h.wubi, u("etnh et"));
}

TEST_F(CodeHint, MissingCharactersShowNoCodes)
{
    // Not in the pinyin list: both codes empty, even though the five-stroke list has it.
    const auto h = codehint::find(u("你"));
    EXPECT_EQ(h.pinyin, QString());
    EXPECT_EQ(h.wubi, QString());
    // In the pinyin list only.
    const auto t = codehint::find(u("天"));
    EXPECT_EQ(t.pinyin, u("tian"));
    EXPECT_EQ(t.wubi, QString());
    EXPECT_EQ(codehint::find(QString()).pinyin, QString());
}

TEST_F(CodeHint, OnlyTheFirstLinesAreSearched)
{
    // The third argument limits how many lines are searched. The character stands on the second
    // line, so a limit of 2 finds it and 1 does not. A missing file yields no result rather than
    // an error.
    EXPECT_EQ(codehint::lookUp(QStringLiteral("winpy.db"), QChar(u'用'), 2), u("yong"));
    EXPECT_FALSE(codehint::lookUp(QStringLiteral("winpy.db"), QChar(u'用'), 1));
    EXPECT_FALSE(codehint::lookUp(QStringLiteral("nosuch.db"), QChar(u'用'), 10));
}

TEST(CodeHintPanel, PanelFollowsTheInputAndStopsAtColumn30)
{
    const struct {
        qsizetype length;
        int column;
    } cases[] = {{0, 0}, {30, 30}, {31, 30}, {36, 30}, {37, 30}, {38, 0}, {45, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(codehint::panelColumn(c.length), c.column) << c.length;
    // Column 7 at 240 twips per column gives 1680.
    EXPECT_EQ(codehint::panelLeftTwips(45), 1680);
}

} // namespace
