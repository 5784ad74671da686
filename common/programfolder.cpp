#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace programfolder
{
namespace
{
QString &overridePath()
{
    static QString p;
    return p;
}
} // namespace

QString path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setPath(const QString &folder)
{
    QString p = QDir::cleanPath(folder);
    overridePath() = p;
}

void clearOverride()
{
    overridePath().clear();
}

QString file(const QString &name)
{
    QString rel = name;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return path() + QLatin1Char('/') + rel;
}

} // namespace programfolder
