/*
 * Builds the five-page settings dialog as a view over shell::SettingsForm, which holds every
 * value. Each user action calls one form method and then redraws from the form, either all of it
 * through showState or only the sound controls through showSoundPage. While showState writes the
 * widgets it raises m_syncing, so the toggled and currentChanged handlers do not echo those writes
 * back into the form. The adapters near the top give the form the desktop's colour picker, font
 * database and code-list files; ports wires them in and creates desktop ones when the caller
 * passes null. The form is closed once, by done, or by the destructor if done never ran.
 */
#include "client/shell/windows/frmSettings.h"

#include "client/engine/codehint.h"
#include "client/options/fontfamilies.h"
#include "client/shell/windows/ControlNames.h"
#include "client/shell/windows/Twips.h"
#include "common/ui/screencentre.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using shell::SettingsForm;
using twips::px;

namespace
{

// options.cfg keeps colours as 0x00BBGGRR.
QColor toColour(quint32 bgr)
{
    // Each byte is unpacked from its shift, so 0x00FF8000 gives red 0x00, green 0x80 and blue
    // 0xFF; the top byte is ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
quint32 toBgr(const QColor &c)
{
    // This is the inverse of toColour; alpha is dropped and the top byte is always zero.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// The swatch is drawn with a style sheet: a background, a grey border, and a text colour only when
// fore is given.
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
    // The text is editable so it can show a stored name that is not in the list, and NoInsert
    // keeps typed text from being added as a new entry.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void setEntries(QComboBox *box, const QStringList &entries, const QString &text)
{
    // The list is refilled only when the entry count differs; otherwise the items are kept and
    // only the shown text is set, which avoids rebuilding a long font list on every redraw.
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
    // With exclusivity off, every button can be set or cleared directly. In an exclusive group Qt
    // will not uncheck the last checked button.
    for (QAbstractButton *b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

// The captions are indexed by SettingsForm::Swatch value; the last two label the input box's pair.
const char16_t *const kSwatchCaptions[SettingsForm::kSwatchCount] = {
    u"背景色", u"前景色", u"初始色", u"正确色", u"错误色", u"背景色", u"前景色"};

} // namespace

std::optional<quint32> DesktopColourDialog::pickColour(quint32 initial)
{
    const QColor c = QColorDialog::getColor(toColour(initial), m_parent, QStringLiteral("颜色"));
    // An invalid colour means the user cancelled, which the form receives as nullopt.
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
    // A family counts as usable exactly when some installed family can draw it.
    return !drawingFamily(family).isEmpty();
}

QString DesktopFonts::drawingFamily(const QString &stored)
{
    return options::drawingFamily(stored,
                                  [](const QString &family) { return QFontDatabase::hasFamily(family); });
}

std::optional<QString> CodeListLookup::pinyin(QChar ch)
{
    // Each lookup reads its file by name at call time; nothing is cached here.
    return codehint::lookUp(QStringLiteral("winpy.db"), ch, codehint::kPinyinLines);
}

std::optional<QString> CodeListLookup::wubi(QChar ch)
{
    return codehint::lookUp(QStringLiteral("winwb.db"), ch, codehint::kWubiLines);
}

// This runs from m_form's initializer, while m_form is not yet built. It relies on m_prompts,
// m_ownColours, m_ownFonts and m_codes being declared, and so constructed, before m_form. Moving
// m_form above them in the class would hand out pointers to unconstructed members.
shell::SettingsPorts frmSettings::ports(frmSettings *self, shell::OptionsTargetPort &target,
                                        shell::ColourDialogPort *colours, shell::FontPort *fonts,
                                        shell::SoundPreviewPort *sounds)
{
    if (!colours) {
        // Here the dialog owns the default adapter, which lives as long as the form that uses it.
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
    p.sounds = sounds;
    p.target = &target;
    return p;
}

// The widgets made without a parent here are reparented when the page builders add them to
// layouts. m_canPlay records whether preview players exist at all.
frmSettings::frmSettings(desktop::Prompts &prompts, shell::OptionsTargetPort &target, QWidget *parent,
                         shell::ColourDialogPort *colours, shell::FontPort *fonts,
                         shell::SoundPreviewPort *sounds)
    : QDialog(parent), tabs(new QTabWidget(this)),
      randomStartCheck(new QCheckBox(QStringLiteral("随机选择起始点(&R)"))),
      noSpaceCheck(new QCheckBox(QStringLiteral("禁用半角空格(&I)"))),
      noBackspaceCheck(new QCheckBox(QStringLiteral("禁用BackSpace键(&B)"))), helpLabel(new QLabel),
      compareSample(new QLabel(QStringLiteral("青禾打字通"))),
      inputSample(new QLabel(QStringLiteral("青禾打字通"))), initCellSample(new QLabel),
      rightCellSample(new QLabel), wrongCellSample(new QLabel), compareFontCombo(textList(this)),
      inputFontCombo(textList(this)), sizeCombo(new QComboBox), musicCombo(textList(this)),
      playMusicButton(new QPushButton(QStringLiteral("试听"))),
      stopMusicButton(new QPushButton(QStringLiteral("停止"))), rightSoundCombo(textList(this)),
      wrongSoundCombo(textList(this)), playRightButton(new QPushButton(QStringLiteral("试听"))),
      playWrongButton(new QPushButton(QStringLiteral("试听"))),
      codeLookupCheck(new QCheckBox(QStringLiteral("打开反查功能(&T)"))), findBox(new QLineEdit),
      findButton(new QPushButton(QStringLiteral("查询(&C)"))), foundChar(new QLabel), foundPinyin(new QLabel),
      foundWubi(new QLabel), defaultsButton(new QPushButton(QStringLiteral("恢复默认(&D)"), this)),
      okButton(new QPushButton(QStringLiteral("确定"), this)), m_prompts(prompts),
      m_form(ports(this, target, colours, fonts, sounds)), m_canPlay(sounds != nullptr)
{
    setWindowTitle(SettingsForm::caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    // Each builder fills member arrays such as swatches and musicOptions. nameControls must
    // therefore come after all five, or it would name null pointers.
    tabs->addTab(buildOptionsPage(), QStringLiteral(" 选项 "));
    tabs->addTab(buildColourPage(), QStringLiteral(" 颜色 "));
    tabs->addTab(buildFontPage(), QStringLiteral(" 字体 "));
    tabs->addTab(buildSoundPage(), QStringLiteral(" 声音 "));
    tabs->addTab(buildFindPage(), QStringLiteral(" 反查 "));
    nameControls();

    // Enter belongs to the boxes (the look-up box looks up); only a click confirms.
    defaultsButton->setAutoDefault(false);
    okButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(defaultsButton);
    buttons->addWidget(okButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // The form is loaded and drawn before the size is fixed, so sizeHint measures the real
    // contents. The result is then widened to at least the twip size.
    m_form.load();
    showState();
    setFixedSize(sizeHint().expandedTo(QSize(px(kWidthTwips), px(kHeightTwips))));
    screencentre::centre(this, parent);

    // This is connected only after the pages and the first showState, so the currentChanged
    // emitted when the first tab is added never reaches the form.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_syncing)
            return;
        // When selectTab returns true, the look-up box gets the focus.
        if (m_form.selectTab(index))
            findBox->setFocus();
    });
    connect(defaultsButton, &QPushButton::clicked, this, &frmSettings::defaultsClicked);
    connect(okButton, &QPushButton::clicked, this, &frmSettings::okClicked);
}

frmSettings::~frmSettings()
{
    // This covers a dialog destroyed without done ever running, so the form is closed in every
    // case.
    if (!m_closed)
        m_form.close();
}

QWidget *frmSettings::buildOptionsPage()
{
    auto *page = new QWidget;
    // The two arrays are paired by position: the box at index i reports the option at index i.
    const std::array<QCheckBox *, 3> checks{randomStartCheck, noSpaceCheck, noBackspaceCheck};
    const std::array<SettingsForm::Check, 3> ids{SettingsForm::FileStart, SettingsForm::Space,
                                                 SettingsForm::BackSpace};
    auto *layout = new QVBoxLayout(page);
    for (size_t i = 0; i < checks.size(); ++i) {
        // The filter receives mouse Enter events on these boxes so eventFilter can show each one's
        // help on hover.
        checks[i]->installEventFilter(this);
        layout->addWidget(checks[i]);
        const SettingsForm::Check id = ids[i];
        connect(checks[i], &QCheckBox::toggled, this, [this, id](bool on) {
            // Writes made by showState are skipped, so only a user's toggle reaches the form.
            if (!m_syncing)
                m_form.setChecked(id, on);
        });
    }
    auto *frame = new QGroupBox(QStringLiteral("提示"), page);
    auto *frameLayout = new QVBoxLayout(frame);
    helpLabel->setWordWrap(true);
    helpLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    frameLayout->addWidget(helpLabel);
    layout->addWidget(frame, 1);
    return page;
}

QWidget *frmSettings::buildColourPage()
{
    auto *page = new QWidget;
    auto swatchCell = [this](QGridLayout *grid, int swatch, int row, int column) {
        auto *caption = new QLabel(QString::fromUtf16(kSwatchCaptions[swatch]));
        // Each cell fills one slot of the swatch arrays, indexed by the Swatch value it was given,
        // so the arrays follow enum order whatever order the grid uses.
        swatches[size_t(swatch)] = new QLabel;
        swatches[size_t(swatch)]->setFixedSize(36, 18);
        swatchButtons[size_t(swatch)] = new QPushButton(QStringLiteral("..."));
        swatchButtons[size_t(swatch)]->setFixedWidth(30);
        swatchButtons[size_t(swatch)]->setAutoDefault(false);
        grid->addWidget(caption, row, column);
        grid->addWidget(swatches[size_t(swatch)], row, column + 1);
        grid->addWidget(swatchButtons[size_t(swatch)], row, column + 2);
        const auto s = SettingsForm::Swatch(swatch);
        connect(swatchButtons[size_t(swatch)], &QPushButton::clicked, this, [this, s] {
            // The picker may change a swatch and the samples that use it, so the whole dialog is
            // redrawn afterwards.
            m_form.pickColour(s);
            showState();
        });
    };

    auto *compare = new QGroupBox(QStringLiteral("对照框"));
    auto *compareGrid = new QGridLayout(compare);
    compareGrid->setHorizontalSpacing(6);
    swatchCell(compareGrid, SettingsForm::BackColor, 0, 0);
    swatchCell(compareGrid, SettingsForm::ForeColor, 0, 4);
    swatchCell(compareGrid, SettingsForm::InitColor, 1, 0);
    swatchCell(compareGrid, SettingsForm::RightColor, 1, 4);
    swatchCell(compareGrid, SettingsForm::WrongColor, 2, 0);
    // Column 3 is the gap between the left trio of cells (columns 0 to 2) and the right trio
    // (columns 4 to 6).
    compareGrid->setColumnMinimumWidth(3, 16);

    auto *input = new QGroupBox(QStringLiteral("输入框"));
    auto *inputGrid = new QGridLayout(input);
    inputGrid->setHorizontalSpacing(6);
    swatchCell(inputGrid, SettingsForm::InputForeColor, 0, 0);
    swatchCell(inputGrid, SettingsForm::InputBackColor, 1, 0);

    auto *groups = new QHBoxLayout;
    groups->addWidget(compare, 3);
    groups->addWidget(input, 1);

    for (QLabel *sample : {compareSample, inputSample}) {
        sample->setAlignment(Qt::AlignCenter);
        sample->setMinimumHeight(40);
        sample->setMinimumWidth(120);
    }
    // This is only a starting look; showState never repaints inputSample's colours, only its font.
    inputSample->setStyleSheet(QStringLiteral("background-color: white; border: 1px solid #808080;"));
    auto *cells = new QHBoxLayout;
    cells->setSpacing(4);
    const std::array<std::pair<QLabel *, const char16_t *>, 3> marks{
        {{initCellSample, u"初始"}, {rightCellSample, u"正确"}, {wrongCellSample, u"错误"}}};
    for (const auto &[cell, text] : marks) {
        cell->setFixedSize(40, 22);
        cell->setAlignment(Qt::AlignCenter);
        cell->setText(QString::fromUtf16(text));
        cells->addWidget(cell);
    }
    auto *samples = new QHBoxLayout;
    samples->addWidget(compareSample, 1);
    samples->addLayout(cells);
    samples->addWidget(inputSample, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(groups);
    layout->addLayout(samples);
    layout->addStretch();
    return page;
}

QWidget *frmSettings::buildFontPage()
{
    auto *page = new QWidget;
    // The size list is static, so it is filled once here rather than by showState.
    sizeCombo->addItems(SettingsForm::sizeList());
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("对照字体")), 0, 0);
    grid->addWidget(compareFontCombo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("输入字体")), 1, 0);
    grid->addWidget(inputFontCombo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("大小")), 2, 0);
    grid->addWidget(sizeCombo, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *note = new QLabel(QStringLiteral("字体的样子显示在“颜色”页的样例中。"));
    note->setStyleSheet(QStringLiteral("color: #555;"));
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addStretch();

    // textActivated fires only on a user's choice, not on setEditText from showState, so no
    // m_syncing check is needed here.
    connect(compareFontCombo, &QComboBox::textActivated, this, [this](const QString &family) {
        m_form.chooseFont1(family);
        showState();
    });
    connect(inputFontCombo, &QComboBox::textActivated, this, [this](const QString &family) {
        m_form.chooseFont2(family);
        showState();
    });
    // A typed name counts on Enter as a chosen entry does (the lists insert
    // nothing, so the list itself would let it pass unnoticed).
    compareFontCombo->installEventFilter(this);
    inputFontCombo->installEventFilter(this);
    connect(sizeCombo, &QComboBox::textActivated, this,
            [this](const QString &text) { m_form.setSizeText(text); });
    return page;
}

QWidget *frmSettings::buildSoundPage()
{
    auto *page = new QWidget;
    for (QPushButton *b : {playMusicButton, stopMusicButton, playRightButton, playWrongButton}) {
        b->setAutoDefault(false);
        // Hidden with their option, they keep their room: the page does not jump.
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
    }
    // The text stays read-only although the lists are editable, so a stored file name can still
    // show without the user typing a new one.
    for (QComboBox *box : {musicCombo, rightSoundCombo, wrongSoundCombo})
        box->lineEdit()->setReadOnly(true);

    auto *music = new QGroupBox(QStringLiteral("背景音乐"));
    m_musicGroup = new QButtonGroup(this);
    const std::array<const char16_t *, 3> musicTexts{u"不要背景音乐", u"随机背景音乐", u"选择背景音乐"};
    auto *musicOptionRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        musicOptions[size_t(i)] = new QRadioButton(QString::fromUtf16(musicTexts[size_t(i)]));
        // Button ids match the option numbers the form uses, so idClicked can pass them straight
        // on and setOption can match them.
        m_musicGroup->addButton(musicOptions[size_t(i)], i);
        musicOptionRow->addWidget(musicOptions[size_t(i)]);
    }
    musicOptionRow->addStretch();
    auto *musicRow = new QHBoxLayout;
    musicRow->addWidget(musicCombo, 1);
    musicRow->addWidget(playMusicButton);
    musicRow->addWidget(stopMusicButton);
    auto *musicLayout = new QVBoxLayout(music);
    musicLayout->addLayout(musicOptionRow);
    musicLayout->addLayout(musicRow);

    auto *sound = new QGroupBox(QStringLiteral("击键音效"));
    m_soundGroup = new QButtonGroup(this);
    const std::array<const char16_t *, 2> soundTexts{u"不要击键音效", u"选择击键音效"};
    auto *soundOptionRow = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        soundOptions[size_t(i)] = new QRadioButton(QString::fromUtf16(soundTexts[size_t(i)]));
        m_soundGroup->addButton(soundOptions[size_t(i)], i);
        soundOptionRow->addWidget(soundOptions[size_t(i)]);
    }
    soundOptionRow->addStretch();
    auto *soundGrid = new QGridLayout;
    soundGrid->addWidget(new QLabel(QStringLiteral("正确音")), 0, 0);
    soundGrid->addWidget(rightSoundCombo, 0, 1);
    soundGrid->addWidget(playRightButton, 0, 2);
    soundGrid->addWidget(new QLabel(QStringLiteral("错误音")), 1, 0);
    soundGrid->addWidget(wrongSoundCombo, 1, 1);
    soundGrid->addWidget(playWrongButton, 1, 2);
    soundGrid->setColumnStretch(1, 1);
    auto *soundLayout = new QVBoxLayout(sound);
    soundLayout->addLayout(soundOptionRow);
    soundLayout->addLayout(soundGrid);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(music);
    layout->addWidget(sound);
    layout->addStretch();

    // Each of these changes what the page shows: shown again after each.
    const auto then = [this](auto step) {
        // step is a SettingsForm member-function pointer. The inner lambda forwards the signal's
        // argument to it, an int id from idClicked or a QString from textActivated, and then
        // redraws only the sound controls.
        return [this, step](auto... args) {
            (m_form.*step)(args...);
            showSoundPage();
        };
    };
    connect(m_musicGroup, &QButtonGroup::idClicked, this, then(&SettingsForm::setMusicOption));
    connect(m_soundGroup, &QButtonGroup::idClicked, this, then(&SettingsForm::setSoundOption));
    connect(musicCombo, &QComboBox::textActivated, this, then(&SettingsForm::setMusicText));
    connect(rightSoundCombo, &QComboBox::textActivated, this, then(&SettingsForm::setRightText));
    connect(wrongSoundCombo, &QComboBox::textActivated, this, then(&SettingsForm::setWrongText));
    connect(playMusicButton, &QPushButton::clicked, this, [this] {
        m_form.playMusic();
        showSoundPage();
    });
    connect(stopMusicButton, &QPushButton::clicked, this, [this] {
        m_form.stopMusic();
        showSoundPage();
    });
    // Previewing a key sound changes nothing the page shows, so these two do no redraw.
    connect(playRightButton, &QPushButton::clicked, this, [this] { m_form.playRight(); });
    connect(playWrongButton, &QPushButton::clicked, this, [this] { m_form.playWrong(); });
    return page;
}

QWidget *frmSettings::buildFindPage()
{
    auto *page = new QWidget;
    auto *note = new QLabel(QStringLiteral("在测试过程中,按F12键可以反查当前字的拼音码和五笔码"));
    note->setWordWrap(true);
    findButton->setAutoDefault(false);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findBox, 1);
    findRow->addWidget(findButton);

