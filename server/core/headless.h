#pragma once
// examhost without a window, for lab servers without a desktop and for
// automated checks:
//   examhost --headless [--home DIR] [--port N] [--paper FILE] [--export FILE]

#include <QStringList>

// Runs the service until SIGTERM or SIGINT; returns the exit code.
int runHeadless(const QStringList &arguments);
