// Any file as an article (client) and as a paper file (server), read from a
// folder of this process. Loading: the file reads back whole, line joining
// agrees when the file is split at a line end, the random start keeps a
// suffix from the first half, and the text to copy holds only double-byte
// GBK characters, survives the wire unchanged and normalises to itself.
// Paper: reading the file drops every line break and half-width comma; the
// cleaned text is wire-safe and clean again is a no-op; cutting it gives
// pieces of at most 300 characters that join back to it.
#include "client/engine/articletext.h"
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "fuzzsupport.h"
#include "server/core/paperconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

const QString kFileName = QStringLiteral("文章.txt");

QString articleFolder()
{
    static QTemporaryDir home;
    static const bool made = [] {
        programfolder::setPath(home.path());
        return QDir(home.path()).mkpath(QStringLiteral("Files"));
    }();
    FUZZ_EXPECT(made);
    return home.filePath(QStringLiteral("Files"));
}

bool write(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes.data(), bytes.size()) == bytes.size();
}

// Only double-byte GBK characters: nothing the wire or the keyboard could take apart.
void checkCopyable(const QString &text)
{
    for (QChar c : text)
        FUZZ_EXPECT(gbk::isDoubleByte(c.unicode()));
    FUZZ_EXPECT(fuzz::wire(text) == text);
}

void checkLoading(QByteArrayView bytes)
{
    const QString joined = articletext::joinLines(bytes);
    FUZZ_EXPECT(!joined.contains(u'\r'));
    // A file split just after a line end joins like the whole: nothing of one
    // line reaches into the next.
    const qsizetype cr = bytes.indexOf('\r', bytes.size() / 2);
    if (cr >= 0) {
        const qsizetype at = cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? cr + 2 : cr + 1;
        FUZZ_EXPECT(articletext::joinLines(bytes.first(at)) + articletext::joinLines(bytes.sliced(at)) ==
                    joined);
    }

    const double r = double(bytes.size() % 1000) / 1000.0;
    const QString start = articletext::randomStart(joined, r);
    FUZZ_EXPECT(joined.endsWith(start));
    FUZZ_EXPECT(start.size() >= joined.size() / 2 && start.size() <= joined.size());

    // One switch setting per input: the texts are long and each pass is costly.
    const bool noSpace = bytes.size() % 2 != 0;
    const QString local = articletext::normaliseLocal(joined, noSpace);
    checkCopyable(local);
    FUZZ_EXPECT(!noSpace || !local.contains(QChar(u'　')));
    FUZZ_EXPECT(articletext::normaliseLocal(local, noSpace) == local);
    const QString internet = articletext::normaliseInternet(joined, noSpace);
    checkCopyable(internet);
    FUZZ_EXPECT(!noSpace || !internet.contains(QChar(u'　')));
}

void checkPaper(const QString &path)
{
    QString raw;
    FUZZ_EXPECT(PaperConfig::readPaperFile(path, &raw));
    FUZZ_EXPECT(!raw.contains(u'\n') && !raw.contains(u','));

    const QString cleaned = PaperConfig::clean(raw);
    checkCopyable(cleaned);
    FUZZ_EXPECT(PaperConfig::clean(cleaned) == cleaned);

    const QStringList pieces = lanmsg::cutPaper(cleaned);
    FUZZ_EXPECT(pieces.join(QString()) == cleaned + QLatin1String(lanmsg::kPaperEnd));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString body = i + 1 < pieces.size() ? pieces[i] : pieces[i].chopped(2);
        FUZZ_EXPECT(body.size() <= lanmsg::kPieceChars);
        FUZZ_EXPECT(!body.contains(u'#') && !body.contains(u'$'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    const QString path = QDir(articleFolder()).filePath(kFileName);
    if (!write(path, bytes))
        return 0;

    const auto read = articletext::readArticleFile(kFileName);
    FUZZ_EXPECT(read && *read == bytes);
    checkLoading(bytes);
    checkPaper(path);
    return 0;
}
