#include "client/shell/windows/frmSettings.h"

#include "client/engine/codehint.h"
#include "client/shell/windows/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using shell::SettingsDialog;
using twips::px;

namespace
{

// options.cfg keeps colours as 0x00BBGGRR.
QColor toColour(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
quint32 toBgr(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

void paint(QLabel *label, quint32 back, std::optional<quint32> fore = std::nullopt)
{
    QString sheet =
        QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(toColour(back).name());
    if (fore)
        sheet += QStringLiteral(" color: %1;").arg(toColour(*fore).name());
    label->setStyleSheet(sheet);
}

// A list whose text may be one that is not (or no longer) among its entries.
QComboBox *textList(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void setEntries(QComboBox *box, const QStringList &entries, const QString &text)
{
    if (box->count() != entries.size()) {
        box->clear();
        box->addItems(entries);
    }
    box->setEditText(text);
}

void setOption(QButtonGroup *group, int id)
{
    // No button is selected for a stored value out of range.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

const char16_t *const kSwatchCaptions[SettingsDialog::kSwatchCount] = {
    u"背景色", u"前景色", u"初始色", u"正确色", u"错误色", u"背景色", u"前景色"};

} // namespace

std::optional<quint32> DesktopColourDialog::pickColour(quint32 initial)
{
    const QColor c = QColorDialog::getColor(toColour(initial), m_parent, QStringLiteral("颜色"));
    if (!c.isValid())
        return std::nullopt;
    return toBgr(c);
}

QStringList DesktopFonts::families()
{
    return QFontDatabase::families();
}

bool DesktopFonts::canUse(const QString &family)
{
    return !family.trimmed().isEmpty() && QFontDatabase::hasFamily(family);
}

std::optional<QString> CodeListLookup::pinyin(QChar ch)
{
    return codehint::lookUp(QStringLiteral("winpy.db"), ch, codehint::kPinyinLines);
}

std::optional<QString> CodeListLookup::wubi(QChar ch)
{
    return codehint::lookUp(QStringLiteral("winwb.db"), ch, codehint::kWubiLines);
}

shell::SettingsPorts frmSettings::ports(frmSettings *self, shell::OptionsTargetPort &target,
                                        shell::ColourDialogPort *colours, shell::FontPort *fonts)
{
    if (!colours) {
        self->m_ownColours = std::make_unique<DesktopColourDialog>(self);
        colours = self->m_ownColours.get();
    }
    if (!fonts) {
        self->m_ownFonts = std::make_unique<DesktopFonts>();
        fonts = self->m_ownFonts.get();
    }
    shell::SettingsPorts p;
    p.prompts = &self->m_prompts;
    p.colours = colours;
    p.fonts = fonts;
    p.codes = &self->m_codes;
    p.sounds = nullptr; // the preview players come with the sounds
    p.target = &target;
    return p;
}

frmSettings::frmSettings(desktop::Prompts &prompts, shell::OptionsTargetPort &target, QWidget *parent,
                         shell::ColourDialogPort *colours, shell::FontPort *fonts)
    : QDialog(parent), TabStrip1(new QTabWidget(this)),
      chkFileStart(new QCheckBox(QStringLiteral("随机选择起始点(&R)"))),
      chkSpace(new QCheckBox(QStringLiteral("禁用半角空格(&I)"))),
      chkBackSpace(new QCheckBox(QStringLiteral("禁用BackSpace键(&B)"))), lblInfo(new QLabel),
      lblChar1(new QLabel(QStringLiteral("青禾打字通"))), lblChar2(new QLabel(QStringLiteral("青禾打字通"))),
      lblInitSample(new QLabel), lblRightSample(new QLabel), lblWrongSample(new QLabel),
      cmbFont1(textList(this)), cmbFont2(textList(this)), cmbSize(new QComboBox), cmbMusic(textList(this)),
      cmdPlay(new QPushButton(QStringLiteral("试听"))), cmdStop(new QPushButton(QStringLiteral("停止"))),
      cmbRight(textList(this)), cmbWrong(textList(this)),
      cmdPlayRight(new QPushButton(QStringLiteral("试听"))),
      cmdPlayWrong(new QPushButton(QStringLiteral("试听"))),
      chkCheckCode(new QCheckBox(QStringLiteral("打开反查功能(&T)"))), txtFind(new QLineEdit),
      cmdFind(new QPushButton(QStringLiteral("查询(&C)"))), lblFindChar(new QLabel), lblFindPY(new QLabel),
      lblFindWB(new QLabel), cmdDefault(new QPushButton(QStringLiteral("恢复默认(&D)"), this)),
      cmdOK(new QPushButton(QStringLiteral("确定"), this)),
      m_prompts(prompts),
      m_dialog(ports(this, target, colours, fonts))
{
    setWindowTitle(SettingsDialog::caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    TabStrip1->addTab(buildOptionsPage(), QStringLiteral(" 选项 "));
    TabStrip1->addTab(buildColourPage(), QStringLiteral(" 颜色 "));
    TabStrip1->addTab(buildFontPage(), QStringLiteral(" 字体 "));
    TabStrip1->addTab(buildSoundPage(), QStringLiteral(" 声音 "));
    TabStrip1->addTab(buildFindPage(), QStringLiteral(" 反查 "));

    // Enter belongs to the boxes (the look-up box looks up); only a click confirms.
    cmdDefault->setAutoDefault(false);
    cmdOK->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDefault);
    buttons->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(TabStrip1, 1);
    layout->addLayout(buttons);

    m_dialog.load();
    showState();
    setFixedSize(sizeHint().expandedTo(QSize(px(kWidthTwips), px(kHeightTwips))));

    connect(TabStrip1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_syncing)
            return;
        if (m_dialog.selectTab(index))
            txtFind->setFocus();
    });
    connect(cmdDefault, &QPushButton::clicked, this, &frmSettings::cmdDefaultClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmSettings::cmdOKClick);
}

frmSettings::~frmSettings()
{
    if (!m_closed)
        m_dialog.close();
}

QWidget *frmSettings::buildOptionsPage()
{
    auto *page = new QWidget;
    const std::array<QCheckBox *, 3> checks{chkFileStart, chkSpace, chkBackSpace};
    const std::array<SettingsDialog::Check, 3> ids{SettingsDialog::FileStart, SettingsDialog::Space,
                                                   SettingsDialog::BackSpace};
    auto *layout = new QVBoxLayout(page);
    for (size_t i = 0; i < checks.size(); ++i) {
        checks[i]->installEventFilter(this);
        layout->addWidget(checks[i]);
        const SettingsDialog::Check id = ids[i];
        connect(checks[i], &QCheckBox::toggled, this, [this, id](bool on) {
            if (!m_syncing)
                m_dialog.setChecked(id, on);
        });
    }
    auto *frame = new QGroupBox(QStringLiteral("提示"), page);
    auto *frameLayout = new QVBoxLayout(frame);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    frameLayout->addWidget(lblInfo);
    layout->addWidget(frame, 1);
    return page;
}

QWidget *frmSettings::buildColourPage()
{
    auto *page = new QWidget;
    auto swatchCell = [this](QGridLayout *grid, int swatch, int row, int column) {
        auto *caption = new QLabel(QString::fromUtf16(kSwatchCaptions[swatch]));
        lblSwatch[size_t(swatch)] = new QLabel;
        lblSwatch[size_t(swatch)]->setFixedSize(36, 18);
        cmdSwatch[size_t(swatch)] = new QPushButton(QStringLiteral("..."));
        cmdSwatch[size_t(swatch)]->setFixedWidth(30);
        cmdSwatch[size_t(swatch)]->setAutoDefault(false);
        grid->addWidget(caption, row, column);
        grid->addWidget(lblSwatch[size_t(swatch)], row, column + 1);
        grid->addWidget(cmdSwatch[size_t(swatch)], row, column + 2);
        const auto s = SettingsDialog::Swatch(swatch);
        connect(cmdSwatch[size_t(swatch)], &QPushButton::clicked, this, [this, s] {
            m_dialog.pickColour(s);
            showState();
        });
    };

    auto *compare = new QGroupBox(QStringLiteral("对照框"));
    auto *compareGrid = new QGridLayout(compare);
    compareGrid->setHorizontalSpacing(6);
    swatchCell(compareGrid, SettingsDialog::BackColor, 0, 0);
    swatchCell(compareGrid, SettingsDialog::ForeColor, 0, 4);
    swatchCell(compareGrid, SettingsDialog::InitColor, 1, 0);
    swatchCell(compareGrid, SettingsDialog::RightColor, 1, 4);
    swatchCell(compareGrid, SettingsDialog::WrongColor, 2, 0);
    compareGrid->setColumnMinimumWidth(3, 16);

    auto *input = new QGroupBox(QStringLiteral("输入框"));
    auto *inputGrid = new QGridLayout(input);
    inputGrid->setHorizontalSpacing(6);
    swatchCell(inputGrid, SettingsDialog::InputForeColor, 0, 0);
    swatchCell(inputGrid, SettingsDialog::InputBackColor, 1, 0);

    auto *groups = new QHBoxLayout;
    groups->addWidget(compare, 3);
    groups->addWidget(input, 1);

    for (QLabel *sample : {lblChar1, lblChar2}) {
        sample->setAlignment(Qt::AlignCenter);
        sample->setMinimumHeight(40);
        sample->setMinimumWidth(120);
    }
    lblChar2->setStyleSheet(QStringLiteral("background-color: white; border: 1px solid #808080;"));
    auto *cells = new QHBoxLayout;
    cells->setSpacing(4);
    const std::array<std::pair<QLabel *, const char16_t *>, 3> marks{
        {{lblInitSample, u"初始"}, {lblRightSample, u"正确"}, {lblWrongSample, u"错误"}}};
    for (const auto &[cell, text] : marks) {
        cell->setFixedSize(40, 22);
        cell->setAlignment(Qt::AlignCenter);
        cell->setText(QString::fromUtf16(text));
        cells->addWidget(cell);
    }
    auto *samples = new QHBoxLayout;
    samples->addWidget(lblChar1, 1);
    samples->addLayout(cells);
    samples->addWidget(lblChar2, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(groups);
    layout->addLayout(samples);
    layout->addStretch();
    return page;
}

QWidget *frmSettings::buildFontPage()
{
    auto *page = new QWidget;
    cmbSize->addItems(SettingsDialog::sizeList());
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("对照字体")), 0, 0);
    grid->addWidget(cmbFont1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("输入字体")), 1, 0);
    grid->addWidget(cmbFont2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("大小")), 2, 0);
    grid->addWidget(cmbSize, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *note = new QLabel(QStringLiteral("字体的样子显示在“颜色”页的样例中。"));
    note->setStyleSheet(QStringLiteral("color: #555;"));
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addStretch();

    connect(cmbFont1, &QComboBox::textActivated, this, [this](const QString &family) {
        m_dialog.chooseFont1(family);
        showState();
    });
    connect(cmbFont2, &QComboBox::textActivated, this, [this](const QString &family) {
        m_dialog.chooseFont2(family);
        showState();
    });
    connect(cmbSize, &QComboBox::textActivated, this,
            [this](const QString &text) { m_dialog.setSizeText(text); });
    return page;
}

