/*
 * Takes router replies only once they check out, and keeps a port mapping alive from a worker
 * thread. `checkRouterReply` turns an unchecked `RouterReply` into a `CheckedMapping`, or into a
 * refusal with a failure kind and an English reason. The worker (`run`) first tries the protocols
 * in order through `openWithAny`. It then sleeps until half the lease, renews with the protocol
 * that succeeded, and asks every protocol anew when a renewal fails. `status_` and `closeAsked_`
 * are shared with the callers under `mutex_`, and every change is announced on `changed_`, which
 * wakes both the waits of the callers and those of the worker.
 */
#include "net/port_mapping.h"

#include "net/join_code.h"

#include "net/endpoint.h"

#include <algorithm>
#include <utility>

namespace quorvane::net {

namespace {

// A prefix in host order: `first` is its lowest address and `bits` its length, from which
// `isPublicIpv4` builds the mask.
struct Block {
    std::uint32_t first;
    int bits;
};

// Every IPv4 block that is not reachable from the internet at large.
constexpr Block notPublic[] = {
    {0x00000000, 8},  // "this network"
    {0x0A000000, 8},  // private
    {0x64400000, 10}, // shared address space (carrier-grade NAT)
    {0x7F000000, 8},  // loopback
    {0xA9FE0000, 16}, // link-local
    {0xAC100000, 12}, // private
    {0xC0000000, 24}, // protocol assignments
    {0xC0000200, 24}, // documentation
    {0xC0586300, 24}, // 6to4 relay anycast (deprecated)
    {0xC0A80000, 16}, // private
    {0xC6120000, 15}, // benchmarking
    {0xC6336400, 24}, // documentation
    {0xCB007100, 24}, // documentation
    {0xE0000000, 4},  // multicast
    {0xF0000000, 4},  // reserved, and the broadcast address
};

ReplyVerdict refused(MappingFailure failure, std::string reason) {
    ReplyVerdict verdict;
    verdict.failure = failure;
    verdict.reason = std::move(reason);
    return verdict;
}

} // namespace

// The address is public when no block of the table matches it; the first match ends the search.
bool isPublicIpv4(std::uint32_t address) {
    for (const Block& block : notPublic) {
        // The top `bits` bits set: 12 bits gives 0xFFF00000, so 0xAC140101 masks to 0xAC100000 and
        // matches the 12-bit block. Every entry has 4 to 24 bits, so the shift stays below 32.
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.bits);
        if ((address & mask) == block.first)
            return false;
    }
    return true;
}

