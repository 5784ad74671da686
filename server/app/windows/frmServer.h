#pragma once
// The exam server's window. It owns an ExamHost (the score table, the paper
// and the service) and only binds it to buttons, labels, the table view and
// the status bar; every step itself lives in server/core.

#include "common/version.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class ExamHost;
class QLabel;
class QPushButton;
class QTableView;
namespace desktop
{
class Prompts;
}
class frmPaper;
class StatusPanel;

class frmServer : public QMainWindow
{
    Q_OBJECT
  public:
    // prompts is not owned; it must outlive the window. Without one the
    // window shows real message boxes and file dialogs.
    explicit frmServer(desktop::Prompts *prompts = nullptr, QWidget *parent = nullptr);
    ~frmServer() override;

    // Status panels 1 to 4, as set (the panels elide what does not fit).
    QString statusText(int panel) const;

    ExamHost &host() { return *m_host; }
    frmPaper *paperDialog() const { return m_paperDialog; }
    QString exportPath() const { return m_exportPath; }
    // Whether the workbook export can run here; tests replace the check.
    void setWorkbookCheck(std::function<bool()> check) { m_workbookAvailable = std::move(check); }

    static QString appTitle() { return QStringLiteral("青禾打字通服务端"); }
    static QString resumeQuestion() { return QStringLiteral("发现上次未导出的考试成绩，是否恢复？"); }
    static QString caption()
    {
        return QStringLiteral("青禾打字通服务端 ") + QLatin1String(version::kText) +
               QStringLiteral(" (2014.4.14)");
    }
    static QString startText() { return QStringLiteral("启动服务"); }
    static QString stopText() { return QStringLiteral("停止服务"); }
    static QString runningText() { return QStringLiteral("服务已启动"); }
    static QString stoppedText() { return QStringLiteral("服务未启动"); }
    static QString stopQuestion()
    {
        return QStringLiteral("停止服务后将与所有客户端断开连接，确定要继续吗？");
    }
    static QString closeQuestion() { return QStringLiteral("是否退出服务端?"); }
    static QString startFailedText(const QString &description);
    static QString deleteFailedText(const QString &description);
    // The machine's own IPv4 address as candidates reach it.
    static QString localIPv4();

    void startService();
    void stopService();
    void rankScores();
    void deleteSelected();
    void exportScores();
    void openPaperDialog();
    void openPortDialog();

  protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    int columnWidth(int column) const;
    void build();
    void startUp();
    void setStatus(int panel, const QString &text);
    void placeBusyPanel();
    void exportWorkbook(const QString &path);
    void workbookFinished(bool ok, const QString &error);
    void offerPlainFormats(const QString &path, const QString &description);
    void exportPlain(const QString &path, bool csv);

    // Each control keeps the object name it had in the first version of
    // this window (cmdRun, lblIP, ListView1, ...): tests and screenshots
    // find it by that name.
    QPushButton *const m_runButton;
    QPushButton *const m_paperButton;
    QPushButton *const m_portButton;
    QPushButton *const m_rankButton;
    QPushButton *const m_deleteButton;
    QPushButton *const m_exportButton;
    QLabel *const m_addressLabel; // the machine's IPv4 address
    QLabel *const m_portLabel;
    QTableView *const m_scoreView;
    // The workbook export's "please wait" panel; hidden unless one runs.
    QLabel *const m_busyPanel;
    std::unique_ptr<desktop::Prompts> m_ownPrompts;
    desktop::Prompts *m_prompts;
    ExamHost *m_host;
    frmPaper *m_paperDialog = nullptr;
    std::array<StatusPanel *, 4> m_panels{};
    QString m_exportPath;
    QString m_workbookPath;
    std::function<bool()> m_workbookAvailable;
};
