#pragma once
// The score table on disk as it changes: every operation on the table is a
// line appended to results.journal in examhost's home folder, written out
// and synced once per turn of the event loop (not once per row), so a server
// killed in the middle of an exam loses at most the turn it was in.
// Replaying the lines on a fresh table gives back the same rows in the same
// order and ranks. An export that succeeded marks the journal done; a
// journal with operations after its last mark is an exam not yet exported.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class ScoreTable;
namespace lanmsg
{
struct Score;
}

class ResultsJournal : public QObject
{
    Q_OBJECT
  public:
    static QString defaultPath(); // results.journal in the program folder

    explicit ResultsJournal(QObject *parent = nullptr);
    ~ResultsJournal() override;

    // Whether the file holds operations after its last export mark.
    static bool hasUnexported(const QString &path);
    // Applies the file's operations to table, which must be empty and have no
    // journal attached; a last line cut short by a kill is ignored. False
    // with *error when the file cannot be read or is not a journal.
    static bool replay(const QString &path, ScoreTable &table, QString *error);
    // Keeps a journal that is not resumed: renamed with the time in its name.
    // Returns the new name, or empty text when it could not be moved.
    static QString setAside(const QString &path, const QString &stamp);

    // Appends to path from now on (creating it). False with *error.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    // The table's operations, as ScoreTable reports them.
    void login(const QString &admission, const QString &name, const QString &time, const QString &ip,
               const QString &multiWord);
    void score(const lanmsg::Score &result, const QString &time, const QString &ip, const QString &multiWord,
               int wholeTimeMinutes = 0);
    void quit(const QString &admission);
    void disconnectAll();
    void removeRow(int row);
    void sortNumerically(int column, bool forceDescending);
    void headerClicked(int column);
    // The table was exported: what came before is safe elsewhere.
    void exported();

    // Writes and syncs what is pending now (also done on each turn and at the end).
    bool flush();
    QString lastError() const { return m_error; }

  signals:
    // Writing failed (a full disk): the window and the log say so once.
    void failed(const QString &description);

  private:
    void append(QByteArray line);

    QFile m_file;
    QByteArray m_pending;
    QTimer *m_turn;
    QString m_error;
    bool m_failedReported = false;
};
