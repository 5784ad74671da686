/*
 * Builds a temporary content folder holding four articles, an empty RankStore inside it and a
 * websvc::WebService listening on a free local port. Of the four articles, one has no fileid or
 * file, and one is test-only with 0 minutes. request() sends raw bytes on a new socket, pumps
 * until the reply is complete by Content-Length or by the server closing, then parses the status,
 * lower-cased headers and body. Construction must succeed in opening the store before request()
 * has a port to use. Each request is independent, since it opens and drops its own connection.
 */
#pragma once
// A web service on 127.0.0.1 over a content folder the test writes, and a raw
// HTTP client for byte-exact answers. Server and client share the test's
// thread, so waits pump the event loop.

#include "common/gbk.h"
#include "support/pump.h"
#include "websvc/core/webservice.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// status stays 0 when no header block arrives.
struct HttpReply {
    int status = 0;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first. On a failed open, ASSERT_TRUE returns from this function,
    // and the test is marked failed.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// GBK with CR LF, as the content folder holds its texts.
inline QByteArray gbkLines(const char *utf8)
{
    // Line ends are turned into CR LF before GBK encoding, so a raw string literal can be written
    // with plain newlines.
    return gbk::encode(QString::fromUtf8(utf8).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
}

class ServiceFixture
{
    QTemporaryDir m_dir; // first: it outlives the database inside it

  public:
    // dbUrl empty: SQLite in the content folder.
    explicit ServiceFixture(const QString &dbUrl = QString())
    {
        const QString h = home();
        writeFile(h + QStringLiteral("/articles/articles.cfg"), gbkLines(R"([ARTICLE1]
title=秋天的校园
fileid=a1
minutes=10
testonly=0
date=2026-03-15
file=a1.txt
[ARTICLE2]
title=只供测试
fileid=a2
minutes=0
testonly=1
date=2026-04-01
file=a2.txt
[ARTICLE3]
title=没有编号的文章
minutes=5
[ARTICLE4]
title=水的旅行
fileid=a4
minutes=5
testonly=0
date=2026-04-02
file=a4.txt
)"));
        // An indent of two ideographic spaces, then one sentence repeated 80 times: 2 + 80 × 8 =
        // 642 characters, the same in all three files.
        QString text = QStringLiteral("　　");
        for (int i = 0; i < 80; ++i)
            text += QStringLiteral("秋天的校园很美。");
        writeFile(h + QStringLiteral("/articles/a1.txt"), gbk::encode(text));
        writeFile(h + QStringLiteral("/articles/a2.txt"), gbk::encode(text));
        writeFile(h + QStringLiteral("/articles/a4.txt"), gbk::encode(text));
        QString error;
        // A failed open adds a failure with the store's error, but construction goes on: folder is
        // still made, while service stays null and port stays 0.
        store = websvc::RankStore::open(dbUrl, h, &error);
        if (!store)
            ADD_FAILURE() << error.toStdString();
        folder = std::make_unique<websvc::ContentFolder>(h);
        if (store) {
            service = std::make_unique<websvc::WebService>(*folder, *store);
            service->setLog([this](const QString &line) { log.append(line); });
            // Port 0 lets the system pick a free port; listen returns the one chosen.
            port = service->listen(QHostAddress::LocalHost, 0);
        }
    }

    QString home() const { return m_dir.path(); }

    // One request on its own connection; the whole answer, parsed.
    HttpReply request(const QByteArray &raw)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QByteArray got;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
        bool closed = false;
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
        socket.write(raw);
        HttpReply r;
        // Without the blank line after the headers, only a closed connection ends the wait. The
        // headers are parsed once, guarded by status 0. Without Content-Length, the reply ends
        // when the connection closes. Otherwise it needs that many bytes after the four-byte
        // separator: with the separator at 100 and length 10, got must hold 114 bytes.
        const auto complete = [&] {
            const qsizetype end = got.indexOf("\r\n\r\n");
            if (end < 0)
                return closed;
            if (r.status == 0) {
                const QList<QByteArray> lines = got.left(end).split('\n');
                // The second space-separated field of the status line, as 200 in "HTTP/1.1 200
                // OK".
                r.status = lines[0].split(' ').value(1).toInt();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    // Lines with no colon, or starting with one, are skipped. trimmed() removes
                    // the CR left by splitting on LF.
                    if (colon > 0)
                        r.headers[lines[i].left(colon).trimmed().toLower()] =
                            lines[i].mid(colon + 1).trimmed();
                }
            }
            const auto length = r.headers.find("content-length");
            if (length == r.headers.end())
                return closed;
            return got.size() - end - 4 >= length->second.toLongLong();
        };
        // The first 200 bytes of the request go into the failure message, to tell which request
        // stalled.
        EXPECT_TRUE(pumpUntil(complete)) << raw.left(200).toStdString();
        const qsizetype end = got.indexOf("\r\n\r\n");
        // The body is everything after the headers, including any bytes beyond Content-Length.
        if (end >= 0)
            r.body = got.mid(end + 4);
        return r;
    }

    HttpReply get(const QString &target)
    {
        // The Host header matches the listening port, as hostHeader() builds it.
        return request("GET " + target.toUtf8() + " HTTP/1.1\r\nHost: " + hostHeader() + "\r\n\r\n");
    }

    QByteArray hostHeader() const { return "127.0.0.1:" + QByteArray::number(port); }
    QByteArray base() const { return "http://" + hostHeader(); }

    std::unique_ptr<websvc::RankStore> store;
    std::unique_ptr<websvc::ContentFolder> folder;
    std::unique_ptr<websvc::WebService> service;
    quint16 port = 0;
    QStringList log;
};
