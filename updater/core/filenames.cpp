/*
 * Accepts only names that stay one entry inside the target folder; NUL is refused too.
 */
#include "updater/core/filenames.h"

namespace updater
{

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u"..") &&
           !name.startsWith(u'.') && !name.contains(QChar(0));
}

} // namespace updater
