#include "common/lanreplyframer.h"

#include "common/gbk.h"

#include <algorithm>

namespace lanmsg
{
namespace
{

constexpr QByteArrayView kLoginOk = "#LOGINOK#";
constexpr QByteArrayView kPaper = "#PAPER#";
constexpr QByteArrayView kEnd = "$#";
// "#LOGINOK#" version greeting and five words, each closed by "#"; a paper's
// header likewise: "#PAPER#" minutes and six words.
constexpr int kLoginOkHashes = 9;
constexpr int kPaperHeaderHashes = 9;

bool couldStart(QByteArrayView rest, QByteArrayView keyword)
{
    const qsizetype n = std::min(rest.size(), keyword.size());
    return rest.first(n) == keyword.first(n);
}

} // namespace

void ReplyFramer::clear()
{
    m_buf.clear();
    m_head = 0;
    drop(0);
}

void ReplyFramer::drop(qsizetype n)
{
    m_head += n;
    m_hashes = 0;
    m_scan = 0;
    m_endScan = 0;
}

qsizetype ReplyFramer::afterNthHash(QByteArrayView rest, int n)
{
    while (m_hashes < n) {
        const qsizetype pos = rest.indexOf('#', m_scan);
        if (pos < 0) {
            m_scan = rest.size();
            return -1;
        }
        ++m_hashes;
        m_scan = pos + 1;
    }
    return m_scan;
}

qsizetype ReplyFramer::paperEnd(QByteArrayView rest)
{
    const qsizetype header = afterNthHash(rest, kPaperHeaderHashes);
    if (header < 0)
        return -1;
    // From the header's last "#": a "$" closing the header's last field does not end the paper.
    const qsizetype from = std::max(header - 1, m_endScan);
    const qsizetype pos = rest.indexOf(kEnd, from);
    if (pos < 0) {
        m_endScan = std::max(from, rest.size() - 1); // a "$" at the end may meet its "#" in the next read
        return -1;
    }
    return pos + kEnd.size();
}

ReplyFramer::Fed ReplyFramer::feed(QByteArrayView bytes, QList<Reply> &out)
{
    m_buf.append(bytes.data(), bytes.size());
    Fed fed;
    auto take = [&](Reply::Kind kind, qsizetype size) {
        out.append({kind, gbk::decode(QByteArrayView(m_buf).sliced(m_head, size))});
        drop(size);
    };
    while (m_head < m_buf.size()) {
        const QByteArrayView rest = QByteArrayView(m_buf).sliced(m_head);
        if (rest.startsWith(kLoginOk)) {
            const qsizetype end = afterNthHash(rest, kLoginOkHashes);
            if (end < 0)
                break; // the rest of the reply is on its way
            take(Reply::Kind::LoginOk, end);
            continue;
        }
        if (rest.startsWith(kPaper)) {
            const qsizetype end = paperEnd(rest);
            if (end < 0) {
                fed.paperOpen = true;
                break;
            }
            take(Reply::Kind::Paper, end);
            continue;
        }
        if (couldStart(rest, kLoginOk) || couldStart(rest, kPaper))
            break; // a keyword still arriving
        // Bytes that start no reply: skip to the next "#", or drop them all.
        const qsizetype next = rest.indexOf('#', 1);
        drop(next < 0 ? rest.size() : next);
    }

    if (pendingBytes() > kMaxPending) {
        clear();
        fed.overflowed = true;
    } else if (m_head > 0 && m_head * 2 >= m_buf.size()) {
        // Drop consumed bytes once they are the larger part, keeping appends amortised O(1).
        m_buf.remove(0, m_head);
        m_head = 0;
    }
    return fed;
}

} // namespace lanmsg
