/*
 * Builds the manager dialog around shell::AdminForm. The user enters a password, the form decides
 * whether the exam panel appears, and the panel's check box and save button then edit and store
 * the exam setting. The form loads its state before the check box is set from it, and every later
 * toggle goes straight back to the form. AdminLoginPort opens the dialog modally, with a settings
 * store that exists only for that one run.
 */
#include "client/shell/windows/frmAdmin.h"

#include "client/shell/windows/ControlNames.h"
#include "client/shell/windows/Twips.h"
#include "common/ui/screencentre.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using twips::px;

// Members are built in declaration order, so examPanel exists before examCheck and saveButton are
// placed inside it, and m_form is built last.
frmAdmin::frmAdmin(shell::Session &session, desktop::Prompts &prompts, desktop::Clock &clock,
                   QSettings &registry, QWidget *parent)
    : QDialog(parent), passwordBox(new QLineEdit(this)),
      okButton(new QPushButton(QStringLiteral("确定"), this)), examPanel(new QFrame(this)),
      examCheck(new QCheckBox(shell::AdminForm::checkText(), examPanel)),
      saveButton(new QPushButton(QStringLiteral("确定"), examPanel)),
      m_form(session, prompts, clock, registry)
{
    setWindowTitle(shell::AdminForm::caption());
    controlnames::name({
        {passwordBox, "txtPassword"},
        {okButton, "cmdOK"},
        {examPanel, "picExam"},
        {examCheck, "chkExam"},
        {saveButton, "cmdOK2"},
    });
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    passwordBox->setEchoMode(QLineEdit::Password);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(QStringLiteral("密码"), this));
    passwordRow->addWidget(passwordBox, 1);
    passwordRow->addWidget(okButton);
    okButton->setDefault(true);

    auto *examLayout = new QVBoxLayout(examPanel);
    examLayout->setContentsMargins(0, 4, 0, 0);
    examLayout->addWidget(examCheck);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(saveButton);
    examLayout->addLayout(saveRow);
    examPanel->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    // The left margin is px(50), which is (50 + 7) / 15 = 3, plus 8, giving 11 pixels.
    layout->setContentsMargins(px(kPanelLeftTwips) + 8, 12, 12, 12);
    layout->addLayout(passwordRow);
    layout->addWidget(examPanel);
    layout->addStretch();

    // load must run first, because the check box below takes its state from the loaded form.
    m_form.load();
    // This is set before the toggled connection exists, so the initial state is not sent back to
    // the form as if the user had changed it.
    examCheck->setChecked(m_form.examChecked());
    // The window keeps its width; the exam panel adds its height once shown.
    setFixedWidth(std::max(px(kWidthTwips), sizeHint().width()));
    // The window is centred after its width is fixed at max(297, hint), where px(4455) is (4455 +
    // 7) / 15 = 297, so the centring uses the final size.
    screencentre::centre(this, parent);

    connect(okButton, &QPushButton::clicked, this, &frmAdmin::okClicked);
    connect(passwordBox, &QLineEdit::returnPressed, this, &frmAdmin::okClicked);
    connect(saveButton, &QPushButton::clicked, this, &frmAdmin::saveClicked);
    connect(examCheck, &QCheckBox::toggled, this, [this](bool on) { m_form.setExamChecked(on); });
}

frmAdmin::~frmAdmin() = default;

// cmdOK's click
void frmAdmin::okClicked()
{
    // The form judges the password, and the panel's visibility is set from the form's answer after
    // every attempt.
    m_form.enterPassword(passwordBox->text());
    examPanel->setVisible(m_form.examPanelVisible());
    if (m_form.examPanelVisible()) {
        // Once the panel is shown, Enter triggers the save button instead of the password button,
        // and focus moves to the check box. adjustSize then grows the height while the fixed width
        // stays.
        saveButton->setDefault(true);
        examCheck->setFocus();
        adjustSize();
    }
}

// cmdOK2's click
void frmAdmin::saveClicked()
{
    // The setting is stored before the dialog closes with an accepted result.
    m_form.save();
    accept();
}

AdminLoginPort::AdminLoginPort(shell::Session &session, desktop::Prompts &prompts, QWidget *parent)
    : m_session(session), m_prompts(prompts), m_parent(parent)
{
}

void AdminLoginPort::openAdminDialog()
{
    // The settings object is owned here and outlives the modal exec, since the dialog is given
    // only a reference to it.
    const std::unique_ptr<QSettings> registry = shell::AdminForm::registrySettings();
    frmAdmin dialog(m_session, m_prompts, m_clock, *registry, m_parent);
    dialog.exec();
}
