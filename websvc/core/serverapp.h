#pragma once
// The program around the service: arguments, the database, listening, the
// "listening <port>" line, and a clean stop on SIGTERM or SIGINT.

#include <QStringList>

namespace websvc
{

// Runs until SIGTERM or SIGINT; returns the exit code.
int runServer(const QStringList &arguments);

} // namespace websvc
