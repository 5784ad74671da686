#include "server/core/examservice.h"

#include "common/gbk.h"
#include "common/lanmsg.h"
#include "common/systemerrors.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <sys/resource.h>

namespace
{

// Fields reach the table, the log and the exports: control characters would
// split their lines and rows.
QString withoutControls(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (QChar ch : field)
        if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F)
            out.append(ch);
    return out;
}

QStringList withoutControls(QStringList fields)
{
    for (QString &f : fields)
        f = withoutControls(f);
    return fields;
}

// A field as the log shows it: long names must not fill the disk.
QString logged(const QString &field)
{
    constexpr qsizetype kMax = 32;
    return field.size() <= kMax ? field : field.left(kMax) + QStringLiteral("…");
}

} // namespace

struct ExamService::Connection {
    QTcpSocket *socket = nullptr;
    lanmsg::Framer framer;
    QString ip;
    QElapsedTimer since;      // connected
    bool loggedIn = false;    // sent a LOGIN that was taken
    bool pinRefused = false;  // sent a wrong exam PIN: nothing more is taken
    QSet<QString> admissions; // the numbers bound to this connection
    std::deque<lanmsg::FramedMessage> inbox;
    bool queued = false;           // in the ready list
    bool waitingForOutput = false; // too much unsent: resumes when it drains
    bool outputOverflow = false;   // far too much unsent: the connection goes
    // The paper transfer of this connection: pieces still to send, and
    // whether the next one waits for the candidate's "#CONTINUE#".
    QList<QByteArray> pieces; // the service's encoded paper, shared
    qsizetype nextPiece = 0;
    bool waitingForContinue = false;
};

ExamService::ExamService(ScoreTable *table, PaperConfig *paper, QObject *parent)
    : QObject(parent), m_table(table), m_paper(paper), m_server(new QTcpServer(this)),
      m_turn(new QTimer(this)), m_idleSweep(new QTimer(this)),
      m_now([] { return QDateTime::currentDateTime(); })
{
    // A whole class connects at once when the teacher says "go".
    m_server->setListenBacklogSize(4096);
    m_server->setMaxPendingConnections(4096);
    connect(m_server, &QTcpServer::newConnection, this, &ExamService::acceptPending);
    connect(m_server, &QTcpServer::acceptError, this, &ExamService::acceptFailed);
    // Leftover messages wait for the next turn of the event loop, after
    // every other socket has been looked at.
    m_turn->setSingleShot(true);
    m_turn->setInterval(0);
    connect(m_turn, &QTimer::timeout, this, &ExamService::nextTurn);
    connect(m_idleSweep, &QTimer::timeout, this, &ExamService::sweepIdle);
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
    return start(QHostAddress::Any, port, error);
}

bool ExamService::start(const QHostAddress &address, int port, QString *error)
{
    if (m_server->isListening())
        return true;
    if (port < 0 || port > 65535) {
        if (error)
            *error = QStringLiteral("端口号 %1 不是有效的TCP端口（1-65535）。").arg(port);
        return false;
    }
    if (!m_server->listen(address, quint16(port))) {
        if (error)
            *error = systemerrors::socketText(m_server->serverError());
        return false;
    }
    m_maxConnections = m_limits.maxConnections;
    if (m_maxConnections <= 0) {
        rlimit files{};
        const rlim_t available = getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 1024;
        m_maxConnections = int(std::clamp<rlim_t>(available, 128, 1 << 20)) - 64;
    }
    m_idleSweep->start(std::max(50, m_limits.loginGraceMs / 4));
    return true;
}

