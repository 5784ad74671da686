/*
 * Tests the scoring functions on their own with case tables: accuracy percentages, per-tick speed,
 * score and elapsed time, score rounding and its text, the validity threshold for accuracy, and
 * the result dialog's remark, heading and rank-hint strings. No state is shared between calls, so
 * each expectation depends only on its arguments.
 */
#include "client/engine/scoring.h"
#include "common/numtext.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Accuracy is right/(right+wrong) as a percentage, rounded half to even. For example 300/320 =
// 93.75 gives 94, 1/8 = 12.5 gives 12 and 3/8 = 37.5 gives 38. No characters at all yields 0
// rather than a division by zero.
TEST(Scoring, AccuracyRoundsTiesToEven)
{
    const struct {
        qint64 right, wrong;
        qint16 accuracy;
    } cases[] = {
        {300, 20, 94},         {1, 7, 12} /* 12.5 */,
        {3, 5, 38} /* 37.5 */, {1, 1, 50},
        {49, 51, 49},          {0, 3, 0},
        {5, 0, 100},           {0, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scoring::accuracy(c.right, c.wrong), c.accuracy) << c.right << "/" << c.wrong;
    EXPECT_EQ(scoring::rateText(94), u("94%"));
}

// m:s is the time left out of limit minutes, so 9:30 of 10 means 30 seconds used, E = 0.5 minutes.
// The cases fit speed = (right+wrong)/E rounded ties-to-even and score = right/E: at time up,
// 320/10 = 32 and 300/10 = 30. At 4 minutes, 142/4 = 35.5 gives speed 36 and score 35.5.
TEST(Scoring, TickFiguresDescribeTheTimeUsedSoFar)
{
    const struct {
        int m, s, limit;
        qint64 right, wrong;
        qint32 speed;
        const char *score, *elapsed;
    } cases[] = {
        {0, 0, 10, 300, 20, 32, "30分", "10分00秒"}, // time up
        {9, 30, 10, 40, 0, 80, "80分", "0分30秒"},   // E = 0.5
        {9, 59, 10, 0, 0, 0, "0分", "0分01秒"},      // first tick
        {9, 0, 10, 0, 0, 0, "0分", "1分00秒"},       // 60 ticks
        {8, 59, 10, 0, 0, 0, "0分", "1分01秒"},      // 61 ticks
        {8, 0, 10, 5, 0, 2, "2.5分", "2分00秒"},     // 2.5 per minute: ties to even
        {8, 0, 10, 7, 0, 4, "3.5分", "2分00秒"},     // 3.5 -> 4
        {0, 30, 1, 1, 0, 2, "2分", "0分30秒"},
        {5, 0, 5, 0, 0, 0, "0分", "0分00秒"}, // E would be 0: counts as 1
        {6, 0, 10, 142, 0, 36, "35.5分", "4分00秒"},
        {8, 0, 10, 61, 0, 30, "30.5分", "2分00秒"}, // 30.5 stays
        {9, 45, 10, 1, 0, 4, "4分", "0分15秒"},
    };
    for (const auto &c : cases) {
        const auto f = scoring::tick(c.m, c.s, c.limit, c.right, c.wrong);
        EXPECT_EQ(f.speed, c.speed) << c.m << ":" << c.s;
        EXPECT_EQ(scoring::scoreText(f.score), u(c.score)) << c.m << ":" << c.s;
        EXPECT_EQ(f.elapsed, u(c.elapsed)) << c.m << ":" << c.s;
    }
}

// Rounds to one decimal with halves away from zero, negatives included (-2.25 to -2.3). singleText
// drops a trailing .0, so 29.95 shows as "30" and 36.0 as "36".
TEST(Scoring, ScoreKeepsOneDecimalWithHalvesAwayFromZero)
{
    const struct {
        double value;
        const char *shown;
    } cases[] = {
        {30.25, "30.3"}, {30.35, "30.4"}, {1.05, "1.1"},   {0.05, "0.1"}, {30.04999, "30"},
        {29.95, "30"},   {99.94, "99.9"}, {-2.25, "-2.3"}, {0.0, "0"},    {1234.55, "1234.6"},
        {35.5, "35.5"},  {36.0, "36"},    {0.5, "0.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numtext::singleText(scoring::roundScore(c.value)), u(c.shown)) << c.value;
    EXPECT_EQ(scoring::speedText(80), u("80字/分钟"));
}

// The line falls between 49 and 50: accuracy(1,1) = 50 is valid, 99 of 201 rounds to 49 and is
// not, and an empty test's 0 is not.
TEST(Scoring, HalfOfTheCharactersRightIsStillValid)
{
    EXPECT_TRUE(scoring::isValidAccuracy(scoring::accuracy(1, 1)));
    EXPECT_TRUE(scoring::isValidAccuracy(94));
    // 99 of 201 is 49.25 %: invalid.
    EXPECT_FALSE(scoring::isValidAccuracy(scoring::accuracy(99, 102)));
    EXPECT_FALSE(scoring::isValidAccuracy(scoring::accuracy(0, 0))); // a test ended without typing
}

// The cases show remark bands starting at 30, 50, 70 and 100. Each boundary value belongs to the
// higher band, and the value just below it to the lower one.
TEST(Scoring, ResultDialogTexts)
{
    const struct {
        float score;
        const char *remark;
    } cases[] = {
        {0.0f, "革命尚未成功，同志还需努力！"}, {29.9f, "革命尚未成功，同志还需努力！"},
        {30.0f, "欲穷千里目，更上一层楼！"},    {49.9f, "欲穷千里目，更上一层楼！"},
        {50.0f, "放眼望百川，扬鞭追落霞！"},    {70.0f, "此时此速，为风驰电掣者也！"},
        {99.9f, "此时此速，为风驰电掣者也！"},  {100.0f, "你是神行太保戴宗？呵呵！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scoring::remark(c.score), u(c.remark)) << c.score;

    // The heading text depends only on the flag.
    EXPECT_EQ(scoring::heading(true), u("考试结束，您的成绩是："));
    EXPECT_EQ(scoring::heading(false), u("考试终止，您的成绩是："));
    // A hint appears only when the first argument is nonzero and the flag is true; otherwise the
    // result is a null QString.
    EXPECT_EQ(scoring::rankHint(1, true), u("点击“排名”按钮，看看你在全国排第几名？"));
    EXPECT_EQ(scoring::rankHint(1, false), QString());
    EXPECT_EQ(scoring::rankHint(0, true), QString());
}

TEST(Scoring, WholeNumbersRoundTiesToEvenWithinSixteenBits)
{
    // 2.5 rounds down to 2 and 3.5 up to 4 (ties to even). 1e9 saturates at 32767 instead of
    // wrapping.
    EXPECT_EQ(scoring::toInt16(2.5), 2);
    EXPECT_EQ(scoring::toInt16(3.5), 4);
    EXPECT_EQ(scoring::toInt16(1e9), 32767);
}

} // namespace
