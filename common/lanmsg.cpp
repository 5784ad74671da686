#include "common/lanmsg.h"

#include "common/numtext.h"

namespace lanmsg {
namespace {

QString join(std::initializer_list<QString> fields)
{
    QString m = QStringLiteral("#");
    for (const QString &f : fields) {
        m += f;
        m += u'#';
    }
    return m;
}

} // namespace

QString buildLogin(const QString &admission, const QString &name, const QString &clientVersion,
                   const QString &reserved)
{
    return join({QStringLiteral("LOGIN"), admission, name, clientVersion, reserved});
}

QString buildGetPaper() { return QStringLiteral("#GETPAPER#1#"); }

QString buildContinue() { return QStringLiteral("#CONTINUE#"); }

QString buildScore(const QString &testKind, const QString &admission, const QString &name,
                   const QString &elapsed, const QString &right, const QString &wrong,
                   const QString &accuracy, const QString &speed, const QString &score)
{
    return join({QStringLiteral("SCORE"), testKind, admission, name, elapsed, right, wrong, accuracy, speed,
                 score});
}

QString buildQuit(const QString &admission) { return join({QStringLiteral("QUIT"), admission}); }

QString buildLoginOk(const QString &serverVersion, const QString &greeting, const PaperWords &w)
{
    return join({QStringLiteral("LOGINOK"), serverVersion, greeting, w.sel, w.pause, w.start, w.backspace,
                 w.checkcode});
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
    return client >= server ? QStringLiteral("登录成功") : QStringLiteral("版本低，请升级");
}

QStringList split(const QString &message) { return message.split(u'#'); }

QString element(const QStringList &elements, qsizetype i)
{
    return i >= 0 && i < elements.size() ? elements[i] : QString();
}

QStringList cutPaper(const QString &text)
{
    QStringList pieces;
    qsizetype pos = 0;
    while (text.size() - pos > kPieceChars) {
        pieces << text.mid(pos, kPieceChars);
        pos += kPieceChars;
    }
    pieces << text.mid(pos) + QLatin1String(kPaperEnd);
    return pieces;
}

std::optional<Paper> readPaper(const QString &buffer)
{
    const QStringList e = split(buffer);
    const QString body = element(e, 9);
    if (body == QLatin1String("$"))
        return std::nullopt;
    Paper p;
    p.minutes = element(e, 2);
    p.words = {element(e, 3), element(e, 4), element(e, 5), element(e, 6), element(e, 7), element(e, 8)};
    p.text = body;
    p.text.remove(u'$');
    return p;
}

} // namespace lanmsg
