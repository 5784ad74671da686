/*
 * Hosts engine::PracticeEngine in a fixed-size main window. The constructor wires the engine's
 * ports to this window or to its own fallbacks, builds the menus, toolbar labels, comparison and
 * input boxes, mark cells and status panels, and starts from the stored options. Each user action
 * and timer tick goes to the engine and is followed by refresh. refresh copies the engine's
 * display and control state into the widgets; many menu and toolbar items are enabled only while a
 * receiver is connected to their signal. The engine calls back through the port methods for
 * timers, dialogs, focus and the busy cursor. Commands handled elsewhere are emitted as signals.
 */
#include "client/shell/windows/frmMain.h"

#include "client/options/fontfamilies.h"
#include "client/shell/core/examlock.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/ClickLabel.h"
#include "client/shell/windows/CompareLine.h"
#include "client/shell/windows/ControlNames.h"
#include "client/shell/windows/InputBox.h"
#include "client/shell/windows/frmAuthor.h"
#include "client/shell/windows/frmFile.h"
#include "client/shell/windows/frmScore.h"
#include "client/shell/windows/frmTime.h"
#include "client/web/core/internetarticle.h"
#include "common/ui/screencentre.h"
#include "common/ui/widgetprompts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{

// Window geometry in pixels, from the twip positions of the practice
// controls at 15 twips per pixel.
constexpr int kCentralWidth = 792;
constexpr int kCentralHeight = 330;
constexpr int kToolbarLeft = 4;
constexpr int kToolbarWidth = 128;
constexpr int kToolbarStep = 26;
// The left edge, in pixels, of the banner, comparison line, input box and figure rows; applyFonts
// and showHintPanel measure positions inside those boxes from it.
constexpr int kBoxLeft = 140;            // comparison and input boxes
constexpr int kCompareWidthTwips = 9560; // comparison box width
// Twips from the window's top: 2160 is 144 pixels at 15 twips per pixel, the line the comparison
// box ends above.
constexpr int kCellTopTwips = 2160;      // mark cells
constexpr int kCellHeight = 10;
// The first mark cell's left edge: 2200 twips is about 146.7 pixels, about 6.7 pixels inside a box
// starting at kBoxLeft.
constexpr int kFirstCellTwips = 2200;
// kInputTop and kRowsTop bound the input box, so applyFonts keeps it at most 214 - 158 - 6 = 50
// pixels tall.
constexpr int kInputTop = 158;
constexpr int kRowsTop = 214;
constexpr int kRowHeight = 30;
// The hint panel's size, also used to keep the panel inside the window.
constexpr int kHintWidth = 230;
constexpr int kHintHeight = 66;

// Stored colours are BGR; engine::toRgb turns them into RGB, and the alpha byte is forced to
// opaque.
QColor colourOf(quint32 bgr)
{
    return QColor::fromRgb(QRgb(0xFF000000u | engine::toRgb(bgr)));
}

// The point sizes of the options, as pixels at 15 twips per pixel (96 per inch).
int fontPixels(float points)
{
    // Multiplying by 4/3 turns points into pixels at 96 per inch, rounded, with 8 as the least.
    // For example, 12 points gives 16, 10.5 gives 14, and 5 gives 7, which is raised to 8.
    return std::max(8, int(std::lround(double(points) * 4.0 / 3.0)));
}

// The family a stored font name is drawn with (an installed stand-in for a
// Windows font), or empty when the system has nothing for it.
QString drawingFamily(const QString &stored)
{
    // options::drawingFamily is given QFontDatabase::hasFamily to test which families are
    // installed.
    return options::drawingFamily(stored,
                                  [](const QString &family) { return QFontDatabase::hasFamily(family); });
}

void setTextIfChanged(QLineEdit *box, const QString &text)
{
    // refresh runs after every key and tick; skipping unchanged texts avoids resetting each box
    // and repainting it every time.
    if (box->text() != text)
        box->setText(text);
}

QLineEdit *displayBox(int width)
{
    // Made without a parent; the layout that takes it in buildControls gives it one. NoFocus keeps
    // Tab and clicks away from it, so the input box keeps the keyboard.
    auto *box = new QLineEdit;
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedWidth(width);
    box->setAlignment(Qt::AlignCenter);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    return box;
}

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPixmap pausePicture()
{
    // A 22-pixel green disc with two white bars, drawn antialiased on a transparent background.
    QPixmap pix(22, 22);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 20, 20));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 6, 3, 10));
    p.drawRect(QRectF(12, 6, 3, 10));
    return pix;
}

// The order here is the toolbar index that toolbarClick switches on and that refresh enables by.
const char *const kToolbarTexts[frmMain::kToolbarCount] = {
    "选择文章", "设置时间",           "开始/暂停 F2",   "终止考试", "选项设置",  "查看记录",
    "内网领卷", "提交成绩并查看排名", "关于青禾打字通", "在线升级", "导航/资讯", "退出"};

} // namespace

