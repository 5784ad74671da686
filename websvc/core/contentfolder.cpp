/*
 * Serves a site's content folder through caches keyed by a file stamp (size, modification time in
 * nanoseconds, inode), so a file is read again only after it changes or is replaced. read and
 * sha256 cache bytes and digests per relative path; articles parses the catalogue into checked
 * Article entries and rebuilds the GBK netlist from them; articleLength caches decoded lengths per
 * id; settings and locationOf parse site.cfg and the IP table again when their stamps differ. A
 * missing file has no stamp, and two missing stamps compare equal, so an absent file is not parsed
 * again.
 */
#include "websvc/core/contentfolder.h"

#include "common/gbk.h"
#include "common/ini.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

namespace websvc
{

namespace
{

const QString kCatalogue = QStringLiteral("articles/articles.cfg");
const QString kSettings = QStringLiteral("site.cfg");
const QString kIpTable = QStringLiteral("ip2city.txt");
constexpr int kMaxArticles = 100; // the client reads FILE1 to FILE100

// ASCII letters, digits, '-' and '_' only; other letters are refused.
bool isIdCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_';
}

// A file name for the client (it saves the article as title + ".txt").
QString plainTitle(QString title)
{
    // Removes each of these characters, so "a/b:c" becomes "abc".
    for (const QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        title.remove(c);
    return title;
}

// The address in host byte order, or nullopt for text that is not a valid IPv4 address.
std::optional<quint32> ipv4(const QString &text)
{
    QHostAddress a;
    if (!a.setAddress(text.trimmed()))
        return std::nullopt;
    bool ok = false;
    const quint32 v = a.toIPv4Address(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

} // namespace

ContentFolder::ContentFolder(QString home) : m_home(std::move(home)) {}

QString ContentFolder::path(const QString &relative) const
{
    return m_home + u'/' + relative;
}

// Anything but a regular file, such as a folder, counts as missing. Replacing a file by rename
// changes the inode even when size and time match.
std::optional<ContentFolder::Stamp> ContentFolder::stamp(const QString &absolutePath) const
{
    struct stat st;
    if (::stat(QFile::encodeName(absolutePath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 quint64(st.st_ino)};
}

// A file that has gone is also dropped from the cache; a cached copy is returned only while its
// stamp still matches.
std::optional<QByteArray> ContentFolder::read(const QString &relative)
{
    const QString full = path(relative);
    const auto now = stamp(full);
    if (!now) {
        m_files.erase(relative);
        return std::nullopt;
    }
    auto it = m_files.find(relative);
    if (it != m_files.end() && it->second.stamp == *now)
        return it->second.bytes;
    QFile f(full);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    CachedFile cached{*now, f.readAll()};
    // A package of many megabytes is read at each download instead of held.
    if (cached.bytes.size() > 4 * 1024 * 1024)
        return cached.bytes;
    return m_files.insert_or_assign(relative, std::move(cached)).first->second.bytes;
}

// Lowercase hex digest, cached for files of any size, since only the 64 hex characters are kept.
std::optional<QByteArray> ContentFolder::sha256(const QString &relative)
{
    const QString full = path(relative);
    const auto now = stamp(full);
    if (!now)
        return std::nullopt;
    auto it = m_hashes.find(relative);
    if (it != m_hashes.end() && it->second.stamp == *now)
        return it->second.bytes;
    QFile f(full);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return std::nullopt;
    return m_hashes.insert_or_assign(relative, CachedFile{*now, hash.result().toHex()}).first->second.bytes;
}

// Parsed only when the catalogue's stamp changes; the decoded lengths are dropped with the old
// list.
const std::vector<Article> &ContentFolder::articles()
{
    const QString file = path(kCatalogue);
    const auto now = stamp(file);
    if (now == m_catalogueStamp)
        return m_articles;
    m_catalogueStamp = now;
    m_articles.clear();
    m_lengths.clear();
    // Stops at the first ARTICLEn without a title. An entry that fails the checks is skipped but
    // the loop goes on, so ARTICLE3 may become FILE2 in the netlist.
    for (int n = 1; now && n <= kMaxArticles; ++n) {
        const QString section = QStringLiteral("ARTICLE%1").arg(n);
        Article a;
        a.title = plainTitle(ini::readText(file, section, u"title"));
        if (a.title.isEmpty())
            break;
        a.fileId = ini::readText(file, section, u"fileid");
        a.minutes = ini::readInt(file, section, u"minutes");
        a.testOnly = ini::readInt(file, section, u"testonly");
        a.date = ini::readText(file, section, u"date");
        a.file = ini::readText(file, section, u"file");
        if (a.file.isEmpty())
            a.file = a.title + QStringLiteral(".txt");
        // The id travels in the rank record and in the article's address.
        const bool idOk = !a.fileId.isEmpty() && a.fileId.size() <= 32 &&
                          std::all_of(a.fileId.cbegin(), a.fileId.cend(), isIdCharacter);
        // The minutes must fit the range 0 to 32767, and the file name may have no '/' and must
        // not start with '.'.
        if (!idOk || a.minutes < 0 || a.minutes > 32767 || a.file.contains(u'/') || a.file.startsWith(u'.'))
            continue;
        m_articles.push_back(std::move(a));
    }
    m_netlist = netlistBytes(m_articles);
    return m_articles;
}

// The pointer is valid until articles() next parses a changed catalogue.
const Article *ContentFolder::article(const QString &fileId)
{
    for (const Article &a : articles())
        if (a.fileId == fileId)
            return &a;
    return nullptr;
}

// Counted in decoded characters, not bytes, and cached per id against the article file's own
// stamp.
std::optional<qsizetype> ContentFolder::articleLength(const Article &article)
{
    const QString relative = QStringLiteral("articles/") + article.file;
    const auto now = stamp(path(relative));
    if (!now)
        return std::nullopt;
    auto it = m_lengths.find(article.fileId);
    if (it != m_lengths.end() && it->second.first == *now)
        return it->second.second;
    const auto bytes = read(relative);
    if (!bytes)
        return std::nullopt;
    const qsizetype length = gbk::decode(*bytes).size();
    m_lengths.insert_or_assign(article.fileId, std::pair(*now, length));
    return length;
}

QByteArray ContentFolder::netlist()
{
    articles();
    return m_netlist;
}

SiteSettings ContentFolder::settings()
{
    const QString file = path(kSettings);
    const auto now = stamp(file);
    if (now == m_settingsStamp)
        return m_settings;
    m_settingsStamp = now;
    SiteSettings s;
    s.page = ini::readText(file, u"SITE", u"page");
    s.data = ini::readText(file, u"SITE", u"data");
    s.base = ini::readText(file, u"SITE", u"base");
    while (s.base.endsWith(u'/'))
        s.base.chop(1);
    if (const int v = ini::readInt(file, u"RANK", u"perminute"); v > 0)
        s.ratePerMinute = v;
    if (const int v = ini::readInt(file, u"RANK", u"burst"); v > 0)
        s.rateBurst = v;
    m_settings = s;
    return m_settings;
}

QString ContentFolder::locationOf(const QHostAddress &address)
{
    const QString file = path(kIpTable);
    const auto now = stamp(file);
    if (now != m_ipStamp) {
        m_ipStamp = now;
        m_ipRanges.clear();
        const auto bytes = read(kIpTable);
        const QStringList lines = bytes ? gbk::decode(*bytes).split(u'\n') : QStringList();
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            // Split at the first whitespace, so the name after it may itself contain spaces.
            const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
            if (space < 0)
                continue;
            const QString range = line.left(space);
            IpRange r;
            r.name = line.mid(space + 1).trimmed();
            // A dash at position 0 is not a range; such a text goes to the subnet parser.
            if (const qsizetype dash = range.indexOf(u'-'); dash > 0) {
                const auto first = ipv4(range.left(dash)), last = ipv4(range.mid(dash + 1));
                if (!first || !last || *first > *last)
                    continue;
                r.first = *first;
                r.last = *last;
            } else {
                // A single address becomes a /32, a range of one.
                const auto subnet =
                    QHostAddress::parseSubnet(range.contains(u'/') ? range : range + QStringLiteral("/32"));
                bool ok = false;
                const quint32 base = subnet.first.toIPv4Address(&ok);
                if (!ok || subnet.second < 0 || subnet.second > 32)
                    continue;
                const quint32 mask = subnet.second == 0 ? 0 : ~quint32(0) << (32 - subnet.second);
                r.first = base & mask;
                r.last = r.first | ~mask;
            }
            m_ipRanges.push_back(std::move(r));
        }
    }
    bool ok = false;
    const quint32 v = address.toIPv4Address(&ok);
    // Only IPv4 peers are looked up; other addresses give an empty name.
    if (!ok)
        return {};
    const IpRange *best = nullptr;
    for (const IpRange &r : m_ipRanges)
        if (v >= r.first && v <= r.last && (!best || r.last - r.first < best->last - best->first))
            best = &r;
    return best ? best->name : QString();
}

QString articleAddress(const Article &article)
{
    return QStringLiteral("/soft/veda/articles/") + article.fileId + QStringLiteral(".txt");
}

// Sections are numbered from 1 over the kept articles only, with CR LF line ends, and the whole
// text is encoded as GBK.
QByteArray netlistBytes(const std::vector<Article> &articles)
{
    QString text;
    int n = 0;
    for (const Article &a : articles) {
        ++n;
        // Concatenated, not arg(): a title may hold "%1".
        const QString eol = QStringLiteral("\r\n");
        text += QStringLiteral("[FILE") + QString::number(n) + u']' + eol;
        text += QStringLiteral("title=") + a.title + eol;
        text += QStringLiteral("timelen=") + QString::number(a.minutes) + eol;
        text += QStringLiteral("testonly=") + QString::number(a.testOnly) + eol;
        text += QStringLiteral("fileid=") + a.fileId + eol;
        text += QStringLiteral("date=") + a.date + eol;
        text += QStringLiteral("addr=") + articleAddress(a) + eol;
    }
    return gbk::encode(text);
}

} // namespace websvc
