#pragma once
// The server end of the exam protocol: accepts candidates' connections,
// answers logins, hands out the paper piece by piece and records results in
// the score table. One thread; every connection keeps its own byte buffer
// and its own paper transfer, so a candidate who stalls delays nobody.
//
// Any host on the LAN can connect, so every connection is bounded: a few
// messages per turn of the event loop (a flood waits its turn behind honest
// candidates), a bounded backlog of unhandled messages and unsent output
// (past it the connection is no longer read; TCP then slows the sender), and
// a short grace to log in. Caps per address keep one host from crowding out
// the class; each cap that bites leaves a line in the log.
//
// An admission number belongs to the connection that logged it in: results
// and QUIT for it count only from there, and another address cannot take it
// over while that connection lives. With an exam PIN set, a login without it
// is answered and the connection is heard no more.

#include "common/lanframer.h"
#include "common/lanmsg.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;
class QTimer;
class ScoreTable;
class PaperConfig;

class ExamService : public QObject
{
    Q_OBJECT
  public:
    struct Limits {
        int messagesPerTurn = 32;             // handled per connection before others get a turn
        int inboxMessages = 256;              // framed but unhandled, before the socket is left unread
        qint64 readBufferBytes = 16 * 1024;   // what Qt takes off the socket ahead of the framer
        qint64 softOutputBytes = 64 * 1024;   // unsent output that pauses a connection's messages
        qint64 hardOutputBytes = 1024 * 1024; // unsent output that drops the connection
        int loginGraceMs = 30 * 1000;         // to send a LOGIN after connecting
        int connectionsPerAddress = 256;      // open connections from one address
        int admissionsPerAddress = 64;        // admission numbers one address may log in
        int maxRows = 100 * 1000;             // rows of the score table
        int acceptRetryMs = 250;              // pause before accepting again after an accept error
        // Open connections in all; 0: the descriptor limit less a reserve for
        // files. At the cap the service stops accepting (new candidates wait
        // in the kernel's queue) instead of failing accept over and over.
        int maxConnections = 0;
    };

    ExamService(ScoreTable *table, PaperConfig *paper, QObject *parent = nullptr);
    ~ExamService() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // Listens on every address; port 0 takes any free port. On failure returns
    // false with the system's description, in Chinese, in *error.
    bool start(int port, QString *error);
    // The same on one address (QHostAddress::Any for every address).
    bool start(const QHostAddress &address, int port, QString *error);
    // Closes the listening socket and every connection; rows become "断线".
    void stop();
    bool isListening() const;
    quint16 serverPort() const;

    int connectionCount() const { return int(m_connections.size()); }
    // What the connections hold: output not yet taken by the peers, and
    // messages framed but not yet handled.
    qint64 unsentBytes() const;
    qsizetype waitingMessages() const;
    int onlineCount() const { return m_online; }
    // Status panel 1.
    QString panel1Text() const;
    // After a row was deleted from the table by the operator.
    void tableRowsChanged();

    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    static QString timeText(const QDateTime &t);

  signals:
    void panel1Changed(const QString &text);
    // A failure inside message handling, for status panel 4.
    void problem(const QString &text);
    // One line per protocol event, for the headless log.
    void logLine(const QString &line);

  private:
    struct Connection;

    void acceptPending();
    void acceptFailed();
    void readFrom(QTcpSocket *socket);
    // Moves bytes from the socket into the connection's inbox while it has
    // room; false when the connection was dropped for a runaway message.
    bool pull(Connection &c);
    // Handles up to one turn's messages; false when the connection is gone.
    bool serve(Connection &c);
    void queueForTurn(Connection &c);
    void nextTurn();
    void outputDrained(QTcpSocket *socket);
    void writeOut(QTcpSocket *socket);
    void sweepIdle();
    void dropConnection(QTcpSocket *socket);
    void closeConnection(Connection &c, const QString &logLine);
    // Returns false when the connection was closed by the message (QUIT).
    bool handle(Connection &c, const lanmsg::FramedMessage &m);
    void handleLogin(Connection &c, const lanmsg::Login &login);
    // Whether c may log in the number: free, already c's, or bound to a
    // connection that is gone or comes from c's address (the binding moves).
    bool takeBinding(Connection &c, const QString &admission);
    bool boundTo(const Connection &c, const QString &admission) const;
    void unbind(Connection &c);
    void sendText(Connection &c, const QString &text);
    void sendBytes(Connection &c, const QByteArray &bytes);
    QList<QByteArray> encodedPaper();
    void sendNextPiece(Connection &c);
    // A line in the log when a cap refuses something, at most one a second per cap.
    void capBites(const QString &cap, const QString &detail);
    QString now() const;

    ScoreTable *m_table;
    PaperConfig *m_paper;
    QString m_encodedPaperText;
    QList<QByteArray> m_encodedPaper;
    QTcpServer *m_server;
    Limits m_limits;
    std::unordered_map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    // Connections with messages left over from their last turn, in arrival order.
    std::deque<QTcpSocket *> m_ready;
    int m_maxConnections = 0;
    QTimer *m_turn;
    QTimer *m_idleSweep;
    QHash<QString, int> m_connectionsPerAddress;
    QHash<QString, QSet<QString>> m_admissionsPerAddress;
    QHash<QString, QTcpSocket *> m_bindings; // admission number -> the connection that logged it in
    QHash<QString, qint64> m_capLoggedAt;    // msecs since epoch of a cap's last log line
    QHash<QString, int> m_capSuppressed;
    int m_online = 0;
    std::function<QDateTime()> m_now;
};
