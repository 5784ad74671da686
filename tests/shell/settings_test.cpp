/*
 * Drives SettingsForm through its public calls against an options.cfg written into a temporary
 * program folder, with fakes standing in for the colour dialog, font list, character code lookup,
 * sound preview and the target that re-applies options. Each test loads the stored file, changes
 * controls and then either confirms, which writes the [OPTION] keys and re-applies once, or
 * closes, which must leave the file byte-identical. The fakes record what the form asked of them,
 * so tests can check the order and arguments of those calls as well as the values the form shows.
 */
#include "client/shell/core/settingsform.h"
#include "common/gbk.h"
#include "common/ini.h"
#include "fakes.h"
#include "support/qtprint.h"

#include <QDir>

#include <functional>
#include <map>

using namespace shell;
using shelltest::u;

namespace
{

class FakeColours : public ColourDialogPort
{
  public:
    // Each pickColour call takes the front answer in order; std::nullopt plays the part of a
    // cancelled dialog.
    QList<std::optional<quint32>> answers; // one per opening
    // The initial colour the form handed to each opening, kept so the tests can check which colour
    // the dialog starts from.
    QList<quint32> openedAt;
    std::optional<quint32> pickColour(quint32 initial) override
    {
        openedAt.append(initial);
        return answers.takeFirst();
    }
};

class FakeFonts : public FontPort
{
  public:
    QStringList known = {u("文泉驿正黑"), u("Noto Sans CJK SC"), u("DejaVu Sans")};
    QStringList families() override { return known; }
    // Only the three listed families pass, so any other name is treated as an unusable font.
    bool canUse(const QString &family) override { return known.contains(family); }
};

class FakeCodes : public CodeLookupPort
{
  public:
    std::map<QChar, QString> py, wb;
    std::optional<QString> pinyin(QChar ch) override { return find(py, ch); }
    std::optional<QString> wubi(QChar ch) override { return find(wb, ch); }
    static std::optional<QString> find(const std::map<QChar, QString> &m, QChar ch)
    {
        const auto it = m.find(ch);
        // A character missing from the map yields nullopt, which the form is expected to show as
        // empty text.
        return it == m.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};

class Target : public OptionsTargetPort
{
  public:
    int applied = 0;
    // Counts how many times the form asked for options to be re-applied; confirm should add one
    // and close none.
    void reapplyOptions() override { ++applied; }
};

// Three sections in CRLF lines: [SERVER] and [IME] surround [OPTION] so tests can see they survive
// a save, the GBK-encoded values test decoding on load and encoding on save, and unknown=keep is a
// key the form does not own.
const QByteArray kStored =
    "[SERVER]\r\nip=10.0.0.1\r\n[OPTION]\r\nfilestart=1\r\nspace=0\r\nbackspace=1\r\n"
    "backcolor=255\r\nforecolor=65535\r\ninitcolor=100\r\nrightcolor=200\r\n"
    "wrongcolor=300\r\ninputbackcolor=16777215\r\ninputforecolor=5\r\n"
    "font1=DejaVu Sans\r\nfont2=\xCB\xCE\xCC\xE5\r\nfontsize=\xB4\xF3\r\ntextsize=26.25\r\n"
    "notesum=17\r\nnotegap=525\r\nnotewidth=530\r\noptmusic=2\r\nmusic=b.mid\r\n"
    "optsound=0\r\ncmbright=r.wav\r\ncmbwrong=w.wav\r\ncheckcode=1\r\nunknown=keep\r\n"
    "[IME]\r\ntext=\xC6\xB4\xD2\xF4\r\n";

class Settings : public shelltest::ProgramFolder
{
  protected:
    FakePrompts prompts;
    FakeColours colours;
    FakeFonts fonts;
    FakeCodes codes;
    Target target;
    // The fifth port, sound preview, is left null here; only the sound-page test passes one.
    SettingsForm form{{&prompts, &colours, &fonts, &codes, nullptr, &target}};

