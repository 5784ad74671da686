/*
 * Runs a disposable database server for tests. start() checks that the tools exist, gives the
 * temporary folder to nobody when running as root, and runs initdb into a data subfolder. It then
 * runs pg_ctl start and marks the cluster running only after both have succeeded. stop(), which
 * the destructor also calls, shuts the server down only if start() got that far. url() and
 * socketFolder() both point clients at the temporary folder, and every tool goes through run().
 */
#pragma once
// A throwaway PostgreSQL cluster: initdb in a temporary folder, the server on
// a unix socket in that folder only (no TCP), stopped at the end. initdb
// refuses root, so as root the cluster belongs to nobody.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

class PostgresCluster
{
  public:
    static constexpr const char *kBin = "/usr/lib/postgresql/15/bin";

    // Empty on success, else what went wrong.
    QString start()
    {
        if (!QFile::exists(QString::fromLatin1(kBin) + QStringLiteral("/initdb")))
            return QStringLiteral(
                "PostgreSQL 15 is not installed (scripts/install-deps installs postgresql)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (::geteuid() == 0) {
            // Owner rights are set before the chown, so once nobody owns the folder, nobody can
            // create the data folder and the log inside it.
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther);
            if (QProcess::execute(QStringLiteral("chown"),
                                  {QStringLiteral("nobody:nogroup"), m_dir.path()}) != 0)
                return QStringLiteral("chown nobody failed");
        }
        // out is reused, so the pg_ctl call overwrites initdb's text and each error carries only
        // the failing tool's output.
        QString out;
        // Trust authentication for user postgres lets tests connect over the socket without a
        // password; --no-sync skips flushing files that are deleted with the folder anyway.
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data(), QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                 &out))
            return QStringLiteral("initdb: ") + out;
        // -w waits until the server accepts connections, so a successful start means url() can be
        // used at once; -F turns off fsync in the server.
        if (!run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                  m_dir.path() + QStringLiteral("/log"), QStringLiteral("-o"),
                  QStringLiteral("-k %1 -c listen_addresses='' -F").arg(m_dir.path()),
                  QStringLiteral("start")},
                 &out))
            return QStringLiteral("pg_ctl start: ") + out;
        m_running = true;
        return {};
    }

    void stop()
    {
        // Immediate mode skips a clean shutdown, since the data is thrown away with the folder;
        // the tool's result is ignored.
        if (m_running)
            run(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                 QStringLiteral("-w"), QStringLiteral("stop")});
        m_running = false;
    }

    // The server is stopped before m_dir is destroyed, because member destructors run after this
    // body.
    ~PostgresCluster() { stop(); }

    QString url() const
    {
        // The host parameter names the socket folder, so libpq connects through the unix socket in
        // it rather than over TCP to localhost.
        return QStringLiteral("postgresql://postgres@localhost/postgres?host=") + m_dir.path();
    }
    QString socketFolder() const { return m_dir.path(); }

  private:
    QString data() const { return m_dir.path() + QStringLiteral("/data"); }

    bool run(const QString &tool, const QStringList &args, QString *output = nullptr)
    {
        QProcess p;
        // Merged channels put error messages into the same text that start() returns.
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = QString::fromLatin1(kBin) + u'/' + tool;
        // As root every tool runs as nobody through runuser, matching the folder's owner.
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                                           QStringLiteral("--"), program} +
                                                   args);
        else
            p.start(program, args);
        // A tool that runs past 60 seconds, crashes or exits non-zero counts as failed; output is
        // still read so the caller can report it.
        const bool ok =
            p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    QTemporaryDir m_dir;
    bool m_running = false;
};
