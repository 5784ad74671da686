// The updater's steps against a real HTTP server on 127.0.0.1: the version
// check, both buttons and what a completed or failed download leads to.
#include "updater/core/updatedownloader.h"

#include "common/gbk.h"
#include "support/fakeprompts.h"
#include "support/httpstub.h"
#include "support/programfolder_fixture.h"
#include "support/pump.h"
#include "updater/core/filenames.h"
#include "updater/core/launcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace updater;

namespace
{

// Records each request instead of opening anything, so tests can compare what would have been
// opened.
struct FakeLauncher : Launcher {
    QStringList addresses, files, folders;
    void openAddress(const QString &address) override { addresses << address; }
    void openFile(const QString &path) override { files << path; }
    void openFolder(const QString &path) override { folders << path; }
};

// INI text as the web service sends it: GBK with CR LF.
QByteArray gbkLines(const QStringList &lines)
{
    // Every line, including the last, ends in CR LF; an empty list encodes to a lone CR LF.
    return gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UpdateDownloaderTest : public TempProgramFolder
{
  protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the program folder already points at the temporary
        // directory when installed() writes into it.
        TempProgramFolder::SetUp();
        logic.setWebBase(stub.base());
        // closed records whether the dialog was asked to close.
        QObject::connect(&logic, &UpdateDownloader::closeRequested, [this] { closed = true; });
        // The installed total is 12, so an announced 13 is newer, 12 is equal and 11 is older.
        installed({QStringLiteral("[VERSION]"), QStringLiteral("total=12"), QStringLiteral("ver=10.1"),
                   QStringLiteral("build=3")});
    }

    void installed(const QStringList &lines)
    {
        QFile f(file(QStringLiteral("typever.cfg")));
        // A failing ASSERT here leaves only this helper; the test itself goes on, with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbkLines(lines));
    }
    void announce(const QStringList &lines)
    {
        HttpStubReply reply;
        reply.body = gbkLines(lines);
        // Routing the same path again replaces the earlier answer, so tests and loop iterations
        // can re-announce.
        stub.route(kVersionPath, reply);
    }
    // A newer version whose package is served at /pkg.
    void announcePackage(const QStringList &extra)
    {
        // total=13 exceeds the installed 12, so the upgrade is offered. The extra lines follow the
        // url line, so they belong to [ADDRESS] unless they open a section of their own.
        announce(QStringList{QStringLiteral("[VERSION]"), QStringLiteral("total=13"),
                             QStringLiteral("[ADDRESS]"),
                             QStringLiteral("url=") + stub.base() + QStringLiteral("/pkg")} +
                 extra);
    }
    void servePackage(const QByteArray &body)
    {
        HttpStubReply reply;
        reply.body = body;
        stub.route("/pkg", reply);
    }
    bool waitIdle()
    {
        return pumpUntil([this] { return !logic.downloading(); });
    }
    // Lists the program folder, including hidden files, to show that no temporary file remains.
    QStringList folder() const { return QDir(home.path()).entryList(QDir::Files | QDir::Hidden); }

    HttpStub stub;
    FakePrompts prompts;
    FakeLauncher launcher;
    // Declared after prompts and launcher, so both already exist when logic is built with
    // references to them.
    UpdateDownloader logic{prompts, launcher};
    bool closed = false;
};

} // namespace

TEST_F(UpdateDownloaderTest, VersionCheckTexts)
{
    // 51 content lines are announced, but fiftyText collects only the first 50. With no ver, build
    // or date lines, those fields stay empty in the expected text.
    QStringList fifty{QStringLiteral("[VERSION]"), QStringLiteral("total=13"), QStringLiteral("[CONTENT]")};
    QString fiftyText =
        QStringLiteral("最新版本： Build\r\n升级日期：\r\n目前版本：10.1 Build3\r\n升级内容：");
    for (int n = 1; n <= 51; ++n) {
        fifty << QStringLiteral("line%1=第%1条").arg(n);
        if (n <= 50)
            fiftyText += QStringLiteral("\r\n第%1条").arg(n);
    }
    const struct {
        const char *name;
        QStringList announced;
        QString details;
        bool upgrade;
    } cases[] = {
        {"newer, the third line missing",
         {QStringLiteral("[VERSION]"), QStringLiteral("total=13"), QStringLiteral("ver=10.2"),
          QStringLiteral("build=7"), QStringLiteral("date=2026-12-12"), QStringLiteral("[CONTENT]"),
          QStringLiteral("line1=更快的打分"), QStringLiteral("line2=新的文章"),
          QStringLiteral("line4=不会显示")},
         QStringLiteral("最新版本：10.2 Build7\r\n升级日期：2026-12-12\r\n目前版本：10.1 Build3\r\n"
                        "升级内容：\r\n更快的打分\r\n新的文章"),
         true},
        {"fifty lines and no more", fifty, fiftyText, true},
        {"equal", {QStringLiteral("[VERSION]"), QStringLiteral("total=12")}, text::upToDate(), false},
        {"older", {QStringLiteral("[version]"), QStringLiteral("TOTAL=11")}, text::upToDate(), false},
        {"empty answer", {}, text::upToDate(), false},
    };
    // Each case gets a fresh downloader with its own prompts, so no state carries over.
    // checkVersion succeeds even when the version is not newer, and no prompt appears.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        announce(c.announced);
        FakePrompts quiet;
        FakeLauncher none;
        UpdateDownloader check(quiet, none);
        check.setWebBase(stub.base());
        EXPECT_TRUE(check.checkVersion());
        EXPECT_EQ(check.details(), c.details);
        EXPECT_EQ(check.upgradeEnabled(), c.upgrade);
        EXPECT_TRUE(quiet.texts().isEmpty()) << quiet.texts().join(u' ').toStdString();
    }
}

