/*
 * Runs the candidate's login. start checks the panel's fields, keeps the cleaned values and has
 * ExamClient connect with a LOGIN, then starts the 100 ms timer. Each tick polls the client's
 * loginReply. The attempt ends in one of three ways: a give-up after kGiveUpTicks without a reply,
 * a refusal on the wrong-PIN greeting, or LAN mode switched on and loggedIn emitted. The static
 * filters serve the panel's boxes as the user types.
 */
#include "client/lan/core/examlogin.h"

#include "common/textnorm.h"

ExamLogin::ExamLogin(ExamClient &client, QObject *parent) : QObject(parent), m_client(client)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ExamLogin::tick);
}

QString ExamLogin::filterAdmission(const QString &typed)
{
    QString out;
    for (QChar c : typed) {
        // The length is checked before each character is added, so at most 18 are kept and later
        // valid characters are dropped.
        if (out.size() >= 18)
            break;
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out += c;
    }
    return out;
}

QString ExamLogin::filterName(const QString &typed)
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

QString ExamLogin::filterPin(const QString &typed)
{
    return lanmsg::pinFrom(typed);
}

QString ExamLogin::withoutBlanks(const QString &text)
{
    return textnorm::withoutBlanks(text);
}

ExamLogin::Start ExamLogin::start(const QString &serverIp, const QString &serverPort,
                                  const QString &admission, const QString &name,
                                  const std::function<void(const QString &)> &ensureUser, const QString &pin)
{
    Start r;
    bool portOk = false;
    const int port = serverPort.trimmed().toInt(&portOk);
    // The port must parse as an integer from 1 to 65535 after trimming; for example "0", "70000"
    // or "80a" stop here, before anything connects.
    if (serverIp.trimmed().isEmpty() || !portOk || port <= 0 || port > 65535) {
        r.message = QStringLiteral("服务端IP和端口配置不正确！");
        return r;
    }
    // Blanks are removed before the emptiness checks, so a field holding only spaces counts as
    // missing.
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
    // ensureUser runs only after every check has passed, and before the connection starts.
    if (ensureUser)
        ensureUser(who);
    m_client.connectToServer(m_ip, quint16(port),
                             {id, who, QString::fromLatin1(lanmsg::kVersion), filterPin(pin)});
    m_timer.start();
    r.started = true;
    return r;
}

void ExamLogin::cancel()
{
    m_timer.stop();
    m_client.abort();
}

void ExamLogin::tick()
{
    if (!m_timer.isActive())
        return; // nothing under way: given up, logged in or cancelled
    // At 100 ms per tick, the give-up comes when the count reaches kGiveUpTicks (15, so 1.5 s);
    // the count wraps modulo 20 and is reset on a give-up.
    m_ticks = (m_ticks + 1) % 20;
    const std::optional<lanmsg::LoginOk> &reply = m_client.loginReply();
    if (!reply) {
        if (m_ticks != kGiveUpTicks)
            return;
        m_ticks = 0;
        m_timer.stop();
        m_client.abort();
        emit gaveUp(giveUpMessage());
        return;
    }
    m_timer.stop();
    // A wrong-PIN answer also arrives as a LOGINOK, so it must be checked before LAN mode is
    // switched on.
    if (reply->greeting == wrongPinText()) {
        m_client.abort();
        emit refused(reply->greeting);
        return;
    }
    // loginReply is set by now, so setLanMode keeps this connection and reconnects it when it is
    // lost.
    m_client.setLanMode(true);
    emit loggedIn({m_admission, m_name, reply->greeting, reply->words});
}

QString ExamLogin::giveUpMessage() const
{
    return QStringLiteral("在") + m_ip + u':' + m_port +
           QStringLiteral(
               "未能发现服务端。请检查您的内网配置是否正确,以及服务端是否已启动服务。服务端(从开始菜单/程序/"
               "青禾打字通/"
               "服务端)运行服务端软件后,即可获得服务端的IP和端口信息,将其填入本机“内网配置”后即可。");
}
