#pragma once
// The candidate's end of a LAN exam: login handshake with its give-up timer,
// the paper transfer with "#CONTINUE#" flow control, results and goodbye.
//
// Replies are reassembled by lanmsg::ReplyFramer: the server's sends may arrive
// split or joined.

#include "common/lanmsg.h"
#include "common/lanreplyframer.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <optional>

class ExamClient : public QObject
{
    Q_OBJECT
  public:
    static constexpr int kTickMs = 100;
    static constexpr int kGiveUpTicks = 15;

    explicit ExamClient(QObject *parent = nullptr);

    // The login window's checks and filters.
    static QString filterAdmission(const QString &typed); // ASCII letters and digits, at most 18
    static QString filterName(const QString &typed);      // without / \ : * " < > ? | ' @, at most 12
    static QString withoutBlanks(const QString &text);

    struct ConfirmResult {
        bool started = false;
        QString message; // shown when not started
        QString title;   // "错误" for the input errors, empty for the address error
    };
    // Confirm: checks address, port, admission number and name; makes the
    // candidate a local user (through ensureUser); starts connecting. The
    // caller then enables its 100 ms timer and calls loginTick() on each tick.
    ConfirmResult confirm(const QString &serverIp, const QString &serverPort, const QString &admission,
                          const QString &name);

    // One tick of the login timer.
    enum class TickResult { Waiting, LoggedIn, GaveUp };
    TickResult loginTick();

    // The paper request: false (and the message) outside LAN exam mode.
    bool requirePaper(QString *message);
    // The result of a finished test as the engine filled it (blanks before the
    // counts and the rate are dropped); false with the system's description
    // when it could not be sent.
    bool sendScore(const lanmsg::Score &score, QString *error);
    // The goodbye at program end; false with the description when it could not be sent.
    bool goodbye(QString *error);

    void setLanMode(bool on) { m_lanMode = on; }
    bool lanMode() const { return m_lanMode; }
    QString admission() const { return m_admission; }
    QString name() const { return m_name; }
    QString serverIp() const { return m_ip; }
    QString serverPort() const { return m_port; }
    // The last whole LOGINOK the server sent, if any.
    const std::optional<lanmsg::LoginOk> &loginReply() const { return m_loginReply; }
    QString greeting() const { return m_loginReply ? m_loginReply->greeting : QString(); }
    lanmsg::PaperWords words() const { return m_words; }
    QString giveUpMessage() const;
    int tickCounter() const { return m_ticks; }

    // Makes the candidate a local user with a record table (the user store).
    void setEnsureUser(std::function<void(const QString &)> f) { m_ensureUser = std::move(f); }

    QTcpSocket &socket() { return m_socket; }

  signals:
    // A whole paper: text without "$", minutes as received, the six words.
    void paperArrived(const lanmsg::Paper &paper);
    // The server had no paper: "服务端还没有准备好，请稍候！".
    void paperNotPrepared(const QString &message);

  private:
    void onConnected();
    void onReadyRead();
    bool send(const QString &text, QString *error);

    QTcpSocket m_socket;
    lanmsg::ReplyFramer m_framer;
    bool m_lanMode = false;
    QString m_ip, m_port, m_admission, m_name;
    std::optional<lanmsg::LoginOk> m_loginReply;
    lanmsg::PaperWords m_words;
    int m_ticks = 0;
    std::function<void(const QString &)> m_ensureUser;
};