    foundChar->setMinimumSize(44, 44);
    foundChar->setAlignment(Qt::AlignCenter);
    QFont big = foundChar->font();
    // The found character is drawn at twice the label's default point size.
    big.setPointSizeF(big.pointSizeF() * 2);
    foundChar->setFont(big);
    foundChar->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *codes = new QGridLayout;
    codes->addWidget(new QLabel(QStringLiteral("拼音")), 0, 0);
    codes->addWidget(foundPinyin, 0, 1);
    codes->addWidget(new QLabel(QStringLiteral("五笔")), 1, 0);
    codes->addWidget(foundWubi, 1, 1);
    codes->setColumnStretch(1, 1);
    auto *result = new QHBoxLayout;
    result->addWidget(foundChar);
    result->addSpacing(10);
    result->addLayout(codes, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(codeLookupCheck);
    layout->addWidget(note);
    layout->addLayout(findRow);
    layout->addLayout(result);
    layout->addStretch();

    connect(codeLookupCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_form.setChecked(SettingsForm::CheckCode, on);
    });
    connect(findButton, &QPushButton::clicked, this, &frmSettings::findClicked);
    // Enter in the box and the button both run the same look-up, because Enter is kept from the
    // dialog's buttons.
    connect(findBox, &QLineEdit::returnPressed, this, &frmSettings::findClicked);
    return page;
}

