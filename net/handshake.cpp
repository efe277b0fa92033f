/*
 * Turns one packet heard before the match into each side's next step. Both decode it and answer
 * `bad` (the default) for anything undecodable or unexpected; otherwise they copy the other side's
 * versions, so a mismatch can be worded with them.
 */
#include "net/handshake.h"

#include <variant>

namespace quorvane::net {

HandshakeAnswer joinerHears(std::span<const std::uint8_t> bytes, const std::string& ourVersion) {
    using Step = HandshakeAnswer::Step;
    HandshakeAnswer answer;
    const std::optional<Message> message = decode(bytes);
    if (!message)
        return answer;
    // Only inputs and probes mean wait; a hello or any other kind falls through every branch and
    // stays `bad`.
    if (std::holds_alternative<Inputs>(*message) || std::holds_alternative<Probe>(*message)) {
        answer.step = Step::wait; // the host has started and its welcome is on the way
    } else if (const auto* welcome = std::get_if<Welcome>(&*message)) {
        answer.theirVersion = welcome->gameVersion;
        answer.theirProtocol = protocolVersion; // or the welcome would not have decoded
        answer.seed = welcome->seed;
        answer.inputDelay = welcome->inputDelay;
        // Versions compare as whole strings, so "1.0" and "1.0.0" mismatch.
        answer.step = welcome->gameVersion == ourVersion ? Step::start : Step::versionMismatch;
    } else if (const auto* refuse = std::get_if<Refuse>(&*message)) {
        answer.theirVersion = refuse->gameVersion;
        answer.theirProtocol = refuse->protocol;
        // Any refusal reason other than busy is reported as a version mismatch.
        answer.step = refuse->reason == RefuseReason::busy ? Step::hostBusy : Step::versionMismatch;
    }
    return answer;
}

HandshakeAnswer hostHears(std::span<const std::uint8_t> bytes, const std::string& ourVersion,
                          std::uint8_t ourProtocol) {
    using Step = HandshakeAnswer::Step;
    HandshakeAnswer answer;
    const std::optional<Message> message = decode(bytes);
    const Hello* hello = message ? std::get_if<Hello>(&*message) : nullptr;
    if (hello == nullptr)
        return answer;
    answer.theirVersion = hello->gameVersion;
    answer.theirProtocol = hello->protocol;
    // Either the protocol or the version differing gives versionMismatch, with both of theirs kept
    // for the message.
    answer.step = hello->protocol == ourProtocol && hello->gameVersion == ourVersion
                      ? Step::start
                      : Step::versionMismatch;
    return answer;
}

} // namespace quorvane::net
