#include "client/web/windows/desktoplauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

bool DesktopLauncher::openUrl(const QString &url)
{
    // The ranking record is already in URL letters: taken as it stands.
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool DesktopLauncher::startProgram(const QString &path)
{
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}
