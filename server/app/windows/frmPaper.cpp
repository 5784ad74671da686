/*
 * Builds the paper dialog and moves its contents to and from PaperConfig as a DialogState. Each
 * showing asks m_paper what to display, passing in what the widgets hold now, and confirm hands
 * the current state to m_paper and emits the text it returns. browse loads a paper file into the
 * editor, the character count follows every change of the paper text, and the PIN field is cleaned
 * as the user types.
 */
#include "server/app/windows/frmPaper.h"

#include "common/programfolder.h"
#include "common/prompts.h"
#include "server/app/windows/frmServer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

frmPaper::frmPaper(PaperConfig *paper, desktop::Prompts *prompts, QWidget *parent)
    : QDialog(parent), m_paperEdit(new QPlainTextEdit(this)), m_countLabel(new QLabel(this)),
      m_browseButton(new QPushButton(QStringLiteral("浏览"), this)), m_minutesEdit(new QLineEdit(this)),
      m_pinEdit(new QLineEdit(this)), m_boxes{new QCheckBox(this), new QCheckBox(this), new QCheckBox(this),
                                              new QCheckBox(this), new QCheckBox(this), new QCheckBox(this),
                                              new QCheckBox(this)},
      m_wholeTimeBox(new QCheckBox(PaperConfig::wholeTimeCaption(), this)),
      m_okButton(new QPushButton(QStringLiteral("确定"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("取消"), this)), m_paper(paper), m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmPaper"));
    setWindowTitle(QStringLiteral("试卷"));
    setModal(true);
    m_paperEdit->setObjectName(QStringLiteral("txtPaper"));
    m_countLabel->setObjectName(QStringLiteral("lblSum"));
    m_browseButton->setObjectName(QStringLiteral("cmdBrowse"));
    m_minutesEdit->setObjectName(QStringLiteral("txtTime"));
    m_wholeTimeBox->setObjectName(QStringLiteral("chkWholeTime"));
    m_pinEdit->setObjectName(QStringLiteral("txtPin"));
    m_okButton->setObjectName(QStringLiteral("cmdOK"));
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    // These names must follow PaperConfig::Flag order, because box f gets both boxNames[f] and the
    // caption of Flag(f).
    const char *boxNames[] = {"chkLock",      "chkSel",       "chkPause", "chkFileStart",
                              "chkBackSpace", "chkCheckCode", "chkMulti"};
    for (int f = 0; f < PaperConfig::FlagCount; ++f) {
        m_boxes[size_t(f)]->setObjectName(QString::fromLatin1(boxNames[f]));
        m_boxes[size_t(f)]->setText(PaperConfig::caption(PaperConfig::Flag(f)));
    }

    m_countLabel->setText(PaperConfig::countText(0));
    m_paperEdit->setMinimumSize(420, 220);
    m_paperEdit->setTabChangesFocus(true);
    // Wide enough for eight digits plus 12 pixels of margin.
    m_minutesEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 8 + 12);
    m_okButton->setDefault(true);

    auto *paperLabel = new QLabel(QStringLiteral("试卷内容："), this);
    auto *top = new QHBoxLayout;
    top->addWidget(paperLabel);
    top->addStretch(1);
    top->addWidget(m_countLabel);
    top->addSpacing(12);
    top->addWidget(m_browseButton);

    auto *timeLabel = new QLabel(QStringLiteral("考试时间:"), this);
    timeLabel->setBuddy(m_minutesEdit);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(m_minutesEdit);
    timeRow->addWidget(new QLabel(QStringLiteral("分钟"), this));
    timeRow->addSpacing(24);
    auto *pinLabel = new QLabel(QStringLiteral("考试口令:"), this);
    pinLabel->setBuddy(m_pinEdit);
    m_pinEdit->setMaxLength(16);
    m_pinEdit->setPlaceholderText(QStringLiteral("不填则不要求"));
    m_pinEdit->setToolTip(QStringLiteral("考生登录时须填写的口令：字母和数字，至多16个"));
    timeRow->addWidget(pinLabel);
    timeRow->addWidget(m_pinEdit);
    timeRow->addStretch(1);

    auto *options = new QGroupBox(QStringLiteral("选项"), this);
    auto *grid = new QGridLayout(options);
    // Two columns with box f at row f/2, column f%2: with seven flags the last box lands at row 3,
    // column 0, and the whole-time box fills row 3, column 1.
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        grid->addWidget(m_boxes[size_t(f)], f / 2, f % 2);
    grid->addWidget(m_wholeTimeBox, PaperConfig::FlagCount / 2, PaperConfig::FlagCount % 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_paperEdit, 1);
    layout->addLayout(timeRow);
    layout->addWidget(options);
    layout->addLayout(buttons);

    // textEdited fires only for the user's own typing, not for setText, so writing the cleaned PIN
    // back does not re-enter this handler; the text is written only when cleanPin changed
    // something, since setText moves the cursor to the end.
    connect(m_pinEdit, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString pin = PaperConfig::cleanPin(typed);
        if (pin != typed)
            m_pinEdit->setText(pin);
    });
    // Also fires on setPlainText from showEvent and browse, so the count follows a loaded paper
    // too.
    connect(m_paperEdit, &QPlainTextEdit::textChanged, this, &frmPaper::updateSum);
    connect(m_browseButton, &QPushButton::clicked, this, &frmPaper::browse);
    connect(m_okButton, &QPushButton::clicked, this, &frmPaper::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

PaperConfig::DialogState frmPaper::state() const
{
    PaperConfig::DialogState s;
    s.paper = m_paperEdit->toPlainText();
    s.time = m_minutesEdit->text();
    s.pin = m_pinEdit->text();
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        s.checked[size_t(f)] = m_boxes[size_t(f)]->isChecked();
    s.wholeTime = m_wholeTimeBox->isChecked();
    return s;
}

void frmPaper::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The current widgets go in so that dialogState can keep what a box showed last time where the
    // stored value gives nothing.
    const PaperConfig::DialogState before = state();
    const PaperConfig::DialogState s = m_paper->dialogState(before);
    // Setting the same text again would reset the cursor and the undo history.
    if (s.paper != before.paper)
        m_paperEdit->setPlainText(s.paper);
    m_minutesEdit->setText(s.time);
    m_pinEdit->setText(s.pin);
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        m_boxes[size_t(f)]->setChecked(s.checked[size_t(f)]);
    m_wholeTimeBox->setChecked(s.wholeTime);
    // Called directly because textChanged does not fire when the paper text was left as it was.
    updateSum();
    m_paperEdit->setFocus();
}

