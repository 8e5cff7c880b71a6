#pragma once

#include <string>

#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

// A self-signed certificate for one loopback address (127.0.0.1 unless
// told otherwise) and its key, made by openssl in a temporary folder when the
// object is made; nothing is kept afterwards.
class TestCertificate {
public:
    explicit TestCertificate(const std::string& address = "127.0.0.1");

    const std::string& CertificateFile() const { return certificateFile_; }
    const std::string& KeyFile() const { return keyFile_; }

private:
    TemporaryDirectory directory_;
    std::string certificateFile_;
    std::string keyFile_;
};

}  // namespace corvane::test
