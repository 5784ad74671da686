// Any bytes, any chunking: the framer never crashes, emits only whole known
// messages, and gives the same messages whether the input comes whole or split.
#include "common/lanframer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t cut = data[0] % (size);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    lanmsg::Framer whole;
    QList<lanmsg::FramedMessage> a;
    whole.feed(bytes, a);

    lanmsg::Framer split;
    QList<lanmsg::FramedMessage> b;
    const qsizetype at = std::min<qsizetype>(qsizetype(cut), bytes.size());
    split.feed(bytes.first(at), b);
    split.feed(bytes.sliced(at), b);

    if (a.size() != b.size())
        std::abort();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].keyword != b[i].keyword || a[i].fields != b[i].fields)
            std::abort();
        if (lanmsg::Framer::fieldCount(a[i].keyword.toLatin1()) != a[i].fields.size())
            std::abort();
    }
    if (whole.pendingBytes() != split.pendingBytes())
        std::abort();
    return 0;
}
