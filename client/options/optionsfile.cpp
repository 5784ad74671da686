/*
 * Wraps the INI helpers for options.cfg. The key readers and the writer all use the [OPTION]
 * section, while webBaseAddress reads [WEB] base.
 */
#include "client/options/optionsfile.h"

#include "common/ini.h"

namespace options
{
namespace
{

QString section()
{
    return QString::fromLatin1(kSection);
}

QString file()
{
    return QString::fromLatin1(kFile);
}

} // namespace

QString readText(const char *key)
{
    return ReadIniText(section(), QString::fromLatin1(key), file());
}

qint32 readInt(const char *key)
{
    return ReadIniInt(section(), QString::fromLatin1(key), file());
}

std::optional<qint64> readNumber(const char *key)
{
    const QString t = readText(key);
    qsizetype i = 0;
    // The shape is checked before ini::leadingInt runs. For example, " -12x" passes and yields
    // -12, while "", "abc" or a lone "-" give nothing.
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t'))
        ++i;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i >= t.size() || t[i] < u'0' || t[i] > u'9')
        return std::nullopt;
    return ini::leadingInt(t);
}

quint32 readColour(const char *key, quint32 fallback)
{
    const auto v = readNumber(key);
    // The value passes through qint32 before becoming unsigned, so a stored -1 reads as
    // 0xFFFFFFFF.
    return v ? quint32(qint32(*v)) : fallback;
}

void write(const char *key, const QString &value)
{
    WriteIniText(section(), QString::fromLatin1(key), value, file());
}

QString webBaseAddress()
{
    QString base =
        ReadIniText(QString::fromLatin1(kWebSection), QString::fromLatin1(kWebBaseKey), file()).trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base.isEmpty() ? defaultWebBase() : base;
}

} // namespace options
