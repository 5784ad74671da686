#include "common/numtext.h"

#include <QString>

#include <cmath>

namespace numtext
{

double leadingNumber(QStringView text, bool *found)
{
    qsizetype i = 0;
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

} // namespace numtext
