// Any bytes, any chunking: the reply framer never crashes, agrees read for read
// with a plain reassembly that rescans its whole buffer each time, and gives
// the same replies whether the input comes whole or split.
#include "common/gbk.h"
#include "common/lanreplyframer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

using lanmsg::Reply;

// The plain reassembly: no scan state, no head offset, everything from the start.
struct Plain {
    // Bytes fed but not yet turned into replies. After every chunk its size must equal
    // framer.pendingBytes(), so it has to hold exactly what the framer holds.
    QByteArray in;

    // Returns the offset just past the n-th '#', or -1 if there are fewer than n. Example: "#A#B#"
    // with n = 2 finds '#' at 0, then at 2, and returns 3. A reply whose ninth '#' is its last
    // byte therefore gets its full length.
    static qsizetype afterNthHash(const QByteArray &bytes, int n)
    {
        qsizetype pos = -1;
        for (int i = 0; i < n; ++i) {
            pos = bytes.indexOf('#', pos + 1);
            if (pos < 0)
                return -1;
        }
        return pos + 1;
    }
    // Compares only the first min(buffer, keyword) bytes. "#PA" against "#PAPER#" is true, so a
    // keyword cut short by the chunking is kept and waits for more bytes instead of being skipped.
    static bool couldStart(const QByteArray &buffer, const QByteArray &keyword)
    {
        const qsizetype n = std::min(buffer.size(), keyword.size());
        return buffer.first(n) == keyword.first(n);
    }

    // Each pass of the loop takes a whole LOGINOK, takes a whole paper, waits on a possible
    // keyword start, or drops junk. It returns true only when it stopped on a paper whose "$#" has
    // not arrived yet.
    bool feed(QByteArrayView bytes, QList<Reply> &out)
    {
        in.append(bytes.data(), bytes.size());
        bool paperOpen = false;
        while (!in.isEmpty()) {
            if (in.startsWith("#LOGINOK#")) {
                const qsizetype end = afterNthHash(in, 9);
                if (end < 0)
                    break;
                out.append({Reply::Kind::LoginOk, gbk::decode(QByteArrayView(in).first(end))});
                in.remove(0, end);
                continue;
            }
            if (in.startsWith("#PAPER#")) {
                const qsizetype header = afterNthHash(in, 9);
                // "$#" is looked for only from the ninth '#' on, so header bytes can never end the
                // paper. end + 2 keeps the "$#" in the reply.
                const qsizetype end = header < 0 ? -1 : in.indexOf("$#", header - 1);
                if (end < 0) {
                    paperOpen = true;
                    break;
                }
                out.append({Reply::Kind::Paper, gbk::decode(QByteArrayView(in).first(end + 2))});
                in.remove(0, end + 2);
                continue;
            }
            // A buffer that could still grow into a keyword is kept whole.
            if (couldStart(in, "#LOGINOK#") || couldStart(in, "#PAPER#"))
                break;
            // Anything else is junk up to the next '#' after position 0. For "xy#PAPER#", next is
            // 2 and "xy" is dropped. With no later '#', everything goes.
            const qsizetype next = in.indexOf('#', 1);
            if (next < 0) {
                in.clear();
                break;
            }
            in.remove(0, next);
        }
        // This mirrors the framer's limit. Past kMaxPending the whole buffer is dropped, and the
        // pendingBytes comparison checks that both sides do the same.
        if (in.size() > lanmsg::ReplyFramer::kMaxPending)
            in.clear();
        return paperOpen;
    }
};

// Replies must match pairwise in kind and text, in the same order.
bool same(const QList<Reply> &a, const QList<Reply> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].text != b[i].text)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    // The two plan bytes scale to split points. With 100 input bytes and data[0] = 51, a = 51 *
    // 100 / 255 = 20. A byte of 255 gives the full size, so any of the three chunks can be empty.
    qsizetype a = data[0] * bytes.size() / 255;
    qsizetype b = data[1] * bytes.size() / 255;
    if (a > b)
        std::swap(a, b);
    const QByteArrayView chunks[] = {bytes.first(a), bytes.sliced(a, b - a), bytes.sliced(b)};

    lanmsg::ReplyFramer framer;
    Plain plain;
    QList<Reply> fromFramer, fromPlain;
    for (QByteArrayView chunk : chunks) {
        const auto fed = framer.feed(chunk, fromFramer);
        // The framer's paperOpen and overflow flags, its replies and its leftover byte count are
        // checked after every chunk, not just at the end.
        if (fed.paperOpen != plain.feed(chunk, fromPlain) || fed.overflowed)
            std::abort();
        if (!same(fromFramer, fromPlain) || framer.pendingBytes() != plain.in.size())
            std::abort();
    }
    for (const Reply &r : fromFramer) {
        const bool paper = r.kind == Reply::Kind::Paper;
        if (!r.text.startsWith(QLatin1String(paper ? "#PAPER#" : "#LOGINOK#")) ||
            !r.text.endsWith(QLatin1String(paper ? "$#" : "#")))
            std::abort();
    }

    // One feed of the unsplit input must give the same replies and the same leftover as the three
    // chunks did.
    lanmsg::ReplyFramer whole;
    QList<Reply> fromWhole;
    whole.feed(bytes, fromWhole);
    if (!same(fromWhole, fromFramer) || whole.pendingBytes() != framer.pendingBytes())
        std::abort();
    return 0;
}