frmMain::frmMain(shell::Session &session, const Services &services, QWidget *parent)
    : QMainWindow(parent), fileMenu(new QMenu(QStringLiteral("文件(&F)"), this)),
      chooseArticleAction(new QAction(QStringLiteral("选择文章(&C)..."), this)),
      setTimeAction(new QAction(QStringLiteral("设定时间(&I)..."), this)),
      beginAction(new QAction(QStringLiteral("开始测试(&B)"), this)),
      stopAction(new QAction(QStringLiteral("终止测试(&S)"), this)),
      exitAction(new QAction(QStringLiteral("退出系统(&E)"), this)),
      recordMenu(new QMenu(QStringLiteral("记录(&R)"), this)),
      viewRecordsAction(new QAction(QStringLiteral("查看记录(&V)..."), this)),
      progressAction(new QAction(QStringLiteral("我的进步(&P)..."), this)),
      mistakePracticeAction(new QAction(QStringLiteral("错字练习(&M)"), this)),
      submitRankAction(new QAction(QStringLiteral("提交成绩并查看排名(&R)"), this)),
      rankListAction(new QAction(QStringLiteral("查看排名榜(&L)"), this)),
      userAction(new QAction(QStringLiteral("用户管理(&U)..."), this)),
      settingsAction(new QAction(QStringLiteral("选项设置(&S)..."), this)),
      helpMenu(new QMenu(QStringLiteral("帮助(&H)"), this)),
      helpTopicsAction(new QAction(QStringLiteral("帮助主题(&T)..."), this)),
      checkUpdateAction(new QAction(QStringLiteral("检查升级(&U)"), this)),
      homePageAction(new QAction(QStringLiteral("访问主页(&W)"), this)),
      aboutAction(new QAction(QStringLiteral("关于...(&A)"), this)), bannerPicture(new QLabel),
      compareLine(new CompareLine), inputBox(new InputBox), currentCharBox(displayBox(40)),
      minuteBox(displayBox(40)), secondBox(displayBox(40)), rightCountBox(displayBox(60)),
      wrongCountBox(displayBox(60)), accuracyBox(displayBox(60)), speedBox(displayBox(104)),
      scoreBox(displayBox(76)), elapsedBox(displayBox(80)), charCountBox(displayBox(64)),
      pauseIcon(new ClickLabel), untypedSwatch(new QLabel), soundNotice(new QLabel), hintPanel(new QFrame),
      hintChar(new QLabel), hintPinyin(new QLabel), hintWubi(new QLabel), clockTimer(new QTimer(this)),
      substitutionTimer(new QTimer(this)), hintTimer(new QTimer(this)), loadTimer(new QTimer(this)),
      m_session(session), m_services(services)
{
    // Prompts from the services are used as given; otherwise the window makes and owns a
    // widget-based one.
    if (m_services.prompts) {
        m_prompts = m_services.prompts;
    } else {
        m_ownPrompts = std::make_unique<desktop::WidgetPrompts>(this);
        m_prompts = m_ownPrompts.get();
    }
    // The engine's prompts wrap the chosen ones and are given refresh to call back.
    m_enginePrompts = std::make_unique<desktop::PreludePrompts>(*m_prompts, [this] { refresh(); });

    setWindowTitle(caption());
    engine::Ports ports;
    ports.prompts = m_enginePrompts.get();
    ports.window = this;
    // Sounds and clock fall back to members of this window when not supplied; records and scores
    // are passed on as they come.
    ports.sounds = m_services.sounds ? m_services.sounds : &m_silence;
    ports.clock = m_services.clock ? m_services.clock : &m_systemClock;
    ports.records = m_services.records;
    ports.scores = m_services.scores;
    // The engine is made before the controls, since applyOptions and refresh at the end of the
    // constructor read it.
    m_engine = std::make_unique<engine::PracticeEngine>(ports);

    buildMenus();
    buildControls();
    nameControls();

    // The timers tick every second for the clock, every 10 s for substitution, every 2 s for the
    // hint and every 10 ms for loading a file. The engine starts and stops them through
    // setTimerEnabled, and each tick ends with refresh.
    clockTimer->setInterval(1000);
    substitutionTimer->setInterval(10000);
    hintTimer->setInterval(2000);
    loadTimer->setInterval(10);
    connect(clockTimer, &QTimer::timeout, this, [this] {
        m_engine->clockTick();
        refresh();
    });
    connect(substitutionTimer, &QTimer::timeout, this, [this] {
        m_engine->substitutionTimerFired();
        refresh();
    });
    connect(hintTimer, &QTimer::timeout, this, [this] {
        m_engine->hintTimerFired();
        refresh();
    });
    connect(loadTimer, &QTimer::timeout, this, [this] {
        m_engine->loadTimerFired();
        refresh();
    });

    // Load: the standard text is empty, the clock stopped at 10:00, Stop off.
    readOptions();
    applyOptions();
    refresh();

    // Centred only on a screen wider than 13000 twips in pixels, about 867 at 15 twips per pixel;
    // otherwise the window stays where it was placed.
    if (QScreen *s = screen(); s && s->geometry().width() > px(13000))
        screencentre::centre(this);
}

frmMain::~frmMain()
{
    // The engine's ports are this window: it goes first.
    m_engine.reset();
}

