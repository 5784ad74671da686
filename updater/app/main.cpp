// updater: checks the announced version before its dialog shows, then
// downloads the package on request and opens it.
#include "common/qtchinese.h"
#include "common/ui/widgetprompts.h"
#include "updater/app/desktoplauncher.h"
#include "updater/app/frmUpdater.h"
#include "updater/core/updatedownloader.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("updater"));
    qtchinese::install(app);
    // The desktop's proxy settings, as the school's machines are set up.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    desktop::WidgetPrompts prompts;
    DesktopLauncher launcher;
    updater::UpdateDownloader logic(prompts, launcher);
    frmUpdater window(logic);
    logic.checkVersion();
    window.show();
    return app.exec();
}
