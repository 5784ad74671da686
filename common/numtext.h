#pragma once
// Numbers typed or stored as text are read by their leading numeric part, as
// the product always has: "12abc" is 12, "96%" is 96, "abc" is 0.

#include <QString>
#include <QStringView>

namespace numtext
{

// Blanks, one sign, digits and one decimal point; *found says whether any
// number was there (the result is then 0).
double leadingNumber(QStringView text, bool *found = nullptr);

// A single-precision number as the product writes it: at most seven
// significant digits (what a single holds), no trailing zeros: "36", "35.5",
// "21.75".
QString singleText(float value);

// "#0.0" with halves away from zero, read back in single precision.
float roundScore(double value);
// The score of a test: right characters per minute, one decimal. Both the
// client (over the time used) and the server (over a paper's whole time)
// compute it, so they agree to the last digit. No time counts as a minute.
float scorePerMinute(qint64 right, float minutes);

} // namespace numtext
