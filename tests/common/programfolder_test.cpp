/*
 * Tests how programfolder and the ini helpers choose between the shipped program folder and a
 * per-user folder under XDG_DATA_HOME. The fixture points programfolder at one temporary folder
 * holding options.cfg and typever.cfg and XDG_DATA_HOME at another, and restores both after each
 * test. With the writable override off, reads use the shipped file until the first write, which
 * copies it into XDG_DATA_HOME/qinghe and writes there from then on. With the override on, files
 * are written in place. The last test checks the real isWritable answer against folder
 * permissions.
 */
#include "common/ini.h"
#include "common/programfolder.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// An absent file reads as "<missing>", so it compares unequal to every expected content here.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Parent folders are made first so paths with subfolders can be written. The ASSERT leaves only
// this helper, not the calling test.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A shipped program folder and an empty XDG data home for the user.
class ProgramFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(shipped.isValid() && xdg.isValid());
        programfolder::setPath(shipped.path());
        // qgetenv gives a null array when the variable is unset, so TearDown can tell unset from
        // empty and unset it again.
        savedXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
        write(shipped.filePath(QStringLiteral("options.cfg")), kShippedOptions);
        write(shipped.filePath(QStringLiteral("typever.cfg")), "[VERSION]\r\nver=10.1\r\n");
    }
    void TearDown() override
    {
        // The overrides are global state in programfolder, so they are cleared before the next
        // test's SetUp sets its own path.
        programfolder::setWritableOverride(std::nullopt);
        programfolder::clearOverride();
        if (savedXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedXdg);
    }

    // Where seeded copies and new files must appear in read-only mode: the qinghe subfolder of
    // XDG_DATA_HOME.
    QString userFile(const QString &name) const { return xdg.path() + QStringLiteral("/qinghe/") + name; }

    static constexpr const char *kShippedOptions = "[OPTION]\r\nmusic=a.mid\r\n[SERVER]\r\nport=5000\r\n";
    QTemporaryDir shipped, xdg;
    QByteArray savedXdg;
};

