/*
 * Turns each launcher request into a QUrl for the desktop's default handler: typed addresses are
 * parsed leniently, and files and folders as local paths.
 */
#include "updater/app/desktoplauncher.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopLauncher::openAddress(const QString &address)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

void DesktopLauncher::openFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopLauncher::openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
