#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace programfolder
{
namespace
{
QString &overridePath()
{
    static QString p;
    return p;
}

std::optional<bool> &writableOverride()
{
    static std::optional<bool> w;
    return w;
}

QString relative(const QString &name)
{
    QString rel = name;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return rel;
}

QString userFolder()
{
    // The generic location, not the per-program one: the client and the
    // updater share typever.cfg and typeupt.cfg as they share the program folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           QString::fromLatin1(kUserFolderName);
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
    return path() + QLatin1Char('/') + relative(name);
}

bool isWritable()
{
    if (writableOverride())
        return *writableOverride();
    // access() asks as the real user would be asked: permission bits, ACLs
    // and a read-only mount all count.
    return ::access(QFile::encodeName(path()).constData(), W_OK | X_OK) == 0;
}

void setWritableOverride(std::optional<bool> writable)
{
    writableOverride() = writable;
}

QString writableFolder()
{
    return isWritable() ? path() : userFolder();
}

QString writablePath(const QString &name)
{
    if (isWritable())
        return file(name);
    const QString rel = relative(name);
    const QString target = userFolder() + QLatin1Char('/') + rel;
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString shipped = file(rel);
        if (QFileInfo(shipped).isFile() && QFile::copy(shipped, target)) {
            // The shipped copy may be read-only; the user's must take writes.
            QFile::setPermissions(target,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    return target;
}

QString readablePath(const QString &name)
{
    if (isWritable())
        return file(name);
    const QString copy = userFolder() + QLatin1Char('/') + relative(name);
    return QFileInfo::exists(copy) ? copy : file(name);
}

} // namespace programfolder