void ExamService::stop()
{
    m_server->close();
    m_idleSweep->stop();
    m_turn->stop();
    m_ready.clear();
    m_connectionsPerAddress.clear();
    m_bindings.clear();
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

qint64 ExamService::unsentBytes() const
{
    qint64 n = 0;
    for (const auto &[socket, c] : m_connections)
        n += socket->bytesToWrite();
    return n;
}

qsizetype ExamService::waitingMessages() const
{
    qsizetype n = 0;
    for (const auto &[socket, c] : m_connections)
        n += qsizetype(c->inbox.size());
    return n;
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
        int &open = m_connectionsPerAddress[c->ip];
        if (open >= m_limits.connectionsPerAddress) {
            capBites(QStringLiteral("connections"), c->ip);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open;
        c->since.start();
        // Qt stops taking bytes off the socket once this much waits unread,
        // so a sender we do not read is slowed by TCP, not buffered here.
        socket->setReadBufferSize(m_limits.readBufferBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { outputDrained(socket); });
        // A client that vanishes without QUIT: the socket goes, its row stays as it is.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConnection(socket); });
        m_connections.emplace(socket, std::move(c));
        if (int(m_connections.size()) >= m_maxConnections) {
            capBites(QStringLiteral("connections in all"), QString::number(m_connections.size()));
            m_server->pauseAccepting();
            return;
        }
    }
}

void ExamService::acceptFailed()
{
    // Out of descriptors: Qt stops accepting. Free what idle connections
    // hold and try again shortly, instead of refusing everyone from now on.
    emit logLine(QStringLiteral("accept failed: ") + m_server->errorString());
    sweepIdle();
    QTimer::singleShot(m_limits.acceptRetryMs, this, [this] {
        if (m_server->isListening())
            m_server->resumeAccepting();
    });
}

void ExamService::sweepIdle()
{
    std::vector<QTcpSocket *> late;
    for (const auto &[socket, c] : m_connections)
        if (!c->loggedIn && c->since.hasExpired(m_limits.loginGraceMs))
            late.push_back(socket);
    for (QTcpSocket *socket : late) {
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            closeConnection(*it->second, QStringLiteral("no login from ") + it->second->ip);
    }
}

void ExamService::capBites(const QString &cap, const QString &detail)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    auto last = m_capLoggedAt.find(cap);
    if (last != m_capLoggedAt.end() && nowMs - last.value() < 1000) {
        ++m_capSuppressed[cap];
        return;
    }
    const int suppressed = m_capSuppressed.take(cap);
    m_capLoggedAt.insert(cap, nowMs);
    emit logLine(QStringLiteral("cap %1 %2").arg(cap, logged(detail)) +
                 (suppressed > 0 ? QStringLiteral(" (+%1 more)").arg(suppressed) : QString()));
}

void ExamService::dropConnection(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    unbind(*it->second);
    auto open = m_connectionsPerAddress.find(it->second->ip);
    if (open != m_connectionsPerAddress.end() && --open.value() <= 0)
        m_connectionsPerAddress.erase(open);
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    if (m_server->isListening() && int(m_connections.size()) < m_maxConnections)
        m_server->resumeAccepting(); // a no-op unless the cap had paused it
}

void ExamService::closeConnection(Connection &c, const QString &line)
{
    QTcpSocket *socket = c.socket;
    emit logLine(line);
    dropConnection(socket); // c is gone from here on
    socket->abort();
}

void ExamService::readFrom(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &c = *it->second;
    if (!pull(c))
        return;
    if (!c.queued && serve(c))
        queueForTurn(c);
    writeOut(socket);
}

void ExamService::writeOut(QTcpSocket *socket)
{
    // The replies go out in this pass. Left to Qt, each would turn the
    // socket's write notifier on and be sent on the next pass: two changes
    // to what the event loop watches and one more wake-up, per reply. The
    // flush may drop the connection (a write error): nothing of it is used after.
    if (m_connections.count(socket) && socket->bytesToWrite() > 0)
        socket->flush();
}

bool ExamService::pull(Connection &c)
{
    if (qsizetype(c.inbox.size()) >= m_limits.inboxMessages || c.waitingForOutput)
        return true; // the bytes wait in the socket; TCP slows the sender
    QList<lanmsg::FramedMessage> messages;
    const auto status = c.framer.feed(c.socket->readAll(), messages);
    for (auto &m : messages)
        c.inbox.push_back(std::move(m));
    if (status == lanmsg::Framer::Status::Overflow) {
        emit problem(QStringLiteral("来自 %1 的数据过长且不成消息，已断开该连接").arg(c.ip));
        closeConnection(c, QStringLiteral("overflow ") + c.ip);
        return false;
    }
    return true;
}

