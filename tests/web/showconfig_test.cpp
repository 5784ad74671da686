/*
 * Tests reading show.cfg from a temporary program folder. Popup slots are read section by section
 * into a PopupTable. Reading stops after the first run-0 slot, or at a value that does not fit
 * qint16. The [NAVI] and [IP2CITY] values are read too, with the navigation window's defaults when
 * keys are missing.
 */
#include "client/web/core/showconfig.h"

#include "support/programfolder_fixture.h"

#include <QFile>

namespace
{

class ShowConfigTest : public TempProgramFolder
{
  protected:
    // Each call replaces the whole show.cfg, so a test can rewrite it between readings.
    void write(const QByteArray &bytes)
    {
        QFile f(file(QStringLiteral("show.cfg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(ShowConfigTest, ReadingStopsAfterTheFirstSlotThatEndsTheListAndLaterSlotsKeepTheirValues)
{
    // Slot 3 ends the list: it is read, slot 4 is not, though the file has it.
    write("[SHOW1]\r\nrun=1\r\ntime=5\r\npos=1\r\nwidth=640\r\nheight=480\r\ntop=1\r\nurl=http://a/1\r\n"
          // "快讯" in GBK
          "caption=\xbf\xec\xd1\xb6\r\n"
          "[show2]\r\nRUN=2\r\ntime=9\r\npos=2\r\nborder=0\r\nfocus=1\r\nnodisturb=1\r\n"
          "[SHOW3]\r\nrun=0\r\ntime=7\r\n"
          "[SHOW4]\r\nrun=1\r\ntime=11\r\n");
    web::PopupTable table;
    table[3].time = 99; // from an earlier reading
    // Section and key names match whatever their case, as "[show2]" and "RUN" show.
    ASSERT_TRUE(web::readPopupSlots(table));

    EXPECT_EQ(table[0].run, 1);
    EXPECT_EQ(table[0].time, 5);
    EXPECT_EQ(table[0].width, 640);
    EXPECT_EQ(table[0].height, 480);
    EXPECT_EQ(table[0].top, 1);
    EXPECT_EQ(table[0].url, QStringLiteral("http://a/1"));
    EXPECT_EQ(table[0].caption, QStringLiteral("快讯"));
    EXPECT_EQ(table[1].run, 2);
    EXPECT_EQ(table[1].pos, 2);
    EXPECT_EQ(table[1].focus, 1);
    EXPECT_EQ(table[1].nodisturb, 1);
    EXPECT_EQ(table[2].run, 0);
    EXPECT_EQ(table[2].time, 7);
    // Slots past the end are not reset: slot 4 keeps 99 from before, and its run stays 0, though
    // the file sets 1.
    EXPECT_EQ(table[3].time, 99);
    EXPECT_EQ(table[3].run, 0);
}

TEST_F(ShowConfigTest, ANumberBeyondSixteenBitsEndsTheReadingAtItsSlot)
{
    // "12abc" fits because only its leading digits are read. "40000abc" reads as 40000, which is
    // above 32767, so it fails.
    struct Case {
        const char *value;
        bool fits;
    } cases[] = {{"32767", true},        {"-32768", true},    {"32768", false}, {"-32769", false},
                 {"99999999999", false}, {"40000abc", false}, {"12abc", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        write(QByteArray("[SHOW1]\r\nrun=1\r\ntime=3\r\n[SHOW2]\r\nrun=1\r\ntime=4\r\nwidth=") + c.value +
              "\r\nheight=50\r\n[SHOW3]\r\nrun=1\r\ntime=8\r\n");
        web::PopupTable table;
        EXPECT_EQ(web::readPopupSlots(table), c.fits);
        EXPECT_EQ(table[0].time, 3);
        EXPECT_EQ(table[1].time, 4); // read before the width
        // After the failing width, neither slot 2's height nor slot 3 is read, so both keep 0 and
        // the reading returns false.
        EXPECT_EQ(table[1].height, c.fits ? 50 : 0);
        EXPECT_EQ(table[2].time, c.fits ? 8 : 0);
    }
}

TEST_F(ShowConfigTest, EmptyFileGivesNoPopupsAndTheDefaultsOfTheNavigationPage)
{
    write("\r\n");
    web::PopupTable table;
    // An empty file is not an error: every slot stays default, so no popup fires.
    EXPECT_TRUE(web::readPopupSlots(table));
    EXPECT_EQ(table, web::PopupTable{});
    EXPECT_EQ(web::readNaviUrl(), QString());
    EXPECT_EQ(web::readIpToCityUrl(), QString());
    web::NaviWindow navi;
    ASSERT_TRUE(web::readNaviWindow(&navi));
    EXPECT_EQ(navi.width, 800);
    EXPECT_EQ(navi.height, 400);
    EXPECT_EQ(navi.caption, QStringLiteral("青禾快讯"));

    write("[NAVI]\r\nurl=http://n/\r\nbox=1\r\nwidth=300\r\n[IP2CITY]\r\nurl=http://ip/\r\n");
    EXPECT_EQ(web::readNaviUrl(), QStringLiteral("http://n/"));
    EXPECT_EQ(web::readIpToCityUrl(), QStringLiteral("http://ip/"));
    ASSERT_TRUE(web::readNaviWindow(&navi));
    EXPECT_EQ(navi.box, 1);
    EXPECT_EQ(navi.width, 300);
    // Height, absent from this file, still reads as 400.
    EXPECT_EQ(navi.height, 400);
}

} // namespace
