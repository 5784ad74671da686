#pragma once
// What the fuzz targets share: a failed property names itself before the
// abort, chunk plans for byte streams, and what a text becomes on the wire.

#include "common/gbk.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_EXPECT(...)                                                                                     \
    do {                                                                                                     \
        if (!(__VA_ARGS__)) {                                                                                \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #__VA_ARGS__);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz
{

// Read sizes as TCP might deliver them: a plan from two bytes; the low four
// bits of the first give the largest read (1 to 32768 bytes).
class Chunks
{
  public:
    Chunks(uint8_t a, uint8_t b) : m_state(0x9E3779B9u ^ (uint32_t(a) << 8) ^ b), m_max(1u << (a & 15)) {}

    qsizetype next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return qsizetype(1 + m_state % m_max);
    }

  private:
    uint32_t m_state;
    uint32_t m_max;
};

// A text as the other end reads it: unencodable characters arrive as '?'.
inline QString wire(const QString &text)
{
    return gbk::decode(gbk::encode(text));
}

inline QByteArrayView bytesOf(const uint8_t *data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzz
