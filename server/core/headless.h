#pragma once
// examhost without a window, for lab servers without a desktop and for
// automated checks:
//   examhost --headless [--home DIR] [--port N] [--paper FILE] [--export FILE]
//            [--listen ADDRESS] [--pin PIN] [--resume]

#include <QStringList>

#include <cstdio>

class ExamHost;

// Runs the service until SIGTERM or SIGINT; returns the exit code.
int runHeadless(const QStringList &arguments);
// The same on a given host, with its event lines on out and its complaints
// on err; SIGTERM and SIGINT get their previous handlers back on return.
int runHeadless(ExamHost &host, const QStringList &arguments, std::FILE *out, std::FILE *err);
