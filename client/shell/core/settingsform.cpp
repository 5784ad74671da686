/*
 * Runs the settings dialog's logic without widgets. load reads every option into the form's
 * fields; the setters and pickers then change only those fields and the sound page's flags;
 * confirm writes them all back and asks the target to reapply the options. Sound previews, the
 * colour dialog, font checks, code lookups and messages all go through the ports given to the
 * constructor. Each port is checked for null before use, so a form with no ports still works as a
 * model. load must run before the form is used, and close tells the sound port the dialog is gone.
 */
#include "client/shell/core/settingsform.h"

#include "common/ini.h"
#include "common/numtext.h"
#include "common/programfolder.h"

#include <QDir>

#include <charconv>

namespace shell
{
namespace
{

using options::readColour;
using options::readInt;
using options::readText;
using options::write;

// load and confirm index this with the same i as m_swatches and kDefaultColours, so its order must
// follow the Swatch order.
constexpr const char *kColourKeys[SettingsForm::kSwatchCount] = {
    options::key::backcolor,     options::key::forecolor,  options::key::initcolor,
    options::key::rightcolor,    options::key::wrongcolor, options::key::inputbackcolor,
    options::key::inputforecolor};

QStringList filesIn(const QString &folder, const QString &pattern)
{
    // Names are sorted ignoring case; a missing folder gives an empty list.
    return QDir(programfolder::file(folder)).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

SizeRow sizeRow(const QString &fontsize)
{
    // Any other size text, an empty one included, gets the middle row.
    if (fontsize == QStringLiteral("小"))
        return {38, 240, 249, 12.0f};
    if (fontsize == QStringLiteral("大"))
        return {17, 525, 530, 26.25f};
    return {21, 435, 439, 21.75f};
}

QString SettingsForm::helpText(Check check)
{
    switch (check) {
    case Space:
        return QStringLiteral(
            "    选中“禁用半角空格”，在输入过程中屏蔽半角空格，避免空格键在正常输入时的干扰。\r\n"
            "     取消该项适用于快速跳过不好打的字用以维持您的速度，但跳过则会降低您的正确率，"
            "同样会降低您的成绩。");
    case BackSpace:
        return QStringLiteral(
            "    选中“禁用BackSpace键”，在键入错字后不能删除，适于严格训练和测试击键正确率和准确率；"
            "反之可以删除修改。\r\n     若无特殊要求，不推荐选中该项。");
    // Reached by FileStart and by any other check; hover never asks for CheckCode.
    default:
        return QStringLiteral("    选中“随机选择起始点”，加载文章时从文章的任意点开始，否则从文首开始。\r\n"
                              "     前者适于一般测试和自测等；后者适于选择好文章后集体统一测试。");
    }
}

SettingsForm::SettingsForm(const SettingsPorts &ports) : m_ports(ports) {}

void SettingsForm::load()
{
    m_tab = 0;
    m_help = helpText(FileStart);
    // Any nonzero stored value counts as checked.
    m_checks[FileStart] = readInt(options::key::filestart) != 0;
    m_checks[Space] = readInt(options::key::space) != 0;
    m_checks[BackSpace] = readInt(options::key::backspace) != 0;

    for (int i = 0; i < kSwatchCount; ++i)
        m_swatches[i] = readColour(kColourKeys[i], kDefaultColours[i]);
    m_rightSample = m_swatches[RightColor];
    m_wrongSample = m_swatches[WrongColor];

    m_font1Text = readText(options::key::font1);
    m_font2Text = readText(options::key::font2);
    m_sizeText = readText(options::key::fontsize);

    const int music = readInt(options::key::optmusic);
    // -1 means no option button is selected.
    m_optMusic = (music >= 0 && music <= 2) ? music : -1;
    const int sound = readInt(options::key::optsound);
    m_optSound = (sound >= 0 && sound <= 1) ? sound : -1;
    m_music = readText(options::key::music);
    m_right = readText(options::key::cmbright);
    m_wrong = readText(options::key::cmbwrong);
    m_checks[CheckCode] = readInt(options::key::checkcode) != 0;

    // The samples carry the stored names even when this desktop lacks the
    // font: confirming without touching the font page keeps the file as it was.
    m_char1.font = m_font1Text;
    m_char2.font = m_font2Text;
    // Without a font port the family list is empty.
    m_fonts = m_ports.fonts ? m_ports.fonts->families() : QStringList();

    m_char1.back = m_swatches[BackColor];
    m_char1.fore = m_swatches[ForeColor];
    m_initSample = m_swatches[InitColor];

    m_musicFiles = filesIn(QStringLiteral("music"), QStringLiteral("*.mid"));
    m_rightFiles = filesIn(QStringLiteral("music/right"), QStringLiteral("*.wav"));
    m_wrongFiles = filesIn(QStringLiteral("music/wrong"), QStringLiteral("*.wav"));

    // The enable flags follow the stored choices; the sound port hears of the opening only after
    // every field is set.
    showMusicOption(m_optMusic);
    showSoundOption(m_optSound);
    if (m_ports.sounds)
        m_ports.sounds->opened();
}

void SettingsForm::showMusicOption(int index)
{
    // Only a chosen piece has something to preview.
    const bool chosen = index == 2;
    // Only option 2 shows the piece list and its play button; stop stays off until playMusic.
    m_soundPage.musicButtonsVisible = chosen;
    m_soundPage.musicListEnabled = chosen;
    m_soundPage.playEnabled = chosen;
    m_soundPage.stopEnabled = false;
}

void SettingsForm::showSoundOption(int index)
{
    // Only option 1 enables the right and wrong sound lists.
    m_soundPage.keyButtonsVisible = m_soundPage.keyListsEnabled = index == 1;
}

void SettingsForm::setMusicOption(int index)
{
    m_optMusic = index;
    showMusicOption(index);
    // Leaving option 2 stops any preview still playing.
    if (index != 2 && m_ports.sounds)
        m_ports.sounds->stopMusic();
}

void SettingsForm::setSoundOption(int index)
{
    m_optSound = index;
    showSoundOption(index);
}

void SettingsForm::setMusicText(const QString &text)
{
    m_music = text;
    // A newly chosen piece is not playing yet, so play is offered again.
    m_soundPage.playEnabled = true;
    m_soundPage.stopEnabled = false;
    if (m_ports.sounds)
        m_ports.sounds->musicChosen(text);
}

void SettingsForm::setRightText(const QString &text)
{
    m_right = text;
    if (m_ports.sounds)
        m_ports.sounds->rightChosen(text);
}

void SettingsForm::setWrongText(const QString &text)
{
    m_wrong = text;
    if (m_ports.sounds)
        m_ports.sounds->wrongChosen(text);
}

void SettingsForm::playMusic()
{
    if (m_ports.sounds)
        m_ports.sounds->playMusic();
    // The button flags change even without a sound port.
    m_soundPage.stopEnabled = true;
    m_soundPage.playEnabled = false;
}

void SettingsForm::stopMusic()
{
    m_soundPage.playEnabled = true;
    m_soundPage.stopEnabled = false;
    if (m_ports.sounds)
        m_ports.sounds->stopMusic();
}

void SettingsForm::playRight()
{
    if (m_ports.sounds)
        m_ports.sounds->playRight();
}

void SettingsForm::playWrong()
{
    if (m_ports.sounds)
        m_ports.sounds->playWrong();
}

bool SettingsForm::selectTab(int tab)
{
    // An index out of range leaves the current tab unchanged.
    if (tab < 0 || tab >= kTabCount)
        return false;
    m_tab = tab;
    return tab == kFindTab;
}

void SettingsForm::hover(Check check)
{
    // CheckCode has no help text, so hovering it keeps the previous text.
    if (check != CheckCode)
        m_help = helpText(check);
}

void SettingsForm::pickColour(Swatch s)
{
    if (m_ports.colours) {
        // A cancelled dialog hands back what it returned last time.
        if (const auto chosen = m_ports.colours->pickColour(m_lastColour))
            m_lastColour = *chosen;
    }
    // Black means "nothing chosen" here, as it always has.
    if (m_lastColour == 0)
        return;
    // The swatch is stored for every Swatch; only the five sample colours also update a sample.
    m_swatches[s] = m_lastColour;
    switch (s) {
    case BackColor:
        m_char1.back = m_lastColour;
        break;
    case ForeColor:
        m_char1.fore = m_lastColour;
        break;
    case InitColor:
        m_initSample = m_lastColour;
        break;
    case RightColor:
        m_rightSample = m_lastColour;
        break;
    case WrongColor:
        m_wrongSample = m_lastColour;
        break;
    default: // the input box's colours have no sample
        break;
    }
}

bool SettingsForm::chooseFont(const QString &family, Sample &sample)
{
    // If the font is refused, or there is no font port, the sample keeps its earlier font, and an
    // error shows when a prompts port exists.
    if (m_ports.fonts && m_ports.fonts->canUse(family)) {
        sample.font = family;
        return true;
    }
    if (m_ports.prompts)
        m_ports.prompts->message(desktop::Icon::Error, appTitle(), QStringLiteral("无效字体名。"));
    return false;
}

void SettingsForm::chooseFont1(const QString &family)
{
    // The list text always follows the choice; confirm writes the sample instead, which changes
    // only on success.
    m_font1Text = family;
    chooseFont(family, m_char1);
}

void SettingsForm::chooseFont2(const QString &family)
{
    m_font2Text = family;
    chooseFont(family, m_char2);
}

bool SettingsForm::find(const QString &boxText)
{
    if (boxText.isEmpty())
        return false;
    // Only the first UTF-16 unit of the box text is looked up.
    const QChar ch = boxText.front();
    m_findChar = QString(ch);
    // Without a codes port, both codes come out empty.
    const auto py = m_ports.codes ? m_ports.codes->pinyin(ch) : std::nullopt;
    m_findPY = py.value_or(QString());
    // A character missing from the five-stroke list shows no code rather
    // than the code of the character looked up before it.
    m_findWB = (m_ports.codes ? m_ports.codes->wubi(ch) : std::nullopt).value_or(QString());
    return true;
}

void SettingsForm::restoreDefaults()
{
    // Only three checks are reset; CheckCode keeps its value, and the input box's two colours keep
    // theirs.
    m_checks[FileStart] = m_checks[Space] = m_checks[BackSpace] = false;
    for (int s : {BackColor, ForeColor, InitColor, RightColor, WrongColor})
        m_swatches[s] = kDefaultColours[s];
    m_char1.back = kDefaultColours[BackColor];
    m_char1.fore = 0;
    m_initSample = kDefaultColours[InitColor];
    m_rightSample = kDefaultColours[RightColor];
    m_wrongSample = kDefaultColours[WrongColor];
    m_font1Text = m_font2Text = m_char1.font = m_char2.font = defaultFont();
    m_optMusic = options::defaults::optmusic;
    m_optSound = options::defaults::optsound;
    m_right = options::defaults::rightSound();
    m_wrong = options::defaults::wrongSound();
    showMusicOption(m_optMusic);
    showSoundOption(m_optSound);
    // The sound port hears of the default sounds, and any preview is stopped.
    if (m_ports.sounds) {
        m_ports.sounds->rightChosen(m_right);
        m_ports.sounds->wrongChosen(m_wrong);
        m_ports.sounds->stopMusic();
    }
}

void SettingsForm::confirm()
{
    const auto flag = [this](Check c) { return m_checks[c] ? QStringLiteral("1") : QStringLiteral("0"); };
    write(options::key::filestart, flag(FileStart));
    write(options::key::space, flag(Space));
    write(options::key::backspace, flag(BackSpace));

    // Colours are written as decimal numbers.
    for (int i = 0; i < kSwatchCount; ++i)
        write(kColourKeys[i], QString::number(m_swatches[i]));

    // The samples, not the list texts: a name the desktop refused never lands in the file.
    write(options::key::font1, m_char1.font);
    write(options::key::font2, m_char2.font);

    write(options::key::fontsize, m_sizeText);
    // The four layout values come from the size text on each confirm, so they always match the
    // stored size name.
    const SizeRow row = sizeRow(m_sizeText);
    write(options::key::textsize, numtext::singleText(row.textsize));
    write(options::key::notesum, QString::number(row.notesum));
    write(options::key::notegap, QString::number(row.notegap));
    write(options::key::notewidth, QString::number(row.notewidth));

    // With no option button selected (a stored value out of range) the
    // stored value stays; there is no index to write.
    if (m_optMusic >= 0)
        write(options::key::optmusic, QString::number(m_optMusic));
    write(options::key::music, m_music);
    if (m_optSound >= 0)
        write(options::key::optsound, QString::number(m_optSound));
    write(options::key::cmbright, m_right);
    write(options::key::cmbwrong, m_wrong);
    write(options::key::checkcode, flag(CheckCode));

    // Options are reapplied only after every key has been written.
    if (m_ports.target)
        m_ports.target->reapplyOptions();
}

void SettingsForm::close()
{
    // The sound port is told the dialog has closed; no option is written here.
    if (m_ports.sounds)
        m_ports.sounds->closed();
}

} // namespace shell
