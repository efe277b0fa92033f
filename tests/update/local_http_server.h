// A small HTTP server on 127.0.0.1 for the update check's tests. It listens on
// an ephemeral port, reads each request head, records it and hands the
// connection to the test's handler on a thread of its own. It stops when it is
// destroyed, and by itself after maxLifetime in any case; every wait in it is
// bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvane::update::testing {

class LocalHttpServer {
  public:
    using Clock = std::chrono::steady_clock;

    // What the handler may use of its connection.
    class Connection {
      public:
        Connection(int fd, const LocalHttpServer& server) : fd_(fd), server_(server) {}

        // Sends all of data; false once the client has gone or the server stops.
        bool send(std::string_view data) const {
            while (!data.empty()) {
                if (server_.stopping()) {
                    return false;
                }
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 50) <= 0) {
                    continue;
                }
                const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
                if (n <= 0) {
                    return false;
                }
                data.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        }

        // Sends nothing and waits until the client closes or the server stops.
        void hold() const {
            char buffer[256];
            while (!server_.stopping()) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && ::recv(fd_, buffer, sizeof buffer, 0) <= 0) {
                    return;
                }
            }
        }

        bool stopping() const { return server_.stopping(); }

      private:
        int fd_;
        const LocalHttpServer& server_;
    };

    using Handler = std::function<void(Connection&)>;

    static constexpr std::chrono::seconds maxLifetime{30};

    // backlog 0 and accept == false make a listener whose queue fills at once,
    // for waiting on a connect that never completes.
    explicit LocalHttpServer(Handler handler, bool accept = true, int backlog = 16)
        : handler_(std::move(handler)), deadline_(Clock::now() + maxLifetime) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) {
            throw std::runtime_error("socket");
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, backlog) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("bind/listen");
        }
        port_ = ntohs(address.sin_port);
        if (accept) {
            acceptor_ = std::thread([this] { acceptLoop(); });
        }
    }

    ~LocalHttpServer() {
        stop_.store(true);
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        for (std::thread& t : connections_) {
            t.join();
        }
        ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    bool stopping() const { return stop_.load() || Clock::now() > deadline_; }

    // The request heads received so far, each up to its blank line.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Waits (bounded) until a request head has arrived.
    bool waitForRequest(std::chrono::milliseconds timeout) const {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            if (!requests().empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

  private:
    void acceptLoop() {
        while (!stopping()) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    void serve(int fd) {
        std::string head;
        char buffer[1024];
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            if (stopping() || Clock::now() > until) {
                return;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos) {
            return;
        }
        head.resize(end + 4);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
        }
        Connection connection(fd, *this);
        handler_(connection);
    }

    Handler handler_;
    Clock::time_point deadline_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_; // touched by the acceptor only, joined after it
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// A handler that answers with fixed bytes and closes.
inline LocalHttpServer::Handler answer(std::string bytes) {
    return [bytes = std::move(bytes)](LocalHttpServer::Connection& c) { c.send(bytes); };
}

// A 200 page with Content-Length.
inline std::string okPage(std::string_view body, std::string_view extraHeaders = {}) {
    std::string r = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ";
    r += std::to_string(body.size());
    r += "\r\n";
    r += extraHeaders;
    r += "\r\n";
    r += body;
    return r;
}

} // namespace quorvane::update::testing
