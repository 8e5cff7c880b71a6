#pragma once

#include <stdexcept>
#include <string>

#include "platform/WinTypes.h"

namespace quenna {

// The framework's exception: a message and the result code it stands for.
// Thrown inside a library only; interfaces turn it into its result code.
class QuennaException : public std::runtime_error {
public:
    QuennaException(const std::string& message, HRESULT result) : std::runtime_error(message), result_(result) {}

    HRESULT GetResult() const noexcept { return result_; }

private:
    HRESULT result_;
};

namespace config {
class ConfigurationException : public QuennaException {
public:
    using QuennaException::QuennaException;
};
}  // namespace config

namespace db {
class DatabaseException : public QuennaException {
public:
    using QuennaException::QuennaException;
};
}  // namespace db

namespace net {
class NetworkException : public QuennaException {
public:
    using QuennaException::QuennaException;
};
}  // namespace net

}  // namespace quenna
