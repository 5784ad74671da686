/*
 * Tests numtext's two conversions. leadingNumber reads the number at the start of a text and
 * reports through a flag whether one was found; singleText writes a float with no more digits than
 * a single holds.
 */
#include "common/numtext.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(NumberText, BoxesAndFieldsReadTheirLeadingNumber)
{
    const struct {
        const char *text;
        double value;
        bool found;
    } cases[] = {
        {" 12分", 12.0, true}, {"-3.5x", -3.5, true}, {"abc", 0.0, false}, {"96%", 96.0, true},
        {"", 0.0, false},      {"+7", 7.0, true},     {".5", 0.5, true},   {"1.2.3", 1.2, true},
    };
    for (const auto &c : cases) {
        // found starts opposite to the expected value, so the check proves leadingNumber writes it
        // both when a number is found and when none is.
        bool found = !c.found;
        EXPECT_EQ(numtext::leadingNumber(u(c.text), &found), c.value) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

// Scores and font sizes are singles; both are written with the digits a single holds.
TEST(NumberText, SinglesAreWrittenWithAtMostSevenDigits)
{
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {36.0f, "36"}, {35.5f, "35.5"},   {21.75f, "21.75"},       {0.0f, "0"},
        {0.1f, "0.1"}, {1.0000001f, "1"}, {123456.7f, "123456.7"}, {-2.5f, "-2.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numtext::singleText(c.value), u(c.text)) << c.value;
}

} // namespace
