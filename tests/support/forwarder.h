#pragma once

#include <atomic>
#include <thread>

namespace varnok::test {

// A TCP port on 127.0.0.1 that forwards every new connection to a target
// port, which can change while connections are open: what a virtual
// address that failed over to another server looks like to a client.
// Connections already made stay with the server they reached.
class TcpForwarder {
public:
    explicit TcpForwarder(int targetPort);
    ~TcpForwarder();
    TcpForwarder(const TcpForwarder &) = delete;
    TcpForwarder &operator=(const TcpForwarder &) = delete;

    int port() const { return m_port; }
    void retarget(int targetPort) { m_target = targetPort; }

private:
    void loop();
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    std::atomic<int> m_target;
    std::thread m_thread;
};

} // namespace varnok::test