    void SetUp() override
    {
        ProgramFolder::SetUp();
        // Each test starts from the same stored file, so values the tests expect after load come
        // straight from kStored.
        writeFile(u("options.cfg"), kStored);
    }
    // The [OPTION] keys of the file in file order, key=value as text.
    QStringList optionLines()
    {
        const QStringList lines = gbk::decode(readFile(u("options.cfg"))).split(u("\r\n"));
        QStringList out;
        bool in = false;
        for (const QString &l : lines) {
            // A section header switches collection on or off; empty pieces, such as the one after
            // the final CRLF, are skipped.
            if (l.startsWith(u'['))
                in = l == u("[OPTION]");
            else if (in && !l.isEmpty())
                out.append(l);
        }
        return out;
    }
};

TEST_F(Settings, LoadShowsTheStoredValues)
{
    // Only files ending in .mid (in any case) are listed as music, sorted without regard to case,
    // so alpha.MID comes before Zed.mid and notes.txt is left out; the right-sound folder gives
    // its .wav files the same way, and a folder that does not exist gives an empty list.
    QDir(dir.path()).mkpath(u("music/right"));
    for (const char *f :
         {"music/Zed.mid", "music/alpha.MID", "music/notes.txt", "music/right/b.wav", "music/right/A.wav"})
        writeFile(u(f), "x");
    form.load();
    EXPECT_EQ(form.tab(), 0);
    EXPECT_TRUE(form.pageVisible(0));
    EXPECT_FALSE(form.pageVisible(1));
    // At load the help box shows the text for FileStart, the first option on the first page.
    EXPECT_EQ(form.help(), SettingsForm::helpText(SettingsForm::FileStart));
    EXPECT_TRUE(form.checked(SettingsForm::FileStart));
    EXPECT_FALSE(form.checked(SettingsForm::Space));
    EXPECT_TRUE(form.checked(SettingsForm::BackSpace));
    EXPECT_TRUE(form.checked(SettingsForm::CheckCode));
    EXPECT_EQ(form.swatch(SettingsForm::InputForeColor), 5u);
    EXPECT_EQ(form.char1().back, 255u);
    EXPECT_EQ(form.char1().fore, 65535u);
    EXPECT_EQ(form.initSample(), 100u);
    EXPECT_EQ(form.rightSample(), 200u);
    EXPECT_EQ(form.wrongSample(), 300u);
    EXPECT_EQ(form.char2().font, u("宋体"));
    EXPECT_EQ(form.sizeText(), u("大"));
    EXPECT_EQ(form.musicOption(), 2);
    EXPECT_EQ(form.soundOption(), 0);
    EXPECT_EQ(form.fontList(), fonts.known);
    EXPECT_EQ(form.musicFiles(), (QStringList{u("alpha.MID"), u("Zed.mid")}));
    EXPECT_EQ(form.rightFiles(), (QStringList{u("A.wav"), u("b.wav")}));
    EXPECT_TRUE(form.wrongFiles().isEmpty());

    // Pages are exclusive: selecting tab 4 shows its page and hides page 0.
    EXPECT_TRUE(form.selectTab(4));
    EXPECT_TRUE(form.pageVisible(4));
    EXPECT_FALSE(form.pageVisible(0));
    form.hover(SettingsForm::Space);
    EXPECT_TRUE(form.help().startsWith(u("    选中“禁用半角空格”")));
}

TEST_F(Settings, ConfirmWritesEveryKeyAndNothingElse)
{
    form.load();
    form.setChecked(SettingsForm::Space, true);
    form.setChecked(SettingsForm::CheckCode, false);
    form.setSizeText(u("小"));
    form.setSoundOption(1);
    form.setMusicText(u("c.mid"));
    form.confirm();
    EXPECT_EQ(target.applied, 1);
    // Keys come back in file order, including unknown=keep; choosing the small size rewrites
    // textsize, notesum, notegap and notewidth together from its row.
    EXPECT_EQ(optionLines(),
              (QStringList{u("filestart=1"),      u("space=1"),           u("backspace=1"),
                           u("backcolor=255"),    u("forecolor=65535"),   u("initcolor=100"),
                           u("rightcolor=200"),   u("wrongcolor=300"),    u("inputbackcolor=16777215"),
                           u("inputforecolor=5"), u("font1=DejaVu Sans"), u("font2=宋体"),
                           u("fontsize=小"),      u("textsize=12"),       u("notesum=38"),
                           u("notegap=240"),      u("notewidth=249"),     u("optmusic=2"),
                           u("music=c.mid"),      u("optsound=1"),        u("cmbright=r.wav"),
                           u("cmbwrong=w.wav"),   u("checkcode=0"),       u("unknown=keep")}));
    const QByteArray after = readFile(u("options.cfg"));
    // The sections around [OPTION] must be byte-identical after the save.
    EXPECT_TRUE(after.startsWith("[SERVER]\r\nip=10.0.0.1\r\n[OPTION]\r\n"));
    EXPECT_TRUE(after.endsWith("[IME]\r\ntext=\xC6\xB4\xD2\xF4\r\n"));
}

TEST_F(Settings, SizeChoiceWritesItsRow)
{
    // Each case pairs a size choice with the expected textsize/notesum/notegap/notewidth values;
    // an empty choice or an unknown one such as 特大 falls back to the middle row.
    const struct {
        const char *choice;
        const char *rows;
    } cases[] = {
        {"小", "12/38/240/249"},  {"中", "21.75/21/435/439"},   {"大", "26.25/17/525/530"},
        {"", "21.75/21/435/439"}, {"特大", "21.75/21/435/439"},
    };
    for (const auto &c : cases) {
        // Reloading for each case resets the form from the file the previous case wrote.
        form.load();
        form.setSizeText(u(c.choice));
        form.confirm();
        QStringList got;
        for (const char *k : {"textsize", "notesum", "notegap", "notewidth"})
            got.append(ReadIniText(u("OPTION"), u(k), u("options.cfg")));
        EXPECT_EQ(got.join(u'/'), u(c.rows)) << c.choice;
        // fontsize is written as the chosen text itself, even when it is empty or not one of the
        // known sizes.
        EXPECT_EQ(ReadIniText(u("OPTION"), u("fontsize"), u("options.cfg")), u(c.choice));
    }
}

TEST_F(Settings, DefaultsThenCloseLeaveTheFileAlone)
{
    form.load();
    // Defaults reset colours, switches, samples, font and the music and sound choices, but leave
    // CheckCode, the input fore colour, the size and the music file untouched.
    form.restoreDefaults();
    EXPECT_FALSE(form.checked(SettingsForm::FileStart));
    EXPECT_FALSE(form.checked(SettingsForm::BackSpace));
    EXPECT_TRUE(form.checked(SettingsForm::CheckCode)); // not a default
    EXPECT_EQ(form.swatch(SettingsForm::BackColor), 14926498u);
    EXPECT_EQ(form.swatch(SettingsForm::ForeColor), 64u);
    EXPECT_EQ(form.swatch(SettingsForm::InputForeColor), 5u); // kept
    EXPECT_EQ(form.char1().back, 14926498u);
    EXPECT_EQ(form.char1().fore, 0u);
    EXPECT_EQ(form.initSample(), 65280u);
    EXPECT_EQ(form.rightSample(), 16744448u);
    EXPECT_EQ(form.wrongSample(), 12615935u);
    EXPECT_EQ(form.char1().font, u("Noto Serif CJK SC"));
    EXPECT_EQ(form.font2Text(), u("Noto Serif CJK SC"));
    EXPECT_EQ(form.musicOption(), 1);
    EXPECT_EQ(form.soundOption(), 1);
    EXPECT_EQ(form.rightText(), u("click.wav"));
    EXPECT_EQ(form.wrongText(), u("wa.wav"));
    EXPECT_EQ(form.sizeText(), u("大"));
    EXPECT_EQ(form.musicText(), u("b.mid"));
    form.close();
    // Closing without confirm writes nothing and asks for no re-apply, even after defaults were
    // restored.
    EXPECT_EQ(readFile(u("options.cfg")), kStored);
    EXPECT_EQ(target.applied, 0);

    // Confirming after close still writes the defaults now held by the controls.
    form.confirm();
    EXPECT_EQ(ReadIniText(u("OPTION"), u("backcolor"), u("options.cfg")), u("14926498"));
    EXPECT_EQ(ReadIniText(u("OPTION"), u("forecolor"), u("options.cfg")), u("64"));
    EXPECT_EQ(ReadIniText(u("OPTION"), u("optmusic"), u("options.cfg")), u("1"));
}

TEST_F(Settings, ColourDialogRules)
{
    form.load();
    // First opening starts black; cancelling it then changes nothing.
    colours.answers = {std::nullopt, 0x123456u, std::nullopt, 0u, std::nullopt};
    form.pickColour(SettingsForm::BackColor);
    EXPECT_EQ(form.swatch(SettingsForm::BackColor), 255u);
    form.pickColour(SettingsForm::InitColor);
    EXPECT_EQ(form.swatch(SettingsForm::InitColor), 0x123456u);
    EXPECT_EQ(form.initSample(), 0x123456u);
    // A cancel after a choice hands back that choice.
    form.pickColour(SettingsForm::ForeColor);
    EXPECT_EQ(form.swatch(SettingsForm::ForeColor), 0x123456u);
    EXPECT_EQ(form.char1().fore, 0x123456u);
    // Black is no choice, and the next cancel returns black too.
    form.pickColour(SettingsForm::WrongColor);
    form.pickColour(SettingsForm::RightColor);
    // Choosing black counts as no choice, so WrongColor keeps 300; the later cancel for RightColor
    // keeps 200.
    EXPECT_EQ(form.swatch(SettingsForm::WrongColor), 300u);
    EXPECT_EQ(form.swatch(SettingsForm::RightColor), 200u);
    // Trace of the starting colours: 0 at first, still 0 after a cancel, 0x123456 after it was
    // chosen, 0x123456 again after the cancel, then back to 0 because black was picked.
    EXPECT_EQ(colours.openedAt, (QList<quint32>{0u, 0u, 0x123456u, 0x123456u, 0u}));

    colours.answers = {0x0000FFu};
    form.pickColour(SettingsForm::InputBackColor);
    EXPECT_EQ(form.swatch(SettingsForm::InputBackColor), 0xFFu);
    // Input colours update only their swatch; the char1 sample keeps the stored back colour 255.
    EXPECT_EQ(form.char1().back, 255u); // input colours have no sample
    form.confirm();
    EXPECT_EQ(ReadIniText(u("OPTION"), u("inputbackcolor"), u("options.cfg")), u("255"));
    // 0x123456 is written in decimal, as 1193046.
    EXPECT_EQ(ReadIniText(u("OPTION"), u("initcolor"), u("options.cfg")), u("1193046"));
}

TEST_F(Settings, FontsComeFromTheSamples)
{
    form.load();
    // A family the font port accepts is taken into sample 1.
    form.chooseFont1(u("Noto Sans CJK SC"));
    form.chooseFont2(u("NoSuchFont"));
    // An unusable font2 raises exactly one error prompt, leaves the typed name in the box and
    // keeps the sample's previous font.
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, u("无效字体名。"));
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Error);
    EXPECT_EQ(form.font2Text(), u("NoSuchFont"));
    EXPECT_EQ(form.char2().font, u("宋体"));
    // The saved fonts come from the samples, not from the text boxes, so the rejected name is not
    // written.
    form.confirm();
    EXPECT_EQ(ReadIniText(u("OPTION"), u("font1"), u("options.cfg")), u("Noto Sans CJK SC"));
    EXPECT_EQ(ReadIniText(u("OPTION"), u("font2"), u("options.cfg")), u("宋体"));
}

