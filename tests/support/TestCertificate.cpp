#include "tests/support/TestCertificate.h"

#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace corvane::test {

TestCertificate::TestCertificate(const std::string& address)
    : certificateFile_(directory_.File("certificate.pem")), keyFile_(directory_.File("key.pem")) {
    const int exitCode = ChildProcess::Run(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         keyFile_, "-out", certificateFile_, "-days", "2", "-subj", "/CN=" + address, "-addext",
         "subjectAltName=IP:" + address},
        directory_.File("openssl.log"));
    if (exitCode != 0) throw std::runtime_error("openssl could not make a test certificate");
}

}  // namespace corvane::test
