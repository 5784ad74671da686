#pragma once
// GBK (code page 936, the Windows variant): every file, INI value and socket
// byte of the product is in this encoding.
//
// The code tables are taken once from ICU's "GBK" converter; after that every
// call is a table look-up, so per-keystroke and per-packet use stays cheap and
// the split rules (which bytes lead, which trail) are ours, not the converter's.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace gbk
{

// Whole texts. Characters GBK cannot hold become '?', as the Windows
// conversion does; invalid or truncated bytes decode to U+FFFD.
QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

// True when the character's GBK form is two bytes (all of GB2312 and the
// GBK extensions); false for ASCII, for the euro sign (0x80) and for
// characters GBK cannot encode, surrogates included.
bool isDoubleByte(char16_t ch);

// The character's GBK code as a signed 16-bit number: a single byte counts its
// value, a double-byte character its two-byte code with the lead byte high
// ("用" = 0xD3C3 = -11325). A character GBK cannot encode counts as '?' (63).
qint16 signedCode(char16_t ch);

// Number of bytes of the text's GBK form ('?' for unencodable characters).
qsizetype byteLength(QStringView text);

// Index into text of the longest prefix whose GBK form fits in maxBytes,
// never splitting a double-byte character.
qsizetype prefixFittingBytes(QStringView text, qsizetype maxBytes);

// Decoder for a byte stream that arrives in chunks (TCP reads): a lead byte at
// the end of one chunk is kept and joined with the first byte of the next, so
// a double-byte character split across two reads is decoded once, whole.
class StreamDecoder
{
  public:
    QString decode(QByteArrayView chunk);
    // Ends the stream: a lead byte still pending decodes to U+FFFD.
    QString finish();
    bool hasPendingByte() const { return m_pending >= 0; }

  private:
    int m_pending = -1;
};

} // namespace gbk
