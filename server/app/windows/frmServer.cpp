/*
 * Builds the exam server's main window around one ExamHost: six buttons, the address and port the
 * candidates need, the score table bound to the host's ScoreTable model, and four status panels.
 * The constructor lays out the widgets and then calls startUp, which loads settings, settles
 * results left from an earlier run and opens the results journal. Buttons route to the host's
 * service, table, journal and workbook export. Signals from these and from the paper dialog write
 * panels 1, 2 and 4, and the window writes panel 3 on start and stop. Every prompt this window
 * shows goes through m_prompts.
 */
#include "server/app/windows/frmServer.h"

#include "common/programfolder.h"
#include "common/prompts.h"
#include "common/ui/widgetprompts.h"
#include "server/app/windows/frmPaper.h"
#include "server/app/windows/frmPort.h"
#include "server/core/examhost.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkInterface>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

// One status bar panel: a sunken box that shows as much of its text as fits
// and the whole text as a tooltip. All four take equal shares of the bar.
class StatusPanel : public QFrame
{
  public:
    explicit StatusPanel(QWidget *parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // An ignored width lets the status bar share space by stretch alone: each panel is added
        // with stretch 1, so the four get a quarter each, whatever their text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        setToolTip(text);
        // The text is drawn in paintEvent, so a repaint has to be requested.
        update();
    }
    // A width of 0 keeps a long text from widening the bar; the height is one text line plus 6
    // pixels for the frame.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 6}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter p(this);
        // Four pixels of inset on each side; the text is cut with an ellipsis to the width that
        // remains.
        const QRect r = contentsRect().adjusted(4, 0, -4, 0);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(m_text, Qt::ElideRight, r.width()));
    }

  private:
    QString m_text;
};

