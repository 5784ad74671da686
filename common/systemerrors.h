#pragma once
// The system's errors in Chinese. Qt describes sockets, files and child
// processes in English, and the headless service has no translation at all,
// so every system error examhost shows in a box or writes to its log takes
// its description from here.

#include <QAbstractSocket>
#include <QProcess>
#include <QString>

class QFileDevice;

namespace systemerrors
{

// One sentence, ending in "。", for every kind of socket error.
QString socketText(QAbstractSocket::SocketError error);
// Why a file could not be opened, read or written, from the reason the
// system gave when it can be told, else from the kind of failure.
QString fileText(const QFileDevice &file);
QString processText(QProcess::ProcessError error);

} // namespace systemerrors
