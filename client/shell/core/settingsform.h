#pragma once
// frmSettings without its window: the state of the five pages, the colour
// and font rules, "恢复默认(&D)", and the [OPTION] keys that "确定" writes to
// options.cfg. Closing the window without "确定" writes nothing.

#include "client/options/optionsfile.h"
#include "client/shell/core/ports.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace shell
{

// The size choice and the four layout keys derived from it.
struct SizeRow {
    qint16 notesum;
    qint16 notegap;   // twips
    qint16 notewidth; // twips
    float textsize;   // points
};
// "小", "中", "大"; anything else gets the "中" row.
SizeRow sizeRow(const QString &fontsize);

// The platform's colour dialog. Colours are 0x00BBGGRR as options.cfg keeps them.
class ColourDialogPort
{
  public:
    virtual ~ColourDialogPort() = default;
    // Opens at initial; the chosen colour, or nothing when cancelled.
    virtual std::optional<quint32> pickColour(quint32 initial) = 0;
};

class FontPort
{
  public:
    virtual ~FontPort() = default;
    // The screen fonts in the system's order.
    virtual QStringList families() = 0;
    // Whether a label can be shown in this font.
    virtual bool canUse(const QString &family) = 0;
};

// The code lists winpy.db and winwb.db: the rest of the character's line.
class CodeLookupPort
{
  public:
    virtual ~CodeLookupPort() = default;
    virtual std::optional<QString> pinyin(QChar ch) = 0; // first 60000 lines
    virtual std::optional<QString> wubi(QChar ch) = 0;   // first 30000 lines
};

// The main window's players as the sound page drives them: they act at once,
// before anything is saved.
class SoundPreviewPort
{
  public:
    virtual ~SoundPreviewPort() = default;
    virtual void opened() = 0; // Load: the players get ready
    virtual void musicChosen(const QString &file) = 0;
    virtual void rightChosen(const QString &file) = 0;
    virtual void wrongChosen(const QString &file) = 0;
    virtual void playMusic() = 0;
    virtual void stopMusic() = 0;
    virtual void playRight() = 0;
    virtual void playWrong() = 0;
    virtual void closed() = 0; // Unload, either way
};

// The main window's readOptions and applyOptions, run after the file is written.
class OptionsTargetPort
{
  public:
    virtual ~OptionsTargetPort() = default;
    virtual void reapplyOptions() = 0;
};

struct SettingsPorts {
    desktop::Prompts *prompts = nullptr;
    ColourDialogPort *colours = nullptr;
    FontPort *fonts = nullptr;
    CodeLookupPort *codes = nullptr;
    SoundPreviewPort *sounds = nullptr; // may be null
    OptionsTargetPort *target = nullptr;
};

class SettingsForm
{
  public:
    static QString caption() { return QStringLiteral("青禾打字通设置"); }
    static constexpr int kTabCount = 5;
    static constexpr int kFindTab = 4;

    enum Check { FileStart, Space, BackSpace, CheckCode };
    enum Swatch { BackColor, ForeColor, InitColor, RightColor, WrongColor, InputBackColor, InputForeColor };
    static constexpr int kSwatchCount = 7;

    // The stored defaults of the colour keys, also used when a stored colour
    // is missing or not a number.
    static constexpr std::array<quint32, kSwatchCount> kDefaultColours = {
        options::defaults::backcolor,     options::defaults::forecolor,  options::defaults::initcolor,
        options::defaults::rightcolor,    options::defaults::wrongcolor, options::defaults::inputbackcolor,
        options::defaults::inputforecolor};
    static QString defaultFont() { return options::defaults::font(); }
    static QString helpText(Check check); // FileStart, Space, BackSpace

    // Which controls of the sound page show and take clicks.
    struct SoundPage {
        bool musicButtonsVisible = false; // cmdPlay, cmdStop
        bool playEnabled = false;
        bool stopEnabled = false;
        bool musicListEnabled = false;  // cmbMusic
        bool keyButtonsVisible = false; // cmdPlayRight, cmdPlayWrong
        bool keyListsEnabled = false;   // cmbRight, cmbWrong
    };

    struct Sample {
        quint32 back = 0;
        quint32 fore = 0;
        QString font;
    };

    explicit SettingsForm(const SettingsPorts &ports);

    // Load: reads [OPTION] from options.cfg and fills the lists.
    void load();

    // --- what the window shows
    int tab() const { return m_tab; }
    bool pageVisible(int page) const { return page == m_tab; }
    QString help() const { return m_help; }
    bool checked(Check c) const { return m_checks[c]; }
    quint32 swatch(Swatch s) const { return m_swatches[s]; }
    const Sample &char1() const { return m_char1; } // lblChar1, comparison sample
    const Sample &char2() const { return m_char2; } // lblChar2, input sample (font only)
    quint32 initSample() const { return m_initSample; }
    quint32 rightSample() const { return m_rightSample; }
    quint32 wrongSample() const { return m_wrongSample; }
    QString font1Text() const { return m_font1Text; }
    QString font2Text() const { return m_font2Text; }
    QString sizeText() const { return m_sizeText; }
    const QStringList &fontList() const { return m_fonts; }
    static QStringList sizeList()
    {
        return {QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大")};
    }
    int musicOption() const { return m_optMusic; } // -1: none selected
    int soundOption() const { return m_optSound; }
    QString musicText() const { return m_music; }
    QString rightText() const { return m_right; }
    QString wrongText() const { return m_wrong; }
    const QStringList &musicFiles() const { return m_musicFiles; }
    const QStringList &rightFiles() const { return m_rightFiles; }
    const QStringList &wrongFiles() const { return m_wrongFiles; }
    const SoundPage &soundPage() const { return m_soundPage; }
    QString findChar() const { return m_findChar; }
    QString findPinyin() const { return m_findPY; }
    QString findWubi() const { return m_findWB; }

    // --- events
    // Tab change; true when the focus goes to the look-up box.
    bool selectTab(int tab);
    void hover(Check check);
    void setChecked(Check c, bool on) { m_checks[c] = on; }
    void pickColour(Swatch s);
    void chooseFont1(const QString &family);
    void chooseFont2(const QString &family);
    void setSizeText(const QString &text) { m_sizeText = text; }
    // The sound page: option buttons, lists (a choice opens it in its player
    // at once) and the preview buttons.
    void setMusicOption(int index);
    void setSoundOption(int index);
    void setMusicText(const QString &text);
    void setRightText(const QString &text);
    void setWrongText(const QString &text);
    void playMusic(); // cmdPlay
    void stopMusic(); // cmdStop
    void playRight(); // cmdPlayRight
    void playWrong(); // cmdPlayWrong
    // cmdFind with the look-up box's text; true when something was looked up.
    bool find(const QString &boxText);
    void restoreDefaults();
    // "确定": writes the keys, then the main window re-reads and re-applies them.
    void confirm();
    // Unload, either way.
    void close();

  private:
    bool chooseFont(const QString &family, Sample &sample);
    void showMusicOption(int index);
    void showSoundOption(int index);

    SettingsPorts m_ports;
    int m_tab = 0;
    QString m_help;
    std::array<bool, 4> m_checks{};
    std::array<quint32, kSwatchCount> m_swatches = kDefaultColours;
    Sample m_char1, m_char2;
    quint32 m_initSample = 0, m_rightSample = 0, m_wrongSample = 0;
    QString m_font1Text, m_font2Text, m_sizeText;
    QStringList m_fonts;
    int m_optMusic = -1, m_optSound = -1;
    QString m_music, m_right, m_wrong;
    QStringList m_musicFiles, m_rightFiles, m_wrongFiles;
    SoundPage m_soundPage;
    QString m_findChar, m_findPY, m_findWB;
    // The colour dialog opens where it last left off, black the first time.
    quint32 m_lastColour = 0;
};

} // namespace shell
