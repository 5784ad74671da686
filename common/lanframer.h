#pragma once
// Turns the byte stream of one exam connection into whole messages.
//
// TCP may split one send over several reads or join several sends into one,
// so the server cannot treat a read as a message. The framer knows how many
// fields each client keyword carries and emits a message only when all of its
// "#"s have arrived. Bytes before a "#" and unknown keywords are skipped, so
// junk never wedges a connection. The caller drops a connection whose pending
// input grows past kMaxPending without completing a message.
//
// Works on raw bytes: in GBK no second byte of a character is "#", so fields
// are cut before they are decoded and a split character is never corrupted.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace lanmsg
{

struct FramedMessage {
    QString keyword;
    QStringList fields; // exactly the keyword's field count, decoded from GBK
};

class Framer
{
  public:
    static constexpr qsizetype kMaxPending = 64 * 1024;

    enum class Status { Ok, Overflow };

    // Appends bytes and moves every complete message to out, in order.
    // Overflow: more than kMaxPending bytes wait without forming a message.
    Status feed(QByteArrayView bytes, QList<FramedMessage> &out);

    qsizetype pendingBytes() const { return m_buf.size() - m_head; }
    // Bytes thrown away so far as junk or unknown keywords.
    qsizetype skippedBytes() const { return m_skipped; }

    // Field count of a client keyword, or -1 when the keyword is unknown.
    static int fieldCount(QByteArrayView keyword);

  private:
    void drop(qsizetype n);
    void compact();

    QByteArray m_buf;
    qsizetype m_head = 0; // start of the unconsumed bytes in m_buf
    // Scan state of the message that starts at m_head, so a slow trickle of
    // bytes is looked at once, not once per read.
    qsizetype m_scan = 0;      // offset (from m_head) up to which "#"s are counted
    QList<qsizetype> m_hashes; // offsets of the "#"s found so far
    qsizetype m_skipped = 0;
};

} // namespace lanmsg
