#include "client/shell/windows/frmFile.h"

#include "client/shell/windows/ControlNames.h"
#include "common/programfolder.h"
#include "common/ui/screencentre.h"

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
    : QDialog(parent), sourceOptions{new QRadioButton(QStringLiteral("本地文章"), this),
                                     new QRadioButton(QStringLiteral("互联网文章"), this)},
      articleList(new QTreeWidget(this)), noteLabel(new QLabel(localNote(), this)),
      okButton(new QPushButton(QStringLiteral("确定"), this)),
      cancelButton(new QPushButton(QStringLiteral("取消"), this)), m_prompts(prompts)
{
    setWindowTitle(caption());
    controlnames::nameArray(sourceOptions, "optList");
    controlnames::name({
        {articleList, "lvLocal"},
        {noteLabel, "lblNote"},
        {okButton, "cmdOK"},
        {cancelButton, "cmdCancel"},
    });
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    sourceOptions[0]->setChecked(true);
    // The Internet list needs the web service.
    sourceOptions[1]->setEnabled(false);
    sourceOptions[1]->setToolTip(QStringLiteral("互联网文章暂不可用"));

    articleList->setColumnCount(1);
    articleList->setHeaderLabels({QStringLiteral("文章")});
    articleList->setRootIsDecorated(false);
    articleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    articleList->setFrameShape(QFrame::NoFrame);
    articleList->setWordWrap(false);
    articleList->setSelectionMode(QAbstractItemView::SingleSelection);
    articleList->setFixedSize(360, 260);
    articleList->header()->setStretchLastSection(false);
    articleList->setColumnWidth(0, articleList->width() - 500 / kTwipsPerPixel);
    noteLabel->setStyleSheet(QStringLiteral("color: #555;"));

    auto *options = new QHBoxLayout;
    options->addWidget(sourceOptions[0]);
    options->addSpacing(16);
    options->addWidget(sourceOptions[1]);
    options->addStretch();

    auto *listFrame = new QFrame(this);
    listFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(articleList);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton->setDefault(true);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addLayout(options);
    layout->addWidget(listFrame);
    layout->addWidget(noteLabel);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
    screencentre::centre(this, parent);

    connect(okButton, &QPushButton::clicked, this, &frmFile::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(articleList, &QTreeWidget::itemDoubleClicked, this, [this] { okClicked(); });

    m_source = 0;
    loadLocalList();
    // Arrow keys choose an article at once.
    articleList->setFocus();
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

void frmFile::loadLocalList()
{
    articleList->clear();
    for (const QString &title : localArticles())
        new QTreeWidgetItem(articleList, {title});
    // No row is chosen yet, and none may look chosen: without a current row
    // the list would make the first one current when it gets the focus,
    // drawn as if selected, and the first Down key would then go to the second.
    articleList->setCurrentItem(nullptr);
}

// cmdOK's click
void frmFile::okClicked()
{
    if (articleList->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem *> selected = articleList->selectedItems();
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
