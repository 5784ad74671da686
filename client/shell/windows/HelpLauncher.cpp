/*
 * Makes a file URL of the program folder's help page and has the desktop open it.
 */
#include "client/shell/windows/HelpLauncher.h"

#include "common/programfolder.h"

#include <QDesktopServices>

QUrl HelpLauncher::helpUrl()
{
    return QUrl::fromLocalFile(programfolder::file(QStringLiteral("help/index.html")));
}

bool HelpLauncher::open()
{
    return QDesktopServices::openUrl(helpUrl());
}