namespace
{

// Titles for the stop question, the delete error and the export messages; the other prompts use
// appTitle.
const QString kZuveTitle = QStringLiteral("Zuve");
const QString kDeleteTitle = QStringLiteral("Quillmoor");
const QString kExportTitle = QStringLiteral("RiverOak");

// Builds a button with the given object name, by which it can be found.
QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel *label(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// m_prompts takes the prompts passed in, or otherwise the WidgetPrompts made here; because its
// initialiser reads m_ownPrompts, m_ownPrompts has to be constructed first. The host is a child of
// the window. build runs before startUp because startUp centres the window using the size build
// gives it.
frmServer::frmServer(desktop::Prompts *prompts, QWidget *parent)
    : QMainWindow(parent), m_runButton(button("cmdRun", startText(), this)),
      m_paperButton(button("cmdPaper", QStringLiteral("设置(&S)"), this)),
      m_portButton(button("cmdPort", QStringLiteral("高级"), this)),
      m_rankButton(button("cmdScore", QStringLiteral("排名"), this)),
      m_deleteButton(button("cmdDel", QStringLiteral("删除"), this)),
      m_exportButton(button("cmdExport", QStringLiteral("导出"), this)), m_addressLabel(label("lblIP", this)),
      m_portLabel(label("lblPort", this)), m_scoreView(new QTableView(this)),
      m_busyPanel(label("lblBusy", this)),
      m_ownPrompts(prompts ? nullptr : std::make_unique<desktop::WidgetPrompts>(this)),
      m_prompts(prompts ? prompts : m_ownPrompts.get()), m_host(new ExamHost(nullptr, this)),
      m_workbookAvailable([] { return scoreexport::WorkbookExport::available(); })
{
    setObjectName(QStringLiteral("frmServer"));
    build();
    startUp();
}

frmServer::~frmServer() = default;

void frmServer::build()
{
    setWindowTitle(caption());
    m_scoreView->setObjectName(QStringLiteral("ListView1"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // Buttons on the left, the address the candidates need on the right.
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b :
         {m_runButton, m_paperButton, m_portButton, m_rankButton, m_deleteButton, m_exportButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The run button flips between two captions; keep its width steady.
    m_runButton->setMinimumWidth(m_runButton->fontMetrics().horizontalAdvance(stopText()) + 32);

    // The address the candidates need, and when to start, under the buttons.
    auto *address = new QHBoxLayout;
    address->setSpacing(8);
    address->addWidget(new QLabel(QStringLiteral("服务器IP"), this));
    address->addWidget(m_addressLabel);
    address->addSpacing(16);
    address->addWidget(new QLabel(QStringLiteral("端口号"), this));
    address->addWidget(m_portLabel);
    address->addStretch(1);
    // Room for the widest dotted IPv4 address and a five-digit port, so the row does not jump when
    // the texts change.
    m_addressLabel->setMinimumWidth(
        m_addressLabel->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + 8);
    m_portLabel->setMinimumWidth(m_portLabel->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 8);
    // Selectable so the address can be copied.
    m_addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *l : {m_addressLabel, m_portLabel}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    auto *hint = new QLabel(QStringLiteral("请于所有客户端软件开启前启动服务"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(0xb0, 0x20, 0x20));
    hint->setPalette(hintPalette);
    address->addWidget(hint);

    // The score table: read-only rows, sorted only by the table's own rules.
    m_scoreView->setModel(&m_host->table());
    m_scoreView->setSortingEnabled(false);
    m_scoreView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_scoreView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_scoreView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_scoreView->setWordWrap(false);
    m_scoreView->setShowGrid(false);
    m_scoreView->setFrameShape(QFrame::NoFrame);
    m_scoreView->setTextElideMode(Qt::ElideRight);
    m_scoreView->verticalHeader()->hide();
    m_scoreView->verticalHeader()->setDefaultSectionSize(m_scoreView->fontMetrics().height() + 8);
    QPalette tablePalette = m_scoreView->palette();
    tablePalette.setColor(QPalette::Base, Qt::white);
    tablePalette.setColor(QPalette::Text, Qt::black);
    m_scoreView->setPalette(tablePalette);
    QHeaderView *header = m_scoreView->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column takes whatever width is left.
    header->setStretchLastSection(true);
    for (int c = 0; c < ScoreTable::ColumnCount; ++c)
        header->resizeSection(c, columnWidth(c));
    // A header click goes to the model, which reorders its own rows; the view's sorting and sort
    // indicator stay off.
    connect(header, &QHeaderView::sectionClicked, &m_host->table(), &ScoreTable::headerClicked);

    auto *tableFrame = new QFrame(this);
    tableFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *tableLayout = new QVBoxLayout(tableFrame);
    tableLayout->setContentsMargins(1, 1, 1, 1);
    tableLayout->addWidget(m_scoreView);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addLayout(buttons);
    layout->addLayout(address);
    layout->addWidget(tableFrame, 1);
    setCentralWidget(central);

    // Panel i+1 starts with initial[i]: the service's text, the paper not prepared, the service
    // stopped, and a hint on sorting. Elsewhere in this window panels are numbered 1 to 4.
    const QString initial[] = {m_host->service().panel1Text(), PaperConfig::notPreparedText(), stoppedText(),
                               QStringLiteral("点击各列头可以按该列排序")};
    for (int i = 0; i < 4; ++i) {
        m_panels[size_t(i)] = new StatusPanel(statusBar());
        m_panels[size_t(i)]->setObjectName(QStringLiteral("panel%1").arg(i + 1));
        m_panels[size_t(i)]->setText(initial[i]);
        statusBar()->addWidget(m_panels[size_t(i)], 1);
    }

    // Parented to the central widget but kept out of every layout, so when shown it floats over
    // the table where placeBusyPanel puts it.
    m_busyPanel->setParent(central);
    m_busyPanel->setText(scoreexport::busyText());
    m_busyPanel->setAlignment(Qt::AlignCenter);
    m_busyPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_busyPanel->setLineWidth(2);
    m_busyPanel->setAutoFillBackground(true);
    m_busyPanel->setMargin(24);
    m_busyPanel->hide();

    // One button both starts and stops; the service's listening state decides which.
    connect(m_runButton, &QPushButton::clicked, this, [this] {
        if (m_host->service().isListening())
            stopService();
        else
            startService();
    });
    connect(m_paperButton, &QPushButton::clicked, this, &frmServer::openPaperDialog);
    connect(m_portButton, &QPushButton::clicked, this, &frmServer::openPortDialog);
    connect(m_rankButton, &QPushButton::clicked, this, &frmServer::rankScores);
    connect(m_deleteButton, &QPushButton::clicked, this, &frmServer::deleteSelected);
    connect(m_exportButton, &QPushButton::clicked, this, &frmServer::exportScores);
    // Panel 1 follows the service, and panel 4 takes problems reported by both the service and the
    // journal.
    connect(&m_host->service(), &ExamService::panel1Changed, this,
            [this](const QString &t) { setStatus(1, t); });
    connect(&m_host->service(), &ExamService::problem, this, [this](const QString &t) { setStatus(4, t); });
    connect(&m_host->journal(), &ResultsJournal::failed, this, [this](const QString &t) { setStatus(4, t); });
    connect(&m_host->workbook(), &scoreexport::WorkbookExport::finished, this, &frmServer::workbookFinished);

    // Built once with the window and reused for every opening.
    m_paperDialog = new frmPaper(&m_host->paper(), m_prompts, this);
    connect(m_paperDialog, &frmPaper::confirmed, this, [this](const QString &t) { setStatus(2, t); });

    // Wide enough for every column at its set width.
    int columns = 0;
    for (int c = 0; c < ScoreTable::ColumnCount; ++c)
        columns += columnWidth(c);
    // The width is the sum of the column widths plus 40, or the layout's own width if that is
    // larger; the height starts at 560.
    resize(std::max(columns + 40, sizeHint().width()), 560);
}

// Set widths are in twips, divided here by 15: 1500 twips give 100 pixels. Only the time column
// can grow past that, to the width of a sample full date and time plus 16 pixels.
int frmServer::columnWidth(int column) const
{
    // The set widths were made for a smaller font; a time with a two-digit
    // hour must still show whole in the CJK font.
    const int set = ScoreTable::widthTwips(column) / 15;
    if (column != ScoreTable::Time)
        return set;
    return std::max(set,
                    m_scoreView->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/12 23:59:59")) + 16);
}

void frmServer::startUp()
{
    // loadSettings returns the port that the port label shows.
    const int port = m_host->loadSettings();
    // Results of an earlier run that were never exported: the teacher decides;
    // what is not resumed is kept under a dated name, never dropped.
    QString error;
    bool journalled = false;
    // Trace: with unexported results and the answer Yes, a successful resume leaves journalled
    // true and no new journal starts. On No, or after a failed resume has shown its error,
    // startJournal runs, and its own failure is reported as well.
    if (m_host->hasUnexportedResults() &&
        m_prompts->askYesNo(desktop::Icon::Question, appTitle(), resumeQuestion())) {
        journalled = m_host->resumeResults(&error);
        if (!journalled)
            m_prompts->message(desktop::Icon::Error, appTitle(), error);
    }
    if (!journalled && !m_host->startJournal(&error))
        m_prompts->message(desktop::Icon::Error, appTitle(), error);
    m_addressLabel->setText(localIPv4());
    m_portLabel->setText(QString::number(port));
    // Centred in the screen's available area, using the size build gave the window.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

QString frmServer::localIPv4()
{
    // Takes the first interface that is up, running and not loopback, and on it the first IPv4
    // address that is neither loopback nor link-local, in the order Qt lists them. With no such
    // address it falls back to 127.0.0.1.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
                return a.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

QString frmServer::statusText(int panel) const
{
    // Panels are numbered from 1; a number outside 1 to 4 gives an empty string.
    return panel >= 1 && panel <= 4 ? m_panels[size_t(panel - 1)]->text() : QString();
}

void frmServer::setStatus(int panel, const QString &text)
{
    // Takes the same 1-based numbers as statusText, but here the caller must keep to 1 to 4.
    m_panels[size_t(panel - 1)]->setText(text);
}

QString frmServer::startFailedText(const QString &description)
{
    // The fixed advice comes first, then the caller's description after a CR LF.
    return QStringLiteral(
               "端口被占用，请检查本软件是否已经运行。端口如果被其他程序占用，点击“高级”按钮更改端口号。") +
           QStringLiteral("\r\n") + description;
}

QString frmServer::deleteFailedText(const QString &description)
{
    return QStringLiteral("成绩表已空！") + QStringLiteral("\r\n") + description;
}

void frmServer::startService()
{
    QString error;
    if (!m_host->startOnStoredPort(&error)) {
        m_prompts->message(desktop::Icon::Error, appTitle(), startFailedText(error));
        return;
    }
    // Shows the port the service is actually listening on, replacing what startUp or the port
    // dialog put in the label.
    m_portLabel->setText(QString::number(m_host->service().serverPort()));
    setStatus(3, runningText());
    m_runButton->setText(stopText());
}

void frmServer::stopService()
{
    // The operator is asked only while candidates are connected; with none, the service stops at
    // once.
    if (m_host->service().connectionCount() > 0 &&
        !m_prompts->askYesNo(desktop::Icon::Question, kZuveTitle, stopQuestion()))
        return;
    m_host->service().stop();
    m_runButton->setText(startText());
    setStatus(3, stoppedText());
}

void frmServer::rankScores()
{
    // Orders the rows numerically by the score column inside the model, and the view follows.
    m_host->table().sortNumerically(ScoreTable::Score, true);
}

void frmServer::deleteSelected()
{
    // An empty table returns without a message.
    if (m_host->table().count() == 0)
        return;
    const QModelIndexList rows = m_scoreView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        m_prompts->message(desktop::Icon::Error, kDeleteTitle,
                           deleteFailedText(QStringLiteral("没有选中要删除的行。")));
        return;
    }
    // Selection is single-row, so the first selected row is the only one; the service is told
    // after the row has been removed.
    m_host->table().removeRow(rows.first().row());
    m_host->service().tableRowsChanged();
    m_scoreView->setFocus();
}

void frmServer::openPaperDialog()
{
    // Modal; the dialog's showEvent refreshes its widgets each time it opens.
    m_paperDialog->exec();
}

void frmServer::openPortDialog()
{
    // Made anew on the stack for each opening and destroyed when exec returns; a stored port is
    // copied to the port label at once.
    frmPort dialog(m_prompts, this);
    connect(&dialog, &frmPort::portStored, this,
            [this](int port) { m_portLabel->setText(QString::number(port)); });
    dialog.exec();
}

void frmServer::exportScores()
{
    // Returns at once while a workbook export is still running.
    if (m_host->workbook().isRunning())
        return;
    // Starts from the last export path, or from the writable program folder the first time; the
    // workbook filter comes first.
    const QString path = m_prompts->saveFileName(
        QStringLiteral("导出"), m_exportPath.isEmpty() ? programfolder::writableFolder() : m_exportPath,
        QStringLiteral("Excel工作簿(*.xls);;Excel分隔值文件(*.csv);;文本文件(*.txt)"));
    if (path.isEmpty())
        return;
    // Remembered before the format is known, so the next dialog starts here even if this export
    // goes no further.
    m_exportPath = path;
    // The format of the chosen path picks the writer: xls runs the workbook export, csv and txt
    // write plain text, and a path with no known format writes nothing.
    switch (scoreexport::formatFor(path)) {
    case scoreexport::Format::Xls:
        exportWorkbook(path);
        break;
    case scoreexport::Format::Csv:
        exportPlain(path, true);
        break;
    case scoreexport::Format::Txt:
        exportPlain(path, false);
        break;
    case scoreexport::Format::None:
        break;
    }
}

void frmServer::exportWorkbook(const QString &path)
{
    // Checked at each export; without the workbook tool the operator is offered the plain formats
    // at once.
    if (!m_workbookAvailable()) {
        offerPlainFormats(path, QStringLiteral("未找到 LibreOffice Calc。"));
        return;
    }
    // The workbook takes a second or more; the window keeps serving
    // candidates meanwhile, and a second export waits for this one.
    m_workbookPath = path;
    // The path is kept for workbookFinished's fallback, and the export button stays disabled until
    // that slot runs.
    m_exportButton->setEnabled(false);
    // Positioned before it is shown, so it appears already centred.
    placeBusyPanel();
    m_busyPanel->show();
    m_busyPanel->raise();
    // The outcome comes back through the finished signal connected in build.
    m_host->startWorkbook(path);
}

void frmServer::workbookFinished(bool ok, const QString &error)
{
    m_busyPanel->hide();
    m_exportButton->setEnabled(true);
    // A failed workbook leads to the same plain-format offer as a missing tool, using the path
    // chosen for the workbook.
    if (ok)
        m_prompts->message(desktop::Icon::Information, kExportTitle, scoreexport::xlsDoneText());
    else
        offerPlainFormats(m_workbookPath, error);
}

void frmServer::offerPlainFormats(const QString &path, const QString &description)
{
    // Yes writes CSV, No writes plain text, and Cancel writes nothing.
    switch (m_prompts->askYesNoCancel(desktop::Icon::Information, kExportTitle,
                                      scoreexport::xlsFailedText(description))) {
    case desktop::Answer::Yes:
        exportPlain(path, true);
        break;
    case desktop::Answer::No:
        exportPlain(path, false);
        break;
    case desktop::Answer::Cancel:
        break;
    }
}

void frmServer::exportPlain(const QString &path, bool csv)
{
    QString written, error;
    const bool ok = m_host->writePlain(path, csv, &written, &error);
    // The name writePlain reports becomes the next dialog's start even when writing fails, and on
    // failure it also heads the error text.
    m_exportPath = written;
    if (ok)
        m_prompts->message(desktop::Icon::Information, kExportTitle,
                           csv ? scoreexport::csvDoneText() : scoreexport::txtDoneText());
    else
        m_prompts->message(desktop::Icon::Error, kExportTitle, written + QStringLiteral("\r\n") + error);
}

void frmServer::placeBusyPanel()
{
    QWidget *area = centralWidget();
    // adjustSize comes first so that the width and height used below match the current text.
    m_busyPanel->adjustSize();
    // Centred in the central widget: in an 800 by 500 area, a 200 by 100 panel goes to (300, 200).
    m_busyPanel->move((area->width() - m_busyPanel->width()) / 2,
                      (area->height() - m_busyPanel->height()) / 2);
}

void frmServer::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Keeps a visible busy panel centred as the window changes size.
    if (m_busyPanel->isVisible())
        placeBusyPanel();
}

void frmServer::closeEvent(QCloseEvent *event)
{
    // Any answer but Yes keeps the window open.
    if (!m_prompts->askYesNo(desktop::Icon::Question, appTitle(), closeQuestion())) {
        event->ignore();
        return;
    }
    // Candidates see their connection end now, not when the process is torn down.
    if (m_host->service().isListening())
        m_host->service().stop();
    event->accept();
}
