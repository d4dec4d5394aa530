// The site of the page whose command the calling thread runs. What one site's set-up leaves for
// later is kept for that site, so that another site's page reads its own. Like the GUI thread this
// lives in the shared library, because the program and every component in it must see the same.
#pragma once

#include <string>

#pragma GCC visibility push(default)
namespace platform {

/// Empty outside a page's command, and for a page that names no site.
const std::string& pageSite();

/// Makes `site` the calling thread's page site while it lives.
class ForPageSite {
public:
    explicit ForPageSite(std::string site);
    ~ForPageSite();
    ForPageSite(const ForPageSite&) = delete;
    ForPageSite& operator=(const ForPageSite&) = delete;

private:
    std::string outer_;
};

}  // namespace platform
#pragma GCC visibility pop