TEST_F(ProgramFolder, ReadOnlyFolderWritesGoToTheUserFolderSeededFromTheShippedCopy)
{
    programfolder::setWritableOverride(false);
    const QString opt = QStringLiteral("options.cfg");

    // Before any write the shipped file is read, and nothing is copied.
    EXPECT_EQ(ReadIniText(QStringLiteral("OPTION"), QStringLiteral("music"), opt), QStringLiteral("a.mid"));
    EXPECT_FALSE(QFileInfo::exists(userFile(opt)));

    WriteIniText(QStringLiteral("SERVER"), QStringLiteral("ip"), QStringLiteral("10.0.0.2"), opt);
    EXPECT_EQ(read(shipped.filePath(opt)), kShippedOptions) << "the installed tree is never written";
    // The user copy is the shipped text with the new key appended under its existing section,
    // keeping CRLF line ends.
    EXPECT_EQ(read(userFile(opt)), "[OPTION]\r\nmusic=a.mid\r\n[SERVER]\r\nport=5000\r\nip=10.0.0.2\r\n");
    EXPECT_EQ(ReadIniText(QStringLiteral("SERVER"), QStringLiteral("ip"), opt), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(ReadIniInt(QStringLiteral("SERVER"), QStringLiteral("port"), opt), 5000);

    // Seeding happens once: a newer shipped copy does not undo the user's settings.
    write(shipped.filePath(opt), "[OPTION]\r\nmusic=b.mid\r\n");
    // The shipped file now says b.mid, but the user copy already exists, so this write and later
    // reads keep a.mid and the earlier ip.
    WriteIniText(QStringLiteral("OPTION"), QStringLiteral("optsound"), QStringLiteral("0"), opt);
    EXPECT_EQ(ReadIniText(QStringLiteral("SERVER"), QStringLiteral("ip"), opt), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(ReadIniText(QStringLiteral("OPTION"), QStringLiteral("music"), opt), QStringLiteral("a.mid"));

    // Files only read stay where they were shipped; new files (a download,
    // a database, in a subfolder too) are made in the user folder.
    EXPECT_EQ(programfolder::readablePath(QStringLiteral("typever.cfg")),
              shipped.filePath(QStringLiteral("typever.cfg")));
    EXPECT_EQ(programfolder::writablePath(QStringLiteral("Zuve.db")), userFile(QStringLiteral("Zuve.db")));
    // The name uses a backslash; the file must appear as web/netlist.cfg in the user folder, and
    // no web folder may be made in the shipped tree.
    WriteIniText(QStringLiteral("LIST"), QStringLiteral("n"), QStringLiteral("1"),
                 QStringLiteral("web\\netlist.cfg"));
    EXPECT_EQ(read(userFile(QStringLiteral("web/netlist.cfg"))), "[LIST]\r\nn=1\r\n");
    EXPECT_FALSE(QFileInfo::exists(shipped.filePath(QStringLiteral("web"))));
}

TEST_F(ProgramFolder, SeededCopyOfAReadOnlyShippedFileTakesWrites)
{
    // Installed files are 0444 or 0644 root's; the user's copy must be their own to write.
    programfolder::setWritableOverride(false);
    ASSERT_EQ(::chmod(QFile::encodeName(shipped.filePath(QStringLiteral("options.cfg"))).constData(), 0444),
              0);
    WriteIniText(QStringLiteral("IME"), QStringLiteral("text"), QStringLiteral("x"),
                 QStringLiteral("options.cfg"));
    EXPECT_TRUE(QFileInfo(userFile(QStringLiteral("options.cfg"))).permissions() & QFile::WriteOwner);
    EXPECT_EQ(ReadIniText(QStringLiteral("IME"), QStringLiteral("text"), QStringLiteral("options.cfg")),
              QStringLiteral("x"));
}

TEST_F(ProgramFolder, WritableFolderIsUsedAsBefore)
{
    programfolder::setWritableOverride(true);
    WriteIniText(QStringLiteral("SERVER"), QStringLiteral("ip"), QStringLiteral("10.0.0.2"),
                 QStringLiteral("options.cfg"));
    EXPECT_EQ(read(shipped.filePath(QStringLiteral("options.cfg"))),
              "[OPTION]\r\nmusic=a.mid\r\n[SERVER]\r\nport=5000\r\nip=10.0.0.2\r\n");
    EXPECT_EQ(programfolder::writablePath(QStringLiteral("Zuve.db")),
              shipped.filePath(QStringLiteral("Zuve.db")));
    EXPECT_EQ(programfolder::writableFolder(), shipped.path());
    // In writable mode nothing at all is created under XDG_DATA_HOME.
    EXPECT_FALSE(QFileInfo::exists(xdg.path() + QStringLiteral("/qinghe")));
}

// Whether the folder is writable is asked as the running user. Root may write
// anywhere, so as root the question is put by a child that became nobody.
TEST_F(ProgramFolder, FolderThatTheUserCannotWriteIsReadOnly)
{
    const QString open = shipped.filePath(QStringLiteral("open"));
    const QString closed = shipped.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(open) && QDir().mkpath(closed));
    // The shipped folder is 0755, open is writable by anyone (0777), and closed by no one but root
    // (0555).
    ASSERT_EQ(::chmod(QFile::encodeName(shipped.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);

    // Returns 1 or 0 for the answer, 3 if dropping privileges failed, and -1 if the child did not
    // exit normally. The group is changed before the user because, once the uid is no longer root,
    // the process cannot change its group.
    const auto writableAs = [](const QString &folder) {
        programfolder::setPath(folder);
        if (::geteuid() != 0)
            return int(programfolder::isWritable());
        const pid_t child = ::fork();
        if (child == 0) {
            const uid_t nobody = 65534;
            if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0)
                ::_exit(3);
            ::_exit(programfolder::isWritable() ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(writableAs(open), 1);
    EXPECT_EQ(writableAs(closed), 0);
    // A folder that does not exist counts as not writable.
    EXPECT_EQ(writableAs(shipped.filePath(QStringLiteral("missing"))), 0);
}

} // namespace
