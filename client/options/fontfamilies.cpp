#include "client/options/fontfamilies.h"

#include <QStringList>

namespace options
{
namespace
{

// Stand-ins by the style of the Windows font, best first: the Noto CJK
// fonts the program is installed with, then other common Debian CJK fonts.
// Brush styles (楷体, 隶书) are nearer to a Kai font than to anything else.
const QString kNotoSerif = QStringLiteral("Noto Serif CJK SC");
const QString kNotoSans = QStringLiteral("Noto Sans CJK SC");

struct Style {
    QStringList standIns;
    QStringList windowsNames; // Chinese and English names
};

const QList<Style> &styles()
{
    // Names are separated by "|": some English ones hold blanks.
    static const QList<Style> list{
        {{kNotoSerif, QStringLiteral("Source Han Serif SC"), QStringLiteral("AR PL UMing CN"), kNotoSans},
         QString::fromUtf8("宋体|新宋体|SimSun|NSimSun|宋体-18030|华文宋体|STSong|华文中宋|STZhongsong|"
                           "仿宋|仿宋_GB2312|FangSong|FangSong_GB2312|华文仿宋|STFangsong")
             .split(u'|')},
        {{kNotoSans, QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Zen Hei"),
          QStringLiteral("WenQuanYi Micro Hei"), kNotoSerif},
         QString::fromUtf8("黑体|SimHei|微软雅黑|Microsoft YaHei|Microsoft YaHei UI|等线|DengXian|"
                           "华文细黑|STXihei|华文黑体|STHeiti|幼圆|YouYuan")
             .split(u'|')},
        {{QStringLiteral("AR PL UKai CN"), kNotoSerif, QStringLiteral("AR PL UMing CN"), kNotoSans},
         QString::fromUtf8("楷体|楷体_GB2312|KaiTi|KaiTi_GB2312|华文楷体|STKaiti|隶书|LiSu|华文隶书|STLiti")
             .split(u'|')},
    };
    return list;
}

} // namespace

QString drawingFamily(const QString &stored, const std::function<bool(const QString &)> &installed)
{
    const QString name = stored.trimmed();
    if (name.isEmpty())
        return {};
    if (installed(name))
        return name;
    for (const Style &style : styles()) {
        if (!style.windowsNames.contains(name, Qt::CaseInsensitive))
            continue;
        for (const QString &standIn : style.standIns) {
            if (installed(standIn))
                return standIn;
        }
        return {};
    }
    return {};
}

} // namespace options