void frmMain::buildMenus()
{
    // WindowShortcut keeps F5, F4, F2 and F8 working from any widget of this window, the input box
    // included, but not from dialogs or other windows.
    chooseArticleAction->setShortcut(Qt::Key_F5);
    setTimeAction->setShortcut(Qt::Key_F4);
    beginAction->setShortcut(Qt::Key_F2);
    stopAction->setShortcut(Qt::Key_F8);
    for (QAction *a : {chooseArticleAction, setTimeAction, beginAction, stopAction})
        a->setShortcutContext(Qt::WindowShortcut);

    fileMenu->addAction(chooseArticleAction);
    fileMenu->addAction(setTimeAction);
    fileMenu->addAction(beginAction);
    fileMenu->addAction(stopAction);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);
    recordMenu->addAction(viewRecordsAction);
    recordMenu->addAction(progressAction);
    recordMenu->addAction(mistakePracticeAction);
    recordMenu->addAction(submitRankAction);
    recordMenu->addAction(rankListAction);
    recordMenu->addAction(userAction);
    recordMenu->addAction(settingsAction);
    helpMenu->addAction(helpTopicsAction);
    helpMenu->addAction(checkUpdateAction);
    helpMenu->addAction(homePageAction);
    helpMenu->addSeparator();
    helpMenu->addAction(aboutAction);
    menuBar()->addMenu(fileMenu);
    menuBar()->addMenu(recordMenu);
    menuBar()->addMenu(helpMenu);

    // These actions only pass the request on as signals; refresh disables each one while nothing
    // is connected to its signal.
    connect(homePageAction, &QAction::triggered, this, &frmMain::homePageRequested);
    connect(aboutAction, &QAction::triggered, this, &frmMain::aboutRequested);
    connect(submitRankAction, &QAction::triggered, this, &frmMain::rankRequested);
    connect(rankListAction, &QAction::triggered, this, &frmMain::rankListRequested);
    connect(checkUpdateAction, &QAction::triggered, this, &frmMain::updateCheckRequested);

    // chooseArticleCommand and setTimeCommand check their action's enabled state again, so a
    // toolbar click cannot get past the engine's lock.
    connect(chooseArticleAction, &QAction::triggered, this, &frmMain::chooseArticleCommand);
    connect(setTimeAction, &QAction::triggered, this, &frmMain::setTimeCommand);
    connect(beginAction, &QAction::triggered, this, &frmMain::beginCommand);
    connect(stopAction, &QAction::triggered, this, &frmMain::stopCommand);
    // Exit goes through close, so closeEvent's stop and goodbye run for it as well.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    connect(viewRecordsAction, &QAction::triggered, this, &frmMain::recordsRequested);
    connect(progressAction, &QAction::triggered, this, &frmMain::progressRequested);
    connect(mistakePracticeAction, &QAction::triggered, this, &frmMain::mistakePracticeRequested);
    connect(userAction, &QAction::triggered, this, &frmMain::userCommand);
    connect(settingsAction, &QAction::triggered, this, &frmMain::settingsRequested);
    connect(helpTopicsAction, &QAction::triggered, this, &frmMain::helpRequested);
}

