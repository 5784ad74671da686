#include "client/shell/windows/frmFile.h"

#include "common/programfolder.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

constexpr int kTwipsPerPixel = 15;

QString filesFolder()
{
    const QDir home(programfolder::path());
    for (const QString &name : home.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.compare(QLatin1String("Files"), Qt::CaseInsensitive) == 0)
            return home.filePath(name);
    }
    return {};
}

} // namespace

frmFile::frmFile(desktop::Prompts &prompts, QWidget *parent)
    : QDialog(parent), optList{new QRadioButton(QStringLiteral("本地文章"), this),
                               new QRadioButton(QStringLiteral("互联网文章"), this)},
      lvLocal(new QTreeWidget(this)), lblNote(new QLabel(localNote(), this)),
      cmdOK(new QPushButton(QStringLiteral("确定"), this)),
      cmdCancel(new QPushButton(QStringLiteral("取消"), this)), m_prompts(prompts)
{
    setWindowTitle(caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    optList[0]->setChecked(true);
    // The Internet list needs the web service.
    optList[1]->setEnabled(false);
    optList[1]->setToolTip(QStringLiteral("互联网文章暂不可用"));

    lvLocal->setColumnCount(1);
    lvLocal->setHeaderLabels({QStringLiteral("文章")});
    lvLocal->setRootIsDecorated(false);
    lvLocal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLocal->setFrameShape(QFrame::NoFrame);
    lvLocal->setWordWrap(false);
    lvLocal->setSelectionMode(QAbstractItemView::SingleSelection);
    lvLocal->setFixedSize(360, 260);
    lvLocal->header()->setStretchLastSection(false);
    lvLocal->setColumnWidth(0, lvLocal->width() - 500 / kTwipsPerPixel);
    lblNote->setStyleSheet(QStringLiteral("color: #555;"));

    auto *options = new QHBoxLayout;
    options->addWidget(optList[0]);
    options->addSpacing(16);
    options->addWidget(optList[1]);
    options->addStretch();

    auto *listFrame = new QFrame(this);
    listFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(lvLocal);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK->setDefault(true);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addLayout(options);
    layout->addWidget(listFrame);
    layout->addWidget(lblNote);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(cmdOK, &QPushButton::clicked, this, &frmFile::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvLocal, &QTreeWidget::itemDoubleClicked, this, [this] { cmdOKClick(); });

    m_source = 0;
    LoadLocalList();
    // Arrow keys choose an article at once.
    lvLocal->setFocus();
}

QStringList frmFile::localArticles()
{
    const QString folder = filesFolder();
    if (folder.isEmpty())
        return {};
    QStringList names;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.size() > 4 && name.right(4).toLower() == QLatin1String(".txt"))
            names.append(name.chopped(4));
    }
    return names;
}

void frmFile::LoadLocalList()
{
    lvLocal->clear();
    for (const QString &title : localArticles())
        new QTreeWidgetItem(lvLocal, {title});
}

void frmFile::cmdOKClick()
{
    if (lvLocal->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem *> selected = lvLocal->selectedItems();
    if (selected.isEmpty()) {
        m_prompts.message(desktop::Icon::None, QStringLiteral("Zuve"), QStringLiteral("请选择文章！"));
        return;
    }
    // Only an article that is really opened counts against the daily limit.
    if (m_countArticle && !m_countArticle())
        return;
    m_fileName = selected.first()->text(0) + QStringLiteral(".txt");
    accept();
}
