// The two ways of asking a home router for a port: UPnP-IGD through miniupnpc, NAT-PMP through
// libnatpmp. Each returns what the router said, unchecked: the mapper checks it.
#include "net/join_code.h"
#include "net/port_mapping.h"

#include "net/endpoint.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>

#include <arpa/inet.h>
#include <sys/select.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quorvane::net {

namespace {

// The description the router is given for each mapping; only the UPnP add request carries one.
constexpr const char* mappingDescription = "Quorvane";

// A C string from a fixed buffer the library filled, never read past its end.
std::string fromBuffer(const char* buffer, std::size_t size) {
    // strnlen stops at the first zero or at `size`, so a buffer the library filled to its end
    // without a terminator gives `size` characters and nothing beyond.
    return std::string(buffer, strnlen(buffer, size));
}

// Reads a plain run of decimal digits from a router's text field. A sign, a space, empty text or
// more than 10 digits gives nothing. With ten digits at most the value stays below 10^10, well
// inside int64, so the loop cannot overflow: "3600" gives 3600, while "-1" and " 60" give nothing.
std::optional<std::int64_t> number(const std::string& text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The numeric code, followed by the library's words for it in parentheses when strupnperror
// returns any.
std::string upnpError(int code) {
    const char* text = strupnperror(code);
    return "error " + std::to_string(code) + (text ? std::string(" (") + text + ")" : "");
}

// Maps a UDP port through a UPnP internet gateway. open discovers the gateway and keeps its
// control URLs and our address toward it, and renew and remove reuse them. haveUrls_ marks that
// urls_ holds memory the library allocated, which forget frees.
class UpnpProtocol final : public RouterProtocol {
  public:
    explicit UpnpProtocol(std::chrono::milliseconds answerTimeout) : timeout_(answerTimeout) {}
    ~UpnpProtocol() override { forget(); }

    MappingProtocol protocol() const override { return MappingProtocol::upnp; }

    Outcome open(std::uint16_t port, std::chrono::seconds lease) override {
        // A second open starts over: the URLs of an earlier gateway are freed before discovery
        // fills them again.
        forget();
        Outcome outcome;
        int error = 0;
        // Discovery waits for the answer timeout in milliseconds, but never less than 100: a 50 ms
        // timeout gives 100, and 2000 ms gives 2000.
        const int delay = static_cast<int>(std::max<std::int64_t>(100, timeout_.count()));
        // Every kind of gateway searched for at once, so that silence costs one wait, not one
        // per kind.
        static const char* const kinds[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                            "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
                                            "urn:schemas-upnp-org:service:WANIPConnection:1",
                                            "urn:schemas-upnp-org:service:WANIPConnection:2",
                                            "urn:schemas-upnp-org:service:WANPPPConnection:1",
                                            nullptr};
        UPNPDev* devices = upnpDiscoverDevices(kinds, delay, nullptr, nullptr, UPNP_LOCAL_PORT_ANY,
                                               0, 2, &error, 1);
        if (!devices) {
            outcome.detail = "no device answered the discovery";
            return outcome;
        }
        // A device did answer. Only the case where none of the devices is a gateway turns this
        // back to unanswered, below.
        outcome.answered = true;
        char lanAddress[64] = {};
        // Fills urls_ and data_ and writes our LAN address toward the device. The result picks the
        // case below: 0 means none, 1 means a connected gateway is used, 2 means it reports not
        // connected, and any other value means a device that is no gateway.
        const int found = UPNP_GetValidIGD(devices, &urls_, &data_, lanAddress, sizeof lanAddress);
        freeUPNPDevlist(devices);
        if (found == 0) {
            outcome.answered = false;
            outcome.detail = "no internet gateway among the devices that answered";
            return outcome;
        }
        // Set for every non-zero result, since urls_ then holds the library's allocations; each
        // failing case below calls forget to free them at once.
        haveUrls_ = true;
        if (found != 1) {
            outcome.detail = found == 2 ? "the router says it is not connected"
                                        : "the device that answered is no internet gateway";
            forget();
            return outcome;
        }
        // Every mapping names this address as its inside client, and the read-back in ask compares
        // the router's entry with it. Text that parseDottedAddress rejects ends the attempt.
        lanAddress_ = fromBuffer(lanAddress, sizeof lanAddress);
        if (!parseDottedAddress(lanAddress_)) {
            outcome.detail = "no local address of ours toward the router";
            forget();
            return outcome;
        }
        return ask(port, lease);
    }

    Outcome renew(std::uint16_t port, std::chrono::seconds lease) override {
        // With no gateway from open, whether none was found or it was removed since, nothing is
        // asked and the outcome stays unanswered.
        if (!haveUrls_) {
            Outcome outcome;
            outcome.detail = "no router found";
            return outcome;
        }
        return ask(port, lease);
    }

    void remove(std::uint16_t port) override {
        if (!haveUrls_)
            return;
        const std::string portText = std::to_string(port);
        // The result of the deletion is not looked at. The URLs are freed either way, so until
        // open runs again a later renew reports that no router was found.
        UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, portText.c_str(), "UDP",
                               nullptr);
        forget();
    }

  private:
    // Asks for the outside address first and the mapping second. Any failure here still counts as
    // answered, with the reason in detail and no reply.
    Outcome ask(std::uint16_t port, std::chrono::seconds lease) {
        Outcome outcome;
        outcome.answered = true;
        char external[40] = {};
        int result = UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, external);
        if (result != UPNPCOMMAND_SUCCESS) {
            outcome.detail = "no outside address: " + upnpError(result);
            return outcome;
        }
        const std::string portText = std::to_string(port);
        const std::string leaseText = std::to_string(lease.count());
        // The outside and inside ports are the same number, and the lease is sent as seconds in
        // text: a lease of 3600 s goes as "3600".
        result = UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, portText.c_str(),
                                     portText.c_str(), lanAddress_.c_str(), mappingDescription,
                                     "UDP", nullptr, leaseText.c_str());
        if (result != UPNPCOMMAND_SUCCESS) {
            outcome.detail = "the mapping was refused: " + upnpError(result);
            return outcome;
        }
        // What was asked for stands unless the read-back says otherwise. When the read-back itself
        // fails, the reply keeps privatePort equal to port and states no lease.
        RouterReply reply;
        reply.publicAddress = fromBuffer(external, sizeof external);
        reply.publicPort = port;
        reply.privatePort = port;
        // Read back: the router's own view of where the port now leads.
        char client[40] = {}, inside[16] = {}, description[96] = {}, enabled[8] = {},
             duration[24] = {};
        result = UPNP_GetSpecificPortMappingEntry(urls_.controlURL, data_.first.servicetype,
                                                  portText.c_str(), "UDP", nullptr, client, inside,
                                                  description, enabled, duration);
        if (result == UPNPCOMMAND_SUCCESS) {
            // An entry naming a client other than our LAN address means the port leads elsewhere,
            // so no reply is given. The router's text passes through printable before it goes into
            // the detail.
            if (fromBuffer(client, sizeof client) != lanAddress_) {
                outcome.detail = "the port leads to another machine (" +
                                 printable(fromBuffer(client, sizeof client)) + ")";
                return outcome;
            }
            // An inside port that is not plain digits becomes -1, which is no port number.
            reply.privatePort = number(fromBuffer(inside, sizeof inside)).value_or(-1);
            const std::optional<std::int64_t> left = number(fromBuffer(duration, sizeof duration));
            if (left && *left > 0)
                reply.leaseSeconds = *left; // 0 would be a lease without end: not stated
        }
        outcome.reply = reply;
        return outcome;
    }

    // Frees the library's URLs only when they were filled, then clears them and data_, so a second
    // call, or a call before any open, frees nothing again.
    void forget() {
        if (haveUrls_)
            FreeUPNPUrls(&urls_);
        haveUrls_ = false;
        urls_ = {};
        data_ = {};
    }

    std::chrono::milliseconds timeout_;
    UPNPUrls urls_{};
    IGDdatas data_{};
    bool haveUrls_ = false;
    std::string lanAddress_;
};

