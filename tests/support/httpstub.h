#pragma once
// A small HTTP server on 127.0.0.1 for the web tests: it answers fixed bodies
// and can misbehave the ways real servers do (stall, trickle, drop the
// connection, send no length), and it keeps every request head byte for byte
// so a test can check what a client really sent.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

struct HttpStubReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // sent after the status line
    bool contentLength = true;                    // false: the body ends when the connection closes
    bool stall = false;                           // read the request, never answer
    qsizetype dropAfter = -1;                     // close after this many body bytes, short of the length
    int delayMs = 0;                              // before the status line
    int pieceBytes = 0;                           // > 0: the body in pieces of this size ...
    int pieceDelayMs = 0;                         // ... this far apart
};

class HttpStub
{
  public:
    HttpStub()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                accept(socket);
        });
    }

    quint16 port() const { return server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // The reply for a path (the request target without its query); anything
    // else gets 404.
    void route(const QByteArray &path, const HttpStubReply &reply) { routes.insert(path, reply); }

    // Every request head received (request line and headers, up to and
    // including the blank line), in arrival order.
    const QList<QByteArray> &requests() const { return heads; }
    // The request targets as sent (path and query).
    QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const QByteArray &head : heads)
            out << head.left(head.indexOf("\r\n")).split(' ').value(1);
        return out;
    }
    int hits(const QByteArray &path) const
    {
        int n = 0;
        for (const QByteArray &t : targets())
            n += t.left(t.indexOf('?') < 0 ? t.size() : t.indexOf('?')) == path;
        return n;
    }

  private:
    void accept(QTcpSocket *socket)
    {
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
            pending->append(socket->readAll());
            const qsizetype end = pending->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = pending->left(end + 4);
            pending->remove(0, end + 4);
            heads << head;
            QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
            if (const qsizetype q = target.indexOf('?'); q >= 0)
                target.truncate(q);
            HttpStubReply reply;
            if (auto it = routes.constFind(target); it != routes.constEnd())
                reply = *it;
            else {
                reply.status = 404;
                reply.body = "not found";
            }
            if (reply.stall)
                return;
            QTimer::singleShot(reply.delayMs, socket, [socket, reply] { answer(socket, reply); });
        });
    }

    static void answer(QTcpSocket *socket, const HttpStubReply &reply)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nConnection: close\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        if (reply.contentLength)
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        socket->write(head + "\r\n");
        const QByteArray body = reply.dropAfter >= 0 ? reply.body.left(reply.dropAfter) : reply.body;
        if (reply.pieceBytes <= 0) {
            socket->write(body);
            finish(socket, reply);
            return;
        }
        sendPieces(QPointer<QTcpSocket>(socket), body, 0, reply);
    }

    static void sendPieces(QPointer<QTcpSocket> socket, QByteArray body, qsizetype from, HttpStubReply reply)
    {
        if (!socket)
            return;
        socket->write(body.mid(from, reply.pieceBytes));
        from += reply.pieceBytes;
        if (from >= body.size()) {
            finish(socket, reply);
            return;
        }
        QTimer::singleShot(reply.pieceDelayMs, socket,
                           [socket, body, from, reply] { sendPieces(socket, body, from, reply); });
    }

    // A dropped body is one that ends short of its length: the close itself
    // is the same.
    static void finish(QTcpSocket *socket, const HttpStubReply &) { socket->disconnectFromHost(); }

    QTcpServer server;
    QHash<QByteArray, HttpStubReply> routes;
    QList<QByteArray> heads;
};