QWidget *frmSettings::buildSoundPage()
{
    auto *page = new QWidget;
    const QString later = QStringLiteral("试听功能随声音功能一起提供");
    for (QPushButton *b : {cmdPlay, cmdStop, cmdPlayRight, cmdPlayWrong}) {
        b->setEnabled(false);
        b->setToolTip(later);
        b->setAutoDefault(false);
    }
    for (QComboBox *box : {cmbMusic, cmbRight, cmbWrong})
        box->lineEdit()->setReadOnly(true);

    auto *music = new QGroupBox(QStringLiteral("背景音乐"));
    m_musicGroup = new QButtonGroup(this);
    const std::array<const char16_t *, 3> musicTexts{u"不要背景音乐", u"随机背景音乐", u"选择背景音乐"};
    auto *musicOptions = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        optMusic[size_t(i)] = new QRadioButton(QString::fromUtf16(musicTexts[size_t(i)]));
        m_musicGroup->addButton(optMusic[size_t(i)], i);
        musicOptions->addWidget(optMusic[size_t(i)]);
    }
    musicOptions->addStretch();
    auto *musicRow = new QHBoxLayout;
    musicRow->addWidget(cmbMusic, 1);
    musicRow->addWidget(cmdPlay);
    musicRow->addWidget(cmdStop);
    auto *musicLayout = new QVBoxLayout(music);
    musicLayout->addLayout(musicOptions);
    musicLayout->addLayout(musicRow);

    auto *sound = new QGroupBox(QStringLiteral("击键音效"));
    m_soundGroup = new QButtonGroup(this);
    const std::array<const char16_t *, 2> soundTexts{u"不要击键音效", u"选择击键音效"};
    auto *soundOptions = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        optSound[size_t(i)] = new QRadioButton(QString::fromUtf16(soundTexts[size_t(i)]));
        m_soundGroup->addButton(optSound[size_t(i)], i);
        soundOptions->addWidget(optSound[size_t(i)]);
    }
    soundOptions->addStretch();
    auto *soundGrid = new QGridLayout;
    soundGrid->addWidget(new QLabel(QStringLiteral("正确音")), 0, 0);
    soundGrid->addWidget(cmbRight, 0, 1);
    soundGrid->addWidget(cmdPlayRight, 0, 2);
    soundGrid->addWidget(new QLabel(QStringLiteral("错误音")), 1, 0);
    soundGrid->addWidget(cmbWrong, 1, 1);
    soundGrid->addWidget(cmdPlayWrong, 1, 2);
    soundGrid->setColumnStretch(1, 1);
    auto *soundLayout = new QVBoxLayout(sound);
    soundLayout->addLayout(soundOptions);
    soundLayout->addLayout(soundGrid);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(music);
    layout->addWidget(sound);
    layout->addStretch();

    connect(m_musicGroup, &QButtonGroup::idClicked, this, [this](int id) { m_dialog.setMusicOption(id); });
    connect(m_soundGroup, &QButtonGroup::idClicked, this, [this](int id) { m_dialog.setSoundOption(id); });
    connect(cmbMusic, &QComboBox::textActivated, this,
            [this](const QString &t) { m_dialog.setMusicText(t); });
    connect(cmbRight, &QComboBox::textActivated, this,
            [this](const QString &t) { m_dialog.setRightText(t); });
    connect(cmbWrong, &QComboBox::textActivated, this,
            [this](const QString &t) { m_dialog.setWrongText(t); });
    return page;
}

