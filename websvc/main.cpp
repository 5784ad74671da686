// websvc [--home DIR] [--listen ADDR] [--port N] [--db URL]
#include "websvc/core/serverapp.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return websvc::runServer(app.arguments());
}
