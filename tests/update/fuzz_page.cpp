// libFuzzer target over the page rules: the cutting rule (against a plain
// restatement of it in signed arithmetic), the question's bytes and their
// display form, the check's steps (the question and the link to open) and
// the host setting.
#include "update/check_steps.h"
#include "update/host.h"
#include "update/page.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace quorvane::update;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The rule as written: positions from 1, 0 for a missing marker; the count
// bytes from start on, empty for a count below 1 or a start past the end.
std::string cutByTheRule(std::string_view page, std::string_view open, std::string_view close) {
    const auto at = [&](std::string_view marker) -> long long {
        const std::size_t i = page.find(marker);
        return i == std::string_view::npos ? 0 : static_cast<long long>(i) + 1;
    };
    const long long length = static_cast<long long>(page.size());
    const long long start = at(open) + static_cast<long long>(open.size());
    long long count = at(close) - start;
    if (count < 1 || start > length) {
        return {};
    }
    if (start + count - 1 > length) {
        count = length - start + 1;
    }
    return std::string(
        page.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

void checkCut(std::string_view page, std::string_view open, std::string_view close) {
    const std::string text = cutText(page, open, close);
    require(text == cutByTheRule(page, open, close));
    const std::size_t p = page.find(open);
    const std::size_t q = page.find(close);
    if (!open.empty() && p != std::string_view::npos && q != std::string_view::npos &&
        q >= p + open.size()) {
        require(text == page.substr(p + open.size(), q - p - open.size()));
    }
}

bool validUtf8WithoutNulOrCr(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0 || b == '\r') {
            return false;
        }
        std::size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : 9;
        if (extra == 9 || i + extra >= s.size() + (extra == 0)) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The page's own marker pairs.
    checkCut(input, versionOpen, versionClose);
    checkCut(input, linkOpen, linkClose);

    // Markers of any bytes and lengths, taken from the input's head.
    if (size >= 2) {
        const std::size_t n1 = data[0] % 8;
        const std::size_t n2 = data[1] % 8;
        const std::string_view rest = input.substr(2);
        const std::string_view open = rest.substr(0, n1);
        const std::string_view close = rest.substr(std::min(n1, rest.size()), n2);
        checkCut(rest.substr(std::min(n1 + n2, rest.size())), open, close);
    }

    // The question: the two texts around the version, byte for byte.
    const std::string version = versionText(input);
    const std::string message = buildMessage(version);
    require(message.size() == messageHead.size() + version.size() + 2 + messageTail.size());
    require(message.compare(0, messageHead.size(), messageHead) == 0);
    require(message.compare(messageHead.size(), version.size(), version) == 0);
    require(message.compare(messageHead.size() + version.size(), 2, ".\r") == 0);
    require(message.compare(message.size() - messageTail.size(), messageTail.size(), messageTail) ==
            0);
    require(validUtf8WithoutNulOrCr(cp1251ToUtf8(message)));
    require(validUtf8WithoutNulOrCr(cp1251ToUtf8(input)));

    // The check's steps: asked unless the version is ours, with exactly the
    // question above; the link to open after Yes is the page's own, and only
    // when it is a web address.
    const std::optional<std::string> question = questionFor(input);
    require(question.has_value() == !isOwnVersion(version));
    require(!question || *question == message);
    const std::string pageLink = linkText(input);
    const std::optional<std::string> link = linkToOpen(input);
    require(link.has_value() == isWebLink(pageLink));
    require(!link || *link == pageLink);

    // The host setting never lets anything into the address but a host.
    if (isValidHost(input)) {
        const std::string url = updateUrl(input);
        require(url.size() == 7 + input.size() + updatePath.size());
        for (const char c : input) {
            require(c != '/' && c != '?' && c != '#' && c != '@' && c != '%' && c != '\\' &&
                    static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F);
        }
    }
    return 0;
}
