#pragma once
// The server end of the exam protocol: accepts candidates' connections,
// answers logins, hands out the paper piece by piece and records results in
// the score table. One thread; every connection keeps its own byte buffer
// and its own paper transfer, so a candidate who stalls delays nobody.

#include "common/lanframer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;
class ScoreTable;
class PaperConfig;

class ExamService : public QObject
{
    Q_OBJECT
  public:
    ExamService(ScoreTable *table, PaperConfig *paper, QObject *parent = nullptr);
    ~ExamService() override;

    // Listens on every address; port 0 takes any free port. On failure returns
    // false with the system's description, in Chinese, in *error.
    bool start(int port, QString *error);
    // Closes the listening socket and every connection; rows become "断线".
    void stop();
    bool isListening() const;
    quint16 serverPort() const;

    int connectionCount() const { return int(m_connections.size()); }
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
    void readFrom(QTcpSocket *socket);
    void dropConnection(QTcpSocket *socket);
    // Returns false when the connection was closed by the message (QUIT).
    bool handle(Connection &c, const lanmsg::FramedMessage &m);
    void sendText(Connection &c, const QString &text);
    void sendNextPiece(Connection &c);
    QString now() const;

    ScoreTable *m_table;
    PaperConfig *m_paper;
    QTcpServer *m_server;
    std::unordered_map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    int m_online = 0;
    std::function<QDateTime()> m_now;
};
