#pragma once
// The web service's base addresses. The default comes from the options (the
// school's own websvc, else the one on this machine); the page and data
// addresses come from the site-selection answer of the start-up step and are
// empty until then, so every request made before it, or after it failed,
// goes to the default. A URL is the resolved base followed by its path.

#include <QString>

namespace web
{

class Sites
{
  public:
    explicit Sites(QString defaultBase) : m_default(std::move(defaultBase)) {}

    const QString &defaultBase() const { return m_default; }
    QString pageBase() const { return m_page.isEmpty() ? m_default : m_page; }
    QString dataBase() const { return m_data.isEmpty() ? m_default : m_data; }
    QString pageUrl(const QString &path) const { return pageBase() + path; }
    QString dataUrl(const QString &path) const { return dataBase() + path; }

    // The site-selection answer: two or more fields separated by "|" give the
    // page and data addresses as they stand; fewer give the default to both.
    void takeSiteAnswer(const QString &answer);

  private:
    QString m_default;
    QString m_page;
    QString m_data;
};

} // namespace web