QWidget *frmSettings::buildFindPage()
{
    auto *page = new QWidget;
    auto *note = new QLabel(QStringLiteral("在测试过程中,按F12键可以反查当前字的拼音码和五笔码"));
    note->setWordWrap(true);
    cmdFind->setAutoDefault(false);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(txtFind, 1);
    findRow->addWidget(cmdFind);

    lblFindChar->setMinimumSize(44, 44);
    lblFindChar->setAlignment(Qt::AlignCenter);
    QFont big = lblFindChar->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    lblFindChar->setFont(big);
    lblFindChar->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *codes = new QGridLayout;
    codes->addWidget(new QLabel(QStringLiteral("拼音")), 0, 0);
    codes->addWidget(lblFindPY, 0, 1);
    codes->addWidget(new QLabel(QStringLiteral("五笔")), 1, 0);
    codes->addWidget(lblFindWB, 1, 1);
    codes->setColumnStretch(1, 1);
    auto *result = new QHBoxLayout;
    result->addWidget(lblFindChar);
    result->addSpacing(10);
    result->addLayout(codes, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(chkCheckCode);
    layout->addWidget(note);
    layout->addLayout(findRow);
    layout->addLayout(result);
    layout->addStretch();

    connect(chkCheckCode, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_dialog.setChecked(SettingsDialog::CheckCode, on);
    });
    connect(cmdFind, &QPushButton::clicked, this, &frmSettings::cmdFindClick);
    connect(txtFind, &QLineEdit::returnPressed, this, &frmSettings::cmdFindClick);
    return page;
}

