// The updater's dialog bound to the real logic, offscreen, with the version
// description served from 127.0.0.1.
#include "updater/app/frmUpdater.h"

#include "common/gbk.h"
#include "common/ui/widgetprompts.h"
#include "support/fakeprompts.h"
#include "support/httpstub.h"
#include "support/programfolder_fixture.h"
#include "support/pump.h"
#include "updater/core/launcher.h"
#include "updater/core/updatedownloader.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace updater;

namespace
{

struct FakeLauncher : Launcher {
    QStringList files;
    void openAddress(const QString &) override {}
    void openFile(const QString &path) override { files << path; }
    void openFolder(const QString &) override {}
};

class UpdaterDialog : public TempProgramFolder
{
  protected:
    void SetUp() override
    {
        TempProgramFolder::SetUp();
        logic.setWebBase(stub.base());
        HttpStubReply package;
        package.body = "package";
        stub.route("/pkg", package);
        HttpStubReply description;
        description.body =
            gbk::encode(QStringLiteral("[VERSION]\r\ntotal=2\r\nver=10.2\r\nbuild=5\r\ndate=2026-12-12\r\n"
                                       "[CONTENT]\r\nline1=新文章\r\nline2=更快\r\n"
                                       "[ADDRESS]\r\nurl=%1/pkg\r\nfile=setup.run\r\n"
                                       "[ADDITIONAL]\r\nvisible=1\r\ncaption=使用说明\r\n")
                            .arg(stub.base()));
        stub.route(kVersionPath, description);
        window.show();
    }
    template <typename T> T *control(const char *id) const
    {
        T *c = window.findChild<T *>(QString::fromLatin1(id));
        EXPECT_NE(c, nullptr) << id;
        return c;
    }

    HttpStub stub;
    FakePrompts prompts;
    FakeLauncher launcher;
    UpdateDownloader logic{prompts, launcher};
    frmUpdater window{logic};
};

} // namespace

TEST_F(UpdaterDialog, OpensWithTheControlsAndTheirFirstTexts)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Updater"));
    EXPECT_EQ(control<QPushButton>("1")->text(), QStringLiteral("关闭"));
    EXPECT_EQ(control<QPushButton>("1000")->text(), QStringLiteral("升级"));
    EXPECT_FALSE(control<QPushButton>("1000")->isEnabled());
    EXPECT_TRUE(control<QPlainTextEdit>("1002")->isReadOnly());
    EXPECT_TRUE(control<QPlainTextEdit>("1002")->toPlainText().isEmpty());
    EXPECT_EQ(control<QLabel>("1004")->text(), QStringLiteral("0 KB/秒"));
    EXPECT_EQ(control<QLabel>("1005")->text(), QStringLiteral("0%"));
    EXPECT_EQ(control<QProgressBar>("1006")->maximum(), 100);
    EXPECT_EQ(control<QPushButton>("1007")->text(), QStringLiteral("Demo"));
    EXPECT_FALSE(control<QPushButton>("1007")->isVisible());
    QStringList captions;
    for (const QLabel *label : window.findChildren<QLabel *>())
        captions << label->text();
    for (const char *caption : {"检查更新：", "下载速度", "下载进度"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
}

TEST_F(UpdaterDialog, TheMenuButtonHoldsTheAboutItem)
{
    QMenu *menu = control<QToolButton>("menu")->menu();
    ASSERT_EQ(menu, window.windowMenu());
    QAction *about = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("关于 Updater(&A)..."))
            about = action;
    ASSERT_NE(about, nullptr);
    about->trigger();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("关于 Updater"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Updater 1.0 版"));
}

TEST_F(UpdaterDialog, ShowsTheCheckAndTheRecordsThenClosesAfterThePackage)
{
    ASSERT_TRUE(logic.checkVersion());
    EXPECT_TRUE(control<QPushButton>("1000")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("1007")->isVisible());
    EXPECT_EQ(control<QPushButton>("1007")->text(), QStringLiteral("使用说明"));
    EXPECT_EQ(control<QPlainTextEdit>("1002")->toPlainText(),
              QStringLiteral(
                  "最新版本：10.2 Build5\n升级日期：2026-12-12\n目前版本： Build\n升级内容：\n新文章\n更快"));

    ProgressRecord record;
    record.speedText = QStringLiteral(" 1.5 KB/秒");
    record.percentage = 37;
    ProgressEvent event(record);
    QCoreApplication::sendEvent(&logic, &event);
    EXPECT_EQ(control<QLabel>("1004")->text(), QStringLiteral(" 1.5 KB/秒"));
    EXPECT_EQ(control<QLabel>("1005")->text(), QStringLiteral("37%"));
    EXPECT_EQ(control<QProgressBar>("1006")->value(), 37);

    control<QPushButton>("1000")->click();
    EXPECT_FALSE(control<QPushButton>("1000")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("1007")->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(control<QLabel>("1005")->text(), QStringLiteral("100%"));
    EXPECT_EQ(launcher.files, QStringList{file(QStringLiteral("setup.run"))});
}

TEST_F(UpdaterDialog, TheAboutBoxIsWideEnoughForItsTitle)
{
    desktop::WidgetPrompts real;
    UpdateDownloader withBoxes(real, launcher);
    int boxWidth = 0, titleWidth = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxWidth = box->width();
        titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
        box->accept();
    });
    withBoxes.aboutClicked();
    // The frame's icon and three buttons take about 100 pixels beside the title.
    EXPECT_GE(boxWidth, titleWidth + 100);
}
