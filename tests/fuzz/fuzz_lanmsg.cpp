// One LAN message as text, any content: splitting gives the message back when
// joined, each reader's result rebuilds to a message it reads the same, a
// well-formed reply rebuilds to itself, what the client builds the server's
// framer reads field for field, and the version greeting is a total order.
#include "common/gbk.h"
#include "common/lanframer.h"
#include "common/lanmsg.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

namespace
{

using namespace lanmsg;

const QString kOk = QStringLiteral("登录成功");
const QString kLow = QStringLiteral("版本低，请升级");

QStringList wordList(const PaperWords &w)
{
    return {w.lock, w.sel, w.pause, w.start, w.backspace, w.checkcode};
}

bool same(const LoginOk &a, const LoginOk &b)
{
    return a.serverVersion == b.serverVersion && a.greeting == b.greeting &&
           wordList(a.words) == wordList(b.words);
}

QString paperReply(const Paper &p)
{
    return QStringLiteral("#PAPER#") + p.minutes + u'#' + wordList(p.words).join(u'#') + u'#' + p.text +
           QLatin1String(kPaperEnd);
}

// What the client builds, the server's framer cuts into the same fields.
void checkFramed(const QString &built, const QStringList &fields)
{
    Framer framer;
    QList<FramedMessage> out;
    framer.feed(gbk::encode(built), out);
    FUZZ_EXPECT(out.size() == 1);
    QStringList expected;
    for (const QString &f : fields)
        expected << fuzz::wire(f);
    FUZZ_EXPECT(out[0].fields == expected);
    FUZZ_EXPECT(framer.pendingBytes() == 0);
}

void checkClientMessages(const QStringList &e)
{
    // Fields as the framer hands them over: what follows the keyword.
    const QStringList fields = e.mid(2);

    const Login login = loginFromFields(fields);
    const QStringList loginFields{login.admission, login.name, login.clientVersion, login.reserved};
    FUZZ_EXPECT(split(build(login)) ==
                QStringList{QString(), QStringLiteral("LOGIN")} + loginFields + QStringList{QString()});
    checkFramed(build(login), loginFields);

    const Score score = scoreFromFields(fields);
    const QStringList scoreFields{score.testKind, score.admission, score.name,  score.elapsed, score.right,
                                  score.wrong,    score.accuracy,  score.speed, score.score};
    FUZZ_EXPECT(split(build(score)) ==
                QStringList{QString(), QStringLiteral("SCORE")} + scoreFields + QStringList{QString()});
    checkFramed(build(score), scoreFields);

    const Quit quit = quitFromFields(fields);
    checkFramed(build(quit), {quit.admission});
}

void checkGreeting(const QString &a, const QString &b)
{
    const QString ab = loginGreeting(a, b);
    FUZZ_EXPECT(ab == kOk || ab == kLow);
    FUZZ_EXPECT(loginGreeting(a, a) == kOk);
    if (ab == kLow)
        FUZZ_EXPECT(loginGreeting(b, a) == kOk);
    // Blanks around a version never change the answer.
    FUZZ_EXPECT(loginGreeting(QStringLiteral(" \t") + a + u' ', b) == ab);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString message = gbk::decode(fuzz::bytesOf(data, size));

    const QStringList e = split(message);
    FUZZ_EXPECT(e.join(u'#') == message);
    FUZZ_EXPECT(e.size() == message.count(u'#') + 1);
    FUZZ_EXPECT(element(e, e.size()).isNull() && element(e, -1).isNull());

    const LoginOk ok = readLoginOk(message);
    FUZZ_EXPECT(ok.words.lock.isEmpty());
    FUZZ_EXPECT(same(readLoginOk(build(ok)), ok));
    if (e.size() == 10 && e[0].isEmpty() && e[1] == QLatin1String("LOGINOK") && e[9].isEmpty())
        FUZZ_EXPECT(build(ok) == message);

    const auto paper = readPaper(message);
    FUZZ_EXPECT(paper.has_value() == (element(e, 9) != QLatin1String("$")));
    if (paper) {
        FUZZ_EXPECT(!paper->text.contains(u'$') && !paper->text.contains(u'#'));
        const QString rebuilt = paperReply(*paper);
        const auto again = readPaper(rebuilt);
        // An empty text rebuilds to the "not prepared" reply.
        FUZZ_EXPECT(again.has_value() == !paper->text.isEmpty());
        if (again) {
            FUZZ_EXPECT(again->minutes == paper->minutes && again->text == paper->text);
            FUZZ_EXPECT(wordList(again->words) == wordList(paper->words));
        }
        if (e.size() == 11 && e[0].isEmpty() && e[1] == QLatin1String("PAPER") && e[10].isEmpty() &&
            e[9].endsWith(u'$') && e[9].count(u'$') == 1)
            FUZZ_EXPECT(rebuilt == message);
    }

    checkClientMessages(e);

    const QString version = QString::fromLatin1(kVersion);
    checkGreeting(element(e, 4), version);
    for (qsizetype i = 2; i < std::min<qsizetype>(e.size(), 6); ++i)
        checkGreeting(e[i], element(e, i + 1));
    return 0;
}
