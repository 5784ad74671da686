/*
 * Reads show.cfg's popup, navigation and IP-to-location sections through the INI readers.
 * readPopupSlots and readNaviWindow take their numbers through readShort, so a value outside 16
 * bits makes them return false. The URL readers return the text as it stands and leave the empty
 * case to the caller.
 */
#include "client/web/core/showconfig.h"

#include "client/web/core/settingsfile.h"
#include "common/ini.h"

namespace web
{

bool readPopupSlots(PopupTable &table, const QString &file)
{
    for (int n = 1; n <= kPopupSlots; ++n) {
        const QString section = QStringLiteral("SHOW%1").arg(n);
        // Slot n sits at index n - 1, so [SHOW1] fills table[0].
        PopupSlot &slot = table[size_t(n - 1)];
        // The order the fields are taken in: an overflow leaves the ones
        // before it read.
        for (auto [key, field] : {std::pair{"run", &slot.run},
                                  {"time", &slot.time},
                                  {"pos", &slot.pos},
                                  {"width", &slot.width},
                                  {"height", &slot.height},
                                  {"focus", &slot.focus},
                                  {"nodisturb", &slot.nodisturb},
                                  {"top", &slot.top},
                                  {"border", &slot.border}}) {
            const auto v = readShort(section, QString::fromLatin1(key), file);
            // Stops at the first value that does not fit; the later fields of this slot and all
            // later slots keep their old values.
            if (!v)
                return false;
            *field = *v;
        }
        slot.url = ReadIniText(section, QStringLiteral("url"), file);
        slot.caption = ReadIniText(section, QStringLiteral("caption"), file);
        // The slot with run 0 is still filled in before the loop ends; for example, run 0 in
        // [SHOW3] fills slots 1 to 3 and leaves 4 to 15 as they were.
        if (slot.run == 0)
            break;
    }
    return true;
}

QString readNaviUrl(const QString &file)
{
    return ReadIniText(QStringLiteral("NAVI"), QStringLiteral("url"), file);
}

QString readIpToCityUrl(const QString &file)
{
    return ReadIniText(QStringLiteral("IP2CITY"), QStringLiteral("url"), file);
}

bool readNaviWindow(NaviWindow *navi, const QString &file)
{
    const QString section = QStringLiteral("NAVI");
    const auto box = readShort(section, QStringLiteral("box"), file);
    const auto width = readShort(section, QStringLiteral("width"), file);
    const auto height = readShort(section, QStringLiteral("height"), file);
    // All three numbers are read before any is stored, so an overflow leaves navi unchanged.
    if (!box || !width || !height)
        return false;
    navi->box = *box;
    // A width or height of 0, which is also what a missing key reads as, becomes 800 or 400.
    navi->width = *width == 0 ? qint16(800) : *width;
    navi->height = *height == 0 ? qint16(400) : *height;
    navi->caption = ReadIniText(section, QStringLiteral("caption"), file);
    if (navi->caption.isEmpty())
        navi->caption = defaultNewsCaption();
    return true;
}

QString defaultNewsCaption()
{
    return QStringLiteral("青禾快讯");
}

} // namespace web
