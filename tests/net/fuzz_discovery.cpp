// libFuzzer target over what a person or a stranger on the network can give the ways of finding
// a game. The first byte picks how the rest is read:
//   0: a text typed into the join field: the join code's reader and the join target's; a code
//      that reads must name an address a code can be made of, and that code must read the same;
//      the text as an advertised name must be one an answer can carry;
//   1: a discovery request, through its decoder (one it takes must encode back to exactly its
//      bytes) and the responder's gate, the sender's address taken from the bytes;
//   2: a discovery answer, through its decoder, the same way.
#include "net/discovery.h"
#include "net/discovery_messages.h"
#include "net/join_code.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

using namespace quorvane::net;

void require(bool condition) {
    if (!condition)
        std::abort();
}

void checkText(std::string_view text) {
    const JoinCodeReading reading = readJoinCode(text);
    require(reading.endpoint.has_value() == (reading.error == JoinCodeError::none));
    if (reading.endpoint) {
        const std::optional<std::string> code = makeJoinCode(*reading.endpoint);
        require(code.has_value());
        require(readJoinCode(*code).endpoint == reading.endpoint);
    }
    const JoinTarget target = parseJoinTarget(text);
    if (target.fromCode)
        require(target.endpoint.has_value() == (target.codeError == JoinCodeError::none));
    else
        require(target.endpoint.has_value() == target.addressError.empty());

    DiscoveryAnswer answer{1, 1, 0, advertisedText(text), advertisedText(text)};
    const std::vector<std::uint8_t> bytes = encodeDiscoveryAnswer(answer);
    require(decodeDiscoveryAnswer(bytes) == answer);
}

template <typename Decoded, typename Encode>
void checkRoundTrip(const std::optional<Decoded>& decoded, std::span<const std::uint8_t> bytes,
                    Encode encode) {
    if (!decoded)
        return;
    const std::vector<std::uint8_t> again = encode(*decoded);
    require(again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        checkText(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
        break;
    case 1: {
        checkRoundTrip(decodeDiscoveryRequest(rest), rest, encodeDiscoveryRequest);
        static RequestGate gate({});
        LocalAddress home;
        home.addressBits = 0xC0A80105;
        home.netmaskBits = 0xFFFFFF00;
        const std::uint32_t sender =
            rest.size() >= 8 ? 0xC0A80100u | rest[7] : 0x08080808u; // the nonce's first byte
        static int calls = 0;
        const DiscoveryTime now = DiscoveryTime{} + std::chrono::milliseconds(++calls);
        const RequestVerdict verdict = gate.judge(rest, sender, {home}, now);
        require(verdict != RequestVerdict::answer || decodeDiscoveryRequest(rest).has_value());
        break;
    }
    default:
        checkRoundTrip(decodeDiscoveryAnswer(rest), rest, encodeDiscoveryAnswer);
        break;
    }
    return 0;
}
