#include "server/core/scoreexport.h"

#include "common/gbk.h"
#include "common/programfolder.h"
#include "common/systemerrors.h"
#include "server/core/examservice.h"
#include "server/core/scoretable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdlib>

namespace scoreexport
{
namespace
{

// Export columns: sub-items 1 to 11 of a row.
constexpr int kFirst = ScoreTable::Source, kLast = ScoreTable::Score;
// TXT field widths in bytes of columns 1..10; the last field has none.
constexpr int kTxtWidths[] = {12, 8, 12, 12, 24, 12, 8, 8, 8, 8};

const char kTitle[] = "青禾打字通成绩报告单";
const char kCsvHeader[] = "来源,    名次,  准考证号,  考生姓名,    考试时间,    考试时长,    正确,    错误,  "
                          "  正确率,  速度,    成绩";
const char kTxtHeader[] = "来源        名次　　准考证号    考生姓名    考试时间                考试时长    "
                          "正确    错误    正确率  速度    成绩";

QByteArray line(const QString &text)
{
    return gbk::encode(text) + "\r\n";
}

// Through a temporary file renamed over the target: a full disk leaves the
// previous export whole instead of cut short.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = systemerrors::fileText(f);
        return false;
    }
    return true;
}

} // namespace

Format formatFor(const QString &path)
{
    const QString end = path.right(3);
    if (end == QLatin1String("xls"))
        return Format::Xls;
    if (end == QLatin1String("csv"))
        return Format::Csv;
    if (end == QLatin1String("txt"))
        return Format::Txt;
    return Format::None;
}

QString withEnding(const QString &path, const QString &ending)
{
    return path.left(path.size() - 3) + ending;
}

QByteArray csvBytes(const ScoreTable &table, const QDateTime &now)
{
    QByteArray out;
    out += line(QStringLiteral(",,,") + QString::fromUtf8(kTitle));
    out += line(QStringLiteral(",,,") + ExamService::timeText(now));
    out += line(QString::fromUtf8(kCsvHeader));
    for (int r = 0; r < table.count(); ++r) {
        QStringList cells;
        for (int c = kFirst; c <= kLast; ++c)
            cells << table.cell(r, c);
        out += line(cells.join(u','));
    }
    return out;
}

QByteArray txtBytes(const ScoreTable &table, const QDateTime &now)
{
    QByteArray out;
    out += line(QString(44, u' ') + QString::fromUtf8(kTitle));
    const QString date = ExamService::timeText(now);
    out += line(QString(std::max<qsizetype>(0, 64 - date.size()), u' ') + date);
    out += line(QString::fromUtf8(kTxtHeader));
    for (int r = 0; r < table.count(); ++r) {
        QString text;
        for (int c = kFirst; c < kLast; ++c) {
            const QString cell = table.cell(r, c);
            text += cell;
            // A value wider than its column is followed by the excess in blanks, never cut.
            text += QString(std::abs(kTxtWidths[c - kFirst] - int(gbk::byteLength(cell))), u' ');
        }
        text += table.cell(r, kLast);
        out += line(text);
    }
    return out;
}

bool writeCsv(const ScoreTable &table, const QString &path, const QDateTime &now, QString *written,
              QString *error)
{
    const QString target = withEnding(path, QStringLiteral("csv"));
    if (written)
        *written = target;
    return writeBytes(target, csvBytes(table, now), error);
}

bool writeTxt(const ScoreTable &table, const QString &path, const QDateTime &now, QString *written,
              QString *error)
{
    const QString target = withEnding(path, QStringLiteral("txt"));
    if (written)
        *written = target;
    return writeBytes(target, txtBytes(table, now), error);
}

QString csvDoneText()
{
    return QStringLiteral("Execl(CSV)文件保存完成。");
}
QString txtDoneText()
{
    return QStringLiteral("TXT文件保存完成。");
}
QString xlsDoneText()
{
    return QStringLiteral("Execl文件保存完成。");
}
QString busyText()
{
    return QStringLiteral("正在生成报表，请稍候……");
}

QString xlsFailedText(const QString &description)
{
    return description +
           QStringLiteral(
               "\r\n您的电脑可能未安装MS Office 2003，请安装后重试，或保存为Excel(CSV)/TXT格式。") +
           QStringLiteral("\r\n点‘是’保存为Excel(csv)格式，点‘否’保存为文本文件(txt)格式。");
}

WorkbookExport::WorkbookExport(QObject *parent) : QObject(parent)
{
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        QFile::remove(m_dataFile);
        if (status == QProcess::NormalExit && code == 0) {
            emit finished(true, QString());
            return;
        }
        // The script's last line of standard error is its reason, in Chinese.
        QString err = QString::fromUtf8(m_process.readAllStandardError()).trimmed().split(u'\n').last();
        if (status == QProcess::CrashExit)
            err = systemerrors::processText(QProcess::Crashed);
        else if (err.isEmpty())
            err = QStringLiteral("LibreOffice 未能生成工作簿（退出码 %1）。").arg(code);
        emit finished(false, err);
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        QFile::remove(m_dataFile);
        emit finished(false, systemerrors::processText(e));
    });
}

WorkbookExport::~WorkbookExport()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.disconnect(this);
    m_process.terminate(); // the script closes its office on SIGTERM
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
    QFile::remove(m_dataFile);
}

bool WorkbookExport::available()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) &&
           !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() &&
           QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/uno.py"));
}

QString WorkbookExport::scriptPath()
{
    return programfolder::file(QStringLiteral("tools/xlsexport.py"));
}

bool WorkbookExport::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

void WorkbookExport::fail(const QString &reason)
{
    // Later, never inside start(): a caller connects, starts, then waits.
    QMetaObject::invokeMethod(
        this, [this, reason] { emit finished(false, reason); }, Qt::QueuedConnection);
}

void WorkbookExport::start(const ScoreTable &table, const QString &templatePath, const QString &outputPath)
{
    // Missing pieces of the installation, said plainly before a child process
    // would say them in English.
    if (!QFileInfo(scriptPath()).isFile()) {
        fail(QStringLiteral("找不到导出脚本 %1。").arg(scriptPath()));
        return;
    }
    if (!QFileInfo(templatePath).isFile()) {
        fail(QStringLiteral("找不到工作簿模板 %1。").arg(templatePath));
        return;
    }
    // The rows go to the script as UTF-8, one line per row, cells separated by
    // a tab: no cell can hold either (names and numbers come off one line of
    // the protocol, with no control characters kept by the client).
    QTemporaryFile data(QDir::tempPath() + QStringLiteral("/examhost-rows-XXXXXX.tsv"));
    data.setAutoRemove(false);
    if (!data.open()) {
        fail(QStringLiteral("无法写入临时文件：") + systemerrors::fileText(data));
        return;
    }
    for (int r = 0; r < table.count(); ++r) {
        QStringList cells;
        for (int c = kFirst; c <= kLast; ++c) {
            QString cell = table.cell(r, c);
            cell.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
            cells << cell;
        }
        data.write(cells.join(u'\t').toUtf8() + '\n');
    }
    data.close();
    m_dataFile = data.fileName();
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {scriptPath(), templatePath, m_dataFile, QFileInfo(outputPath).absoluteFilePath()});
}

} // namespace scoreexport
