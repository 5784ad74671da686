#include "server/core/examservice.h"

#include "common/gbk.h"
#include "common/lanmsg.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"
#include "server/core/systemerrors.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

struct ExamService::Connection {
    QTcpSocket *socket = nullptr;
    lanmsg::Framer framer;
    QString ip;
    // The paper transfer of this connection: pieces still to send, and
    // whether the next one waits for the candidate's "#CONTINUE#".
    QStringList pieces;
    qsizetype nextPiece = 0;
    bool waitingForContinue = false;
};

ExamService::ExamService(ScoreTable *table, PaperConfig *paper, QObject *parent)
    : QObject(parent), m_table(table), m_paper(paper), m_server(new QTcpServer(this)),
      m_now([] { return QDateTime::currentDateTime(); })
{
    // A whole class connects at once when the teacher says "go".
    m_server->setListenBacklogSize(4096);
    m_server->setMaxPendingConnections(4096);
    connect(m_server, &QTcpServer::newConnection, this, &ExamService::acceptPending);
}

ExamService::~ExamService()
{
    for (auto &[socket, c] : m_connections) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QString ExamService::timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}

QString ExamService::now() const
{
    return timeText(m_now());
}

bool ExamService::start(int port, QString *error)
{
    if (m_server->isListening())
        return true;
    if (port < 0 || port > 65535) {
        if (error)
            *error = QStringLiteral("端口号 %1 不是有效的TCP端口（1-65535）。").arg(port);
        return false;
    }
    if (!m_server->listen(QHostAddress::Any, quint16(port))) {
        if (error)
            *error = systemerrors::socketText(m_server->serverError());
        return false;
    }
    return true;
}

void ExamService::stop()
{
    m_server->close();
    // Nobody connected and nobody left online: stopping only closes the port.
    // A candidate whose client vanished still has an online row, and it is
    // that row the stop marks "断线".
    const bool anyone = !m_connections.empty() || m_table->hasOnlineRow();
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto &[socket, c] : connections) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (anyone) {
        m_table->markAllDisconnected();
        m_online = 0;
    }
    emit logLine(QStringLiteral("stopped"));
    emit panel1Changed(panel1Text());
}

bool ExamService::isListening() const
{
    return m_server->isListening();
}

quint16 ExamService::serverPort() const
{
    return m_server->serverPort();
}

QString ExamService::panel1Text() const
{
    return QStringLiteral("总人数:") + QString::number(m_table->candidateCount()) +
           QStringLiteral("  在线人数:") + QString::number(m_online);
}

void ExamService::tableRowsChanged()
{
    emit panel1Changed(panel1Text());
}

void ExamService::acceptPending()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        const QHostAddress peer = socket->peerAddress();
        bool v4 = false;
        const quint32 ipv4 = peer.toIPv4Address(&v4);
        c->ip = v4 ? QHostAddress(ipv4).toString() : peer.toString();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A client that vanishes without QUIT: the socket goes, its row stays as it is.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConnection(socket); });
        m_connections.emplace(socket, std::move(c));
    }
}

void ExamService::dropConnection(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
}

void ExamService::readFrom(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    QList<lanmsg::FramedMessage> messages;
    const auto status = it->second->framer.feed(socket->readAll(), messages);
    for (const auto &m : messages) {
        // Looked up again each time: a message may have closed the connection.
        it = m_connections.find(socket);
        if (it == m_connections.end() || !handle(*it->second, m))
            return;
    }
    it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &c = *it->second;
    if (status == lanmsg::Framer::Status::Overflow) {
        const QString text = QStringLiteral("来自 %1 的数据过长且不成消息，已断开该连接").arg(c.ip);
        emit problem(text);
        emit logLine(QStringLiteral("overflow ") + c.ip);
        socket->abort(); // emits disconnected, which drops the connection
        dropConnection(socket);
    }
}

void ExamService::sendText(Connection &c, const QString &text)
{
    // A write to a connection that just broke fails quietly; the next steps run.
    c.socket->write(gbk::encode(text));
}

void ExamService::sendNextPiece(Connection &c)
{
    if (c.nextPiece >= c.pieces.size())
        return;
    sendText(c, c.pieces[c.nextPiece++]);
    c.waitingForContinue = c.nextPiece < c.pieces.size();
    if (!c.waitingForContinue)
        c.pieces.clear();
}

bool ExamService::handle(Connection &c, const lanmsg::FramedMessage &m)
{
    if (m.keyword == QLatin1String("LOGIN")) {
        const lanmsg::Login login = lanmsg::loginFromFields(m.fields);
        if (m_table->login(login.admission, login.name, now(), c.ip, m_paper->multiWord()))
            ++m_online;
        emit panel1Changed(panel1Text());
        const QString version = QString::fromLatin1(lanmsg::kVersion);
        sendText(c,
                 lanmsg::build(lanmsg::LoginOk{version, lanmsg::loginGreeting(login.clientVersion, version),
                                               m_paper->paperWords()}));
        emit logLine(QStringLiteral("login %1 %2 %3").arg(login.admission, login.name, c.ip));
    } else if (m.keyword == QLatin1String("GETPAPER")) {
        // A new request restarts this connection's transfer from the header.
        sendText(c, lanmsg::buildPaperHeader(m_paper->minutes, m_paper->paperWords()));
        c.pieces = lanmsg::cutPaper(m_paper->text);
        c.nextPiece = 0;
        emit logLine(QStringLiteral("paper %1 pieces to %2").arg(c.pieces.size()).arg(c.ip));
        sendNextPiece(c);
    } else if (m.keyword == QLatin1String("CONTINUE")) {
        if (c.waitingForContinue)
            sendNextPiece(c);
    } else if (m.keyword == QLatin1String("SCORE")) {
        const lanmsg::Score result = lanmsg::scoreFromFields(m.fields);
        if (m_paper->words[PaperConfig::Sel] == QLatin1String("NOSEL") &&
            result.testKind == QStringLiteral("自选")) {
            emit logLine(QStringLiteral("score discarded %1").arg(result.admission));
            return true;
        }
        m_table->score(result, now(), c.ip, m_paper->multiWord());
        emit logLine(QStringLiteral("score %1 %2 %3").arg(result.admission, result.testKind, result.score));
    } else if (m.keyword == QLatin1String("QUIT")) {
        const lanmsg::Quit quit = lanmsg::quitFromFields(m.fields);
        QTcpSocket *socket = c.socket;
        // The count never goes below zero: a QUIT without a LOGIN took no one online.
        if (m_online > 0)
            --m_online;
        m_table->quit(quit.admission);
        emit panel1Changed(panel1Text());
        emit logLine(QStringLiteral("quit %1").arg(quit.admission));
        m_connections.erase(socket);
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->deleteLater();
        return false;
    }
    return true;
}
