#pragma once
// The version descriptions: typever.cfg ships with the program and says
// which version is installed, typeupt.cfg comes from the web service and
// says what the newest one is and where its package lives. Both have the
// same layout; each value is read with the byte limit the programs have
// always used for it, so a long value is cut the same way everywhere.

#include <QString>
#include <QStringList>

namespace versionfile
{

inline constexpr auto kInstalledFile = "typever.cfg";
inline constexpr auto kNewestFile = "typeupt.cfg";
inline constexpr int kMaxChangeLines = 50;

struct Description {
    qint32 total = 0; // sequence number: a newer version has a larger one
    QString ver, build, date;
    QStringList changes; // CONTENT line1.., up to the first empty line

    struct {
        QString url, file, folder;
        QString sha256; // hex digest of the package; empty when not announced
    } address;

    struct {
        qint32 visible = 0;
        QString caption, target, url, file, msg;
    } additional;
};

// Every key of a description (path: any file).
Description read(const QString &path);
// What the installed description is read for: VERSION total, and ver and
// build with their longer limit.
Description readInstalled(const QString &path);
// VERSION total alone, as the client's update check compares it.
qint32 readTotal(const QString &path);

} // namespace versionfile