// Maps a UDP port through NAT-PMP at the default gateway. open sets up the library's socket, renew
// reuses it, and remove asks for a zero lifetime and then closes it. haveSocket_ marks that
// natpmp_ holds an open socket.
class NatPmpProtocol final : public RouterProtocol {
  public:
    explicit NatPmpProtocol(std::chrono::milliseconds answerTimeout) : timeout_(answerTimeout) {}
    ~NatPmpProtocol() override { closeSocket(); }

    MappingProtocol protocol() const override { return MappingProtocol::natpmp; }

    Outcome open(std::uint16_t port, std::chrono::seconds lease) override {
        closeSocket();
        Outcome outcome;
        // The zero arguments let the library find the default gateway itself. If that fails
        // nothing has been sent, and the outcome stays unanswered.
        if (initnatpmp(&natpmp_, 0, 0) != 0) {
            outcome.detail = "no default gateway";
            return outcome;
        }
        haveSocket_ = true;
        return ask(port, lease);
    }

    Outcome renew(std::uint16_t port, std::chrono::seconds lease) override {
        if (!haveSocket_) {
            Outcome outcome;
            outcome.detail = "no router found";
            return outcome;
        }
        return ask(port, lease);
    }

    void remove(std::uint16_t port) override {
        if (!haveSocket_)
            return;
        // A lifetime of 0 removes the mapping; the answer is waited for, within the bound.
        if (sendnewportmappingrequest(&natpmp_, NATPMP_PROTOCOL_UDP, port, 0, 0) >= 0) {
            natpmpresp_t response{};
            await(NATPMP_RESPTYPE_UDPPORTMAPPING, response);
        }
        closeSocket();
    }

