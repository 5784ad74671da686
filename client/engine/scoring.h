#pragma once
// Every number the practice window shows or hands on, with the product's
// rounding: ties to even where a value becomes a whole number, halves away
// from zero for the one-decimal score, single precision for the score value.

#include "common/numtext.h"

#include <QString>
#include <QStringView>

namespace scoring
{

// A number rounded to a 16-bit integer, ties to even, kept within its range.
qint16 toInt16(double value);

// right / (right + wrong) * 100, ties to even; 0 when nothing was counted.
qint16 accuracy(qint64 right, qint64 wrong);
QString rateText(qint16 accuracy); // "94%"

// Figures after a clock tick with m:s left of a limit of L minutes.
struct TickFigures {
    qint32 speed = 0;   // characters per minute
    float score = 0.0f; // right characters per minute, one decimal
    QString elapsed;    // "1分01秒"
};
TickFigures tick(int minutesLeft, int secondsLeft, int limitMinutes, qint64 right, qint64 wrong);

using numtext::roundScore;
QString scoreText(float value);  // "35.5分"
QString speedText(qint32 speed); // "80字/分钟"
QString elapsedText(int minutesLeft, int secondsLeft, int limitMinutes);

// The 50 % rule: below 50 the result is invalid.
inline bool isValidAccuracy(qint16 accuracy)
{
    return accuracy >= 50;
}

QString heading(bool normalEnd);
QString remark(float score);
QString rankHint(int articleSource, bool normalEnd);

} // namespace scoring
