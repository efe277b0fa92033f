/*
 * Turns a fetched page into the update question, or nothing for our own version, and into the link
 * to open, kept only when it is a web address.
 */
#include "update/check_steps.h"

#include "update/page.h"

namespace quorvane::update {

std::optional<std::string> questionFor(std::string_view page) {
    const std::string version = versionText(page);
    if (isOwnVersion(version)) {
        return std::nullopt;
    }
    return buildMessage(version);
}

std::optional<std::string> linkToOpen(std::string_view page) {
    std::string link = linkText(page);
    if (!isWebLink(link)) {
        return std::nullopt;
    }
    return link;
}

} // namespace quorvane::update