TEST_F(UpdateDownloaderTest, WithoutAnInstalledDescriptionAnyAnnouncedVersionIsNewer)
{
    // Without an installed description, the announced total of 1 still counts as newer, and the
    // current version fields come out empty.
    QFile::remove(file(QStringLiteral("typever.cfg")));
    announce({QStringLiteral("[VERSION]"), QStringLiteral("total=1"), QStringLiteral("ver=10.1"),
              QStringLiteral("build=1"), QStringLiteral("date=2026-01-02")});
    EXPECT_TRUE(logic.checkVersion());
    EXPECT_TRUE(logic.upgradeEnabled());
    EXPECT_EQ(
        logic.details(),
        QStringLiteral("最新版本：10.1 Build1\r\n升级日期：2026-01-02\r\n目前版本： Build\r\n升级内容："));
}

TEST_F(UpdateDownloaderTest, AFailedCheckSaysWhyThenDownloadThenCheckAndLeavesUpgradeOff)
{
    // Nothing routed: the server answers 404.
    EXPECT_FALSE(logic.checkVersion());
    EXPECT_EQ(prompts.texts(),
              (QStringList{text::cannotOpenAddress(), text::downloadFailed(), text::checkFailed()}));
    EXPECT_FALSE(logic.upgradeEnabled());
    EXPECT_TRUE(logic.details().isEmpty());
    // The failed fetch leaves no description file behind.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("typeupt.cfg"))));
}

TEST_F(UpdateDownloaderTest, TheCheckAsksTheClientsWebServiceForTheDescription)
{
    QFile options(file(QStringLiteral("options.cfg")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    // No setWebBase here: the base comes from options.cfg, written with a trailing slash.
    options.write("[WEB]\r\nbase=" + stub.base().toLatin1() + "/\r\n");
    options.close();
    announce({QStringLiteral("[VERSION]"), QStringLiteral("total=12")});
    FakePrompts quiet;
    UpdateDownloader check(quiet, launcher);
    EXPECT_TRUE(check.checkVersion());
    // Exactly one request went out, and its target is exactly kVersionPath despite the slash
    // ending the base.
    EXPECT_EQ(stub.targets(), QList<QByteArray>{kVersionPath});
    // The description is stored as it came.
    EXPECT_EQ(readAll(file(QStringLiteral("typeupt.cfg"))),
              gbkLines({QStringLiteral("[VERSION]"), QStringLiteral("total=12")}));
}

TEST_F(UpdateDownloaderTest, AnEqualVersionStillShowsTheAdditionalButton)
{
    announce({QStringLiteral("[VERSION]"), QStringLiteral("total=12"), QStringLiteral("[ADDITIONAL]"),
              QStringLiteral("visible=1"), QStringLiteral("caption=使用帮助")});
    ASSERT_TRUE(logic.checkVersion());
    // The version is equal, so upgrading stays off, yet the additional button is still shown.
    EXPECT_FALSE(logic.upgradeEnabled());
    EXPECT_TRUE(logic.additionalVisible());
    EXPECT_EQ(logic.additionalCaption(), QStringLiteral("使用帮助"));
}

TEST_F(UpdateDownloaderTest, TheMainPackageIsStoredOpenedAndTheDialogCloses)
{
    const QByteArray package(70000, 'p');
    announcePackage(
        {QStringLiteral("file=setup.run"),
         QStringLiteral("sha256=") +
             QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())});
    servePackage(package);
    ASSERT_TRUE(logic.checkVersion());
    // Both buttons are disabled as soon as the click returns, before the download has finished.
    logic.upgradeClicked();
    EXPECT_FALSE(logic.upgradeEnabled());
    EXPECT_FALSE(logic.additionalEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(u' ').toStdString();
    EXPECT_EQ(logic.percentText(), QStringLiteral("100%"));
    // On success the stored package is handed to the launcher, and closeRequested fires.
    EXPECT_EQ(launcher.files, QStringList{file(QStringLiteral("setup.run"))});
    EXPECT_TRUE(closed);
    EXPECT_EQ(readAll(file(QStringLiteral("setup.run"))), package);
    // Both requests carried the header block.
    ASSERT_EQ(stub.requests().size(), 2);
    for (const QByteArray &head : stub.requests())
        EXPECT_TRUE(
            head.contains("\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nAccept-Encoding: gzip, deflate\r\n"));
}

TEST_F(UpdateDownloaderTest, AFailedMainDownloadSaysSoAndLeavesOnlyClose)
{
    const QByteArray package(30000, 'p');
    servePackage(package);
    const struct {
        const char *name;
        QStringList extra;
        QStringList messages;
    } cases[] = {
        {"wrong digest",
         {QStringLiteral("file=setup.run"),
          QStringLiteral("sha256=0000000000000000000000000000000000000000000000000000000000000000")},
         {text::downloadFailed()}},
        {"name with a folder",
         {QStringLiteral("file=../setup.run")},
         {text::cannotOpenLocalFile(), text::downloadFailed()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        announcePackage(c.extra);
        FakePrompts seen;
        FakeLauncher none;
        // A fresh downloader and fresh fakes for each case, so messages and opened files belong to
        // this case alone.
        UpdateDownloader run(seen, none);
        run.setWebBase(stub.base());
        ASSERT_TRUE(run.checkVersion());
        run.upgradeClicked();
        ASSERT_TRUE(pumpUntil([&] { return !run.downloading(); }));
        EXPECT_EQ(seen.texts(), c.messages);
        EXPECT_FALSE(run.upgradeEnabled());
        EXPECT_FALSE(run.additionalEnabled());
        EXPECT_TRUE(none.files.isEmpty());
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("setup.run"))));
    }
    // Nothing was written next to the program folder.
    EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("../setup.run"))));
    // Only the wrong-digest case reached the server.
    EXPECT_EQ(stub.hits("/pkg"), 1); // the refused name asked nothing of the server
}

