/*
 * Splits the site-selection answer on "|"; fewer than two fields, as an empty answer gives, reset
 * both addresses to the default.
 */
#include "client/web/core/sites.h"

#include <QStringList>

namespace web
{

void Sites::takeSiteAnswer(const QString &answer)
{
    const QStringList fields = answer.split(u'|');
    if (fields.size() < 2) {
        m_page = m_data = m_default;
        return;
    }
    m_page = fields[0];
    m_data = fields[1];
}

} // namespace web