bool ExamService::serve(Connection &c)
{
    QTcpSocket *socket = c.socket;
    for (int handled = 0; handled < m_limits.messagesPerTurn && !c.inbox.empty(); ++handled) {
        if (c.socket->bytesToWrite() > m_limits.softOutputBytes) {
            c.waitingForOutput = true;
            return true;
        }
        const lanmsg::FramedMessage m = std::move(c.inbox.front());
        c.inbox.pop_front();
        // The message may close the connection (QUIT).
        if (!handle(c, m) || !m_connections.contains(socket))
            return false;
        if (c.outputOverflow) {
            closeConnection(c, QStringLiteral("unread output ") + c.ip);
            return false;
        }
    }
    // Room again: what waits in the socket joins the inbox for a later turn.
    return pull(c);
}

void ExamService::queueForTurn(Connection &c)
{
    if (c.queued || c.waitingForOutput || (c.inbox.empty() && c.socket->bytesAvailable() == 0))
        return;
    c.queued = true;
    m_ready.push_back(c.socket);
    if (!m_turn->isActive())
        m_turn->start();
}

void ExamService::nextTurn()
{
    std::deque<QTcpSocket *> ready;
    ready.swap(m_ready);
    for (QTcpSocket *socket : ready) {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            continue;
        Connection &c = *it->second;
        c.queued = false;
        if (serve(c))
            queueForTurn(c);
        writeOut(socket);
    }
}

void ExamService::outputDrained(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &c = *it->second;
    if (!c.waitingForOutput || socket->bytesToWrite() > m_limits.softOutputBytes)
        return;
    c.waitingForOutput = false;
    queueForTurn(c);
}

void ExamService::sendText(Connection &c, const QString &text)
{
    sendBytes(c, gbk::encode(text));
}

void ExamService::sendBytes(Connection &c, const QByteArray &bytes)
{
    // A write to a connection that just broke fails quietly; the next steps run.
    c.socket->write(bytes);
    // Closed by serve() once the message is handled: the handler still uses c.
    c.outputOverflow = c.outputOverflow || c.socket->bytesToWrite() > m_limits.hardOutputBytes;
}

QList<QByteArray> ExamService::encodedPaper()
{
    // Every candidate gets the same pieces: cut and encoded once per paper, not per candidate.
    if (m_encodedPaper.isEmpty() || m_encodedPaperText != m_paper->text) {
        m_encodedPaperText = m_paper->text;
        m_encodedPaper.clear();
        for (const QString &piece : lanmsg::cutPaper(m_paper->text))
            m_encodedPaper << gbk::encode(piece);
    }
    return m_encodedPaper;
}

void ExamService::sendNextPiece(Connection &c)
{
    if (c.nextPiece >= c.pieces.size())
        return;
    sendBytes(c, c.pieces[c.nextPiece++]);
    c.waitingForContinue = c.nextPiece < c.pieces.size();
    if (!c.waitingForContinue)
        c.pieces.clear();
}

bool ExamService::boundTo(const Connection &c, const QString &admission) const
{
    return m_bindings.value(admission) == c.socket;
}

void ExamService::unbind(Connection &c)
{
    for (const QString &admission : std::as_const(c.admissions))
        if (boundTo(c, admission))
            m_bindings.remove(admission);
    c.admissions.clear();
}

bool ExamService::takeBinding(Connection &c, const QString &admission)
{
    auto bound = m_bindings.find(admission);
    if (bound != m_bindings.end() && bound.value() != c.socket) {
        auto holder = m_connections.find(bound.value());
        if (holder != m_connections.end()) {
            Connection &other = *holder->second;
            if (other.ip != c.ip) {
                const QString warning = QStringLiteral("准考证号 %1 已从 %2 登录，来自 %3 的登录已拒绝")
                                            .arg(logged(admission), other.ip, c.ip);
                m_table->warn(admission, warning);
                emit problem(warning);
                emit logLine(
                    QStringLiteral("login refused %1 %2 bound to %3").arg(logged(admission), c.ip, other.ip));
                return false;
            }
            // The same computer again (a client restarted after a crash).
            other.admissions.remove(admission);
        }
        emit logLine(QStringLiteral("binding moved %1 to %2").arg(logged(admission), c.ip));
    }
    m_bindings.insert(admission, c.socket);
    c.admissions.insert(admission);
    return true;
}

