#pragma once
// Writing the score table to a file: CSV and fixed-width TXT (GBK, CR LF),
// and the Excel 97 workbook made through LibreOffice in a child process.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QString>

class ScoreTable;

namespace scoreexport
{

enum class Format { Xls, Csv, Txt, None };

// The writer a file name asks for: its last three characters, case-sensitive.
Format formatFor(const QString &path);
// The path with its last three characters replaced ("a.xls" -> "a.csv").
QString withEnding(const QString &path, const QString &ending);

// File contents, exactly as written.
QByteArray csvBytes(const ScoreTable &table, const QDateTime &now);
QByteArray txtBytes(const ScoreTable &table, const QDateTime &now);

// Writes the file at withEnding(path, "csv"/"txt"). On failure *error holds
// the system's description, in Chinese.
bool writeCsv(const ScoreTable &table, const QString &path, const QDateTime &now, QString *written,
              QString *error);
bool writeTxt(const ScoreTable &table, const QString &path, const QDateTime &now, QString *written,
              QString *error);

QString csvDoneText();
QString txtDoneText();
QString xlsDoneText();
QString xlsFailedText(const QString &description);
QString busyText();

// The workbook export: fills a copy of the template from row 3 on in one
// LibreOffice call and saves it as Excel 97. Runs as a child process so the
// window stays responsive; finished() reports the outcome.
class WorkbookExport : public QObject
{
    Q_OBJECT
  public:
    explicit WorkbookExport(QObject *parent = nullptr);
    // A running export is asked to end, so its LibreOffice goes with it.
    ~WorkbookExport() override;
    // Whether LibreOffice and its Python bridge are installed.
    static bool available();
    // The Python script shipped beside the programs.
    static QString scriptPath();
    void start(const ScoreTable &table, const QString &templatePath, const QString &outputPath);
    bool isRunning() const;

  signals:
    void finished(bool ok, const QString &error);

  private:
    void fail(const QString &reason);

    QProcess m_process;
    QString m_dataFile;
};

} // namespace scoreexport
