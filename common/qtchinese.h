#pragma once
// Qt's own texts in Chinese for every program, with or without windows:
// file dialogs, standard buttons, context menus, command-line errors, and
// dates in Chinese form (as the file dialog lists them).

class QCoreApplication;
class QTranslator;

namespace qtchinese
{

// Installs Qt's Chinese translation on app and makes Chinese (China) the
// default locale. Returns the installed translator (owned by app), or
// nullptr when the translation is not installed on this machine.
QTranslator *install(QCoreApplication &app);

} // namespace qtchinese
