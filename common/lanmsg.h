#pragma once
// The LAN exam messages: "#"-separated text fields, GBK on the wire.
// Both the exam client and examhost build, split and read them through here.

#include "common/version.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace lanmsg
{

inline constexpr auto kVersion = version::kText;
inline constexpr int kPieceChars = 300;
inline constexpr auto kPaperEnd = "$#";

// The six restriction words a paper carries, in wire order.
struct PaperWords {
    QString lock, sel, pause, start, backspace, checkcode;
};

// ---- Client to server. Each message is built here and read back from the
// framer's fields here, so neither end indexes fields by number.

struct Login {
    QString admission, name, clientVersion;
    QString reserved; // sent empty by the client
};
struct Score {
    QString testKind, admission, name, elapsed, right, wrong, accuracy, speed, score;
};
struct Quit {
    QString admission;
};

QString build(const Login &m);
QString build(const Score &m);
QString build(const Quit &m);
QString buildGetPaper();
QString buildContinue();

// From a framed message's fields (the framer guarantees the keyword's count;
// missing fields read empty).
Login loginFromFields(const QStringList &fields);
Score scoreFromFields(const QStringList &fields);
Quit quitFromFields(const QStringList &fields);

// ---- Server to client.

// LOGINOK carries no lock word.
struct LoginOk {
    QString serverVersion, greeting;
    PaperWords words; // lock stays empty
};
QString build(const LoginOk &m);
// A whole "#LOGINOK#...#" reply.
LoginOk readLoginOk(const QString &reply);

QString buildPaperHeader(qint16 minutes, const PaperWords &words);

// An exam PIN as it may travel in LOGIN's reserved field: ASCII letters and
// digits only (nothing that ends a field, nothing GBK changes), at most 16.
QString pinFrom(const QString &typed);

// The greeting of a LOGINOK that refuses a wrong or missing exam PIN.
inline QString wrongPinGreeting()
{
    return QStringLiteral("考试口令错误");
}

// "登录成功" when the client's version is not lower than the server's, both read
// as decimal numbers; otherwise "版本低，请升级".
QString loginGreeting(const QString &clientVersion, const QString &serverVersion);

// Split at every "#": element 0 is the text before the first "#", element 1 the
// keyword, then the fields, and the text after the last "#" as the last element.
QStringList split(const QString &message);

// Field i of a split message, or empty text when the message is shorter.
QString element(const QStringList &elements, qsizetype i);

// Paper pieces in send order: 300 characters each while more than 300 remain,
// then the rest (0 to 300 characters) followed by "$#".
QStringList cutPaper(const QString &text);

// What the client's buffer holds once a transfer ends with "$#".
struct Paper {
    QString minutes; // the time field as received
    PaperWords words;
    QString text; // every "$" removed
};
// The paper, or nullopt when the server had none prepared (element 9 is "$").
std::optional<Paper> readPaper(const QString &buffer);
// The six words of a PAPER reply: an unprepared paper carries them too.
PaperWords readPaperWords(const QString &buffer);

} // namespace lanmsg
