/*
 * Keeps the score table's operations in a tab-separated file so that a restarted server can
 * rebuild the table. Each operation method builds one line, a one-letter kind followed by escaped
 * UTF-8 fields. append queues it in m_pending for flush to write and sync at the end of the
 * event-loop turn. replay reads the complete lines back and calls the matching ScoreTable method.
 * An E line marks an export, and hasUnexported checks whether the last line is one.
 */
#include "server/core/resultsjournal.h"

#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "server/core/scoretable.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <unistd.h>

namespace
{

// Written only into an empty file; readLines rejects any file that does not start with these exact
// bytes.
constexpr char kHeader[] = "examhost results journal 1\n";

// Fields are UTF-8 with the separators escaped, so any text survives.
QByteArray escaped(const QString &field)
{
    QByteArray out;
    const QByteArray utf8 = field.toUtf8();
    out.reserve(utf8.size());
    for (char ch : utf8) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        char ch = field[i];
        if (ch == '\\' && i + 1 < field.size()) {
            const char next = field[++i];
            // A backslash before any other character yields that character, so a doubled backslash
            // gives one. A lone backslash at the end stays.
            ch = next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
        out += ch;
    }
    return QString::fromUtf8(out);
}

QByteArray line(std::initializer_list<QString> fields)
{
    QByteArray l;
    for (const QString &f : fields) {
        if (!l.isEmpty())
            l += '\t';
        l += escaped(f);
    }
    return l + '\n';
}

} // namespace

QString ResultsJournal::defaultPath()
{
    return programfolder::writablePath(QStringLiteral("results.journal"));
}

// A zero-interval single-shot timer fires once control returns to the event loop, so all lines
// appended in that turn share one write and one fsync.
ResultsJournal::ResultsJournal(QObject *parent) : QObject(parent), m_turn(new QTimer(this))
{
    m_turn->setSingleShot(true);
    m_turn->setInterval(0);
    connect(m_turn, &QTimer::timeout, this, &ResultsJournal::flush);
}

ResultsJournal::~ResultsJournal()
{
    flush();
}

bool ResultsJournal::open(const QString &path, QString *error)
{
    // Pending lines go to the old file before the name changes.
    flush();
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("无法写入成绩记录文件 %1。").arg(path);
        return false;
    }
    if (m_file.size() == 0)
        append(kHeader);
    m_failedReported = false;
    // Flushing now puts the header on disk and tests the disk at once. On failure, the comma
    // expression copies m_error into *error and yields false.
    return flush() || (error && (*error = m_error, false));
}

void ResultsJournal::append(QByteArray l)
{
    // Before a successful open, operations are dropped, not queued.
    if (!m_file.isOpen())
        return;
    m_pending += l;
    if (!m_turn->isActive())
        m_turn->start();
}

bool ResultsJournal::flush()
{
    m_turn->stop();
    if (!m_file.isOpen() || m_pending.isEmpty())
        return true;
    // Success needs the whole write, Qt's buffer flushed, and fsync to return 0.
    const bool ok =
        m_file.write(m_pending) == m_pending.size() && m_file.flush() && ::fsync(m_file.handle()) == 0;
    if (ok) {
        m_pending.clear();
        return true;
    }
    // Kept for the next try: the disk may have room again.
    m_error = QStringLiteral("成绩记录文件 %1 写入失败：%2").arg(m_file.fileName(), m_file.errorString());
    // failed fires once per open; later failures only renew m_error.
    if (!m_failedReported) {
        m_failedReported = true;
        emit failed(m_error);
    }
    return false;
}

void ResultsJournal::login(const QString &admission, const QString &name, const QString &time,
                           const QString &ip, const QString &multiWord)
{
    append(line({QStringLiteral("L"), time, ip, multiWord, admission, name}));
}

void ResultsJournal::score(const lanmsg::Score &r, const QString &time, const QString &ip,
                           const QString &multiWord, int wholeTimeMinutes)
{
    // Fields: 0 kind, 1 time, 2 ip, 3 multi word, then 4 to 12 the score in Score's order,
    // matching replay's indexes.
    QByteArray l = line({QStringLiteral("S"), time, ip, multiWord, r.testKind, r.admission, r.name, r.elapsed,
                         r.right, r.wrong, r.accuracy, r.speed, r.score});
    // The whole-time minutes ride as a last field only when in force, so a
    // journal without the option reads as it always has.
    if (wholeTimeMinutes > 0)
        l.insert(l.size() - 1, '\t' + QByteArray::number(wholeTimeMinutes));
    append(l);
}

