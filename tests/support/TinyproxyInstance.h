#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

// A tinyproxy of our own on a free port of 127.0.0.1 that asks for Basic
// authentication, with its configuration and log in a temporary folder.
// It stops when the object goes.
class TinyproxyInstance {
public:
    TinyproxyInstance(const std::string& user, const std::string& password);
    ~TinyproxyInstance();

    int Port() const { return port_; }
    std::string LogText() const;

private:
    bool StartOn(int port, const std::string& user, const std::string& password);

    TemporaryDirectory directory_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

// A port of 127.0.0.1 that nothing listens on just now.
int FreeLoopbackPort();

// True once something accepts connections on the port of 127.0.0.1.
bool AcceptsConnections(int port);

}  // namespace corvane::test
