/*
 * Runs the whole check on an already fetched page: the question goes to confirm, and after Yes the
 * page's link goes to open if it is a web address.
 */
#include "update/prov_update.h"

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

void ProvUpdate(std::optional<std::string_view> page, const Confirm& confirm,
                const OpenLink& open) {
    if (!page) {
        return; // the request failed: nothing to say
    }
    const std::optional<std::string> question = questionFor(*page);
    // An empty confirm counts as No, and an empty open leaves the link unopened.
    if (!question || !confirm || !confirm(*question)) {
        return;
    }
    if (const std::optional<std::string> link = linkToOpen(*page); link && open) {
        open(*link);
    }
}

} // namespace quorvane::update