void frmSettings::nameControls()
{
    // Each control gets a fixed object name through controlnames.
    controlnames::name({
        {tabs, "TabStrip1"},
        {randomStartCheck, "chkFileStart"},
        {noSpaceCheck, "chkSpace"},
        {noBackspaceCheck, "chkBackSpace"},
        {helpLabel, "lblInfo"},
        {compareSample, "lblChar1"},
        {inputSample, "lblChar2"},
        {initCellSample, "lblInitSample"},
        {rightCellSample, "lblRightSample"},
        {wrongCellSample, "lblWrongSample"},
        {compareFontCombo, "cmbFont1"},
        {inputFontCombo, "cmbFont2"},
        {sizeCombo, "cmbSize"},
        {musicCombo, "cmbMusic"},
        {playMusicButton, "cmdPlay"},
        {stopMusicButton, "cmdStop"},
        {rightSoundCombo, "cmbRight"},
        {wrongSoundCombo, "cmbWrong"},
        {playRightButton, "cmdPlayRight"},
        {playWrongButton, "cmdPlayWrong"},
        {codeLookupCheck, "chkCheckCode"},
        {findBox, "txtFind"},
        {findButton, "cmdFind"},
        {foundChar, "lblFindChar"},
        {foundPinyin, "lblFindPY"},
        {foundWubi, "lblFindWB"},
        {defaultsButton, "cmdDefault"},
        {okButton, "cmdOK"},
    });
    // The arrays are named from a shared stem, one name per element.
    controlnames::nameArray(swatches, "lblSwatch");
    controlnames::nameArray(swatchButtons, "cmdSwatch");
    controlnames::nameArray(musicOptions, "optMusic");
    controlnames::nameArray(soundOptions, "optSound");
}

