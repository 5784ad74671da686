#include "client/lan/core/examclient.h"

#include "common/gbk.h"

namespace {

const QByteArray kLoginOk = "#LOGINOK#";
const QByteArray kPaper = "#PAPER#";
constexpr int kLoginOkHashes = 9; // "#LOGINOK#" ver greeting and five words, each closed by "#"
constexpr int kPaperHeaderHashes = 9;

// Position just past the n-th "#" of bytes, or -1.
qsizetype afterNthHash(const QByteArray &bytes, int n)
{
    qsizetype pos = -1;
    for (int i = 0; i < n; ++i) {
        pos = bytes.indexOf('#', pos + 1);
        if (pos < 0)
            return -1;
    }
    return pos + 1;
}

bool couldStart(const QByteArray &buffer, const QByteArray &keyword)
{
    const qsizetype n = std::min(buffer.size(), keyword.size());
    return buffer.first(n) == keyword.first(n);
}

} // namespace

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
    m_in.clear();
    m_socket.connectToHost(m_ip, quint16(port));
    r.started = true;
    return r;
}

void ExamClient::onConnected()
{
    QString ignored;
    send(lanmsg::build(lanmsg::Login{m_admission, m_name, QString::fromLatin1(lanmsg::kVersion), {}}), &ignored);
}

ExamClient::TickResult ExamClient::loginTick()
{
    m_ticks = (m_ticks + 1) % 20;
    if (!m_loginReply.contains(QLatin1String(kLoginOk))) {
        if (m_ticks == kGiveUpTicks) {
            m_ticks = 0;
            m_socket.abort();
            return TickResult::GaveUp;
        }
        return TickResult::Waiting;
    }
    const QStringList e = lanmsg::split(m_loginReply);
    m_words.sel = lanmsg::element(e, 4);
    m_words.pause = lanmsg::element(e, 5);
    m_words.start = lanmsg::element(e, 6);
    m_words.backspace = lanmsg::element(e, 7);
    m_words.checkcode = lanmsg::element(e, 8);
    return TickResult::LoggedIn;
}

QString ExamClient::greeting() const { return lanmsg::element(lanmsg::split(m_loginReply), 3); }

QString ExamClient::giveUpMessage() const
{
    return QStringLiteral("在") + m_ip + u':' + m_port
           + QStringLiteral("未能发现服务端。请检查您的内网配置是否正确,以及服务端是否已启动服务。服务端(从开始菜单/程序/青禾打字通/服务端)运行服务端软件后,即可获得服务端的IP和端口信息,将其填入本机“内网配置”后即可。");
}

void ExamClient::onReadyRead()
{
    m_in += m_socket.readAll();
    bool paperOpen = false;
    processBuffer(&paperOpen);
    // Every read that leaves a paper unfinished is answered, the header's included:
    // the server sends the next piece only then.
    if (paperOpen) {
        QString ignored;
        send(lanmsg::buildContinue(), &ignored);
    }
    if (m_in.size() > kMaxBuffer)
        m_in.clear(); // a runaway peer; nothing whole can come of it
}

void ExamClient::processBuffer(bool *paperOpen)
{
    *paperOpen = false;
    while (!m_in.isEmpty()) {
        if (m_in.startsWith(kLoginOk)) {
            const qsizetype end = afterNthHash(m_in, kLoginOkHashes);
            if (end < 0)
                return; // the rest of the reply is on its way
            m_loginReply = gbk::decode(QByteArrayView(m_in).first(end));
            m_in.remove(0, end);
            continue;
        }
        if (m_in.startsWith(kPaper)) {
            const qsizetype header = afterNthHash(m_in, kPaperHeaderHashes);
            const qsizetype end = header < 0 ? -1 : m_in.indexOf("$#", header - 1);
            if (end < 0) {
                *paperOpen = true;
                return;
            }
            const QString whole = gbk::decode(QByteArrayView(m_in).first(end + 2));
            m_in.remove(0, end + 2);
            const QStringList e = lanmsg::split(whole);
            m_words = {lanmsg::element(e, 3), lanmsg::element(e, 4), lanmsg::element(e, 5),
                       lanmsg::element(e, 6), lanmsg::element(e, 7), lanmsg::element(e, 8)};
            const auto paper = lanmsg::readPaper(whole);
            if (paper)
                emit paperArrived(*paper);
            else
                emit paperNotPrepared(QStringLiteral("服务端还没有准备好，请稍候！"));
            continue;
        }
        if (couldStart(m_in, kLoginOk) || couldStart(m_in, kPaper))
            return; // a keyword still arriving
        // Bytes that start no message: skip to the next "#".
        const qsizetype next = m_in.indexOf('#', 1);
        if (next < 0) {
            m_in.clear();
            return;
        }
        m_in.remove(0, next);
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

bool ExamClient::reportScore(const QString &testKind, const QString &elapsed, const QString &right,
                             const QString &wrong, const QString &rate, const QString &speed,
                             const QString &score, QString *error)
{
    auto bare = [](const QString &s) {
        QString t = s;
        while (t.startsWith(u' '))
            t.remove(0, 1);
        return t;
    };
    const bool ok = send(lanmsg::build(lanmsg::Score{testKind, m_admission, m_name, elapsed, bare(right), bare(wrong),
                                                      bare(rate), speed, score}),
                         error);
    if (ok)
        m_socket.flush();
    return ok;
}

bool ExamClient::sendMessage(const QString &message, QString *error)
{
    const bool ok = send(message, error);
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
