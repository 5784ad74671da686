#pragma once
// The content folder a school edits: articles and their catalogue, show.cfg,
// the version description and its package, the about, news and advert pages,
// the table of its own networks. Every answer is read from the folder as it
// is now, so an edit shows at the next request; a file is read again only
// when its size, time or inode changed.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace websvc
{

struct Article {
    QString fileId; // the article's id in the ranking: never reuse one
    QString title;
    int minutes = 0; // 0: no limit, which the client makes 50 minutes
    int testOnly = 0;
    QString date;
    QString file; // the GBK text in articles/
    int limitMinutes() const { return minutes == 0 ? 50 : minutes; }
};

struct SiteSettings {
    QString page; // the page address of the site-selection answer
    QString data; // its data address
    QString base; // the address the pupils' browsers reach this service at
    int ratePerMinute = 10;
    int rateBurst = 20;
};

class ContentFolder
{
  public:
    explicit ContentFolder(QString home);

    const QString &home() const { return m_home; }
    QString path(const QString &relative) const;

    // The bytes of a file below the folder; nothing when it is missing.
    std::optional<QByteArray> read(const QString &relative);

    // The file's SHA-256 in hex, computed again only when the file changed.
    std::optional<QByteArray> sha256(const QString &relative);

    // articles/articles.cfg: sections ARTICLE1, ARTICLE2, ... up to the first
    // without a title; entries without a fileid are left out.
    const std::vector<Article> &articles();
    const Article *article(const QString &fileId);
    // Number of characters of an article's text, nothing when it is missing.
    std::optional<qsizetype> articleLength(const Article &article);

    // netlist.cfg as the client reads it, GBK with CR LF.
    QByteArray netlist();

    SiteSettings settings();

    // The name the school gave the network the address belongs to; the
    // narrowest range wins. Empty when no range holds it.
    QString locationOf(const QHostAddress &address);

  private:
    struct Stamp {
        qint64 size = -1;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp &) const = default;
    };
    std::optional<Stamp> stamp(const QString &absolutePath) const;

    struct CachedFile {
        Stamp stamp;
        QByteArray bytes;
    };
    struct IpRange {
        quint32 first = 0;
        quint32 last = 0;
        QString name;
    };

    QString m_home;
    std::map<QString, CachedFile> m_files;
    std::map<QString, CachedFile> m_hashes;
    std::optional<Stamp> m_catalogueStamp;
    std::vector<Article> m_articles;
    QByteArray m_netlist;
    std::map<QString, std::pair<Stamp, qsizetype>> m_lengths;
    std::optional<Stamp> m_settingsStamp;
    SiteSettings m_settings;
    std::optional<Stamp> m_ipStamp;
    std::vector<IpRange> m_ipRanges;
};

// The article catalogue as the netlist.cfg sections FILE1..FILEn.
QByteArray netlistBytes(const std::vector<Article> &articles);
// Where the client fetches an article's text.
QString articleAddress(const Article &article);

} // namespace websvc
