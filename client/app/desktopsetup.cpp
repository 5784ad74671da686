#include "client/app/desktopsetup.h"

#include "common/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setUpDesktop(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Zuve"));

    // Qt's own dialogs (colour, font, file) in Chinese.
    auto *qtChinese = new QTranslator(&app);
    if (qtChinese->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtChinese);

    // The skin: a style sheet in the program folder, when there is one.
    QFile skin(programfolder::file(QStringLiteral("blue.she")));
    if (skin.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(skin.readAll()));
}
