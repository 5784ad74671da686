#include "client/engine/practiceoptions.h"
#include "client/options/fontfamilies.h"
#include "client/options/optionsfile.h"
#include "common/gbk.h"
#include "common/programfolder.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using engine::PracticeOptions;

// Turns a UTF-8 literal into a QString so Chinese source text can be compared with the option
// values.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class Options : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    // Must run before any read, so options.cfg and the music/ and about/ lookups resolve under the
    // temporary directory instead of a real program folder.
    void SetUp() override { programfolder::setPath(dir.path()); }
    // Clearing the override stops the temporary path from reaching later tests, including the
    // FontFamilies and MarkCells tests that do not use this fixture.
    void TearDown() override { programfolder::clearOverride(); }
    // Opening with WriteOnly truncates the file, so a call inside a loop replaces the previous
    // case's file. ASSERT_TRUE here only returns from this helper, not from the calling test.
    void writeOptions(const char *utf8)
    {
        QFile f(dir.filePath(QStringLiteral("options.cfg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is stored as GBK, so the Chinese font names must be encoded that way to read
        // back equal.
        f.write(gbk::encode(u(utf8)));
    }
};

TEST_F(Options, ReadsEveryKeyOfTheOptionSection)
{
    // Uses CRLF line ends and the [OPTION] section. Each colour gets a distinct value, so a
    // swapped field would show up in the array comparison.
    writeOptions("[OPTION]\r\nfilestart=1\r\nspace=1\r\nbackspace=1\r\nbackcolor=1\r\nforecolor=2\r\n"
                 "initcolor=3\r\nrightcolor=4\r\nwrongcolor=5\r\ninputbackcolor=6\r\ninputforecolor=7\r\n"
                 "font1=黑体\r\nfont2=楷体\r\nfontsize=大\r\ntextsize=26.25\r\nnotesum=17\r\nnotegap=525\r\n"
                 "notewidth=530\r\noptmusic=2\r\nmusic=a.mid\r\noptsound=0\r\ncmbright=r.wav\r\n"
                 "cmbwrong=w.wav\r\ncheckcode=0\r\n");
    const PracticeOptions o = PracticeOptions::read();
    EXPECT_EQ(o.filestart, 1);
    EXPECT_EQ(o.space, 1);
    EXPECT_EQ(o.backspace, 1);
    EXPECT_EQ((std::array<quint32, 7>{o.backcolor, o.forecolor, o.initcolor, o.rightcolor, o.wrongcolor,
                                      o.inputbackcolor, o.inputforecolor}),
              (std::array<quint32, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(o.font1, u("黑体"));
    EXPECT_EQ(o.font2, u("楷体"));
    // 26.25 is exact in binary floating point, so an exact comparison is sound.
    EXPECT_EQ(o.textsize, 26.25f);
    EXPECT_EQ(o.notesum, 17);
    EXPECT_EQ(o.notegap, 525);
    EXPECT_EQ(o.notewidth, 530);
    EXPECT_EQ(o.optmusic, 2);
    EXPECT_EQ(o.optsound, 0);
    EXPECT_EQ(o.checkcode, 0);
    // Music, right and wrong sound names resolve under music/, music/right/ and music/wrong/. The
    // stop sound's path is fixed and is not read from the file.
    EXPECT_EQ(o.musicPath, dir.filePath(QStringLiteral("music/a.mid")));
    EXPECT_EQ(o.rightSoundPath, dir.filePath(QStringLiteral("music/right/r.wav")));
    EXPECT_EQ(o.wrongSoundPath, dir.filePath(QStringLiteral("music/wrong/w.wav")));
    EXPECT_EQ(o.stopSoundPath, dir.filePath(QStringLiteral("music/else/stop.wav")));
    // Empty because no about/images/banner.self exists in this directory.
    EXPECT_EQ(o.bannerPath, QString());
}

TEST_F(Options, MissingOrDamagedValuesFallBackToTheDefaults)
{
    const PracticeOptions defaults;
    for (const char *file :
         {"", "[OPTION]\r\n",
          "[OPTION]\r\nbackcolor=blue\r\ntextsize=big\r\nnotesum=\r\noptsound=x\r\ncheckcode=\r\n"
          "font1=\r\ncmbright=\r\ninitcolor= \r\n"}) {
        // The empty case writes no file, so read finds no options.cfg at all. The second has the
        // section but no keys, and the third has non-numeric or blank values, including a lone
        // space.
        if (*file)
            writeOptions(file);
        const PracticeOptions o = PracticeOptions::read();
        EXPECT_EQ(o.backcolor, 14926498u) << file;
        EXPECT_EQ(o.forecolor, 64u);
        EXPECT_EQ(o.initcolor, 65280u);
        EXPECT_EQ(o.rightcolor, 16744448u);
        EXPECT_EQ(o.wrongcolor, 12615935u);
        EXPECT_EQ(o.textsize, 21.75f);
        EXPECT_EQ(o.notesum, 21);
        EXPECT_EQ(o.notegap, 435);
        EXPECT_EQ(o.notewidth, 439);
        // Switches read as the INI rule reads them (0), as the settings dialog does.
        EXPECT_EQ(o.optmusic, 0);
        EXPECT_EQ(o.optsound, 0);
        EXPECT_EQ(o.checkcode, 0);
        // A blank font1 and a blank cmbright fall back to their defaults, just as the absent
        // cmbwrong does.
        EXPECT_EQ(o.font1, u("Noto Serif CJK SC"));
        EXPECT_EQ(o.cmbright, u("click.wav"));
        EXPECT_EQ(o.cmbwrong, u("wa.wav"));
        EXPECT_EQ(o.filestart, 0);
    }
}

TEST_F(Options, LineWidthsThatBreakMarkingAreRefused)
{
    // Zero, negative values and anything above 38 revert to the default 21. The follow-up check
    // shows 38 itself is accepted.
    for (const char *v : {"0", "-5", "39", "100000"}) {
        writeOptions((std::string("[OPTION]\r\nnotesum=") + v + "\r\n").c_str());
        EXPECT_EQ(PracticeOptions::read().notesum, 21) << v;
    }
    writeOptions("[OPTION]\r\nnotesum=38\r\n");
    EXPECT_EQ(PracticeOptions::read().notesum, 38);
}

TEST_F(Options, FontSizesTheBoxesCannotTakeAreRefused)
{
    // Infinities, NaN, sizes above 2160 and non-positive sizes all revert to 21.75. Since 2160 is
    // accepted and 2160.5 is refused, the upper limit is inclusive at 2160.
    for (const char *v : {"inf", "-INF", "nan", "1e30", "2160.5", "0", "-3"}) {
        writeOptions((std::string("[OPTION]\r\ntextsize=") + v + "\r\n").c_str());
        EXPECT_EQ(PracticeOptions::read().textsize, 21.75f) << v;
    }
    writeOptions("[OPTION]\r\ntextsize=2160\r\n");
    EXPECT_EQ(PracticeOptions::read().textsize, 2160.0f);
}

TEST_F(Options, BannerIsTakenWhenItExists)
{
    // An empty file is enough: only the banner file's existence decides whether its path is taken.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("about/images")));
    QFile f(dir.filePath(QStringLiteral("about/images/banner.self")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(PracticeOptions::read().bannerPath, f.fileName());
}

// The base is read from key base in section [WEB]. Section and key match case-insensitively,
// blanks and trailing slashes are trimmed, and a base key in another section is ignored in favour
// of the local default.
TEST_F(Options, WebBaseIsTheSchoolsServiceOrTheLocalOne)
{
    const struct {
        const char *file;
        const char *base;
    } cases[] = {
        {"", "http://127.0.0.1:8080"},
        {"[WEB]\r\nbase=\r\n", "http://127.0.0.1:8080"},
        {"[WEB]\r\nbase=http://10.1.2.3:8080\r\n", "http://10.1.2.3:8080"},
        // A trailing slash would double the one every path starts with.
        {"[web]\r\nBASE= https://typing.example.edu.cn// \r\n", "https://typing.example.edu.cn"},
        {"[OPTION]\r\nbase=http://10.0.0.9\r\n", "http://127.0.0.1:8080"},
    };
    for (const auto &c : cases) {
        writeOptions(c.file);
        EXPECT_EQ(options::webBaseAddress(), QString::fromLatin1(c.base)) << c.file;
    }
}

// A Windows font name from an old options.cfg draws with an installed CJK
// font of its style; the name itself wins wherever it is installed.
TEST(FontFamilies, WindowsNamesDrawWithAnInstalledStandIn)
{
    const QStringList noto{u("Noto Serif CJK SC"), u("Noto Sans CJK SC"), u("DejaVu Sans")};
    const QStringList kai{u("AR PL UKai CN"), u("Noto Serif CJK SC")};
    const QStringList windows{u("宋体"), u("Noto Serif CJK SC")};
    const QStringList none;
    struct Case {
        const char *stored;
        const QStringList &installed;
        const char *drawn; // "" when nothing fits
    } cases[] = {
        {"宋体", noto, "Noto Serif CJK SC"},
        {"新宋体", noto, "Noto Serif CJK SC"},
        {"仿宋_GB2312", noto, "Noto Serif CJK SC"},
        {" simsun ", noto, "Noto Serif CJK SC"},
        {"黑体", noto, "Noto Sans CJK SC"},
        {"微软雅黑", noto, "Noto Sans CJK SC"},
        {"Microsoft YaHei", noto, "Noto Sans CJK SC"},
        {"幼圆", noto, "Noto Sans CJK SC"},
        {"楷体", noto, "Noto Serif CJK SC"},
        {"楷体", kai, "AR PL UKai CN"},
        {"隶书", kai, "AR PL UKai CN"},
        {"黑体", kai, "Noto Serif CJK SC"}, // no sans font: any CJK font beats fallback
        {"宋体", windows, "宋体"},
        {"DejaVu Sans", noto, "DejaVu Sans"},
        {"NoSuchFont", noto, ""},
        {"", noto, ""},
        {"宋体", none, ""},
    };
    for (const Case &c : cases) {
        // The lambda stands in for the system font list, so each case alone decides which families
        // count as installed.
        const QString drawn =
            options::drawingFamily(u(c.stored), [&c](const QString &f) { return c.installed.contains(f); });
        // The installed list is joined into the failure message so a failing case shows which
        // fonts it had.
        EXPECT_EQ(drawn, u(c.drawn)) << c.stored << " among " << c.installed.join(u(", ")).toStdString();
    }
}

TEST(MarkCells, LayoutFollowsTheLineWidth)
{
    // Only notesum, notegap and notewidth are set; every other field stays at its default.
    PracticeOptions o;
    for (qint16 sum : {38, 17}) {
        o.notesum = sum;
        o.notegap = 240;
        o.notewidth = 249;
        const auto cells = engine::layoutCells(o);
        // A cell is visible exactly when its index is below notesum, whether notesum is 38 or 17.
        for (int i = 0; i < engine::kCellCount; ++i)
            EXPECT_EQ(cells[size_t(i)].visible, i < sum) << sum << " cell " << i;
        EXPECT_EQ(cells[0].left, 2200);
        // Cells step right by notegap from 2200, so cell 16 starts at 2200 + 16 * 240 = 6040. Top
        // and width do not depend on notesum.
        EXPECT_EQ(cells[16].left, 2200 + 16 * 240);
        EXPECT_EQ(cells[16].width, 249);
        EXPECT_EQ(cells[16].top, 2160);
    }
    // The stored colour keeps red in its low byte. 14926498 is 0xE3C2A2, and toRgb reorders it to
    // 0xA2C2E3.
    EXPECT_EQ(engine::toRgb(14926498u), 0xA2C2E3u); // red 162, green 194, blue 227
}

} // namespace
