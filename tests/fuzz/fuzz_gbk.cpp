// Any bytes: decoding never crashes, a stream split anywhere decodes like the
// whole, and what decodes cleanly encodes back to the same bytes.
#include "common/gbk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype at = std::min<qsizetype>(data[0], bytes.size());

    const QString whole = gbk::decode(bytes);
    gbk::StreamDecoder d;
    QString parts = d.decode(bytes.first(at));
    parts += d.decode(bytes.sliced(at));
    parts += d.finish();
    if (parts != whole)
        std::abort();
    if (!whole.contains(QChar(0xFFFD)) && gbk::encode(whole) != bytes)
        std::abort();
    if (gbk::byteLength(whole) != gbk::encode(whole).size())
        std::abort();
    return 0;
}