void ResultsJournal::quit(const QString &admission)
{
    append(line({QStringLiteral("Q"), admission}));
}

void ResultsJournal::disconnectAll()
{
    append(line({QStringLiteral("D")}));
}

void ResultsJournal::removeRow(int row)
{
    append(line({QStringLiteral("R"), QString::number(row)}));
}

void ResultsJournal::sortNumerically(int column, bool forceDescending)
{
    append(line({QStringLiteral("N"), QString::number(column),
                 forceDescending ? QStringLiteral("1") : QStringLiteral("0")}));
}

void ResultsJournal::headerClicked(int column)
{
    append(line({QStringLiteral("H"), QString::number(column)}));
}

void ResultsJournal::exported()
{
    append(line({QStringLiteral("E")}));
    // The mark is synced before returning, so a kill right after an export does not show the exam
    // as unexported.
    flush();
}

namespace
{

// The complete lines after the header; a last line without its end was cut
// short by a kill and never counted.
bool readLines(const QString &path, QList<QByteArray> *lines, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取成绩记录文件 %1。").arg(path);
        return false;
    }
    const QByteArray all = f.readAll();
    if (!all.startsWith(kHeader)) {
        if (error)
            *error = QStringLiteral("%1 不是成绩记录文件。").arg(path);
        return false;
    }
    // sizeof counts the header's terminating NUL, hence minus one.
    QByteArray body = all.mid(qsizetype(sizeof kHeader) - 1);
    const qsizetype end = body.lastIndexOf('\n');
    // With no newline, lastIndexOf gives -1 and the body empties. Otherwise, a cut-off tail after
    // the last newline is dropped.
    body.truncate(end + 1);
    *lines = body.split('\n');
    if (!lines->isEmpty())
        lines->removeLast(); // after the last "\n"
    return true;
}

} // namespace

bool ResultsJournal::hasUnexported(const QString &path)
{
    QList<QByteArray> lines;
    if (!QFileInfo::exists(path) || !readLines(path, &lines, nullptr))
        return false;
    // A journal holding only its header, or a missing or unreadable one, counts as having nothing
    // unexported.
    return !lines.isEmpty() && lines.last() != "E";
}

bool ResultsJournal::replay(const QString &path, ScoreTable &table, QString *error)
{
    QList<QByteArray> lines;
    if (!readLines(path, &lines, error))
        return false;
    for (const QByteArray &l : lines) {
        const QList<QByteArray> raw = l.split('\t');
        QStringList f;
        for (const QByteArray &r : raw)
            f << unescaped(r);
        // Each kind needs its exact field count; a line that does not match is skipped, not
        // reported as an error.
        const QString kind = f.value(0);
        if (kind == QLatin1String("L") && f.size() == 6) {
            table.login(f[4], f[5], f[1], f[2], f[3]);
        } else if (kind == QLatin1String("S") && (f.size() == 13 || f.size() == 14)) {
            table.score(lanmsg::Score{f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]}, f[1], f[2],
                        f[3], f.value(13).toInt());
        } else if (kind == QLatin1String("Q") && f.size() == 2) {
            table.quit(f[1]);
        } else if (kind == QLatin1String("D")) {
            table.markAllDisconnected();
        } else if (kind == QLatin1String("R") && f.size() == 2) {
            table.removeRow(f[1].toInt());
        } else if (kind == QLatin1String("N") && f.size() == 3) {
            table.sortNumerically(f[1].toInt(), f[2] == QLatin1String("1"));
        } else if (kind == QLatin1String("H") && f.size() == 2) {
            table.headerClicked(f[1].toInt());
        }
        // "E" and anything unknown change nothing.
    }
    return true;
}

QString ResultsJournal::setAside(const QString &path, const QString &stamp)
{
    const QFileInfo info(path);
    const QString target =
        info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + stamp + QStringLiteral(".journal"));
    // From results.journal and stamp T, this renames to results-T.journal in the same folder;
    // completeBaseName drops only the last suffix.
    return QFile::rename(path, target) ? target : QString();
}
