// Any text as a rank record: decoding never crashes, and whatever decodes is
// exactly what encoding writes again, up to the random separator letters.
#include "common/rankrecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

QString separatorsAsA(QString s)
{
    for (QChar &c : s)
        if (c >= u'a' && c <= u'f')
            c = u'a';
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString encoded = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const rank::DecodedText text = rank::decodeText(encoded);
    if (text.refusal != rank::Refusal::None)
        return 0;
    QRandomGenerator random(1);
    if (separatorsAsA(rank::encodeText(text.text, random)) != separatorsAsA(encoded))
        std::abort();
    const rank::DecodedRecord record = rank::decode(encoded);
    if (record.ok() && record.record.text() != text.text)
        std::abort();
    return 0;
}
