#include "client/web/core/settingsfile.h"

#include "common/gbk.h"
#include "common/ini.h"
#include "common/programfolder.h"

#include <QSaveFile>

#include <limits>

namespace web
{
namespace
{

// The leading whole number of an INI value, as wide as it is written (capped
// far beyond 32 bits, so any overflow is still one).
qint64 leadingWide(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > (qint64(1) << 40))
            break;
    }
    return negative ? -v : v;
}

template <typename T>
std::optional<T> readFitting(const QString &section, const QString &key, const QString &file)
{
    const qint64 v = leadingWide(ReadIniText(section, key, file));
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return std::nullopt;
    return T(v);
}

} // namespace

QString overflowText()
{
    return QStringLiteral("溢出");
}

bool storeSettingsFile(const QString &name, const QString &text, QString *error)
{
    QSaveFile f(programfolder::writablePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(gbk::encode(text) + "\r\n") < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件") + name + QStringLiteral("。");
        return false;
    }
    return true;
}

std::optional<qint16> readShort(const QString &section, const QString &key, const QString &file)
{
    return readFitting<qint16>(section, key, file);
}

std::optional<qint32> readLong(const QString &section, const QString &key, const QString &file)
{
    return readFitting<qint32>(section, key, file);
}

} // namespace web
