/*
 * Builds and reads the "#"-separated LAN exam messages. Client messages are built with join and
 * read back from the framer's fields by position. Server replies are split at every "#" and read
 * by element index: element 0 is the text before the first "#" and element 1 is the keyword, so
 * the first field is element 2. A paper travels as a header followed by pieces, the last of which
 * ends in "$#".
 */
#include "common/lanmsg.h"

#include "common/numtext.h"

namespace lanmsg
{
namespace
{

QString join(std::initializer_list<QString> fields)
{
    // Each field is followed by "#", so the message both opens and closes with "#": a Quit with
    // admission "42" gives "#QUIT#42#".
    QString m = QStringLiteral("#");
    for (const QString &f : fields) {
        m += f;
        m += u'#';
    }
    return m;
}

} // namespace

QString build(const Login &m)
{
    return join({QStringLiteral("LOGIN"), m.admission, m.name, m.clientVersion, m.reserved});
}

QString build(const Score &m)
{
    return join({QStringLiteral("SCORE"), m.testKind, m.admission, m.name, m.elapsed, m.right, m.wrong,
                 m.accuracy, m.speed, m.score});
}

QString build(const Quit &m)
{
    return join({QStringLiteral("QUIT"), m.admission});
}

QString buildGetPaper()
{
    return QStringLiteral("#GETPAPER#1#");
}

QString buildContinue()
{
    return QStringLiteral("#CONTINUE#");
}

Login loginFromFields(const QStringList &f)
{
    // QStringList::value gives empty text for an index past the end, so a short field list cannot
    // read out of range.
    return {f.value(0), f.value(1), f.value(2), f.value(3)};
}

Score scoreFromFields(const QStringList &f)
{
    return {f.value(0), f.value(1), f.value(2), f.value(3), f.value(4),
            f.value(5), f.value(6), f.value(7), f.value(8)};
}

Quit quitFromFields(const QStringList &f)
{
    return {f.value(0)};
}

QString build(const LoginOk &m)
{
    const PaperWords &w = m.words;
    return join({QStringLiteral("LOGINOK"), m.serverVersion, m.greeting, w.sel, w.pause, w.start, w.backspace,
                 w.checkcode});
}

LoginOk readLoginOk(const QString &reply)
{
    const QStringList e = split(reply);
    LoginOk m;
    m.serverVersion = element(e, 2);
    m.greeting = element(e, 3);
    // The lock word stays empty because LOGINOK carries none; elements 4 to 8 are sel, pause,
    // start, backspace and checkcode in wire order.
    m.words = {QString(), element(e, 4), element(e, 5), element(e, 6), element(e, 7), element(e, 8)};
    return m;
}

QString buildPaperHeader(qint16 minutes, const PaperWords &w)
{
    return join({QStringLiteral("PAPER"), QString::number(minutes), w.lock, w.sel, w.pause, w.start,
                 w.backspace, w.checkcode});
}

QString loginGreeting(const QString &clientVersion, const QString &serverVersion)
{
    const double client = numtext::leadingNumber(clientVersion.trimmed());
    const double server = numtext::leadingNumber(serverVersion.trimmed());
    // A version with no leading number reads as 0, so an unreadable client version passes only
    // when the server's also reads as 0 or less.
    return client >= server ? QStringLiteral("登录成功") : QStringLiteral("版本低，请升级");
}

QStringList split(const QString &message)
{
    return message.split(u'#');
}

QString element(const QStringList &elements, qsizetype i)
{
    return i >= 0 && i < elements.size() ? elements[i] : QString();
}

QStringList cutPaper(const QString &text)
{
    QStringList pieces;
    qsizetype pos = 0;
    // The loop runs while strictly more than 300 remain. 650 characters give 300, 300, then 50
    // plus "$#"; exactly 300 give one piece of 300 plus "$#"; empty text gives just "$#".
    while (text.size() - pos > kPieceChars) {
        pieces << text.mid(pos, kPieceChars);
        pos += kPieceChars;
    }
    pieces << text.mid(pos) + QLatin1String(kPaperEnd);
    return pieces;
}

namespace
{

PaperWords wordsOf(const QStringList &e)
{
    // Element 2 holds the minutes, so the six words are elements 3 to 8.
    return {element(e, 3), element(e, 4), element(e, 5), element(e, 6), element(e, 7), element(e, 8)};
}

} // namespace

PaperWords readPaperWords(const QString &buffer)
{
    return wordsOf(split(buffer));
}

std::optional<Paper> readPaper(const QString &buffer)
{
    const QStringList e = split(buffer);
    // Element 9 is the text after the header's ninth "#".
    const QString body = element(e, 9);
    if (body == QLatin1String("$"))
        return std::nullopt;
    Paper p;
    p.minutes = element(e, 2);
    p.words = wordsOf(e);
    p.text = body;
    p.text.remove(u'$');
    return p;
}

QString pinFrom(const QString &typed)
{
    QString out;
    for (QChar c : typed) {
        // The cap is checked before each append, so at most 16 characters are kept and everything
        // after that point is ignored.
        if (out.size() >= 16)
            break;
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out += c;
    }
    return out;
}

} // namespace lanmsg
