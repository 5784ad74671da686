#include "client/lan/core/examclient.h"

#include "common/gbk.h"

ExamClient::ExamClient(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::connected, this, &ExamClient::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ExamClient::onReadyRead);
}

QString ExamClient::filterAdmission(const QString &typed)
{
    QString out;
    for (QChar c : typed) {
        if (out.size() >= 18)
            break;
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out += c;
    }
    return out;
}

QString ExamClient::filterName(const QString &typed)
{
    static const QString banned = QStringLiteral("/\\:*\"<>?|'@");
    QString out;
    for (QChar c : typed) {
        if (out.size() >= 12)
            break;
        // "#" would shift every field after the name on the wire.
        if (!banned.contains(c) && c != u'#')
            out += c;
    }
    return out;
}

QString ExamClient::withoutBlanks(const QString &text)
{
    QString out = text;
    out.remove(u' ');
    out.remove(QChar(0x3000));
    return out;
}

ExamClient::ConfirmResult ExamClient::confirm(const QString &serverIp, const QString &serverPort,
                                              const QString &admission, const QString &name)
{
    ConfirmResult r;
    bool portOk = false;
    const int port = serverPort.trimmed().toInt(&portOk);
    if (serverIp.trimmed().isEmpty() || !portOk || port <= 0 || port > 65535) {
        r.message = QStringLiteral("服务端IP和端口配置不正确！");
        return r;
    }
    const QString id = withoutBlanks(admission);
    const QString who = withoutBlanks(name);
    if (id.isEmpty()) {
        r.message = QStringLiteral("请输入准考证号!");
        r.title = QStringLiteral("错误");
        return r;
    }
    if (who.isEmpty()) {
        r.message = QStringLiteral("请输入考生姓名!");
        r.title = QStringLiteral("错误");
        return r;
    }
    m_admission = id;
    m_name = who;
    m_ip = serverIp.trimmed();
    m_port = serverPort.trimmed();
    if (m_ensureUser)
        m_ensureUser(who);
    m_socket.abort();
    m_framer.clear();
    m_socket.connectToHost(m_ip, quint16(port));
    r.started = true;
    return r;
}

void ExamClient::onConnected()
{
    QString ignored;
    send(lanmsg::build(lanmsg::Login{m_admission, m_name, QString::fromLatin1(lanmsg::kVersion), QString()}),
         &ignored);
}

ExamClient::TickResult ExamClient::loginTick()
{
    m_ticks = (m_ticks + 1) % 20;
    if (!m_loginReply) {
        if (m_ticks == kGiveUpTicks) {
            m_ticks = 0;
            m_socket.abort();
            return TickResult::GaveUp;
        }
        return TickResult::Waiting;
    }
    // LOGINOK carries no lock word: the lock word of a paper, if one came, stays.
    const lanmsg::PaperWords &w = m_loginReply->words;
    m_words = {m_words.lock, w.sel, w.pause, w.start, w.backspace, w.checkcode};
    return TickResult::LoggedIn;
}

QString ExamClient::giveUpMessage() const
{
    return QStringLiteral("在") + m_ip + u':' + m_port +
           QStringLiteral(
               "未能发现服务端。请检查您的内网配置是否正确,以及服务端是否已启动服务。服务端(从开始菜单/程序/"
               "青禾打字通/"
               "服务端)运行服务端软件后,即可获得服务端的IP和端口信息,将其填入本机“内网配置”后即可。");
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
        const QStringList e = lanmsg::split(reply.text);
        m_words = {lanmsg::element(e, 3), lanmsg::element(e, 4), lanmsg::element(e, 5),
                   lanmsg::element(e, 6), lanmsg::element(e, 7), lanmsg::element(e, 8)};
        if (const auto paper = lanmsg::readPaper(reply.text))
            emit paperArrived(*paper);
        else
            emit paperNotPrepared(QStringLiteral("服务端还没有准备好，请稍候！"));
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
        *error = m_socket.errorString().isEmpty() || m_socket.error() == QAbstractSocket::UnknownSocketError
                     ? QStringLiteral("未连接到服务端")
                     : m_socket.errorString();
        return false;
    }
    if (m_socket.write(gbk::encode(text)) < 0) {
        *error = m_socket.errorString();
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
    const bool ok = send(lanmsg::build(lanmsg::Quit{m_admission}), error);
    if (ok) {
        m_socket.flush();
        m_socket.disconnectFromHost();
    } else {
        m_socket.abort();
    }
    return ok;
}
