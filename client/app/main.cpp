// Zuve: the splash window, the login window, then the practice window; the
// exam client joins them in a LAN exam.
#include "client/app/clientapp.h"
#include "client/app/desktopsetup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpDesktop(app);
    ClientApp client;
    client.start();
    return app.exec();
}
