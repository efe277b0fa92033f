// The update check's steps after the request, free of any platform: the
// question for a fetched page, the link to open after Yes, and ProvUpdate,
// which runs the whole check with the confirmation box and the browser handed
// in as functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::update {

// Asks the user the question (Windows-1251 bytes, as buildMessage makes it);
// true for Yes.
using Confirm = std::function<bool(std::string_view message)>;

// Hands a web address to the desktop's browser.
using OpenLink = std::function<void(const std::string& link)>;

// The question for a fetched page: nothing when the page names our own
// version, the message otherwise (also when the page holds no version at all).
std::optional<std::string> questionFor(std::string_view page);

// The link to open once the user said Yes: the page's link when it is a web
// address, nothing otherwise.
std::optional<std::string> linkToOpen(std::string_view page);

// The check, given what the request brought: the page, or nothing when the
// request failed (then the check ends at once and says nothing). Asks through
// confirm only when the page names another version, and opens through open
// only after Yes and only a web address.
void ProvUpdate(std::optional<std::string_view> page, const Confirm& confirm, const OpenLink& open);

} // namespace quorvane::update