// Example: "ab", a line break and "cd" make five characters; the document counts six and the label
// gets 5. An empty box counts 1 and gets 0.
void frmPaper::updateSum()
{
    // The document counts one character per line break plus a final one;
    // the same count as the box's text, without copying it on every key.
    m_countLabel->setText(PaperConfig::countText(m_paperEdit->document()->characterCount() - 1));
}

QString frmPaper::readErrorText(const QString &path, const QString &description)
{
    // Path and reason are joined with CR LF, the line end the other message texts use.
    return QStringLiteral("无法读取试卷文件：") + path + QStringLiteral("\r\n") + description;
}

void frmPaper::browse()
{
    // Starts in the program's exam location and offers text files first.
    const QString path =
        m_prompts->openFileName(QStringLiteral("浏览"), programfolder::file(QStringLiteral("exam")),
                                QStringLiteral("文本文件(*.txt);;所有文件(*.*)"));
    // An empty path means the user cancelled; the editor is left alone.
    if (path.isEmpty())
        return;
    QString text, why;
    if (!PaperConfig::readPaperFile(path, &text, &why)) {
        // On a failed read the editor keeps its text, and the message names the file and the
        // reason.
        m_prompts->message(desktop::Icon::Error, windowTitle(), readErrorText(path, why));
        return;
    }
    // setPlainText also clears the editor's undo history, and its textChanged updates the count.
    m_paperEdit->setPlainText(text);
}

void frmPaper::confirm()
{
    // The signal goes out before accept, so the receiver writes status panel 2 while the dialog is
    // still open. accept only hides the dialog, which keeps its widgets for the next showing.
    emit confirmed(m_paper->confirm(state()));
    accept();
}
