#include "tests/support/TinyproxyInstance.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/LoopbackAddress.h"

namespace corvane::test {

int FreeLoopbackPort() {
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    if (socketFd < 0) throw std::runtime_error("no socket");
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof(address);
    const bool bound = bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(socketFd);
    if (!bound) throw std::runtime_error("no free port");
    return ntohs(address.sin_port);
}

bool AcceptsConnections(int port) {
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    if (socketFd < 0) return false;
    const sockaddr_in address = LoopbackAddress(port);
    const bool connected = connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(socketFd);
    return connected;
}

TinyproxyInstance::TinyproxyInstance(const std::string& user, const std::string& password) {
    // Another program may take the port between our look and tinyproxy's start.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOn(FreeLoopbackPort(), user, password)) return;
    }
    throw std::runtime_error("tinyproxy does not start:\n" + LogText());
}

TinyproxyInstance::~TinyproxyInstance() = default;

bool TinyproxyInstance::StartOn(int port, const std::string& user, const std::string& password) {
    const std::string configFile = directory_.File("tinyproxy.conf");
    {
        std::ofstream config(configFile);
        config << "Port " << port << "\n"
               << "Listen 127.0.0.1\n"
               << "Allow 127.0.0.1\n"
               << "Timeout 30\n"
               << "MaxClients 50\n"
               << "BasicAuth " << user << " " << password << "\n"
               << "LogLevel Connect\n"
               << "PidFile \"" << directory_.File("tinyproxy.pid") << "\"\n";
    }
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"tinyproxy", "-d", "-c", configFile},
                                              directory_.File("tinyproxy.log"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process_->Running()) return false;
        if (AcceptsConnections(port)) {
            port_ = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    process_->Stop();
    return false;
}

std::string TinyproxyInstance::LogText() const {
    std::ifstream log(directory_.File("tinyproxy.log"));
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

}  // namespace corvane::test
