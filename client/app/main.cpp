// Zuve: the splash window, the login window, then the practice window; the
// exam client joins them in a LAN exam.
#include "client/app/clientapp.h"
#include "client/app/desktopsetup.h"
#include "client/web/windows/webengine.h"

#include <QApplication>

int main(int argc, char **argv)
{
    webengine::prepareProcess();
    QApplication app(argc, argv);
    setUpDesktop(app);
    ClientApp client;
    client.start();
    return app.exec();
}
