#include "platform/page_site.h"

#include <utility>

namespace platform {
namespace {

thread_local std::string currentSite;

}  // namespace

const std::string& pageSite() {
    return currentSite;
}

ForPageSite::ForPageSite(std::string site) : outer_(std::exchange(currentSite, std::move(site))) {}

ForPageSite::~ForPageSite() {
    currentSite = std::move(outer_);
}

}  // namespace platform
