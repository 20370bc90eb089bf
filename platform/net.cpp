/*
 * Opens listening TCP sockets and writes socket addresses as text. ListenOn resolves the host,
 * tries each address found in turn and returns the first socket that both binds and listens; the
 * caller then owns that descriptor. AddressText builds on HostText and adds the port.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/error.h"

namespace quern {

int ListenOn(const std::string& host, int port, MessageId failure, int& boundPort) {
    addrinfo hints{};
    // Either IPv4 or IPv6 will do, and the service is a plain number, so no service name is looked
    // up.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const std::string shown = host + ":" + service;
    if (const int err = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); err != 0)
        throw QuernError(failure, {{"address", shown}, {"reason", ::gai_strerror(err)}});
    // Frees the address list on each way out, the return inside the loop and the final throw
    // alike.
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(found, ::freeaddrinfo);
    int lastError = 0;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // A restart may take the port its predecessor's closed connections still hold; a
        // second server that listens on it is refused all the same (no SO_REUSEPORT).
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The system's longest queue of connections not yet accepted: a burst of clients
        // waits there rather than having its connections dropped and tried again a second
        // later.
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            // The port is asked back from the system because with port 0 it is known only after
            // the bind. It comes in network byte order, hence ntohs.
            sockaddr_storage bound{};
            socklen_t len = sizeof bound;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
            boundPort = bound.ss_family == AF_INET6
                            ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                            : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
            return fd;
        }
        // Saved before close, which may change errno. If no address works, the error raised gives
        // the reason of the last one tried.
        lastError = errno;
        ::close(fd);
    }
    throw QuernError(failure, {{"address", shown}, {"reason", std::strerror(lastError)}});
}

std::string HostText(const sockaddr_storage& addr) {
    // An address of another family keeps the "?", and AddressText then shows it as "[?]:0".
    char host[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
    } else if (addr.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
    }
    return host;
}

std::string AddressText(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
        return HostText(addr) + ":" + std::to_string(ntohs(in.sin_port));
    }
    int port = 0;
    if (addr.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    return "[" + HostText(addr) + "]:" + std::to_string(port);
}

}  // namespace quern