TEST_F(UpdateDownloaderTest, DownloadNamesMustBePlainNamesInTheProgramFolder)
{
    // Refused: empty names, dot names, separators of either kind, absolute paths, a leading dot
    // and a double dot inside the name.
    const char16_t *refused[] = {u"",         u".",          u"..",       u"../x.run", u"a/b.run",
                                 u"a\\b.run", u"/tmp/x.run", u".profile", u"x..run"};
    servePackage("p");
    for (const char16_t *name : refused) {
        for (const bool additional : {false, true}) {
            SCOPED_TRACE(QString::fromUtf16(name).toStdString() + (additional ? " additional" : " main"));
            // The same name is announced for both the main package and the additional file, whose
            // target is file, so one list of names covers both buttons.
            announcePackage({QStringLiteral("file=") + QString::fromUtf16(name),
                             QStringLiteral("[ADDITIONAL]"), QStringLiteral("visible=1"),
                             QStringLiteral("target=file"),
                             QStringLiteral("url=") + stub.base() + QStringLiteral("/pkg"),
                             QStringLiteral("file=") + QString::fromUtf16(name)});
            FakePrompts seen;
            FakeLauncher none;
            UpdateDownloader run(seen, none);
            run.setWebBase(stub.base());
            ASSERT_TRUE(run.checkVersion());
            additional ? run.additionalClicked() : run.upgradeClicked();
            // The refusal happens inside the click, so no download is running afterwards.
            EXPECT_FALSE(run.downloading());
            EXPECT_EQ(seen.texts(), (QStringList{text::cannotOpenLocalFile(), text::downloadFailed()}));
        }
    }
    EXPECT_EQ(stub.hits("/pkg"), 0);
    // Non-ASCII letters, single inner dots, dashes and underscores all pass.
    for (const char *plain : {"setup.run", "更新包.exe", "a.b-c_1"})
        EXPECT_TRUE(isPlainFileName(QString::fromUtf8(plain))) << plain;
}

TEST_F(UpdateDownloaderTest, WithoutAPackageAddressTheUserIsToldAndNothingIsFetched)
{
    // [ADDRESS] has a file but no url.
    announce({QStringLiteral("[VERSION]"), QStringLiteral("total=13"), QStringLiteral("[ADDRESS]"),
              QStringLiteral("file=setup.run")});
    ASSERT_TRUE(logic.checkVersion());
    logic.upgradeClicked();
    EXPECT_EQ(prompts.texts(), QStringList{text::noUrl()});
    EXPECT_FALSE(logic.upgradeEnabled());
    EXPECT_FALSE(logic.downloading());
    // Only the version request went out.
    EXPECT_EQ(stub.requests().size(), 1);
}