TEST_F(Settings, DamagedValuesOpenWithDefaults)
{
    // A non-numeric colour, an empty colour and an out-of-range music option; optsound and
    // fontsize are absent.
    writeFile(u("options.cfg"), "[OPTION]\r\nbackcolor=blue\r\nforecolor=\r\noptmusic=7\r\n");
    form.load();
    EXPECT_EQ(form.swatch(SettingsForm::BackColor), 14926498u);
    EXPECT_EQ(form.swatch(SettingsForm::ForeColor), 64u);
    // optmusic=7 selects no music option, reported as -1; the missing optsound reads as 0.
    EXPECT_EQ(form.musicOption(), -1);
    EXPECT_EQ(form.soundOption(), 0);
    form.confirm();
    EXPECT_EQ(ReadIniText(u("OPTION"), u("backcolor"), u("options.cfg")), u("14926498"));
    // With no option selected the stored value 7 is written back unchanged.
    EXPECT_EQ(ReadIniText(u("OPTION"), u("optmusic"), u("options.cfg")), u("7")); // nothing selected
    EXPECT_EQ(ReadIniText(u("OPTION"), u("fontsize"), u("options.cfg")), QString());
    // The missing fontsize is saved as empty text, and its rows come from the middle row, so
    // textsize is 21.75.
    EXPECT_EQ(ReadIniText(u("OPTION"), u("textsize"), u("options.cfg")), u("21.75"));
}