void ExamService::handleLogin(Connection &c, const lanmsg::Login &login)
{
    const QString version = QString::fromLatin1(lanmsg::kVersion);
    if (!m_paper->pin.isEmpty() && login.reserved != m_paper->pin) {
        c.pinRefused = true;
        sendText(c, lanmsg::build(lanmsg::LoginOk{version, PaperConfig::wrongPinText(), {}}));
        emit logLine(QStringLiteral("wrong pin %1 %2").arg(logged(login.admission), c.ip));
        return;
    }
    QSet<QString> &numbers = m_admissionsPerAddress[c.ip];
    if (!numbers.contains(login.admission)) {
        if (qsizetype(numbers.size()) >= m_limits.admissionsPerAddress) {
            capBites(QStringLiteral("admissions"), c.ip);
            return;
        }
        if (m_table->count() >= m_limits.maxRows) {
            capBites(QStringLiteral("rows"), c.ip);
            return;
        }
    }
    if (!takeBinding(c, login.admission))
        return;
    numbers.insert(login.admission);
    c.loggedIn = true;
    if (m_table->login(login.admission, login.name, now(), c.ip, m_paper->multiWord()))
        ++m_online;
    emit panel1Changed(panel1Text());
    sendText(c, lanmsg::build(lanmsg::LoginOk{version, lanmsg::loginGreeting(login.clientVersion, version),
                                              m_paper->paperWords()}));
    emit logLine(QStringLiteral("login %1 %2 %3").arg(logged(login.admission), logged(login.name), c.ip));
}

bool ExamService::handle(Connection &c, const lanmsg::FramedMessage &m)
{
    if (c.pinRefused)
        return true;
    if (m.keyword == QLatin1String("LOGIN")) {
        handleLogin(c, lanmsg::loginFromFields(withoutControls(m.fields)));
    } else if (m.keyword == QLatin1String("GETPAPER")) {
        // A new request restarts this connection's transfer from the header.
        sendText(c, lanmsg::buildPaperHeader(m_paper->minutes, m_paper->paperWords()));
        c.pieces = encodedPaper();
        c.nextPiece = 0;
        emit logLine(QStringLiteral("paper %1 pieces to %2").arg(c.pieces.size()).arg(c.ip));
        sendNextPiece(c);
    } else if (m.keyword == QLatin1String("CONTINUE")) {
        if (c.waitingForContinue)
            sendNextPiece(c);
    } else if (m.keyword == QLatin1String("SCORE")) {
        const lanmsg::Score result = lanmsg::scoreFromFields(withoutControls(m.fields));
        if (m_paper->words[PaperConfig::Sel] == QLatin1String("NOSEL") &&
            result.testKind == QStringLiteral("自选")) {
            emit logLine(QStringLiteral("score discarded %1").arg(logged(result.admission)));
            return true;
        }
        if (!boundTo(c, result.admission)) {
            emit logLine(QStringLiteral("score ignored %1 from %2").arg(logged(result.admission), c.ip));
            return true;
        }
        m_table->score(result, now(), c.ip, m_paper->multiWord(), m_paper->wholeTimeMinutes());
        emit logLine(QStringLiteral("score %1 %2 %3")
                         .arg(logged(result.admission), logged(result.testKind), logged(result.score)));
    } else if (m.keyword == QLatin1String("QUIT")) {
        const lanmsg::Quit quit = lanmsg::quitFromFields(withoutControls(m.fields));
        QTcpSocket *socket = c.socket;
        if (boundTo(c, quit.admission)) {
            // The count never goes below zero.
            if (m_online > 0)
                --m_online;
            m_table->quit(quit.admission);
            emit panel1Changed(panel1Text());
            emit logLine(QStringLiteral("quit %1").arg(logged(quit.admission)));
        } else {
            emit logLine(QStringLiteral("quit ignored %1 from %2").arg(logged(quit.admission), c.ip));
        }
        dropConnection(socket);
        socket->disconnectFromHost();
        return false;
    }
    return true;
}