void frmSettings::showState()
{
    // While this flag is up, the toggled and currentChanged handlers ignore the writes below, so a
    // redraw never feeds back into the form.
    m_syncing = true;
    tabs->setCurrentIndex(m_form.tab());
    helpLabel->setText(m_form.help());
    randomStartCheck->setChecked(m_form.checked(SettingsForm::FileStart));
    noSpaceCheck->setChecked(m_form.checked(SettingsForm::Space));
    noBackspaceCheck->setChecked(m_form.checked(SettingsForm::BackSpace));
    codeLookupCheck->setChecked(m_form.checked(SettingsForm::CheckCode));

    // Each swatch shows its stored colour; only the comparison sample also takes a foreground
    // colour.
    for (int s = 0; s < SettingsForm::kSwatchCount; ++s)
        paint(swatches[size_t(s)], m_form.swatch(SettingsForm::Swatch(s)));
    const SettingsForm::Sample &char1 = m_form.char1();
    paint(compareSample, char1.back, char1.fore);
    paint(initCellSample, m_form.initSample());
    paint(rightCellSample, m_form.rightSample());
    paint(wrongCellSample, m_form.wrongSample());
    for (auto [label, family] :
         {std::pair{compareSample, char1.font}, std::pair{inputSample, m_form.char2().font}}) {
        // Both samples start from the dialog's font at 14 points. When no installed family can
        // draw the chosen name, the default family stays.
        QFont f = font();
        f.setPointSize(14);
        // A Windows name the user chose shows in its installed stand-in.
        const QString drawn = DesktopFonts::drawingFamily(family);
        if (!drawn.isEmpty())
            f.setFamilies({drawn});
        label->setFont(f);
    }

    setEntries(compareFontCombo, m_form.fontList(), m_form.font1Text());
    setEntries(inputFontCombo, m_form.fontList(), m_form.font2Text());
    // A size not in the list gives index -1, which leaves the list with no entry selected.
    sizeCombo->setCurrentIndex(int(SettingsForm::sizeList().indexOf(m_form.sizeText())));

    // A stored option with no matching button leaves the whole group unchecked.
    setOption(m_musicGroup, m_form.musicOption());
    setOption(m_soundGroup, m_form.soundOption());
    setEntries(musicCombo, m_form.musicFiles(), m_form.musicText());
    setEntries(rightSoundCombo, m_form.rightFiles(), m_form.rightText());
    setEntries(wrongSoundCombo, m_form.wrongFiles(), m_form.wrongText());
    showSoundPage();

    foundChar->setText(m_form.findChar());
    foundPinyin->setText(m_form.findPinyin());
    foundWubi->setText(m_form.findWubi());
    // The flag is lowered only after every widget is written, including the nested showSoundPage.
    m_syncing = false;
}

