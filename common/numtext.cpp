/*
 * Reads the leading number of a text and rounds scores to one decimal. Rounding works on the
 * decimal digits the value prints as, not its binary form, so halves round away from zero as
 * printed. scorePerMinute feeds its quotient through roundScore.
 */
#include "common/numtext.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace numtext
{

double leadingNumber(QStringView text, bool *found)
{
    qsizetype i = 0;
    // Only spaces and tabs are skipped; start is then taken so the sign stays in the slice.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool point = false;
    while (i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || (text[i] == u'.' && !point))) {
        point = point || text[i] == u'.';
        ++i;
    }
    bool ok = false;
    const double v = text.sliced(start, i - start).toString().toDouble(&ok);
    ok = ok && std::isfinite(v);
    if (found)
        *found = ok;
    return ok ? v : 0.0;
}

QString singleText(float value)
{
    return QString::number(double(value), 'g', 7);
}

float roundScore(double value)
{
    // Round the decimal digits the value prints as (15 significant), not its
    // binary form, so 1.05 goes up to 1.1 as the format does.
    if (!std::isfinite(value))
        return 0.0f;
    const double mag = std::fabs(value);
    int decimals = 14;
    // The number of decimals keeps 15 significant digits: 123.45 has floor(log10) 2, so 12
    // decimals.
    if (mag >= 1.0)
        decimals = std::max(1, 14 - int(std::floor(std::log10(mag))));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, mag);
    QString digits = QString::fromLatin1(buf);
    const qsizetype dot = digits.indexOf(u'.');
    QString whole = digits.left(dot);
    const QString frac = digits.mid(dot + 1);
    // 1.05 prints as "1.05000000000000": whole 1 and first digit 0 give 10 tenths, and the second
    // digit 5 raises that to 11, so the result is 1.1.
    qint64 tenths = whole.toLongLong() * 10 + (frac.isEmpty() ? 0 : frac[0].digitValue());
    if (frac.size() > 1 && frac[1].digitValue() >= 5)
        ++tenths;
    const double r = double(tenths) / 10.0;
    return float(value < 0 ? -r : r);
}

float scorePerMinute(qint64 right, float minutes)
{
    // Zero minutes is replaced by one minute, so the division cannot be by zero.
    return roundScore(double(right) / double(minutes == 0.0f ? 1.0f : minutes));
}

} // namespace numtext
