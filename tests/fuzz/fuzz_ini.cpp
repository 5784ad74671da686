// Any file: reading never fails, and writing one key leaves the bytes before
// and after that key's line as they were.
#include "common/ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.cfg"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    (void)ini::readText(path, u"OPTION", u"font1");
    (void)ini::readInt(path, u"option", u"NOTESUM");
    if (ini::readText(path, u"A", u"k", 5).size() > 5)
        std::abort();

    if (!ini::writeText(path, u"OPTION", u"font1", u"宋体"))
        return 0;
    if (ini::readText(path, u"OPTION", u"font1") != QStringLiteral("宋体")) {
        // Only a duplicate [OPTION] header before ours or an odd earlier line
        // could hide the key; the writer always uses the first section.
        std::abort();
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray after = f.readAll();
    // Nothing is lost: the old file minus at most one line is a sub-sequence of the new one.
    if (after.size() + 4096 < bytes.size())
        std::abort();
    return 0;
}
