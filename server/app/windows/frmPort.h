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

    static QString doneText() { return QStringLiteral("设置完成，请尝试启动服务。"); }
    static QString rangeText() { return QStringLiteral("端口范围不符合要求！"); }

  signals:
    // A new port was stored in svr.cfg.
    void portStored(int port);

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void confirm();

    // Object names txtPort and cmdOK, as in the first version of this dialog.
    QLineEdit *const m_portEdit;
    QPushButton *const m_okButton;
    desktop::Prompts *m_prompts;
};
