#include "client/engine/codehint.h"

#include "common/gbk.h"
#include "common/programfolder.h"

#include <QFile>

namespace codehint
{

int panelColumn(qsizetype inputLength)
{
    const int x = int(inputLength % 38);
    return x >= 31 ? 30 : x;
}

std::optional<QString> lookUp(const QString &fileName, QChar ch, int maxLines)
{
    const QByteArray key = gbk::encode(QStringView(&ch, 1));
    QFile f(programfolder::file(fileName));
    if (key.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Compare the GBK bytes of each line's start, decoding only the line that
    // matches: the lists are long and F12 must answer at once.
    const QByteArray bytes = f.readAll();
    qsizetype pos = 0;
    for (int line = 0; line < maxLines && pos < bytes.size(); ++line) {
        qsizetype end = pos;
        // CR, LF and CR LF all end a line: the lists may come from either platform.
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView text(bytes.constData() + pos, end - pos);
        if (text.startsWith(key))
            return gbk::decode(text.sliced(key.size()));
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    return std::nullopt;
}

Hint find(const QString &word)
{
    Hint h;
    h.word = word;
    if (word.isEmpty())
        return h;
    const auto py = lookUp(QStringLiteral("winpy.db"), word[0], kPinyinLines);
    if (!py)
        return h;
    h.pinyin = *py;
    h.wubi = lookUp(QStringLiteral("winwb.db"), word[0], kWubiLines).value_or(QString());
    return h;
}

} // namespace codehint