void frmSettings::showState()
{
    m_syncing = true;
    TabStrip1->setCurrentIndex(m_dialog.tab());
    lblInfo->setText(m_dialog.help());
    chkFileStart->setChecked(m_dialog.checked(SettingsDialog::FileStart));
    chkSpace->setChecked(m_dialog.checked(SettingsDialog::Space));
    chkBackSpace->setChecked(m_dialog.checked(SettingsDialog::BackSpace));
    chkCheckCode->setChecked(m_dialog.checked(SettingsDialog::CheckCode));

    for (int s = 0; s < SettingsDialog::kSwatchCount; ++s)
        paint(lblSwatch[size_t(s)], m_dialog.swatch(SettingsDialog::Swatch(s)));
    const SettingsDialog::Sample &char1 = m_dialog.char1();
    paint(lblChar1, char1.back, char1.fore);
    paint(lblInitSample, m_dialog.initSample());
    paint(lblRightSample, m_dialog.rightSample());
    paint(lblWrongSample, m_dialog.wrongSample());
    for (auto [label, family] :
         {std::pair{lblChar1, char1.font}, std::pair{lblChar2, m_dialog.char2().font}}) {
        QFont f = font();
        f.setPointSize(14);
        if (!family.isEmpty())
            f.setFamilies({family});
        label->setFont(f);
    }

    setEntries(cmbFont1, m_dialog.fontList(), m_dialog.font1Text());
    setEntries(cmbFont2, m_dialog.fontList(), m_dialog.font2Text());
    cmbSize->setCurrentIndex(int(SettingsDialog::sizeList().indexOf(m_dialog.sizeText())));

    setOption(m_musicGroup, m_dialog.musicOption());
    setOption(m_soundGroup, m_dialog.soundOption());
    setEntries(cmbMusic, m_dialog.musicFiles(), m_dialog.musicText());
    setEntries(cmbRight, m_dialog.rightFiles(), m_dialog.rightText());
    setEntries(cmbWrong, m_dialog.wrongFiles(), m_dialog.wrongText());

    lblFindChar->setText(m_dialog.findChar());
    lblFindPY->setText(m_dialog.findPinyin());
    lblFindWB->setText(m_dialog.findWubi());
    m_syncing = false;
}

bool frmSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        const std::array<std::pair<QObject *, SettingsDialog::Check>, 3> checks{
            {{chkFileStart, SettingsDialog::FileStart},
             {chkSpace, SettingsDialog::Space},
             {chkBackSpace, SettingsDialog::BackSpace}}};
        for (const auto &[box, check] : checks) {
            if (watched == box) {
                m_dialog.hover(check);
                lblInfo->setText(m_dialog.help());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSettings::cmdFindClick()
{
    if (!m_dialog.find(txtFind->text()))
        return;
    showState();
    txtFind->selectAll();
    txtFind->setFocus();
}

void frmSettings::cmdDefaultClick()
{
    m_dialog.restoreDefaults();
    showState();
}

void frmSettings::cmdOKClick()
{
    m_dialog.confirm();
    accept();
}

void frmSettings::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        m_dialog.close();
    }
    QDialog::done(result);
}
