/*
 * Writes received settings text into the program folder and reads INI numbers back with a range
 * check. readShort and readLong share one template that reads the leading number as 64 bits and
 * refuses any value outside the target type.
 */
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

template <typename T>
std::optional<T> readFitting(const QString &section, const QString &key, const QString &file)
{
    // The value is read wide so that one such as 40000 can be seen to exceed qint16's 32767 before
    // any narrowing; it then yields nullopt.
    const qint64 v = ini::leadingWide(ReadIniText(section, key, file));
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
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place; the three steps stop at the first failure.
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
