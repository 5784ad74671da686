#pragma once
// The candidate's end of a LAN exam connection: the LOGIN once connected, the
// paper transfer with "#CONTINUE#" flow control, results and goodbye. The login
// checks and the give-up timer are ExamLogin's.
//
// Replies are reassembled by lanmsg::ReplyFramer: the server's sends may arrive
// split or joined.

#include "common/lanmsg.h"
#include "common/lanreplyframer.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <optional>

class ExamClient : public QObject
{
    Q_OBJECT
  public:
    explicit ExamClient(QObject *parent = nullptr);

    // Drops any connection and connects; the LOGIN goes out once connected.
    void connectToServer(const QString &host, quint16 port, const lanmsg::Login &login);
    // Drops the connection at once.
    void abort();
    // The last whole LOGINOK the server sent, if any.
    const std::optional<lanmsg::LoginOk> &loginReply() const { return m_loginReply; }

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

    QTcpSocket &socket() { return m_socket; }

  signals:
    // A whole paper: text without "$", minutes as received, the six words.
    void paperArrived(const lanmsg::Paper &paper);
    // The server had no paper: "服务端还没有准备好，请稍候！". Its six words
    // came all the same and hold like a paper's.
    void paperNotPrepared(const QString &message, const lanmsg::PaperWords &words);

  private:
    void onConnected();
    void onReadyRead();
    bool send(const QString &text, QString *error);

    QTcpSocket m_socket;
    lanmsg::ReplyFramer m_framer;
    bool m_lanMode = false;
    lanmsg::Login m_login;
    std::optional<lanmsg::LoginOk> m_loginReply;
};
