#pragma once
// Turns the byte stream from the exam server into whole replies.
//
// The server's sends may arrive split or joined. A LOGINOK is whole once its
// nine "#"s have arrived; a PAPER once the "$#" after its nine-"#" header has.
// Bytes are decoded only then: no GBK trail byte is "#" or "$", so a character
// split across reads stays whole. Bytes that start no reply are skipped up to
// the next "#"; a keyword still arriving is waited for.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace lanmsg
{

struct Reply {
    enum class Kind { LoginOk, Paper };
    Kind kind;
    // The whole reply: "#LOGINOK#...#" for readLoginOk, "#PAPER#...$#" for readPaper.
    QString text;
};

class ReplyFramer
{
  public:
    // A runaway peer: nothing whole can come of this much.
    static constexpr qsizetype kMaxPending = 8 * 1024 * 1024;

    struct Fed {
        // The bytes so far end inside a paper. The server sends the next piece
        // only when the client answers such a read with "#CONTINUE#".
        bool paperOpen = false;
        // More than kMaxPending bytes waited without forming a reply; they are gone.
        bool overflowed = false;
    };

    // Appends bytes and moves every whole reply to out, in order.
    Fed feed(QByteArrayView bytes, QList<Reply> &out);
    // Forgets every pending byte (a new connection).
    void clear();

    qsizetype pendingBytes() const { return m_buf.size() - m_head; }

  private:
    qsizetype afterNthHash(QByteArrayView rest, int n);
    qsizetype paperEnd(QByteArrayView rest);
    void drop(qsizetype n);

    QByteArray m_buf;
    qsizetype m_head = 0; // start of the unconsumed bytes in m_buf
    // Scan state of the reply at m_head (offsets from m_head), so a paper that
    // trickles in is looked at once, not once per read.
    int m_hashes = 0;        // "#"s counted so far, up to the reply's header
    qsizetype m_scan = 0;    // just past the last "#" counted, or where counting stopped
    qsizetype m_endScan = 0; // where the search for the paper's "$#" resumes
};

} // namespace lanmsg
