/*
 * Forwards loopback TCP connections to a changeable target port on one background thread. The
 * constructor binds a system-chosen port and starts loop, which polls a stop pipe, the listening
 * socket and every open connection end, copying bytes between paired ends. The destructor writes
 * to the pipe to end the loop and joins the thread before closing the descriptors.
 */
#include "tests/support/forwarder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace varnok::test {

namespace {

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed connect the descriptor is closed and -1 returned; a failed socket() already
    // yields -1.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TcpForwarder::TcpForwarder(int targetPort) : m_target(targetPort) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the address lets the system pick; getsockname reads back which one, and m_port
    // stays 0 if any step fails.
    socklen_t n = sizeof a;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::listen(m_listen, 16) == 0 &&
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        m_port = ntohs(a.sin_port);
    if (::pipe(m_stop) != 0)
        m_stop[0] = m_stop[1] = -1;
    m_thread = std::thread([this] { loop(); });
}

TcpForwarder::~TcpForwarder() {
    if (m_stop[1] >= 0 && ::write(m_stop[1], "x", 1) < 0) {
    }
    m_thread.join();
    for (int fd : {m_listen, m_stop[0], m_stop[1]})
        if (fd >= 0)
            ::close(fd);
}

void TcpForwarder::loop() {
    // Both directions are stored, so either end finds its partner.
    std::map<int, int> peer; // each end of a forwarded connection to the other
    for (;;) {
        std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto &[fd, other] : peer)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            // The target is read for each accepted connection, so retarget changes only new
            // connections.
            const int server = client >= 0 ? connectTo(m_target) : -1;
            if (server >= 0) {
                peer[client] = server;
                peer[server] = client;
            } else if (client >= 0) {
                ::close(client);
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // An end whose pair was closed earlier in this pass is no longer in peer and is
            // skipped.
            if (!fds[i].revents || !peer.count(fds[i].fd))
                continue;
            char buffer[16384];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            const int other = peer[fds[i].fd];
            // End of file, a read error or a short write closes both ends and drops the pair.
            if (got <= 0 || ::write(other, buffer, size_t(got)) != got) {
                peer.erase(fds[i].fd);
                peer.erase(other);
                ::close(fds[i].fd);
                ::close(other);
            }
        }
    }
    // Each pair has both ends as keys, so this closes every open socket once.
    for (const auto &[fd, other] : peer)
        ::close(fd);
}

} // namespace varnok::test
