#pragma once
// One examhost, with a window or without: the score table, the paper, the
// service and the workbook export, and the steps both front ends take
// with them (reading svr.cfg at start, starting on the stored port,
// writing the table to a file). Qt Core and Network only.

#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/resultsjournal.h"
#include "server/core/scoreexport.h"
#include "server/core/scoretable.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace desktop
{
class Clock;
}

class QCoreApplication;

// What examhost sets up on its application first, with a window or without:
// its name, and Qt's own texts (file dialogs, standard buttons, command-line
// errors) in Chinese.
void setUpExamHostApp(QCoreApplication &app);

class ExamHost : public QObject
{
    Q_OBJECT
  public:
    // clock: not owned, must outlive the host; without one the system clock
    // dates the rows and the exported files.
    explicit ExamHost(desktop::Clock *clock = nullptr, QObject *parent = nullptr);
    ~ExamHost() override;

    ScoreTable &table() { return m_table; }
    PaperConfig &paper() { return m_paper; }
    ExamService &service() { return m_service; }
    scoreexport::WorkbookExport &workbook() { return m_workbook; }
    QDateTime now() const;

    // Program start: the paper's time and words from svr.cfg, and the stored
    // port, put back to 5000 when it is missing or absurd. Returns the port
    // the service will listen on.
    int loadSettings();

    // Listens on port (0: any free port); on failure *error holds the
    // system's description.
    bool start(int port, QString *error);
    // Listens on the port svr.cfg holds now, read again: the port dialog only
    // writes the file, and an edited file counts too. A stored port that is
    // missing or absurd fails here without being repaired.
    bool startOnStoredPort(QString *error);

    // The paper from a GBK text file, read as the paper dialog's browse does
    // and cleaned as its confirm does; false when the file cannot be read,
    // with the reason in *error.
    bool loadPaperFile(const QString &path, QString *error = nullptr);

    // CSV (csv) or fixed-width TXT at path with its ending replaced, dated
    // now; *written is the file's name either way.
    bool writePlain(const QString &path, bool csv, QString *written, QString *error);
    // The Excel workbook from the program folder's template, made in a child
    // process; workbook() reports when it has finished.
    void startWorkbook(const QString &path);

    // ---- the results journal (results.journal in the home folder)
    ResultsJournal &journal() { return m_journal; }
    // An earlier run left results that were never exported.
    bool hasUnexportedResults() const;
    // Those results back in the table, in the same order and ranks; the
    // journal then goes on from where it was. Call before the service starts.
    bool resumeResults(QString *error);
    // Starts a journal of its own; an earlier one not resumed is kept under a
    // dated name (*setAside says which), never overwritten.
    bool startJournal(QString *error, QString *setAside = nullptr);

  private:
    std::unique_ptr<desktop::Clock> m_ownClock;
    desktop::Clock *m_clock;
    ScoreTable m_table;
    PaperConfig m_paper;
    ExamService m_service;
    scoreexport::WorkbookExport m_workbook;
    ResultsJournal m_journal;
};