void frmSettings::showSoundPage()
{
    // Visibility and enabled state come from the form. The preview buttons are additionally gated
    // by m_canPlay.
    const SettingsForm::SoundPage &p = m_form.soundPage();
    playMusicButton->setVisible(p.musicButtonsVisible);
    stopMusicButton->setVisible(p.musicButtonsVisible);
    // Without players a preview button would promise a sound that never comes.
    playMusicButton->setEnabled(m_canPlay && p.playEnabled);
    stopMusicButton->setEnabled(m_canPlay && p.stopEnabled);
    musicCombo->setEnabled(p.musicListEnabled);
    playRightButton->setVisible(p.keyButtonsVisible);
    playWrongButton->setVisible(p.keyButtonsVisible);
    playRightButton->setEnabled(m_canPlay);
    playWrongButton->setEnabled(m_canPlay);
    rightSoundCombo->setEnabled(p.keyListsEnabled);
    wrongSoundCombo->setEnabled(p.keyListsEnabled);
}

bool frmSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Taken here, where the focus is: the line edit only gets the key from the list.
        if (enter && watched == compareFontCombo) {
            m_form.chooseFont1(compareFontCombo->currentText());
            showState();
            // The key is consumed so nothing else acts on this Enter once the typed name has been
            // handed to the form.
            return true;
        }
        if (enter && watched == inputFontCombo) {
            m_form.chooseFont2(inputFontCombo->currentText());
            showState();
            return true;
        }
    }
    // QEvent::Enter is the mouse entering a widget, not the key, so this shows help on hover over
    // the three option boxes.
    if (event->type() == QEvent::Enter) {
        const std::array<std::pair<QObject *, SettingsForm::Check>, 3> checks{
            {{randomStartCheck, SettingsForm::FileStart},
             {noSpaceCheck, SettingsForm::Space},
             {noBackspaceCheck, SettingsForm::BackSpace}}};
        for (const auto &[box, check] : checks) {
            if (watched == box) {
                // Only the help text is redrawn, since hovering changes nothing else the form
                // shows.
                m_form.hover(check);
                helpLabel->setText(m_form.help());
            }
        }
    }
    // Events pass on in every case, so the check boxes still see their hover and keys.
    return QDialog::eventFilter(watched, event);
}

// cmdFind's click
void frmSettings::findClicked()
{
    // A failed look-up leaves both the dialog and the box's text as they were.
    if (!m_form.find(findBox->text()))
        return;
    showState();
    // The text is selected so the next character typed replaces the last query.
    findBox->selectAll();
    findBox->setFocus();
}

// cmdDefault's click
void frmSettings::defaultsClicked()
{
    // Every page may change, so everything is redrawn.
    m_form.restoreDefaults();
    showState();
}

// cmdOK's click
void frmSettings::okClicked()
{
    // The form confirms before accept, and accept runs done, which then closes the form.
    m_form.confirm();
    accept();
}

void frmSettings::done(int result)
{
    // The flag keeps the form from being closed twice, whether through accept, reject or the
    // destructor.
    if (!m_closed) {
        m_closed = true;
        m_form.close();
    }
    QDialog::done(result);
}