std::string ipv4Text(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

// The checks run in a fixed order and the first one that fails decides the failure kind: the
// address text, then its being public, then the inside port, the outside port and the lease.
ReplyVerdict checkRouterReply(const RouterReply& reply, std::uint16_t port,
                              std::chrono::seconds lease) {
    const std::optional<std::uint32_t> address = parseDottedAddress(reply.publicAddress);
    if (!address)
        return refused(MappingFailure::routerRefused, "the router gave no valid address: \"" +
                                                          printable(reply.publicAddress) + "\"");
    // Reported apart from a refusal because a forwarding on this router could not make the machine
    // reachable; `weight` ranks it highest.
    if (!isPublicIpv4(*address))
        return refused(MappingFailure::noPublicAddress,
                       "the router's outside address " + ipv4Text(*address) +
                           " is not public (another router or the provider's NAT is in front)");
    if (reply.privatePort != port)
        return refused(MappingFailure::routerRefused, "the router forwards to port " +
                                                          std::to_string(reply.privatePort) +
                                                          ", not " + std::to_string(port));
    // The port is 64 bits wide here, so a negative value or a zero is refused rather than wrapped.
    if (reply.publicPort < 1 || reply.publicPort > 65535)
        return refused(MappingFailure::routerRefused, "the router granted no valid port (" +
                                                          std::to_string(reply.publicPort) + ")");
    // A stated lease is capped at the one asked: asked 3600, a stated 7200 gives 3600 and a stated
    // 120 gives 120; with none stated, 3600 is kept.
    std::chrono::seconds granted = lease;
    if (reply.leaseSeconds) {
        if (*reply.leaseSeconds < 1)
            return refused(MappingFailure::routerRefused, "the router granted no lease");
        granted = std::min(lease, std::chrono::seconds{*reply.leaseSeconds});
    }
    ReplyVerdict verdict;
    verdict.failure = MappingFailure::none;
    // The cast keeps the value, since 1 to 65535 was checked above.
    verdict.mapping =
        CheckedMapping{ipv4Text(*address), static_cast<std::uint16_t>(reply.publicPort), granted};
    return verdict;
}

// Half the lease, with a floor of one second: a 3600 s lease renews after 1800000 ms, while a 1 s
// or a 0 s lease renews after 1000 ms.
std::chrono::milliseconds renewalDelay(std::chrono::seconds lease) {
    return std::max(std::chrono::milliseconds{1000},
                    std::chrono::duration_cast<std::chrono::milliseconds>(lease) / 2);
}

const char* mappingProtocolName(MappingProtocol protocol) {
    return protocol == MappingProtocol::upnp ? "UPnP" : "NAT-PMP";
}

// "?" is returned for a value that is not one of the four enumerators.
const char* mappingFailureText(MappingFailure failure) {
    switch (failure) {
    case MappingFailure::none:
        return "none";
    case MappingFailure::noRouterAnswered:
        return "no router answered";
    case MappingFailure::routerRefused:
        return "the router refused";
    case MappingFailure::noPublicAddress:
        return "no public address";
    }
    return "?";
}

// ---- the mapper -------------------------------------------------------------------------

namespace {

// UPnP is put first, so it is tried first. With both switched off the list is empty and
// `openWithAny` fails with "no way of asking a router".
std::vector<std::unique_ptr<RouterProtocol>> realProtocols(const PortMapperOptions& options) {
    std::vector<std::unique_ptr<RouterProtocol>> protocols;
    if (options.useUpnp)
        protocols.push_back(makeUpnpProtocol(options.answerTimeout));
    if (options.useNatPmp)
        protocols.push_back(makeNatPmpProtocol(options.answerTimeout));
    return protocols;
}

// Which failure says most: a router that refused outranks silence, and a router without a
// public address outranks a refusal (forwarding could not help).
int weight(MappingFailure failure) {
    switch (failure) {
    case MappingFailure::noPublicAddress:
        return 3;
    case MappingFailure::routerRefused:
        return 2;
    case MappingFailure::noRouterAnswered:
        return 1;
    case MappingFailure::none:
        break;
    }
    // `none` weighs 0, below every real failure, so it never replaces one.
    return 0;
}

constexpr std::size_t longestDetail = 300;

// Truncated by bytes at 300. `publish` applies it, so every published detail is bounded, whatever
// a router sent.
std::string bounded(std::string text) {
    if (text.size() > longestDetail)
        text.resize(longestDetail);
    return text;
}

} // namespace

PortMapper::PortMapper(const PortMapperOptions& options)
    : PortMapper(options, realProtocols(options)) {}

// The thread is started in the body, after every member, the mutex and the status among them, has
// been built, since `run` uses them at once.
PortMapper::PortMapper(const PortMapperOptions& options,
                       std::vector<std::unique_ptr<RouterProtocol>> protocols)
    : options_(options), protocols_(std::move(protocols)) {
    worker_ = std::thread([this] { run(); });
}

// `close` only sets the flag. `join` then waits for the protocol call in progress to return,
// because the worker looks at the flag only between calls.
PortMapper::~PortMapper() {
    close();
    if (worker_.joinable())
        worker_.join();
}

MappingStatus PortMapper::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void PortMapper::close() {
    std::lock_guard lock(mutex_);
    closeAsked_ = true;
    changed_.notify_all();
}

// It returns on either a settled phase or the timeout, and gives the status at that moment, so the
// caller checks the phase.
MappingStatus PortMapper::waitSettled(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return status_.phase != MappingPhase::opening; });
    return status_;
}

bool PortMapper::waitClosed(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [this] { return status_.phase == MappingPhase::closed; });
}

// The whole status is replaced; `notify_all` wakes the waits of the callers and those of the
// worker alike.
void PortMapper::publish(const MappingStatus& status) {
    std::lock_guard lock(mutex_);
    status_ = status;
    status_.detail = bounded(status_.detail);
    changed_.notify_all();
}

// True when close was asked, false when `until` came first; `time_point::max()` waits for the
// close alone.
bool PortMapper::waitForCloseOr(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [this] { return closeAsked_; });
}