  private:
    // Sends two requests in turn on the same socket. await filters answers by type, so a late
    // answer to the address request cannot be taken for the mapping answer.
    Outcome ask(std::uint16_t port, std::chrono::seconds lease) {
        Outcome outcome;
        natpmpresp_t response{};
        if (sendpublicaddressrequest(&natpmp_) < 0) {
            outcome.detail = "could not send to the router";
            return outcome;
        }
        int result = await(NATPMP_RESPTYPE_PUBLICADDRESS, response);
        if (result != 0) {
            // Silence, or an unreachable port, leaves answered false; a result code from the
            // router sets it true.
            outcome.answered = answeredBy(result);
            outcome.detail = "no outside address: " + why(result);
            return outcome;
        }
        outcome.answered = true;
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &response.pnu.publicaddress.addr, address, sizeof address);
        RouterReply reply;
        reply.publicAddress = fromBuffer(address, sizeof address);

        // The lease is capped at the largest signed 32-bit value so that the cast cannot wrap; a
        // lease of 3600 s stays 3600.
        const auto lifetime = static_cast<std::uint32_t>(
            std::min<std::int64_t>(lease.count(), std::int64_t{0x7FFFFFFF}));
        // The same port is asked for outside and inside. The router's answer carries the ports it
        // actually mapped.
        if (sendnewportmappingrequest(&natpmp_, NATPMP_PROTOCOL_UDP, port, port, lifetime) < 0) {
            outcome.detail = "could not send to the router";
            return outcome;
        }
        response = {};
        result = await(NATPMP_RESPTYPE_UDPPORTMAPPING, response);
        if (result != 0) {
            outcome.detail = "the mapping was refused: " + why(result);
            return outcome;
        }
        // The router's own ports and lifetime go into the reply as they came, even where they
        // differ from the request; the mapper checks them.
        reply.privatePort = response.pnu.newportmapping.privateport;
        reply.publicPort = response.pnu.newportmapping.mappedpublicport;
        reply.leaseSeconds = response.pnu.newportmapping.lifetime;
        outcome.reply = reply;
        return outcome;
    }

    // Reads answers (the library resends on its own schedule) until one of `type` comes, an
    // error, or the bound. 0 when answered; else the library's error or NATPMP_TRYAGAIN.
    int await(std::uint16_t type, natpmpresp_t& response) {
        // One deadline covers the whole wait, however many unrelated answers or resends come
        // before it.
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        while (true) {
            const int result = readnatpmpresponseorretry(&natpmp_, &response);
            if (result == 0 && response.type == type)
                return 0;
            if (result != 0 && result != NATPMP_TRYAGAIN)
                return result;
            // Another answer (a late one to an earlier request) or none yet: waited for.
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return NATPMP_TRYAGAIN;
            timeval retry{};
            getnatpmprequesttimeout(&natpmp_, &retry);
            // The wait is the time left, shortened to the time until the library's next resend
            // when that is not negative. With 2000 ms left and a resend due in 250 ms, select
            // waits 250 ms, and the next read resends.
            auto wait = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
            const std::chrono::microseconds untilRetry{std::int64_t{retry.tv_sec} * 1000000 +
                                                       retry.tv_usec};
            if (untilRetry.count() >= 0 && untilRetry < wait)
                wait = untilRetry;
            timeval limit{static_cast<time_t>(wait.count() / 1000000),
                          static_cast<suseconds_t>(wait.count() % 1000000)};
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(natpmp_.s, &readable);
            // Whether the socket became readable or the limit passed, the loop reads again. An
            // interrupted select simply loops; any other failure is reported as a receive error.
            if (select(natpmp_.s + 1, &readable, nullptr, nullptr, &limit) < 0 && errno != EINTR)
                return NATPMP_ERR_RECVFROM;
        }
    }

    // Whether an error means a router answered (with a result code) rather than silence or
    // "port unreachable".
    static bool answeredBy(int result) {
        // These are the codes a router sends back in its answer. NATPMP_TRYAGAIN (no answer in
        // time) and NATPMP_ERR_RECVFROM fall outside them and count as no answer.
        return result == NATPMP_ERR_UNSUPPORTEDVERSION || result == NATPMP_ERR_UNSUPPORTEDOPCODE ||
               result == NATPMP_ERR_UNDEFINEDERROR || result == NATPMP_ERR_NOTAUTHORIZED ||
               result == NATPMP_ERR_NETWORKFAILURE || result == NATPMP_ERR_OUTOFRESOURCES;
    }

    // Words for the outcome's detail; any code without words of its own reads as "error" followed
    // by the number.
    static std::string why(int result) {
        switch (result) {
        case NATPMP_TRYAGAIN:
            return "no answer";
        case NATPMP_ERR_RECVFROM:
            return "nothing listens on the router";
        case NATPMP_ERR_NOTAUTHORIZED:
            return "not authorised";
        case NATPMP_ERR_NETWORKFAILURE:
            return "the router has no outside network";
        case NATPMP_ERR_OUTOFRESOURCES:
            return "the router is out of mappings";
        default:
            return "error " + std::to_string(result);
        }
    }

    // Closes the socket only when open made one, then clears the library state, so renew and
    // remove find no router until open runs again.
    void closeSocket() {
        if (haveSocket_)
            closenatpmp(&natpmp_);
        haveSocket_ = false;
        natpmp_ = {};
    }

    std::chrono::milliseconds timeout_;
    natpmp_t natpmp_{};
    bool haveSocket_ = false;
};

} // namespace

// The answer timeout bounds each wait for a router: discovery for UPnP, and each await for
// NAT-PMP.
std::unique_ptr<RouterProtocol> makeUpnpProtocol(std::chrono::milliseconds answerTimeout) {
    return std::make_unique<UpnpProtocol>(answerTimeout);
}

std::unique_ptr<RouterProtocol> makeNatPmpProtocol(std::chrono::milliseconds answerTimeout) {
    return std::make_unique<NatPmpProtocol>(answerTimeout);
}

} // namespace quorvane::net