void frmMain::buildControls()
{
    auto *central = new QWidget(this);
    // The central area is fixed at 792 by 330 pixels, and every control inside it has an absolute
    // position.
    central->setFixedSize(kCentralWidth, kCentralHeight);
    setCentralWidget(central);

    // Toolbar: a column of labels at the left.
    auto *toolbarPanel = new QFrame(central);
    toolbarPanel->setObjectName(QStringLiteral("toolbarPanel"));
    // 136 pixels wide, ending just left of kBoxLeft at 140.
    toolbarPanel->setGeometry(0, 0, kToolbarLeft * 2 + kToolbarWidth, kCentralHeight);
    toolbarPanel->setStyleSheet(
        QStringLiteral("#toolbarPanel { background: #e8f1e4; border-right: 1px solid #b9cfb0; }"
                       "QLabel { padding-left: 8px; border-radius: 3px; color: #1b3d1b; }"
                       "QLabel:hover { background: #c8e0bd; }"
                       "QLabel:disabled { color: #9aa59a; }"));
    for (int i = 0; i < kToolbarCount; ++i) {
        auto *label = new ClickLabel(QString::fromUtf8(kToolbarTexts[i]), toolbarPanel);
        // Label i sits at y = 6 + 26 i and is 24 pixels tall: index 11 spans 292 to 316, inside
        // the 330-pixel area.
        label->setGeometry(kToolbarLeft, 6 + i * kToolbarStep, kToolbarWidth, kToolbarStep - 2);
        label->setCursor(Qt::PointingHandCursor);
        toolbarItems[size_t(i)] = label;
        // The index is captured by value; toolbarClick maps it to a command.
        connect(label, &ClickLabel::clicked, this, [this, i] { toolbarClick(i); });
    }
    toolbarItems[2]->setToolTip(QStringLiteral("开始/暂停 F2"));
    toolbarItems[6]->setToolTip(QStringLiteral("内网领卷"));

    bannerPicture->setParent(central);
    bannerPicture->setGeometry(kBoxLeft, 6, px(kCompareWidthTwips), 80);
    bannerPicture->setAlignment(Qt::AlignCenter);

    compareLine->setParent(central);
    // Only the right button does anything: it pops up the help menu at the position the comparison
    // line reports.
    connect(compareLine, &CompareLine::pressed, this, [this](Qt::MouseButton button, const QPoint &pos) {
        if (button == Qt::RightButton)
            helpMenu->popup(pos);
    });

    for (int i = 0; i < engine::kCellCount; ++i) {
        auto *cell = new QLabel(central);
        cell->setAutoFillBackground(true);
        // Cells stay hidden until applyOptions places the visible ones.
        cell->hide();
        markCells[size_t(i)] = cell;
    }

    inputBox->setParent(central);
    // keyDown is static and needs no engine, while the other three handlers forward to m_engine.
    // After each key is delivered, InputBox's delivered signal runs refresh.
    inputBox->setHandlers({
        [](int code) { return engine::PracticeEngine::keyDown(code); },
        [this](QChar key) { m_engine->keyPress(key); },
        [this](const QString &text) { m_engine->commitText(text); },
        [this](int code) { m_engine->keyUp(code); },
    });
    connect(inputBox, &InputBox::delivered, this, &frmMain::refresh);
    // Each time the input box gains focus, the session's typing layout is activated again.
    connect(inputBox, &InputBox::focusGained, this, &frmMain::activateTypingLayout);

    // The figures under the boxes.
    m_infoRows = new QWidget(central);
    // Three rows of 30 pixels plus 8 for spacing, starting at kRowsTop under the input box.
    m_infoRows->setGeometry(kBoxLeft, kRowsTop, px(kCompareWidthTwips), kRowHeight * 3 + 8);
    auto *grid = new QGridLayout(m_infoRows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    auto *row1 = new QHBoxLayout;
    row1->setSpacing(6);
    row1->addWidget(rowLabel(QStringLiteral("当前字"), m_infoRows));
    row1->addWidget(currentCharBox);
    row1->addSpacing(10);
    row1->addWidget(rowLabel(QStringLiteral("剩余时间"), m_infoRows));
    row1->addWidget(minuteBox);
    row1->addWidget(new QLabel(QStringLiteral("分"), m_infoRows));
    row1->addWidget(secondBox);
    row1->addWidget(new QLabel(QStringLiteral("秒"), m_infoRows));
    pauseIcon->setParent(m_infoRows);
    pauseIcon->setPixmap(pausePicture());
    pauseIcon->setFixedSize(24, 24);
    pauseIcon->setCursor(Qt::PointingHandCursor);
    pauseIcon->setToolTip(QStringLiteral("暂停"));
    // The row keeps its place while the picture is hidden.
    QSizePolicy keep = pauseIcon->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    pauseIcon->setSizePolicy(keep);
    row1->addWidget(pauseIcon);
    row1->addSpacing(10);
    row1->addWidget(rowLabel(QStringLiteral("用时"), m_infoRows));
    row1->addWidget(elapsedBox);
    row1->addSpacing(10);
    row1->addWidget(rowLabel(QStringLiteral("总字数"), m_infoRows));
    row1->addWidget(charCountBox);
    row1->addStretch();
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(6);
    row2->addWidget(rowLabel(QStringLiteral("正确"), m_infoRows));
    row2->addWidget(rightCountBox);
    row2->addSpacing(6);
    row2->addWidget(rowLabel(QStringLiteral("错误"), m_infoRows));
    row2->addWidget(wrongCountBox);
    row2->addSpacing(6);
    row2->addWidget(rowLabel(QStringLiteral("正确率"), m_infoRows));
    row2->addWidget(accuracyBox);
    row2->addSpacing(6);
    row2->addWidget(rowLabel(QStringLiteral("速度"), m_infoRows));
    row2->addWidget(speedBox);
    row2->addSpacing(6);
    row2->addWidget(rowLabel(QStringLiteral("成绩"), m_infoRows));
    row2->addWidget(scoreBox);
    row2->addStretch();
    // The colour of a cell before its character is typed.
    auto *row3 = new QHBoxLayout;
    row3->setSpacing(6);
    untypedSwatch->setParent(m_infoRows);
    untypedSwatch->setFixedSize(28, 10);
    untypedSwatch->setAutoFillBackground(true);
    row3->addWidget(untypedSwatch);
    row3->addWidget(new QLabel(QStringLiteral("未打的字"), m_infoRows));
    row3->addSpacing(16);
    auto *tip =
        new QLabel(QStringLiteral("F2 开始/暂停　F8 终止　F12 查看当前字的拼音和五笔编码"), m_infoRows);
    tip->setStyleSheet(QStringLiteral("color: #666;"));
    row3->addWidget(tip);
    row3->addStretch();
    grid->addLayout(row1, 0, 0);
    grid->addLayout(row2, 1, 0);
    grid->addLayout(row3, 2, 0);
    QFont charFont = currentCharBox->font();
    charFont.setPixelSize(20);
    currentCharBox->setFont(charFont);
    currentCharBox->setFixedHeight(28);
    // These two read-only boxes react to a mouse release through eventFilter: the elapsed time
    // shows the last result, and the speed box emits advertRequested.
    elapsedBox->installEventFilter(this);
    speedBox->installEventFilter(this);
    elapsedBox->setToolTip(QStringLiteral("单击查看成绩"));
    // Clicking the pause picture acts as F2 does, through beginCommand.
    connect(pauseIcon, &ClickLabel::clicked, this, &frmMain::beginCommand);

    // The code hint panel, above everything else while it shows.
    hintPanel->setParent(central);
    hintPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    hintPanel->setStyleSheet(QStringLiteral("QFrame { background: #fffbe6; color: #333; }"));
    hintPanel->resize(kHintWidth, kHintHeight);
    auto *hint = new QGridLayout(hintPanel);
    hint->setContentsMargins(8, 4, 8, 4);
    hint->setHorizontalSpacing(8);
    hint->setVerticalSpacing(0);
    QFont wordFont = hintChar->font();
    wordFont.setPixelSize(32);
    hintChar->setFont(wordFont);
    hintChar->setFixedWidth(44);
    hintChar->setAlignment(Qt::AlignCenter);
    for (QLabel *l : {hintChar, hintPinyin, hintWubi})
        l->setParent(hintPanel);
    hint->addWidget(hintChar, 0, 0, 2, 1);
    hint->addWidget(new QLabel(QStringLiteral("拼音"), hintPanel), 0, 1);
    hint->addWidget(hintPinyin, 0, 2);
    hint->addWidget(new QLabel(QStringLiteral("五笔"), hintPanel), 1, 1);
    hint->addWidget(hintWubi, 1, 2);
    hint->setColumnStretch(2, 1);
    hintPanel->hide();

    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(1);
        // Five status panels with equal stretch; statusText numbers them 1 to 5, and refresh
        // numbers them 0 to 4.
        statusBar()->addWidget(panel, 1);
        statusPanels[size_t(i)] = panel;
    }
    soundNotice->setParent(this);
    soundNotice->setStyleSheet(QStringLiteral("QLabel { color: #b71c1c; padding: 0 4px; }"));
    // The sound notice stays hidden until showSoundNotice gets a non-empty text.
    soundNotice->hide();
    statusBar()->addPermanentWidget(soundNotice);
    statusBar()->setSizeGripEnabled(false);
    // SetFixedSize makes the window take the size of its contents and stops it from being resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmMain::nameControls()
{
    // The object names follow the form's control names; nameArray gives each array of labels a
    // shared base name.
    controlnames::name({
        {fileMenu, "mnFile"},
        {chooseArticleAction, "mnfileselect"},
        {setTimeAction, "mntime"},
        {beginAction, "mnbegin"},
        {stopAction, "mnStop"},
        {exitAction, "mnexit"},
        {recordMenu, "mnRecord"},
        {viewRecordsAction, "mnView"},
        {progressAction, "mnuProgress"},
        {mistakePracticeAction, "mnuMistakes"},
        {submitRankAction, "mnuRank"},
        {rankListAction, "mnuRankList"},
        {userAction, "mnUser"},
        {settingsAction, "mnsetting"},
        {helpMenu, "mnHelp"},
        {helpTopicsAction, "mnhelptheme"},
        {checkUpdateAction, "mnuUpdate"},
        {homePageAction, "mnvist"},
        {aboutAction, "mnAbout"},
        {bannerPicture, "Picture3"},
        {compareLine, "txtCompare"},
        {inputBox, "txtInput"},
        {currentCharBox, "txtChar"},
        {minuteBox, "txtMinute"},
        {secondBox, "txtSecond"},
        {rightCountBox, "txtRight"},
        {wrongCountBox, "txtWrong"},
        {accuracyBox, "txtRate"},
        {speedBox, "txtSpeed"},
        {scoreBox, "txtScore"},
        {elapsedBox, "txtRealTime"},
        {charCountBox, "txtSum"},
        {pauseIcon, "imgPause"},
        {untypedSwatch, "Label37"},
        {statusBar(), "StatusBar1"},
        {hintPanel, "picWord"},
        {hintChar, "lblWord"},
        {hintPinyin, "lblPY"},
        {hintWubi, "lblWB"},
        {clockTimer, "Timer1"},
        {substitutionTimer, "tmrDel"},
        {hintTimer, "tmrWord"},
        {loadTimer, "tmrLoadFile"},
    });
    controlnames::nameArray(toolbarItems, "lblToolbar");
    controlnames::nameArray(markCells, "Label15");
    // The status bar's panels are counted from 1, as its texts are.
    for (size_t i = 0; i < statusPanels.size(); ++i)
        statusPanels[i]->setObjectName(QStringLiteral("panel%1").arg(i + 1));
}

// ---- options

void frmMain::readOptions()
{
    // The options are read afresh on every call; applyOptions hands them to the engine afterwards.
    m_options = engine::PracticeOptions::read();
    m_bannerPath = m_options.bannerPath;
    QPixmap banner;
    // An empty path, or a file that fails to load, takes the else branch. A loaded picture is
    // scaled to the label's size with its aspect kept, and the fallback style is removed.
    if (!m_bannerPath.isEmpty() && banner.load(m_bannerPath)) {
        bannerPicture->setPixmap(
            banner.scaled(bannerPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        bannerPicture->setStyleSheet({});
    } else {
        // No banner in the program folder: the name on a quiet field.
        bannerPicture->setPixmap({});
        bannerPicture->setText(QStringLiteral("青禾打字通"));
        QFont f = bannerPicture->font();
        f.setPixelSize(30);
        f.setBold(true);
        bannerPicture->setFont(f);
        bannerPicture->setStyleSheet(
            QStringLiteral("QLabel { color: #2e7d32; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                           " stop:0 #f1f8e9, stop:1 #dcedc8); border-radius: 4px; }"));
    }
}

void frmMain::applyOptions()
{
    // Everything below reads the engine's copy of the options, not m_options.
    m_engine->applyOptions(m_options);
    const engine::PracticeOptions &o = m_engine->options();

    compareLine->setColours(colourOf(o.backcolor), colourOf(o.forecolor));
    QPalette input = inputBox->palette();
    input.setColor(QPalette::Base, colourOf(o.inputbackcolor));
    input.setColor(QPalette::Text, colourOf(o.inputforecolor));
    inputBox->setPalette(input);

    const auto &cells = m_engine->cellLayout();
    for (int i = 0; i < engine::kCellCount; ++i) {
        const engine::MarkCell &c = cells[size_t(i)];
        QLabel *cell = markCells[size_t(i)];
        cell->setText({});
        if (c.visible) {
            const int left = px(c.left);
            // The width is taken from both rounded edges, px(left + width) minus px(left), so
            // neighbouring cells do not pile up separate rounding errors. It is never less than 1
            // pixel.
            cell->setGeometry(left, px(c.top), std::max(1, px(c.left + c.width) - left), kCellHeight);
        }
        cell->setVisible(c.visible);
        // Clearing the known flag makes the next refresh repaint every cell's colour, since cells
        // may have moved or reappeared.
        m_colourKnown[size_t(i)] = false;
    }
    QPalette legend = untypedSwatch->palette();
    legend.setColor(QPalette::Window, colourOf(o.initcolor));
    untypedSwatch->setPalette(legend);

    // applyFonts places the boxes, which depends on the font size, and refresh then paints the new
    // state.
    applyFonts();
    refresh();
}

void frmMain::applyFonts()
{
    const engine::PracticeOptions &o = m_engine->options();
    // One pixel size serves both boxes: a text size of 12 points gives 16 pixels.
    const int pixels = fontPixels(o.textsize);

    // A family the system does not know keeps the box's current font.
    const QString family1 = drawingFamily(o.font1);
    const QString family2 = drawingFamily(o.font2);
    QFont compare = compareLine->font();
    if (!family1.isEmpty())
        compare.setFamily(family1);
    compare.setPixelSize(pixels);
    compareLine->setFont(compare);
    if (!family1.isEmpty()) {
        // The current-character box takes only the family; its 20-pixel size from buildControls
        // stays.
        QFont charFont = currentCharBox->font();
        charFont.setFamily(family1);
        currentCharBox->setFont(charFont);
    }
    QFont input = inputBox->font();
    if (!family2.isEmpty())
        input.setFamily(family2);
    input.setPixelSize(pixels);
    inputBox->setFont(input);

    // The comparison box ends just above the cells; the input box starts below.
    const int cellTop = px(kCellTopTwips);
    // With 16-pixel text the box is 28 pixels tall, and its top is 144 - 2 - 28 = 114, ending 2
    // pixels above the cells.
    const int compareHeight = pixels + 12;
    compareLine->setGeometry(kBoxLeft, cellTop - 2 - compareHeight, px(kCompareWidthTwips), compareHeight);
    // notegap and notewidth are twips; dividing gives fractional pixels. The first offset is 2200
    // / 15 - 140, about 6.7 pixels, so each compared character lines up over its cell.
    const double pitch = double(o.notegap) / kTwipsPerPixel;
    compareLine->setPitch(double(kFirstCellTwips) / kTwipsPerPixel - kBoxLeft, pitch,
                          double(o.notewidth) / kTwipsPerPixel);
    // Capped at 50 pixels so the box never reaches the rows at kRowsTop: 16-pixel text gives 28,
    // and 48-pixel text is held to 50.
    const int inputHeight = std::min(kRowsTop - kInputTop - 6, pixels + 12);
    inputBox->setGeometry(kBoxLeft, kInputTop, px(kCompareWidthTwips), inputHeight);
    // The typed text starts under the first cell.
    const int frame = inputBox->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, inputBox);
    const int textStart = px(kFirstCellTwips) - kBoxLeft;
    // The left margin is the first cell's offset less the frame and 2 pixels, and never negative.
    // With a 7-pixel offset and a 1-pixel frame, the margin is 4.
    inputBox->setTextMargins(std::max(0, textStart - frame - 2), 0, 0, 0);
}

void frmMain::setMusicTip(const QString &path)
{
    // The music file's path shows as the character-count box's tooltip, in the platform's
    // separators.
    charCountBox->setToolTip(QDir::toNativeSeparators(path));
}

void frmMain::showSoundNotice(const QString &text, const QString &detail)
{
    soundNotice->setText(text);
    soundNotice->setToolTip(detail);
    // An empty text hides the notice; the detail becomes its tooltip.
    soundNotice->setVisible(!text.isEmpty());
}

void frmMain::updateStatusBar()
{
    // The engine builds the status texts from the session's mode text and user.
    m_engine->setStatusBar(m_session.modeText, m_session.currentUser);
    refresh();
}

void frmMain::setLanExam(bool on, const QString &admission, const QString &name)
{
    m_session.lanExamMode = on;
    m_engine->setLanExam(on, admission, name);
    // User management is hidden while a LAN exam runs and shown again when it ends.
    userAction->setVisible(!on);
    refresh();
}

void frmMain::takePaper(const lanmsg::Paper &paper)
{
    // From the first paper on, no login window may change the admission number.
    if (m_session.lanExamMode)
        m_session.lockedAdmission = m_session.modeText;
    // The paper is loaded in any mode; the lock above is taken only in a LAN exam.
    m_engine->loadExamPaper(paper);
    refresh();
}

void frmMain::requirePaper()
{
    // A paper is never ranked.
    m_engine->setArticleSource(0);
    // Outside LAN mode the user is told the feature needs it and nothing is requested; either way
    // the source stays at 0.
    if (m_session.lanExamMode) {
        emit paperRequested();
        return;
    }
    m_prompts->message(desktop::Icon::Information, QStringLiteral("信息"),
                       QStringLiteral("此功能只在内网模式下可用。"));
}

// ---- commands

void frmMain::beginCommand()
{
    // One call serves F2, the menu, toolbar item 2 and the pause picture; the engine decides
    // whether it starts or pauses.
    m_engine->begin();
    refresh();
}

void frmMain::stopCommand()
{
    m_engine->stop();
    refresh();
}

void frmMain::chooseArticleCommand()
{
    // The shortcut and the toolbar also reach here; a disabled action means the engine does not
    // allow choosing now.
    if (!chooseArticleAction->isEnabled())
        return;
    openArticleChooser();
    refresh();
}

void frmMain::setTimeCommand()
{
    if (!setTimeAction->isEnabled())
        return;
    m_engine->setTime();
    refresh();
}

void frmMain::userCommand()
{
    // The check is given the prompts to report through; when it refuses, the request is not
    // emitted.
    if (!shell::userManagementAllowed(*m_prompts))
        return;
    emit userManagementRequested();
}

void frmMain::toolbarClick(int index)
{
    // Out-of-range indexes and disabled labels do nothing, so a click on a greyed label is
    // ignored.
    if (index < 0 || index >= kToolbarCount || !toolbarItems[size_t(index)]->isEnabled())
        return;
    switch (index) {
    case 0:
        chooseArticleCommand();
        break;
    case 1:
        setTimeCommand();
        break;
    case 2:
        beginCommand();
        break;
    case 3:
        // Label 3's state comes from the engine's toolbar list rather than from the Stop action,
        // so both are checked.
        if (stopAction->isEnabled())
            stopCommand();
        break;
    case 4:
        emit settingsRequested();
        break;
    case 5:
        emit recordsRequested();
        break;
    case 6:
        requirePaper();
        break;
    case 7:
        emit rankRequested();
        break;
    case 8:
        emit aboutRequested();
        break;
    case 9:
        emit updateCheckRequested();
        break;
    case 10:
        emit navigationRequested();
        break;
    case 11:
        close();
        break;
    default:
        break;
    }
}

bool frmMain::hooked(void (frmMain::*signal)()) const
{
    // True when any receiver is connected to that frmMain signal; refresh uses this to grey out
    // commands that nothing would handle.
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

void frmMain::connectNotify(const QMetaMethod &signal)
{
    QMainWindow::connectNotify(signal);
    // Connecting or disconnecting a receiver changes what hooked reports, so the items are
    // evaluated again at once; until the engine exists there is nothing to refresh.
    if (m_engine)
        refresh();
}

void frmMain::disconnectNotify(const QMetaMethod &signal)
{
    QMainWindow::disconnectNotify(signal);
    if (m_engine)
        refresh();
}

// ---- binding

void frmMain::refresh()
{
    // m_refreshing makes a nested call return, since changing the widgets below can emit signals
    // whose handlers call refresh again.
    if (!m_engine || m_refreshing)
        return;
    m_refreshing = true;
    const engine::Display &d = m_engine->display();
    const engine::Controls &c = m_engine->controls();

    beginAction->setText(d.beginCaption);
    chooseArticleAction->setEnabled(c.mnfileselect);
    setTimeAction->setEnabled(c.mntime);
    stopAction->setEnabled(c.mnStop);
    // User management needs the engine's permission, the session's flag and a receiver for the
    // request.
    userAction->setEnabled(c.mnUser && m_session.userMenuEnabled &&
                           hooked(&frmMain::userManagementRequested));
    viewRecordsAction->setEnabled(hooked(&frmMain::recordsRequested));
    progressAction->setEnabled(hooked(&frmMain::progressRequested));
    // Mistake practice follows article choice, so it is off whenever choosing an article is.
    mistakePracticeAction->setEnabled(c.mnfileselect && hooked(&frmMain::mistakePracticeRequested));
    settingsAction->setEnabled(hooked(&frmMain::settingsRequested));
    helpTopicsAction->setEnabled(hooked(&frmMain::helpRequested));

    // The engine's toolbar states are applied first; the lines after override items 4, 5 and 7 to
    // 11 by their signal hooks, with item 11, exit, always on.
    for (int i = 0; i < engine::kToolbarItems; ++i)
        toolbarItems[size_t(i)]->setEnabled(c.toolbar[size_t(i)]);
    toolbarItems[4]->setEnabled(c.toolbar[4] && hooked(&frmMain::settingsRequested));
    toolbarItems[5]->setEnabled(hooked(&frmMain::recordsRequested));
    submitRankAction->setEnabled(hooked(&frmMain::rankRequested));
    rankListAction->setEnabled(hooked(&frmMain::rankListRequested));
    checkUpdateAction->setEnabled(hooked(&frmMain::updateCheckRequested));
    toolbarItems[7]->setEnabled(submitRankAction->isEnabled());
    homePageAction->setEnabled(hooked(&frmMain::homePageRequested));
    aboutAction->setEnabled(hooked(&frmMain::aboutRequested));
    toolbarItems[8]->setEnabled(aboutAction->isEnabled());
    toolbarItems[9]->setEnabled(checkUpdateAction->isEnabled());
    toolbarItems[10]->setEnabled(hooked(&frmMain::navigationRequested));
    toolbarItems[11]->setEnabled(true);

    setTextIfChanged(minuteBox, d.txtMinute);
    setTextIfChanged(secondBox, d.txtSecond);
    setTextIfChanged(rightCountBox, d.txtRight);
    setTextIfChanged(wrongCountBox, d.txtWrong);
    setTextIfChanged(accuracyBox, d.txtRate);
    setTextIfChanged(speedBox, d.txtSpeed);
    setTextIfChanged(scoreBox, d.txtScore);
    setTextIfChanged(elapsedBox, d.txtRealTime);
    setTextIfChanged(currentCharBox, d.txtChar);
    setTextIfChanged(charCountBox, d.txtSum);
    pauseIcon->setVisible(d.pauseVisible);

    compareLine->setLine(m_engine->txtCompare());
    // Read-only refuses typing while the box stays enabled; disabling turns it off entirely.
    inputBox->setReadOnly(c.inputLocked);
    inputBox->setEnabled(c.inputEnabled);
    inputBox->showText(m_engine->inputText());

    for (int i = 0; i < engine::kCellCount; ++i) {
        const quint32 colour = d.cellColour[size_t(i)];
        // Only cells whose colour changed since they were last painted get a new palette.
        if (m_colourKnown[size_t(i)] && m_shownColour[size_t(i)] == colour)
            continue;
        QPalette pal = markCells[size_t(i)]->palette();
        pal.setColor(QPalette::Window, colourOf(colour));
        markCells[size_t(i)]->setPalette(pal);
        m_shownColour[size_t(i)] = colour;
        m_colourKnown[size_t(i)] = true;
    }

    for (int i = 0; i < 5; ++i) {
        if (statusPanels[size_t(i)]->text() != d.statusPanel[size_t(i)])
            statusPanels[size_t(i)]->setText(d.statusPanel[size_t(i)]);
    }

    // showHintPanel runs when the panel must appear or vanish, and on every refresh while it
    // shows, as its character and place can change.
    if (d.hintVisible != hintPanel->isVisible() || d.hintVisible)
        showHintPanel();
    m_refreshing = false;
}

void frmMain::showHintPanel()
{
    const engine::Display &d = m_engine->display();
    if (!d.hintVisible) {
        hintPanel->hide();
        return;
    }
    hintChar->setText(d.lblWord);
    hintPinyin->setText(d.lblPY);
    hintWubi->setText(d.lblWB);
    // Measured from the input box's first character, kept inside the window.
    const int left = std::min(px(kFirstCellTwips) + px(d.hintLeftTwips), kCentralWidth - kHintWidth - 4);
    hintPanel->move(left, inputBox->geometry().bottom() + 2);
    hintPanel->raise();
    hintPanel->show();
}

QString frmMain::statusText(int panel) const
{
    // Panels are numbered 1 to 5; any other number gives an empty string.
    if (panel < 1 || panel > 5)
        return {};
    return statusPanels[size_t(panel - 1)]->text();
}

// ---- engine ports

void frmMain::showResult(const engine::ResultView &result)
{
    // refresh comes first, so the window behind the modal score dialog shows the final figures.
    refresh();
    frmScore dialog(result, this);
    dialog.centreOnScreen();
    dialog.exec();
}

QTimer *frmMain::timerFor(engine::Timer timer) const
{
    switch (timer) {
    case engine::Timer::Clock:
        return clockTimer;
    case engine::Timer::Substitution:
        return substitutionTimer;
    case engine::Timer::Hint:
        return hintTimer;
    case engine::Timer::LoadFile:
        return loadTimer;
    }
    // Reached only for a value outside the four enumerators.
    return clockTimer;
}

void frmMain::setTimerEnabled(engine::Timer timer, bool enabled)
{
    QTimer *t = timerFor(timer);
    if (enabled)
        t->start();
    else
        t->stop();
}

void frmMain::focusInput()
{
    // refresh comes first so the input box is enabled, if the engine allows it, before it takes
    // focus.
    refresh();
    inputBox->setFocus(Qt::OtherFocusReason);
}

// refresh comes first, so the events processed next paint the current state.
void frmMain::processEvents()
{
    refresh();
    QCoreApplication::processEvents();
}

void frmMain::setBusyCursor(bool busy)
{
    // Override cursors stack, so each true needs a false; a false with no override in place does
    // nothing.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void frmMain::showCredits()
{
    // The credits window runs without a modal loop. The main window stays hidden until the credits
    // window's closed signal, then shows again and emits creditsClosed.
    auto *credits = new frmAuthor(this);
    connect(credits, &frmAuthor::closed, this, [this] {
        show();
        emit creditsClosed();
    });
    credits->show();
    hide();
}

void frmMain::openArticleChooser()
{
    frmFile chooser(*m_prompts, this);
    // The engine gets the chooser's starting source before the dialog runs.
    m_engine->setArticleSource(chooser.articleSource());
    if (m_dailyLimit) {
        // Each article taken counts against the current user's daily limit; without a limit object
        // the chooser has no limit.
        chooser.setDailyLimit([this] { return m_dailyLimit->countArticle(m_session.currentUser); });
    }
    // Without a web service, the chooser's Internet option stays disabled.
    if (m_services.web)
        chooser.setInternetSource(m_services.web);
    const int accepted = chooser.exec();
    // Selecting a list sets the source, whether or not an article was taken.
    m_engine->setArticleSource(chooser.articleSource());
    if (accepted != QDialog::Accepted)
        return;
    // The web service gets the article id first. The article then loads 10 ms later under a busy
    // cursor, from a copy of the choice.
    if (const auto internet = chooser.internetChoice()) {
        m_services.web->setArticleId(internet->fileid);
        // After the chooser has gone, as the local load does.
        QTimer::singleShot(10, this, [this, choice = *internet] {
            setBusyCursor(true);
            web::loadInternetArticle(*m_services.web, *m_engine, choice);
            setBusyCursor(false);
            refresh();
        });
        return;
    }
    // A local article goes to the engine by its file name.
    m_engine->chooseArticleFile(chooser.fileName());
}

bool frmMain::chooseLocalArticle(const QString &fileName)
{
    if (!chooseArticleAction->isEnabled())
        return false;
    // Refuses when choosing is off or the daily limit says no; otherwise the source becomes local
    // before the file loads.
    if (m_dailyLimit && !m_dailyLimit->countArticle(m_session.currentUser))
        return false;
    m_engine->setArticleSource(0);
    m_engine->chooseArticleFile(fileName);
    refresh();
    return true;
}

std::optional<QString> frmMain::askTime(const QString &initial)
{
    refresh();
    frmTime dialog(initial, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The minutes text is returned as typed; nullopt means the dialog was cancelled.
    return dialog.minutesBox->text();
}

// ---- window events

void frmMain::activateTypingLayout()
{
    // Only with an input-method service and a layout chosen at login.
    if (m_services.inputMethods && !m_session.typingLayout.isEmpty())
        m_services.inputMethods->activate(m_session.typingLayout);
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Each time this window becomes active, the typing layout is activated again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activateTypingLayout();
}

bool frmMain::event(QEvent *event)
{
    const bool done = QMainWindow::event(event);
    // A closed dialog does not always hand the activation back (no window
    // manager, or the offscreen platform). Keys then still reach the input
    // box, but the menu shortcuts need an active window: F8 after F2's
    // message box would stop nothing. Take it back once no dialog blocks us.
    if (event->type() == QEvent::WindowUnblocked && isVisible() && !isActiveWindow() &&
        !QApplication::activeModalWidget())
        activateWindow();
    return done;
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    refresh();
    // Shown after the login or the credits: the keys are for this window,
    // whether or not a window manager activates new windows.
    if (!event->spontaneous())
        activateWindow();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == elapsedBox) {
            // The last result again, without blocking the window.
            delete m_resultWindow;
            // Only one result window at a time: the previous one is deleted before a new one is
            // made, and the new one deletes itself when closed.
            auto *dialog = new frmScore(m_engine->resultView(), this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->centreOnScreen();
            dialog->show();
            m_resultWindow = dialog;
            return true;
        }
        if (watched == speedBox) {
            // After the request, the keyboard goes back to the input box.
            emit advertRequested();
            inputBox->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Any later close is accepted at once, without running these steps again.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    // A running test ends as Stop ends it, so its record is kept; in an exam
    // that refuses Stop, closing still ends it and reports its result.
    if (m_engine->clockRunning() || m_engine->paused()) {
        m_engine->stopForClose();
        refresh();
    }
    if (m_session.lanExamMode) {
        // In a LAN exam the window is hidden and pending events are processed before
        // examGoodbyeDue is emitted.
        hide();
        QCoreApplication::processEvents();
        emit examGoodbyeDue();
    }
    // Exit checks are requested in every mode before the close is accepted.
    emit exitChecksDue();
    event->accept();
}
