/*
 * Lets the user choose an article, either from the .txt files in the program folder's Files folder
 * or, once a web service is supplied, from an Internet list. Two tree lists share a stacked
 * widget, and the option buttons switch between them through selectList, which reloads the chosen
 * list each time. Accepting records the chosen file name and, for an Internet row, a choice built
 * from its hidden columns; an optional counting callback can refuse the opening. Every way of
 * closing passes through done, which cancels a pending list transfer.
 */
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
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Screen twips per pixel, used to turn a twip width into pixels; with integer division, 500 / 15
// gives 33.
constexpr int kTwipsPerPixel = 15;

// Finds the program folder's subfolder named Files in any letter case, returning the first match
// in listing order, or an empty string when there is none.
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
      articleList(new QTreeWidget(this)), netList(new QTreeWidget(this)),
      loadingPanel(new QLabel(loadingText(), this)), noteLabel(new QLabel(localNote(), this)),
      okButton(new QPushButton(QStringLiteral("确定"), this)),
      cancelButton(new QPushButton(QStringLiteral("取消"), this)), m_prompts(prompts)
{
    setWindowTitle(caption());
    controlnames::nameArray(sourceOptions, "optList");
    controlnames::name({
        {articleList, "lvLocal"},
        {netList, "lvNet"},
        {loadingPanel, "picLoading"},
        {noteLabel, "lblNote"},
        {okButton, "cmdOK"},
        {cancelButton, "cmdCancel"},
    });
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    // The Internet option starts disabled with an explanatory tooltip; setInternetSource enables
    // it once a service is given.
    sourceOptions[0]->setChecked(true);
    // The Internet list needs the web service.
    sourceOptions[1]->setEnabled(false);
    sourceOptions[1]->setToolTip(QStringLiteral("互联网文章暂不可用"));

    for (QTreeWidget *list : {articleList, netList}) {
        list->setRootIsDecorated(false);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setFrameShape(QFrame::NoFrame);
        list->setWordWrap(false);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFixedSize(360, 260);
        list->header()->setStretchLastSection(false);
    }
    articleList->setColumnCount(1);
    articleList->setHeaderLabels({QStringLiteral("文章")});
    // Both lists are fixed at 360 pixels wide, so the single column gets 360 - 33 = 327 pixels.
    articleList->setColumnWidth(0, articleList->width() - 500 / kTwipsPerPixel);
    netList->setColumnCount(5);
    netList->setHeaderLabels({QStringLiteral("文章"), QStringLiteral("时长"), QStringLiteral("上线日期"),
                              QStringLiteral("FILEID"), QStringLiteral("ADDR")});
    // 2600, 1200 and 1800 twips in a list 5400 twips wide, fitted to ours.
    netList->setColumnWidth(0, 170);
    netList->setColumnWidth(1, 60);
    netList->setColumnWidth(2, 110);
    // FILEID and ADDR are never shown, but okClicked reads them back as columns 3 and 4 to build
    // the Internet choice.
    netList->setColumnHidden(3, true);
    netList->setColumnHidden(4, true);
    loadingPanel->setAlignment(Qt::AlignCenter);
    loadingPanel->setStyleSheet(QStringLiteral("QLabel { background: #fffde7; border: 1px solid #c9b458; }"));
    loadingPanel->setFixedSize(200, 48);
    // The loading panel is hidden until selectList shows it over the dialog while the Internet
    // list loads.
    loadingPanel->hide();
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
    m_lists = new QStackedWidget(listFrame);
    m_lists->addWidget(articleList);
    m_lists->addWidget(netList);
    listLayout->addWidget(m_lists);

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
    // The dialog is fixed at the size its filled layout asks for, so the user cannot resize it.
    setFixedSize(sizeHint());
    screencentre::centre(this, parent);

    connect(okButton, &QPushButton::clicked, this, &frmFile::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(articleList, &QTreeWidget::itemDoubleClicked, this, [this] { okClicked(); });
    connect(netList, &QTreeWidget::itemDoubleClicked, this, [this] { okClicked(); });
    // Each option passes its own index to selectList: 0 for the local list, 1 for the Internet
    // list.
    for (int i = 0; i < 2; ++i)
        connect(sourceOptions[size_t(i)], &QRadioButton::clicked, this, [this, i] { selectList(i); });

    // The dialog starts on the local source, matching the first option checked above.
    m_source = 0;
    loadLocalList();
    // Arrow keys choose an article at once.
    articleList->setFocus();
}

// Lists article titles: every file in the Files folder whose name ends in .txt in any case, with
// that ending cut off, sorted by name. lesson1.txt gives lesson1, while a file named only .txt is
// skipped because the name must be longer than four characters. With no Files folder the list is
// empty.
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

// Rebuilds the local list from disk on every call, so files added while the dialog is open appear
// when the local option is picked again.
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

// A null service drops the Internet list and disables its option, while a service gets a new
// NetList built over it. The tooltip is cleared in both cases.
void frmFile::setInternetSource(web::WebService *web)
{
    m_netList = web ? std::make_unique<web::NetList>(*web) : nullptr;
    sourceOptions[1]->setEnabled(web != nullptr);
    sourceOptions[1]->setToolTip({});
}

// Switches the source, the visible list page and the note, then reloads that list. Index 0 means
// local; any other index means the Internet list.
void frmFile::selectList(int index)
{
    m_source = index;
    sourceOptions[size_t(index)]->setChecked(true);
    if (index == 0) {
        m_lists->setCurrentWidget(articleList);
        noteLabel->setText(localNote());
        loadLocalList();
        return;
    }
    m_lists->setCurrentWidget(netList);
    noteLabel->setText(internetNote());
    loadingPanel->move((width() - loadingPanel->width()) / 2, (height() - loadingPanel->height()) / 2);
    loadingPanel->raise();
    loadingPanel->show();
    // repaint draws the panel at once instead of at the next event-loop pass, so it is already on
    // screen when loadNetList starts.
    loadingPanel->repaint();
    loadNetList();
    // The panel is hidden once loading returns, whatever its outcome.
    loadingPanel->hide();
}

// Clears the Internet list and, when a NetList exists, fills it with whatever rows fill returned,
// even on failure. When the outcome is Offline, it hides the panel and falls back to the local
// source through selectList(0), which checks the local option again.
void frmFile::loadNetList()
{
    netList->clear();
    if (!m_netList)
        return;
    QList<web::NetArticle> rows;
    const auto outcome = m_netList->fill(&rows);
    for (const web::NetArticle &a : rows)
        new QTreeWidgetItem(netList, {a.title, web::timeCell(a.timelen), a.date, a.fileid, a.addr});
    // As in loadLocalList, no row is made current, so none looks chosen before the user picks one.
    netList->setCurrentItem(nullptr);
    if (outcome == web::NetList::Outcome::Offline) {
        loadingPanel->hide();
        selectList(0);
    }
}

// accept, reject and closing the window all reach done, so any pending transfer is cancelled
// before the dialog finishes.
void frmFile::done(int result)
{
    // Closing while the list loads ends its transfer.
    if (m_netList)
        m_netList->cancel();
    QDialog::done(result);
}

// cmdOK's click
void frmFile::okClicked()
{
    // The list is chosen by which option is checked, not by m_source.
    QTreeWidget *list = sourceOptions[0]->isChecked() ? articleList : netList;
    // An empty list accepts nothing and shows no message.
    if (list->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) {
        // With rows present but none selected, a message is shown and the dialog stays open.
        m_prompts.message(desktop::Icon::None, QStringLiteral("Zuve"), QStringLiteral("请选择文章！"));
        return;
    }
    // Only an article that is really opened counts against the daily limit.
    if (m_countArticle && !m_countArticle())
        return;
    const QTreeWidgetItem *row = selected.first();
    // The title with .txt appended is used for both sources.
    m_fileName = row->text(0) + QStringLiteral(".txt");
    // Only an Internet row sets m_internetChoice, from its title, time cell, FILEID and ADDR
    // columns; a local choice leaves the field as it was.
    if (list == netList)
        m_internetChoice = web::choiceFromRow(row->text(0), row->text(1), row->text(3), row->text(4));
    // The dialog closes as accepted only after the name, and for Internet rows the choice, have
    // been recorded.
    accept();
}
