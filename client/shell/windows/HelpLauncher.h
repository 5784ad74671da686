#pragma once
// "帮助主题(&T)...": the help page of the program folder in the desktop's
// browser. Like the help viewer it stands in for, it does not wait and does
// not check; a missing page is the browser's to report.

#include <QUrl>

class HelpLauncher
{
  public:
    // help/index.html in the program folder.
    static QUrl helpUrl();
    // False when the desktop found nothing to open the page with.
    static bool open();
};
