// The client's intake of server bytes, as ExamClient does it: the reply framer
// fed in reads of any size, each reply read. Every paper read is then cut as
// the server cuts it and sent back through a fresh framer in the same reads:
// the pieces join to the text, no piece is over 300 characters, the client
// asks for more exactly while the paper is open, and it reads the same paper.
// Input: two bytes of read plan, then the bytes from the server.
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "common/lanreplyframer.h"
#include "fuzzsupport.h"
#include "server/core/paperconfig.h"

#include <cstddef>
#include <cstdint>

namespace
{

using namespace lanmsg;

QStringList wordList(const PaperWords &w)
{
    return {w.lock, w.sel, w.pause, w.start, w.backspace, w.checkcode};
}

void checkPieces(const QString &text, const QStringList &pieces)
{
    FUZZ_EXPECT(pieces.join(QString()) == text + QLatin1String(kPaperEnd));
    FUZZ_EXPECT(pieces.size() == std::max<qsizetype>(1, (text.size() + kPieceChars - 1) / kPieceChars));
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        FUZZ_EXPECT(pieces[i].size() == kPieceChars);
    FUZZ_EXPECT(pieces.last().endsWith(QLatin1String(kPaperEnd)) && pieces.last().size() <= kPieceChars + 2);
}

// The server's side of one GETPAPER, then the client's reads of it.
void checkResent(const Paper &paper, uint8_t a, uint8_t b)
{
    const qint16 minutes = PaperConfig::parseMinutes(paper.minutes);
    const QStringList pieces = cutPaper(paper.text);
    checkPieces(paper.text, pieces);
    QByteArray stream = gbk::encode(buildPaperHeader(minutes, paper.words));
    for (const QString &piece : pieces)
        stream += gbk::encode(piece);

    ReplyFramer framer;
    QList<Reply> replies;
    fuzz::Chunks reads(a, b);
    const qsizetype keyword = qsizetype(qstrlen("#PAPER#"));
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype n = std::min(reads.next(), stream.size() - at);
        const auto fed = framer.feed(QByteArrayView(stream).sliced(at, n), replies);
        at += n;
        // A CONTINUE answers every read that leaves the paper open, and only those.
        FUZZ_EXPECT(fed.paperOpen == (at >= keyword && at < stream.size()));
        FUZZ_EXPECT(!fed.overflowed);
    }
    FUZZ_EXPECT(replies.size() == 1 && replies[0].kind == Reply::Kind::Paper);
    FUZZ_EXPECT(framer.pendingBytes() == 0);

    const auto again = readPaper(replies[0].text);
    // An empty paper reads as "not prepared", as the server means it.
    FUZZ_EXPECT(again.has_value() == !paper.text.isEmpty());
    if (!again)
        return;
    FUZZ_EXPECT(again->minutes == QString::number(minutes));
    FUZZ_EXPECT(again->text == fuzz::wire(paper.text));
    QStringList words;
    for (const QString &w : wordList(paper.words))
        words << fuzz::wire(w);
    FUZZ_EXPECT(wordList(again->words) == words);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArrayView bytes = fuzz::bytesOf(data + 2, size - 2);

    ReplyFramer framer;
    QList<Reply> replies;
    fuzz::Chunks reads(data[0], data[1]);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min(reads.next(), bytes.size() - at);
        framer.feed(bytes.sliced(at, n), replies);
        at += n;
    }

    for (const Reply &reply : replies) {
        if (reply.kind == Reply::Kind::LoginOk) {
            const LoginOk ok = readLoginOk(reply.text);
            const LoginOk again = readLoginOk(build(ok));
            FUZZ_EXPECT(again.serverVersion == ok.serverVersion && again.greeting == ok.greeting);
            FUZZ_EXPECT(wordList(again.words) == wordList(ok.words));
            continue;
        }
        const auto paper = readPaper(reply.text);
        if (!paper) {
            FUZZ_EXPECT(element(split(reply.text), 9) == QLatin1String("$"));
            continue;
        }
        FUZZ_EXPECT(!paper->text.contains(u'$') && !paper->text.contains(u'#'));
        checkResent(*paper, data[0], data[1]);
    }
    return 0;
}
