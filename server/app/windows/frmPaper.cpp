#include "server/app/windows/frmPaper.h"

#include "common/programfolder.h"
#include "common/prompts.h"
#include "server/app/windows/frmServer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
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
    : QDialog(parent), txtPaper(new QPlainTextEdit(this)), lblSum(new QLabel(this)),
      cmdBrowse(new QPushButton(QStringLiteral("浏览"), this)), txtTime(new QLineEdit(this)),
      chkLock(new QCheckBox(this)), chkSel(new QCheckBox(this)), chkPause(new QCheckBox(this)),
      chkFileStart(new QCheckBox(this)), chkBackSpace(new QCheckBox(this)), chkCheckCode(new QCheckBox(this)),
      chkMulti(new QCheckBox(this)), cmdOK(new QPushButton(QStringLiteral("确定"), this)),
      cmdCancel(new QPushButton(QStringLiteral("取消"), this)), m_paper(paper),
      m_prompts(prompts), m_boxes{chkLock,      chkSel,       chkPause, chkFileStart,
                                  chkBackSpace, chkCheckCode, chkMulti}
{
    setObjectName(QStringLiteral("frmPaper"));
    setWindowTitle(QStringLiteral("试卷"));
    setModal(true);
    txtPaper->setObjectName(QStringLiteral("txtPaper"));
    lblSum->setObjectName(QStringLiteral("lblSum"));
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    txtTime->setObjectName(QStringLiteral("txtTime"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    const char *boxNames[] = {"chkLock",      "chkSel",       "chkPause", "chkFileStart",
                              "chkBackSpace", "chkCheckCode", "chkMulti"};
    for (int f = 0; f < PaperConfig::FlagCount; ++f) {
        m_boxes[size_t(f)]->setObjectName(QString::fromLatin1(boxNames[f]));
        m_boxes[size_t(f)]->setText(PaperConfig::caption(PaperConfig::Flag(f)));
    }

    lblSum->setText(PaperConfig::countText(0));
    txtPaper->setMinimumSize(420, 220);
    txtPaper->setTabChangesFocus(true);
    txtTime->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 8 + 12);
    cmdOK->setDefault(true);

    auto *paperLabel = new QLabel(QStringLiteral("试卷内容："), this);
    auto *top = new QHBoxLayout;
    top->addWidget(paperLabel);
    top->addStretch(1);
    top->addWidget(lblSum);
    top->addSpacing(12);
    top->addWidget(cmdBrowse);

    auto *timeLabel = new QLabel(QStringLiteral("考试时间:"), this);
    timeLabel->setBuddy(txtTime);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(txtTime);
    timeRow->addWidget(new QLabel(QStringLiteral("分钟"), this));
    timeRow->addStretch(1);

    auto *options = new QGroupBox(QStringLiteral("选项"), this);
    auto *grid = new QGridLayout(options);
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        grid->addWidget(m_boxes[size_t(f)], f / 2, f % 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(txtPaper, 1);
    layout->addLayout(timeRow);
    layout->addWidget(options);
    layout->addLayout(buttons);

    connect(txtPaper, &QPlainTextEdit::textChanged, this, &frmPaper::updateSum);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmPaper::browse);
    connect(cmdOK, &QPushButton::clicked, this, &frmPaper::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

PaperConfig::DialogState frmPaper::state() const
{
    PaperConfig::DialogState s;
    s.paper = txtPaper->toPlainText();
    s.time = txtTime->text();
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        s.checked[size_t(f)] = m_boxes[size_t(f)]->isChecked();
    return s;
}

void frmPaper::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const PaperConfig::DialogState before = state();
    const PaperConfig::DialogState s = m_paper->dialogState(before);
    // Setting the same text again would reset the cursor and the undo history.
    if (s.paper != before.paper)
        txtPaper->setPlainText(s.paper);
    txtTime->setText(s.time);
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        m_boxes[size_t(f)]->setChecked(s.checked[size_t(f)]);
    updateSum();
    txtPaper->setFocus();
}

void frmPaper::updateSum()
{
    // The document counts one character per line break plus a final one;
    // the same count as the box's text, without copying it on every key.
    lblSum->setText(PaperConfig::countText(txtPaper->document()->characterCount() - 1));
}

QString frmPaper::readErrorText(const QString &path, const QString &description)
{
    return QStringLiteral("无法读取试卷文件：") + path + QStringLiteral("\r\n") + description;
}

void frmPaper::browse()
{
    const QString path =
        m_prompts->openFileName(QStringLiteral("浏览"), programfolder::file(QStringLiteral("exam")),
                                QStringLiteral("文本文件(*.txt);;所有文件(*.*)"));
    if (path.isEmpty())
        return;
    QString text;
    if (!PaperConfig::readPaperFile(path, &text) || QFileInfo(path).isDir()) {
        QFile f(path);
        QString why = QFileInfo(path).isDir() ? QStringLiteral("这是一个文件夹，不是文本文件。") : QString();
        if (why.isEmpty() && !f.open(QIODevice::ReadOnly))
            why = f.errorString();
        if (why.isEmpty())
            why = QStringLiteral("读取时出错。");
        m_prompts->message(desktop::Icon::Error, windowTitle(), readErrorText(path, why));
        return;
    }
    txtPaper->setPlainText(text);
}

void frmPaper::confirm()
{
    emit confirmed(m_paper->confirm(state()));
    accept();
}
