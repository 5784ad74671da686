// Any bytes as the pinyin code list, and their second half (from a line start)
// as the five-stroke list, in a program folder of this process. The look-up
// agrees with a plain reading of the lists (line ends made uniform, lines
// split, the first of the first maxLines lines that starts with the
// character's GBK bytes), and the hint shows a five-stroke code only for a
// character found in the pinyin list.
#include "client/engine/codehint.h"
#include "common/gbk.h"
#include "common/programfolder.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace
{

// The lists split into lines once; each look-up then only compares starts.
QList<QByteArray> plainLines(QByteArray list)
{
    list.replace("\r\n", "\n");
    list.replace('\r', '\n');
    return list.split('\n');
}

std::optional<QString> plainLookUp(const QList<QByteArray> &lines, QChar ch, int maxLines)
{
    const QByteArray key = gbk::encode(QStringView(&ch, 1));
    if (key.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < std::min<qsizetype>(maxLines, lines.size()); ++i)
        if (lines[i].startsWith(key))
            return gbk::decode(QByteArrayView(lines[i]).sliced(key.size()));
    return std::nullopt;
}

bool write(const QString &name, QByteArrayView bytes)
{
    QFile f(programfolder::file(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    programfolder::setPath(home.path());

    const QByteArray pinyin(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype half = pinyin.indexOf('\n', pinyin.size() / 2);
    const QByteArray wubi = half < 0 ? QByteArray() : pinyin.sliced(half + 1);
    if (!write(QStringLiteral("winpy.db"), pinyin) || !write(QStringLiteral("winwb.db"), wubi))
        return 0;

    // The first character of some lines (those the lists hold), one that
    // lists lack, and the replacement character of undecodable bytes. Each
    // query reads both lists whole: a few keep the runs fast.
    QString queries = QStringLiteral("a\uFFFD");
    for (qsizetype pos = 0, n = 0; pos >= 0 && pos < pinyin.size() && n < 4; ++n) {
        queries +=
            gbk::decode(QByteArrayView(pinyin).sliced(pos, std::min<qsizetype>(2, pinyin.size() - pos)))
                .left(1);
        pos = pinyin.indexOf('\n', pos + (pinyin.size() / 5 + 1));
        pos = pos < 0 ? pos : pos + 1;
    }

    const QList<QByteArray> pinyinLines = plainLines(pinyin), wubiLines = plainLines(wubi);
    const int fewLines = 1 + int(size % 5);
    for (QChar q : queries) {
        FUZZ_EXPECT(codehint::lookUp(QStringLiteral("winpy.db"), q, fewLines) ==
                    plainLookUp(pinyinLines, q, fewLines));
        const auto py = plainLookUp(pinyinLines, q, codehint::kPinyinLines);
        const auto wb = plainLookUp(wubiLines, q, codehint::kWubiLines);
        FUZZ_EXPECT(codehint::lookUp(QStringLiteral("winwb.db"), q, codehint::kWubiLines) == wb);

        const codehint::Hint hint = codehint::find(QString(q) + QStringLiteral("后"));
        FUZZ_EXPECT(hint.word == QString(q) + QStringLiteral("后"));
        FUZZ_EXPECT(hint.pinyin == py.value_or(QString()));
        FUZZ_EXPECT(hint.wubi == (py ? wb.value_or(QString()) : QString()));
    }
    return 0;
}