// Tries each protocol in order and stops at the first reply that passes `checkRouterReply`. Each
// failure is ranked by `weight`, and `worst` starts at `noRouterAnswered`. With UPnP silent and
// NAT-PMP refusing, the result is `routerRefused` with the detail "UPnP: …; NAT-PMP: …".
bool PortMapper::openWithAny() {
    MappingFailure worst = MappingFailure::noRouterAnswered;
    std::string details;
    for (const auto& protocol : protocols_) {
        {
            std::lock_guard lock(mutex_);
            // Close asked between two protocols: it returns without publishing, and `run`'s wait
            // then returns at once and publishes `closed`.
            if (closeAsked_)
                return false;
        }
        const RouterProtocol::Outcome outcome = protocol->open(options_.port, options_.lease);
        std::string detail = outcome.detail;
        // An answer that carries no reply counts as a refusal, and silence as no answer; a
        // rejected reply takes the verdict's kind below.
        MappingFailure failure =
            outcome.answered ? MappingFailure::routerRefused : MappingFailure::noRouterAnswered;
        if (outcome.reply) {
            const ReplyVerdict verdict =
                checkRouterReply(*outcome.reply, options_.port, options_.lease);
            if (verdict.mapping) {
                // Remembered so that renewal and removal go to the same protocol that made the
                // mapping.
                active_ = protocol.get();
                MappingStatus open;
                open.phase = MappingPhase::open;
                open.publicAddress = verdict.mapping->publicAddress;
                open.publicPort = verdict.mapping->publicPort;
                open.protocol = protocol->protocol();
                open.lease = verdict.mapping->lease;
                open.detail = std::string(mappingProtocolName(open.protocol)) + ": forwarded";
                publish(open);
                return true;
            }
            // Whatever it made is no use to us: taken back.
            protocol->remove(options_.port);
            failure = verdict.failure;
            detail = verdict.reason;
        }
        if (weight(failure) > weight(worst))
            worst = failure;
        if (!details.empty())
            details += "; ";
        details += std::string(mappingProtocolName(protocol->protocol())) + ": " + detail;
    }
    MappingStatus failed;
    failed.phase = MappingPhase::failed;
    failed.failure = worst;
    failed.detail = details.empty() ? std::string("no way of asking a router") : details;
    publish(failed);
    return false;
}

void PortMapper::run() {
    // Copies the last status and changes only the phase, so the address and the detail stay
    // readable after the close.
    const auto finish = [this] {
        MappingStatus closed = status();
        closed.phase = MappingPhase::closed;
        publish(closed);
    };
    // No mapping exists, so there is nothing to renew or remove; only a close ends the wait.
    if (!openWithAny()) {
        waitForCloseOr(std::chrono::steady_clock::time_point::max());
        finish();
        return;
    }
    while (true) {
        const MappingStatus open = status();
        // Timed from the lease last published, which a renewal may have shortened.
        const auto renewAt = std::chrono::steady_clock::now() + renewalDelay(open.lease);
        // Close asked before the renewal came due: the mapping is removed through the protocol
        // that holds it.
        if (waitForCloseOr(renewAt)) {
            active_->remove(options_.port);
            finish();
            return;
        }
        const RouterProtocol::Outcome outcome = active_->renew(options_.port, options_.lease);
        std::optional<CheckedMapping> renewed;
        std::string why = outcome.detail;
        if (outcome.reply) {
            const ReplyVerdict verdict =
                checkRouterReply(*outcome.reply, options_.port, options_.lease);
            // When the reply is rejected, `why` becomes the verdict's reason; an accepted reply
            // leaves `why` unused.
            renewed = verdict.mapping;
            why = verdict.reason;
        }
        if (renewed) {
            // A new outside address (the provider changed it) is simply the one shown now.
            MappingStatus next = open;
            next.publicAddress = renewed->publicAddress;
            next.publicPort = renewed->publicPort;
            next.lease = renewed->lease;
            ++next.renewals;
            publish(next);
            continue;
        }
        // The router lost it or refuses it now: asked for anew, every protocol again.
        active_->remove(options_.port);
        active_ = nullptr;
        // A fresh status, so the phase is `opening`, the address empty and the renewal count zero;
        // `waitSettled` then waits once more.
        MappingStatus opening;
        opening.detail = "renewal failed: " + why;
        publish(opening);
        if (!openWithAny()) {
            waitForCloseOr(std::chrono::steady_clock::time_point::max());
            finish();
            return;
        }
    }
}

} // namespace quorvane::net
