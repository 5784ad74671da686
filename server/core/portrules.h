#pragma once
// The listening port: kept in svr.cfg [SVR] port, 5000 when missing or absurd.

#include <QString>

namespace portrules
{

constexpr int kDefaultPort = 5000;

struct StartupPort {
    int port;
    bool writeBack; // the stored value was replaced by 5000
};
// At program start: the stored text read as a number and rounded (halves to
// even); below 1 or above 99998 it becomes 5000, to be written back.
StartupPort startupPort(const QString &stored);

// The port dialog accepts a text that reads as a number other than 0 and has
// at most five characters.
bool dialogAccepts(const QString &text);
int dialogPort(const QString &text);

// Whether a port can be listened on at all (1..65535); larger values pass
// the checks above but must fail at start with the port message.
bool isTcpPort(int port);

// svr.cfg in the program folder.
QString readStored();
void writeStored(const QString &text);

} // namespace portrules
