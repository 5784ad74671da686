#include "server/core/examhost.h"

#include "common/clock.h"
#include "common/programfolder.h"
#include "common/qtchinese.h"
#include "server/core/portrules.h"

#include <QCoreApplication>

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
}

ExamHost::~ExamHost() = default;

QDateTime ExamHost::now() const
{
    return m_clock->now();
}

int ExamHost::loadSettings()
{
    m_paper.load();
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
    return csv ? scoreexport::writeCsv(m_table, path, at, written, error)
               : scoreexport::writeTxt(m_table, path, at, written, error);
}

void ExamHost::startWorkbook(const QString &path)
{
    m_workbook.start(m_table, programfolder::file(QStringLiteral("templet.dll")), path);
}
