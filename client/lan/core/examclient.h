#pragma once
// The candidate's end of a LAN exam connection: the LOGIN once connected, the
// paper transfer with "#CONTINUE#" flow control, results and goodbye. The login
// checks and the give-up timer are ExamLogin's.
//
// In LAN mode a lost connection is not the end of the exam: every
// kReconnectMs the client connects again with the last LOGIN until a LOGINOK
// comes back (a restarted server sees the same number and name). Results that
// could not be sent meanwhile wait in a bounded queue and go out, oldest
// first, after that LOGINOK. A goodbye ends the reconnecting.
//
// Replies are reassembled by lanmsg::ReplyFramer: the server's sends may arrive
// split or joined.

#include "common/lanmsg.h"
#include "common/lanreplyframer.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

class ExamClient : public QObject
{
    Q_OBJECT
  public:
    static constexpr int kReconnectMs = 1000;
    // Ticks a connection attempt may take (connecting or waiting for the
    // LOGINOK) before it is dropped and tried anew.
    static constexpr int kReconnectPatienceTicks = 3;
    // Results kept for a later send. A pupil sits a handful of tests in an
    // exam; when the queue is full the newest result is reported lost, so the
    // earlier ones keep their place.
    static constexpr int kMaxPendingScores = 10;

    enum class Delivery {
        Sent,   // written to the connection
        Queued, // kept; it goes out after the reconnect's LOGINOK
        Lost,   // neither (no LAN mode, after the goodbye, or the queue full)
    };

    explicit ExamClient(QObject *parent = nullptr);
    ~ExamClient() override;

    // Drops any connection and connects; the LOGIN goes out once connected.
    // Ends any reconnecting; results still queued stay only for the same
    // admission number and go out after its LOGINOK.
    void connectToServer(const QString &host, quint16 port, const lanmsg::Login &login);
    // Drops the connection at once, without reconnecting.
    void abort();
    // The last whole LOGINOK the server sent, if any.
    const std::optional<lanmsg::LoginOk> &loginReply() const { return m_loginReply; }

    // The paper request: false (and the message) outside LAN exam mode.
    bool requirePaper(QString *message);
    // The result of a finished test as the engine filled it (blanks before the
    // counts and the rate are dropped); false with the system's description
    // when it could not be sent.
    bool sendScore(const lanmsg::Score &score, QString *error);
    // sendScore, but in LAN mode a result that cannot be sent now is queued
    // (and the reconnecting started) instead of lost. *error says why it was
    // not sent whenever it was not.
    Delivery deliverScore(const lanmsg::Score &score, QString *error);
    int pendingScores() const { return int(m_pending.size()); }
    // The goodbye at program end; false with the description when it could not be sent.
    bool goodbye(QString *error);

    // On: the connection is kept (reconnected when lost) until the goodbye.
    void setLanMode(bool on);
    bool lanMode() const { return m_lanMode; }
    // Connected and logged in, not reconnecting.
    bool online() const { return !m_reconnectTimer.isActive() && !m_awaitingLogin && connected(); }
    bool reconnecting() const { return m_reconnectTimer.isActive(); }

    // One reconnect tick; public so tests need not wait for it.
    void reconnectTick();

    QTcpSocket &socket() { return m_socket; }

  signals:
    // A whole paper: text without "$", minutes as received, the six words.
    void paperArrived(const lanmsg::Paper &paper);
    // The server had no paper: "服务端还没有准备好，请稍候！". Its six words
    // came all the same and hold like a paper's.
    void paperNotPrepared(const QString &message, const lanmsg::PaperWords &words);
    // The kept connection was lost (false) or logged in again (true).
    void connectionChanged(bool online);

  private:
    void onConnected();
    void onReadyRead();
    void onConnectionLost();
    void openConnection();
    void stopKeeping();
    void sendPending();
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool send(const QString &text, QString *error);

    QTcpSocket m_socket;
    lanmsg::ReplyFramer m_framer;
    bool m_lanMode = false;
    // Reconnect when the connection is lost: LAN mode, no goodbye since.
    bool m_keepConnected = false;
    // A LOGIN went out on this connection and its LOGINOK has not come.
    bool m_awaitingLogin = false;
    int m_patienceTicks = 0;
    QTimer m_reconnectTimer;
    QString m_host;
    quint16 m_port = 0;
    lanmsg::Login m_login;
    std::optional<lanmsg::LoginOk> m_loginReply;
    QList<lanmsg::Score> m_pending;
};