class FakePreview : public SoundPreviewPort
{
  public:
    // Every port call is appended here, in the order the form makes them.
    QStringList calls;
    void opened() override { calls << u("opened"); }
    void musicChosen(const QString &f) override { calls << u("music ") + f; }
    void rightChosen(const QString &f) override { calls << u("right ") + f; }
    void wrongChosen(const QString &f) override { calls << u("wrong ") + f; }
    void playMusic() override { calls << u("play music"); }
    void stopMusic() override { calls << u("stop music"); }
    void playRight() override { calls << u("play right"); }
    void playWrong() override { calls << u("play wrong"); }
    void closed() override { calls << u("closed"); }
};

// The sound page's controls as "visible/enabled" letters: music buttons
// shown, cmdPlay, cmdStop, cmbMusic; key buttons shown, key lists.
QString pageState(const SettingsForm::SoundPage &p)
{
    QString s;
    for (bool b : {p.musicButtonsVisible, p.playEnabled, p.stopEnabled, p.musicListEnabled,
                   p.keyButtonsVisible, p.keyListsEnabled})
        s += b ? u'1' : u'0';
    return s;
}

// Each step runs against a form wired to the preview fake; the preview calls and page state must
// change at once, with no confirm.
TEST_F(Settings, SoundPageDrivesThePlayersAtOnce)
{
    FakePreview preview;
    // A separate form so that the preview port is set; the fixture's form has none.
    SettingsForm f{{&prompts, &colours, &fonts, &codes, &preview, &target}};
    using Step = std::function<void()>;
    const struct {
        const char *name;
        Step step;
        QStringList calls;
        const char *state;
    } steps[] = {
        // Stored: optmusic=2, optsound=0.
        {"load", [&] { f.load(); }, {u("opened")}, "110100"},
        {"cmdPlay", [&] { f.playMusic(); }, {u("play music")}, "101100"},
        {"cmdStop", [&] { f.stopMusic(); }, {u("stop music")}, "110100"},
        {"cmdPlay again", [&] { f.playMusic(); }, {u("play music")}, "101100"},
        {"a piece chosen", [&] { f.setMusicText(u("a.mid")); }, {u("music a.mid")}, "110100"},
        {"random music", [&] { f.setMusicOption(1); }, {u("stop music")}, "000000"},
        {"no music", [&] { f.setMusicOption(0); }, {u("stop music")}, "000000"},
        {"chosen music", [&] { f.setMusicOption(2); }, {}, "110100"},
        {"key sounds on", [&] { f.setSoundOption(1); }, {}, "110111"},
        {"a right sound chosen", [&] { f.setRightText(u("r.wav")); }, {u("right r.wav")}, "110111"},
        {"a wrong sound chosen", [&] { f.setWrongText(u("w.wav")); }, {u("wrong w.wav")}, "110111"},
        {"cmdPlayRight", [&] { f.playRight(); }, {u("play right")}, "110111"},
        {"cmdPlayWrong", [&] { f.playWrong(); }, {u("play wrong")}, "110111"},
        {"key sounds off", [&] { f.setSoundOption(0); }, {}, "110100"},
        {"defaults",
         [&] { f.restoreDefaults(); },
         {u("right click.wav"), u("wrong wa.wav"), u("stop music")},
         "000011"},
        {"unload", [&] { f.close(); }, {u("closed")}, "000011"},
    };
    // Calls are cleared before each step, so each expectation covers only that step's calls.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        preview.calls.clear();
        s.step();
        EXPECT_EQ(preview.calls, s.calls);
        EXPECT_EQ(pageState(f.soundPage()), u(s.state));
    }
    EXPECT_EQ(readFile(u("options.cfg")), kStored); // nothing saved by any of it
}

TEST_F(Settings, LookUpShowsOnlyTheCodesOfTheCharacterAskedFor)
{
    codes.py = {{QChar(u'中'), u("zhong")}, {QChar(u'丂'), u("kao")}};
    codes.wb = {{QChar(u'中'), u("khk")}};
    form.load();
    // An empty query finds nothing and returns false.
    EXPECT_FALSE(form.find(QString()));
    EXPECT_TRUE(form.find(u("中国")));
    // Only the first character of the query is looked up.
    EXPECT_EQ(form.findChar(), u("中"));
    EXPECT_EQ(form.findPinyin(), u("zhong"));
    EXPECT_EQ(form.findWubi(), u("khk"));
    form.find(u("丂"));
    EXPECT_EQ(form.findPinyin(), u("kao"));
    // A character with a pinyin code but no wubi code shows the pinyin and an empty wubi.
    EXPECT_EQ(form.findWubi(), QString());
    form.find(u("x"));
    // A character with no codes is still shown, with both code boxes empty.
    EXPECT_EQ(form.findChar(), u("x"));
    EXPECT_EQ(form.findPinyin(), QString());
    EXPECT_EQ(form.findWubi(), QString());
}

} // namespace
