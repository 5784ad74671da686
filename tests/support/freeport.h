#pragma once
// A TCP port that was free a moment ago, for a server the test starts on a
// port it names (the stored port of svr.cfg, --port).

#include <QTcpServer>

inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}
