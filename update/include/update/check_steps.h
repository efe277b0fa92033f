// The update check's steps after the request, free of any platform: the
// question for a fetched page and the link to open after Yes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::update {

// The question for a fetched page: nothing when the page names our own
// version, the message otherwise (also when the page holds no version at all).
std::optional<std::string> questionFor(std::string_view page);

// The link to open once the user said Yes: the page's link when it is a web
// address, nothing otherwise.
std::optional<std::string> linkToOpen(std::string_view page);

} // namespace quorvane::update
