/*
 * Makes Chinese (China) the default locale, then loads Qt's "qtbase_" translation for that locale
 * from Qt's translations folder and installs it; the locale stays set even when the load fails.
 */
#include "common/qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qtchinese
{

QTranslator *install(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The translator was created as a child of app, so it is deleted here rather than kept
        // unused until exit.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace qtchinese