TEST_F(UpdateDownloaderTest, OnlyTargetFileInLowerCaseDownloadsTheAdditionalFile)
{
    servePackage("manual");
    // Any target other than exactly lower-case "file" opens the url through the launcher, fetches
    // nothing, and leaves the button enabled.
    for (const char *target : {"FILE", "File", "web", ""}) {
        SCOPED_TRACE(target);
        announce({QStringLiteral("[VERSION]"), QStringLiteral("total=12"), QStringLiteral("[ADDITIONAL]"),
                  QStringLiteral("visible=1"), QStringLiteral("target=") + QString::fromLatin1(target),
                  QStringLiteral("url=http://127.0.0.1:9/help.htm"), QStringLiteral("file=help.txt")});
        FakeLauncher seen;
        UpdateDownloader run(prompts, seen);
        run.setWebBase(stub.base());
        ASSERT_TRUE(run.checkVersion());
        run.additionalClicked();
        EXPECT_EQ(seen.addresses, QStringList{QStringLiteral("http://127.0.0.1:9/help.htm")});
        EXPECT_FALSE(run.downloading());
        EXPECT_TRUE(run.additionalEnabled());
    }
    EXPECT_EQ(stub.hits("/pkg"), 0);
}

// After the additional file: the message (even an empty one), then the folder.
TEST_F(UpdateDownloaderTest, TheAdditionalDownloadShowsItsMessageThenTheFolder)
{
    servePackage("manual");
    // An empty folder opens nothing. An absolute folder is opened as given. The other folders are
    // expected to open the paths listed with them.
    const struct {
        QString folder, msg;
        QStringList opened;
    } cases[] = {
        {QString(), QStringLiteral("说明书已下载。"), {}},
        {QStringLiteral("a"), QString(), {home.path()}},
        {QStringLiteral("Anything\\at all"), QStringLiteral("好"), {home.path()}},
        {QStringLiteral("/srv/share"), QStringLiteral("好"), {QStringLiteral("/srv/share")}},
        {QStringLiteral("docs\\manual"),
         QStringLiteral("好"),
         {home.filePath(QStringLiteral("docs/manual"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The version is the installed one: 升级 must stay off afterwards.
        announce({QStringLiteral("[VERSION]"), QStringLiteral("total=12"), QStringLiteral("[ADDRESS]"),
                  QStringLiteral("folder=") + c.folder, QStringLiteral("[ADDITIONAL]"),
                  QStringLiteral("visible=1"), QStringLiteral("target=file"),
                  QStringLiteral("url=") + stub.base() + QStringLiteral("/pkg"),
                  QStringLiteral("file=manual.txt"), QStringLiteral("msg=") + c.msg});
        FakePrompts seen;
        FakeLauncher opened;
        UpdateDownloader run(seen, opened);
        run.setWebBase(stub.base());
        ASSERT_TRUE(run.checkVersion());
        run.additionalClicked();
        // The additional button is off while its download runs and comes back on afterwards.
        EXPECT_FALSE(run.additionalEnabled());
        ASSERT_TRUE(pumpUntil([&] { return !run.downloading(); }));
        // The message is shown even when it is empty, as a single empty text.
        EXPECT_EQ(seen.texts(), QStringList{c.msg});
        EXPECT_EQ(opened.folders, c.opened);
        EXPECT_TRUE(opened.files.isEmpty());
        EXPECT_EQ(readAll(file(QStringLiteral("manual.txt"))), "manual");
        EXPECT_TRUE(run.additionalEnabled());
        EXPECT_FALSE(run.upgradeEnabled());
        EXPECT_EQ(run.percentText(), QStringLiteral("100%"));
    }
}

TEST_F(UpdateDownloaderTest, ABrokenPackageDownloadKeepsTheEarlierFileAndSaysWhy)
{
    HttpStubReply dropped;
    dropped.body = QByteArray(50000, 'n');
    // The stub closes after 20000 of the 50000 bytes it announced.
    dropped.dropAfter = 20000;
    stub.route("/pkg", dropped);
    QFile earlier(file(QStringLiteral("setup.run")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    announcePackage({QStringLiteral("file=setup.run")});
    ASSERT_TRUE(logic.checkVersion());
    logic.upgradeClicked();
    ASSERT_TRUE(waitIdle());
    // The read error comes first, then the general failure.
    EXPECT_EQ(prompts.texts(), (QStringList{text::readError(), text::downloadFailed()}));
    EXPECT_EQ(readAll(file(QStringLiteral("setup.run"))), "earlier");
    // Exactly the earlier package and the two description files remain; no partial download is
    // left.
    EXPECT_EQ(folder(), (QStringList{QStringLiteral("setup.run"), QStringLiteral("typeupt.cfg"),
                                     QStringLiteral("typever.cfg")}));
    // A failed download does not ask the dialog to close.
    EXPECT_FALSE(closed);
}
