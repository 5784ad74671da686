/*
 * Ties one exam host's parts together: the clock, the score table, the paper, the service, the
 * workbook export and the results journal. The service reads the time through the host's clock. At
 * start, the paper and port come from svr.cfg, and the results journal is either resumed into the
 * table or started fresh. A plain export that succeeds, or a workbook export that reports success,
 * marks the journal's results as exported.
 */
#include "server/core/examhost.h"

#include "common/clock.h"
#include "common/programfolder.h"
#include "common/qtchinese.h"
#include "server/core/portrules.h"

#include <QCoreApplication>
#include <QFile>

void setUpExamHostApp(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("examhost"));
    qtchinese::install(app);
}

ExamHost::ExamHost(desktop::Clock *clock, QObject *parent)
    : QObject(parent), m_ownClock(clock ? nullptr : std::make_unique<desktop::SystemClock>()),
      m_clock(clock ? clock : m_ownClock.get()), m_service(&m_table, &m_paper)
{
    m_service.setClock([this] { return m_clock->now(); });
    // An export that worked makes the journal's results safe elsewhere.
    connect(&m_workbook, &scoreexport::WorkbookExport::finished, this, [this](bool ok) {
        if (ok)
            m_journal.exported();
    });
}

ExamHost::~ExamHost() = default;

QDateTime ExamHost::now() const
{
    return m_clock->now();
}

int ExamHost::loadSettings()
{
    m_paper.load();
    // A missing or absurd stored port is rewritten as the default in svr.cfg, and the returned
    // port.port is the one the service will use.
    const auto port = portrules::startupPort(portrules::readStored());
    if (port.writeBack)
        portrules::writeStored(QString::number(portrules::kDefaultPort));
    return port.port;
}

bool ExamHost::start(int port, QString *error)
{
    return m_service.start(port, error);
}

bool ExamHost::startOnStoredPort(QString *error)
{
    const QString stored = portrules::readStored();
    const auto port = portrules::startupPort(stored);
    // Unlike loadSettings, nothing is written back; the message depends on whether svr.cfg held
    // only blanks.
    if (port.writeBack) {
        if (error)
            *error = stored.trimmed().isEmpty() ? QStringLiteral("svr.cfg 中没有端口号。")
                                                : QStringLiteral("端口号“%1”无效。").arg(stored);
        return false;
    }
    return m_service.start(port.port, error);
}

bool ExamHost::loadPaperFile(const QString &path, QString *error)
{
    QString raw;
    if (!PaperConfig::readPaperFile(path, &raw, error))
        return false;
    m_paper.text = PaperConfig::clean(raw);
    return true;
}

bool ExamHost::writePlain(const QString &path, bool csv, QString *written, QString *error)
{
    const QDateTime at = now();
    const bool ok = csv ? scoreexport::writeCsv(m_table, path, at, written, error)
                        : scoreexport::writeTxt(m_table, path, at, written, error);
    if (ok)
        m_journal.exported();
    return ok;
}

bool ExamHost::hasUnexportedResults() const
{
    return ResultsJournal::hasUnexported(ResultsJournal::defaultPath());
}

bool ExamHost::resumeResults(QString *error)
{
    // The table is detached while the old entries are replayed into it, and is attached again only
    // once the journal has reopened at the same path.
    m_table.setJournal(nullptr);
    if (!ResultsJournal::replay(ResultsJournal::defaultPath(), m_table, error))
        return false;
    if (!m_journal.open(ResultsJournal::defaultPath(), error))
        return false;
    m_table.setJournal(&m_journal);
    return true;
}

bool ExamHost::startJournal(QString *error, QString *setAside)
{
    const QString path = ResultsJournal::defaultPath();
    if (hasUnexportedResults()) {
        const QString kept =
            ResultsJournal::setAside(path, now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        // An empty name means the old journal could not be kept, so no new journal is opened over
        // it.
        if (kept.isEmpty()) {
            if (error)
                *error = QStringLiteral("无法保留上次未导出的成绩记录 %1。").arg(path);
            return false;
        }
        if (setAside)
            *setAside = kept;
    } else {
        QFile::remove(path); // exported, or never written: a new exam starts a new journal
    }
    if (!m_journal.open(path, error))
        return false;
    m_table.setJournal(&m_journal);
    return true;
}

void ExamHost::startWorkbook(const QString &path)
{
    m_workbook.start(m_table, programfolder::file(QStringLiteral("templet.dll")), path);
}
