// Run by home_routers.py inside the host's home: opens the game's port through the router
// with PortMapper and talks on standard output, one line per step:
//   status PHASE FAILURE ADDRESS PORT PROTOCOL SECONDS   once the mapper settles
//   ready                                               the UDP socket is bound
//   received TEXT from ADDRESS                          a datagram came (within --wait)
//   nothing received                                    none came
//   closed                                              after "close" on standard input
// Usage: port_mapping_probe PORT [--lease SECONDS] [--wait SECONDS] [--no-upnp] [--no-natpmp]
#include "net/port_mapping.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using namespace quorvane::net;
using namespace std::chrono_literals;

namespace {

// A value outside the listed cases gives "?". Each name is one word, so the status line splits on
// spaces; failureName below uses hyphens for the same reason.
const char* phaseName(MappingPhase phase) {
    switch (phase) {
    case MappingPhase::opening:
        return "opening";
    case MappingPhase::open:
        return "open";
    case MappingPhase::failed:
        return "failed";
    case MappingPhase::closed:
        return "closed";
    }
    return "?";
}

const char* failureName(MappingFailure failure) {
    switch (failure) {
    case MappingFailure::none:
        return "none";
    case MappingFailure::noRouterAnswered:
        return "no-router-answered";
    case MappingFailure::routerRefused:
        return "router-refused";
    case MappingFailure::noPublicAddress:
        return "no-public-address";
    }
    return "?";
}

// A datagram on `socket` within `wait`, printed; false when none came.
bool receiveOne(int socket, std::chrono::seconds wait) {
    pollfd readable{socket, POLLIN, 0};
    // The wait is turned into milliseconds for poll (20 s gives 20000). A result of 0 (timeout) or
    // below (error) both count as nothing received.
    if (poll(&readable, 1, static_cast<int>(wait.count() * 1000)) <= 0)
        return false;
    char buffer[256];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    // At most 255 bytes are read; a longer datagram is cut short, and the rest of it is lost.
    const ssize_t size = recvfrom(socket, buffer, sizeof buffer - 1, 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0)
        return false;
    std::string text(buffer, static_cast<std::size_t>(size));
    // Spaces and bytes outside printable ASCII become '?', so the text stays a single field on the
    // "received" line.
    for (char& c : text)
        if (c < 0x21 || c > 0x7E)
            c = '?';
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    std::cout << "received " << text << " from " << address << std::endl;
    return true;
}

} // namespace

// The exit status is 2 for a missing port or an unknown or incomplete flag, 1 when the socket
// cannot be made or bound, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    PortMapperOptions options;
    // `atoi` gives 0 for text that is not a number, and the cast keeps only the low 16 bits of the
    // value.
    options.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    std::chrono::seconds wait = 20s;
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        // A flag given without its value falls through to the final else and exits with 2.
        if (flag == "--lease" && i + 1 < argc)
            options.lease = std::chrono::seconds{std::atoi(argv[++i])};
        else if (flag == "--wait" && i + 1 < argc)
            wait = std::chrono::seconds{std::atoi(argv[++i])};
        else if (flag == "--no-upnp")
            options.useUpnp = false;
        else if (flag == "--no-natpmp")
            options.useNatPmp = false;
        else
            return 2;
    }

    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(options.port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // The socket is bound before the mapper starts, so the port is already held here when the
    // router opens it.
    if (udp < 0 || bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        std::perror("bind");
        return 1;
    }

    const auto started = std::chrono::steady_clock::now();
    PortMapper mapper(options);
    // The mapper gets at most 60 s to settle; `took` is then printed in seconds with millisecond
    // precision.
    const MappingStatus settled = mapper.waitSettled(60s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // An empty public address is printed as "-", so the status line always has the same number of
    // fields.
    std::cout << "status " << phaseName(settled.phase) << ' ' << failureName(settled.failure) << ' '
              << (settled.publicAddress.empty() ? "-" : settled.publicAddress) << ' '
              << settled.publicPort << ' ' << mappingProtocolName(settled.protocol) << ' '
              << took.count() / 1000.0 << std::endl;
    // The detail goes to standard error, so standard output keeps only the lines described above.
    std::cerr << "detail: " << settled.detail << std::endl;
    std::cout << "ready" << std::endl;
    if (!receiveOne(udp, wait))
        std::cout << "nothing received" << std::endl;

    std::string line;
    // Commands are read until "close" or the end of input; "renewals" prints the mapper's renewal
    // count, and any other line is ignored.
    while (std::getline(std::cin, line) && line != "close") {
        if (line == "renewals")
            std::cout << "renewals " << mapper.status().renewals << std::endl;
    }
    mapper.close();
    // The mapper is closed and given up to 30 s to finish; the result is printed as "closed" or
    // "not closed".
    std::cout << (mapper.waitClosed(30s) ? "closed" : "not closed") << std::endl;
    ::close(udp);
    return 0;
}
