#pragma once
// show.cfg as the start-up step reads it: the 15 popup slots, the navigation
// page and the IP-to-location page. Only the reading lives here; when and how
// the popups open is the scheduler's business.

#include <QString>

#include <array>

namespace web
{

inline constexpr auto kShowFile = "show.cfg";
inline constexpr int kPopupSlots = 15;

// One [SHOWn] section. Numbers are 16-bit, as the popup table holds them.
struct PopupSlot {
    qint16 run = 0; // 0 ends the list, 2 skips the slot, else active
    qint16 time = 0;
    qint16 pos = 0; // 1 news window, 2 advert window
    qint16 width = 0;
    qint16 height = 0;
    qint16 focus = 0;
    qint16 nodisturb = 0;
    qint16 top = 0;
    qint16 border = 0;
    QString url;
    QString caption;

    bool operator==(const PopupSlot &) const = default;
};

using PopupTable = std::array<PopupSlot, kPopupSlots>; // slot n at n - 1

// Reads [SHOW1] to [SHOW15] into table in order, up to and including the
// first slot whose run is 0; slots after it keep what they held. A number
// outside 16 bits ends the reading at that slot (its fields before it are
// read) and returns false: the start-up step ends there.
bool readPopupSlots(PopupTable &table, const QString &file = QString::fromLatin1(kShowFile));

// [NAVI] url (empty: the page address) and [IP2CITY] url (empty: the
// default IP-to-location page), as the start-up step holds them.
QString readNaviUrl(const QString &file = QString::fromLatin1(kShowFile));
QString readIpToCityUrl(const QString &file = QString::fromLatin1(kShowFile));

// The news window's size and caption for the navigation page, read when the
// navigation button opens it: 0 or a missing size is 800 x 400, an empty
// caption "青禾快讯". box 1: the news window, else the user's browser.
struct NaviWindow {
    qint16 box = 0;
    qint16 width = 800;
    qint16 height = 400;
    QString caption;
};
// False when a number does not fit in 16 bits.
bool readNaviWindow(NaviWindow *navi, const QString &file = QString::fromLatin1(kShowFile));

QString defaultNewsCaption(); // "青禾快讯"

} // namespace web
