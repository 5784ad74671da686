/*
 * Turns the bytes of an article file, a downloaded article or an exam paper's text into the text
 * to copy, and finds where article files live. joinLines decodes GBK and drops line ends,
 * randomStart can cut the text down to a suffix, and the two normalise functions widen, substitute
 * and filter the characters. The folder helpers fall back to the user's writable folder when the
 * program folder is read-only.
 */
#include "client/engine/articletext.h"

#include "common/gbk.h"
#include "common/programfolder.h"
#include "common/textnorm.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace articletext
{

QString endMarker(qint64 loadCount)
{
    // The count is taken after it is raised, so the first load (count 1) gets "全文结束。" and the
    // second gets "本文结束。".
    return loadCount % 2 != 0 ? QStringLiteral("全文结束。") : QStringLiteral("本文结束。");
}

QString paperEndMarker()
{
    return QStringLiteral("全文结束。");
}

QString joinLines(QByteArrayView bytes)
{
    const QString text = gbk::decode(bytes);
    // A CR ends a line; the LF of a CR LF pair goes with it.
    QString joined;
    joined.reserve(text.size());
    // For "ab\r\ncd" the loop appends a and b, skips both the CR and the LF, then appends c and d,
    // giving "abcd".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            continue;
        }
        joined.append(text[i]);
    }
    return joined;
}

qsizetype randomStartLength(qsizetype length, double r)
{
    const double half = double(length) / 2.0;
    // Worked: length 10 and r = 0.3 give floor(5 × 0.3 + 5) = 6, so the last 6 characters stay.
    // The clamp keeps a draw outside [0, 1) within the text.
    const qsizetype n = qsizetype(std::floor(half * r + half));
    return std::clamp<qsizetype>(n, 0, length);
}

QString randomStart(const QString &text, double r)
{
    return text.right(randomStartLength(text.size(), r));
}

namespace
{

QString finish(QString s, bool noSpace)
{
    s.replace(u'\\', QStringLiteral("、"));
    if (noSpace)
        s.remove(QChar(u'　'));
    return textnorm::keepDoubleByte(s);
}

} // namespace

QString normaliseLocal(QStringView joined, bool noSpace)
{
    return finish(textnorm::removeCrLf(textnorm::toFullWidth(joined)), noSpace);
}

QString normaliseInternet(QStringView downloaded, bool noSpace)
{
    QString s = downloaded.toString();
    // Half-width spaces are removed before the widening step, so none of them can reach the
    // full-width stage.
    s.remove(QChar(u' '));
    s = textnorm::removeCrLf(textnorm::toFullWidth(s));
    s.replace(u'\\', QStringLiteral("、"));
    // The two characters dropped are counted after spaces and CR LF pairs are gone, so they are
    // the first two characters that remain.
    if (s.size() > 2)
        s.remove(0, 2);
    if (noSpace)
        s.remove(QChar(u'　'));
    return textnorm::keepDoubleByte(s);
}

QString articleFolder()
{
    QDir home(programfolder::path());
    QString folder = QStringLiteral("Files");
    // When no entry is named exactly "Files", the last directory whose name matches "files" in any
    // case is used. With none, the path still ends in "Files".
    if (!home.exists(folder)) {
        const QStringList dirs = home.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &d : dirs)
            if (d.compare(QLatin1String("files"), Qt::CaseInsensitive) == 0)
                folder = d;
    }
    return home.filePath(folder);
}

QString writableArticleFolder()
{
    return programfolder::isWritable() ? articleFolder()
                                       : programfolder::writableFolder() + QStringLiteral("/Files");
}

std::optional<QByteArray> readArticleFile(const QString &fileName)
{
    QFile f(articleFolder() + u'/' + fileName);
    // The user's folder is tried only when the file is missing here and the program folder cannot
    // be written.
    if (!f.exists() && !programfolder::isWritable())
        f.setFileName(writableArticleFolder() + u'/' + fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace articletext
