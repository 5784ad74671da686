#include "client/shell/windows/frmAdmin.h"

#include "client/shell/windows/Twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using twips::px;

frmAdmin::frmAdmin(shell::Session &session, desktop::Prompts &prompts, desktop::Clock &clock,
                   QSettings &registry, QWidget *parent)
    : QDialog(parent), txtPassword(new QLineEdit(this)), cmdOK(new QPushButton(QStringLiteral("确定"), this)),
      picExam(new QFrame(this)), chkExam(new QCheckBox(shell::AdminDialog::checkText(), picExam)),
      cmdOK2(new QPushButton(QStringLiteral("确定"), picExam)),
      m_dialog(session, prompts, clock, registry)
{
    setWindowTitle(shell::AdminDialog::caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    txtPassword->setEchoMode(QLineEdit::Password);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(QStringLiteral("密码"), this));
    passwordRow->addWidget(txtPassword, 1);
    passwordRow->addWidget(cmdOK);
    cmdOK->setDefault(true);

    auto *examLayout = new QVBoxLayout(picExam);
    examLayout->setContentsMargins(0, 4, 0, 0);
    examLayout->addWidget(chkExam);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(cmdOK2);
    examLayout->addLayout(saveRow);
    picExam->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(px(kPanelLeftTwips) + 8, 12, 12, 12);
    layout->addLayout(passwordRow);
    layout->addWidget(picExam);
    layout->addStretch();

    m_dialog.load();
    chkExam->setChecked(m_dialog.examChecked());
    // The window keeps its width; the exam panel adds its height once shown.
    setFixedWidth(std::max(px(kWidthTwips), sizeHint().width()));

    connect(cmdOK, &QPushButton::clicked, this, &frmAdmin::cmdOKClick);
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmAdmin::cmdOKClick);
    connect(cmdOK2, &QPushButton::clicked, this, &frmAdmin::cmdOK2Click);
    connect(chkExam, &QCheckBox::toggled, this, [this](bool on) { m_dialog.setExamChecked(on); });
}

frmAdmin::~frmAdmin() = default;

void frmAdmin::cmdOKClick()
{
    m_dialog.enterPassword(txtPassword->text());
    picExam->setVisible(m_dialog.examPanelVisible());
    if (m_dialog.examPanelVisible()) {
        cmdOK2->setDefault(true);
        chkExam->setFocus();
        adjustSize();
    }
}

void frmAdmin::cmdOK2Click()
{
    m_dialog.save();
    accept();
}

AdminLoginPort::AdminLoginPort(shell::Session &session, desktop::Prompts &prompts, QWidget *parent)
    : m_session(session), m_prompts(prompts), m_parent(parent)
{
}

void AdminLoginPort::openAdminDialog()
{
    const std::unique_ptr<QSettings> registry = shell::AdminDialog::registrySettings();
    frmAdmin dialog(m_session, m_prompts, m_clock, *registry, m_parent);
    dialog.exec();
}
