#include "client/lan/core/examclient.h"

#include "common/gbk.h"
#include "common/systemerrors.h"

ExamClient::ExamClient(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::connected, this, &ExamClient::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ExamClient::onReadyRead);
}

void ExamClient::connectToServer(const QString &host, quint16 port, const lanmsg::Login &login)
{
    m_login = login;
    // The last connection's answer (a refused PIN, say) is not this one's.
    m_loginReply.reset();
    m_socket.abort();
    m_framer.clear();
    m_socket.connectToHost(host, port);
}

void ExamClient::abort()
{
    m_socket.abort();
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
    lanmsg::Score bare = score;
    for (QString *field : {&bare.right, &bare.wrong, &bare.accuracy}) {
        qsizetype blanks = 0;
        while (blanks < field->size() && field->at(blanks) == u' ')
            ++blanks;
        field->remove(0, blanks);
    }
    const bool ok = send(lanmsg::build(bare), error);
    if (ok)
        m_socket.flush();
    return ok;
}

bool ExamClient::goodbye(QString *error)
{
    const bool ok = send(lanmsg::build(lanmsg::Quit{m_login.admission}), error);
    if (ok) {
        m_socket.flush();
        m_socket.disconnectFromHost();
    } else {
        m_socket.abort();
    }
    return ok;
}
