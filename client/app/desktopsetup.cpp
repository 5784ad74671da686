#include "client/app/desktopsetup.h"

#include "common/programfolder.h"
#include "common/qtchinese.h"

#include <QApplication>
#include <QFile>

void setUpDesktop(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Zuve"));

    // Qt's own dialogs (colour, font, file) in Chinese.
    qtchinese::install(app);

    // The skin: a style sheet in the program folder, when there is one.
    QFile skin(programfolder::file(QStringLiteral("blue.she")));
    if (skin.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(skin.readAll()));
}
