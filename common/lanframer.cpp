#include "common/lanframer.h"

#include "common/gbk.h"

namespace lanmsg
{
namespace
{

struct Keyword {
    QByteArrayView name;
    int fields;
};

constexpr Keyword kKeywords[] = {
    {"LOGIN", 4}, {"GETPAPER", 1}, {"CONTINUE", 0}, {"SCORE", 9}, {"QUIT", 1},
};

bool isKeywordPrefix(QByteArrayView partial)
{
    for (const Keyword &k : kKeywords)
        if (k.name.startsWith(partial))
            return true;
    return false;
}

} // namespace

int Framer::fieldCount(QByteArrayView keyword)
{
    for (const Keyword &k : kKeywords)
        if (k.name == keyword)
            return k.fields;
    return -1;
}

void Framer::drop(qsizetype n)
{
    m_head += n;
    m_scan = 0;
    m_hashes.clear();
}

void Framer::compact()
{
    // Drop consumed bytes once they are the larger part, keeping appends amortised O(1).
    if (m_head > 0 && m_head * 2 >= m_buf.size()) {
        m_buf.remove(0, m_head);
        m_head = 0;
    }
}

Framer::Status Framer::feed(QByteArrayView bytes, QList<FramedMessage> &out)
{
    m_buf.append(bytes.data(), bytes.size());

    for (;;) {
        const QByteArrayView rest = QByteArrayView(m_buf).sliced(m_head);
        if (m_hashes.isEmpty()) {
            // Junk before the first "#" can never be part of a message.
            const qsizetype first = rest.indexOf('#');
            if (first < 0) {
                m_skipped += rest.size();
                drop(rest.size());
                break;
            }
            if (first > 0) {
                m_skipped += first;
                drop(first);
                continue;
            }
            m_hashes.append(0);
            m_scan = 1;
        }

        // Count "#"s from where the last read stopped.
        const QByteArrayView msg = QByteArrayView(m_buf).sliced(m_head);
        int needed = -1;
        auto keywordOf = [&] { return msg.sliced(1, m_hashes[1] - 1); };
        bool stalled = false;
        for (;;) {
            if (m_hashes.size() >= 2 && needed < 0) {
                needed = fieldCount(keywordOf());
                if (needed < 0)
                    break; // unknown keyword
            }
            if (needed >= 0 && m_hashes.size() == needed + 2)
                break; // complete
            const qsizetype next = msg.indexOf('#', m_scan);
            if (next < 0) {
                m_scan = msg.size();
                stalled = true;
                break;
            }
            m_hashes.append(next);
            m_scan = next + 1;
        }

        if (stalled) {
            // A keyword still being typed in that cannot become a known one is junk.
            if (m_hashes.size() == 1 && !isKeywordPrefix(msg.sliced(1))) {
                m_skipped += msg.size();
                drop(msg.size());
            }
            break;
        }

        if (needed < 0) {
            // Unknown keyword: skip it but keep its closing "#", which may open a real message.
            const qsizetype n = m_hashes[1];
            m_skipped += n;
            drop(n);
            continue;
        }

        FramedMessage m;
        m.keyword = QString::fromLatin1(keywordOf());
        for (int i = 0; i < needed; ++i) {
            const qsizetype from = m_hashes[i + 1] + 1;
            m.fields << gbk::decode(msg.sliced(from, m_hashes[i + 2] - from));
        }
        const qsizetype used = m_hashes.last() + 1;
        out.append(std::move(m));
        drop(used);
    }

    compact();
    return pendingBytes() > kMaxPending ? Status::Overflow : Status::Ok;
}

} // namespace lanmsg
