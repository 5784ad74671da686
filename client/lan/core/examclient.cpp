#include "client/lan/core/examclient.h"

#include "common/gbk.h"
#include "common/systemerrors.h"

namespace
{

// The counts and the rate without the blanks the engine pads them with.
lanmsg::Score bare(const lanmsg::Score &score)
{
    lanmsg::Score out = score;
    for (QString *field : {&out.right, &out.wrong, &out.accuracy}) {
        qsizetype blanks = 0;
        while (blanks < field->size() && field->at(blanks) == u' ')
            ++blanks;
        field->remove(0, blanks);
    }
    return out;
}

} // namespace

ExamClient::ExamClient(QObject *parent) : QObject(parent)
{
    m_reconnectTimer.setInterval(kReconnectMs);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &ExamClient::reconnectTick);
    connect(&m_socket, &QTcpSocket::connected, this, &ExamClient::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ExamClient::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &ExamClient::onConnectionLost);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { onConnectionLost(); });
}

ExamClient::~ExamClient()
{
    // The socket goes last and reports its closing: not to the members already gone.
    disconnect(&m_socket, nullptr, this, nullptr);
}

void ExamClient::connectToServer(const QString &host, quint16 port, const lanmsg::Login &login)
{
    stopKeeping();
    // Another candidate's results must not go out under this login.
    if (login.admission != m_login.admission)
        m_pending.clear();
    m_host = host;
    m_port = port;
    m_login = login;
    m_loginReply.reset();
    openConnection();
}

void ExamClient::openConnection()
{
    m_socket.abort();
    m_framer.clear();
    m_awaitingLogin = true;
    m_patienceTicks = 0;
    m_socket.connectToHost(m_host, m_port);
}

void ExamClient::abort()
{
    stopKeeping();
    m_socket.abort();
}

void ExamClient::stopKeeping()
{
    m_keepConnected = false;
    m_reconnectTimer.stop();
}

void ExamClient::setLanMode(bool on)
{
    m_lanMode = on;
    // Only a connection that was logged in is kept.
    m_keepConnected = on && m_loginReply.has_value();
    if (!m_keepConnected)
        m_reconnectTimer.stop();
    else if (!connected())
        onConnectionLost();
}

void ExamClient::onConnectionLost()
{
    if (!m_keepConnected || connected() || m_reconnectTimer.isActive())
        return;
    m_patienceTicks = 0;
    m_reconnectTimer.start();
    emit connectionChanged(false);
}

void ExamClient::reconnectTick()
{
    if (!m_keepConnected || (connected() && !m_awaitingLogin)) {
        m_reconnectTimer.stop();
        return;
    }
    // A connect to a machine that is still starting may hang: give it a few ticks.
    if (m_socket.state() != QAbstractSocket::UnconnectedState && ++m_patienceTicks < kReconnectPatienceTicks)
        return;
    openConnection();
}

void ExamClient::onConnected()
{
    QString ignored;
    send(lanmsg::build(m_login), &ignored);
}

void ExamClient::onReadyRead()
{
    QList<lanmsg::Reply> replies;
    const lanmsg::ReplyFramer::Fed fed = m_framer.feed(m_socket.readAll(), replies);
    for (const lanmsg::Reply &reply : replies) {
        if (reply.kind == lanmsg::Reply::Kind::LoginOk) {
            m_loginReply = lanmsg::readLoginOk(reply.text);
            m_awaitingLogin = false;
            if (m_loginReply->greeting == lanmsg::wrongPinGreeting()) {
                // A server that wants another PIN takes nothing from us: the
                // waiting results stay here and the reconnecting ends.
                if (m_reconnectTimer.isActive()) {
                    m_reconnectTimer.stop();
                    m_keepConnected = false;
                }
                continue;
            }
            sendPending();
            if (m_reconnectTimer.isActive()) {
                m_reconnectTimer.stop();
                emit connectionChanged(true);
            }
            continue;
        }
        if (const auto paper = lanmsg::readPaper(reply.text))
            emit paperArrived(*paper);
        else
            emit paperNotPrepared(QStringLiteral("服务端还没有准备好，请稍候！"),
                                  lanmsg::readPaperWords(reply.text));
    }
    // Every read that leaves a paper unfinished is answered, the header's included:
    // the server sends the next piece only then.
    if (fed.paperOpen) {
        QString ignored;
        send(lanmsg::buildContinue(), &ignored);
    }
}

bool ExamClient::send(const QString &text, QString *error)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        *error = m_socket.error() == QAbstractSocket::UnknownSocketError
                     ? QStringLiteral("未连接到服务端")
                     : systemerrors::socketText(m_socket.error());
        return false;
    }
    if (m_socket.write(gbk::encode(text)) < 0) {
        *error = systemerrors::socketText(m_socket.error());
        return false;
    }
    return true;
}

bool ExamClient::requirePaper(QString *message)
{
    if (!m_lanMode) {
        *message = QStringLiteral("此功能只在内网模式下可用。");
        return false;
    }
    QString error;
    if (!send(lanmsg::buildGetPaper(), &error)) {
        *message = QStringLiteral("与服务端连接已断开。") + QStringLiteral("\r\n") + error;
        return false;
    }
    return true;
}

bool ExamClient::sendScore(const lanmsg::Score &score, QString *error)
{
    const bool ok = send(lanmsg::build(bare(score)), error);
    if (ok)
        m_socket.flush();
    return ok;
}

ExamClient::Delivery ExamClient::deliverScore(const lanmsg::Score &score, QString *error)
{
    // Results reach the server in the order they were made: none overtakes the queue.
    if (m_pending.isEmpty()) {
        if (sendScore(score, error))
            return Delivery::Sent;
    } else {
        *error = QStringLiteral("正在重新连接服务端。");
    }
    if (!m_keepConnected)
        return Delivery::Lost;
    if (m_pending.size() >= kMaxPendingScores) {
        *error = QStringLiteral("已有") + QString::number(m_pending.size()) +
                 QStringLiteral("次成绩等待上传，本次成绩不能再暂存。");
        return Delivery::Lost;
    }
    m_pending.append(bare(score));
    onConnectionLost(); // a loss not noticed yet starts the reconnecting now
    return Delivery::Queued;
}

void ExamClient::sendPending()
{
    while (!m_pending.isEmpty()) {
        QString ignored;
        if (!send(lanmsg::build(m_pending.first()), &ignored))
            return; // lost again: the next LOGINOK sends the rest
        m_pending.removeFirst();
    }
    m_socket.flush();
}

bool ExamClient::goodbye(QString *error)
{
    stopKeeping();
    const bool ok = send(lanmsg::build(lanmsg::Quit{m_login.admission}), error);
    if (ok) {
        m_socket.flush();
        m_socket.disconnectFromHost();
    } else {
        m_socket.abort();
    }
    return ok;
}
