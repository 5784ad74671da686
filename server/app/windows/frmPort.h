#pragma once
// The port dialog: the port the service listens on from its next start.

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace desktop
{
class Prompts;
}

class frmPort : public QDialog
{
    Q_OBJECT
  public:
    explicit frmPort(desktop::Prompts *prompts, QWidget *parent = nullptr);

    QLineEdit *const txtPort;
    QPushButton *const cmdOK;

    static QString doneText() { return QStringLiteral("设置完成，请尝试启动服务。"); }
    static QString rangeText() { return QStringLiteral("端口范围不符合要求！"); }

  signals:
    // A new port was stored in svr.cfg.
    void portStored(int port);

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void confirm();

    desktop::Prompts *m_prompts;
};
