#pragma once

#include <string>

#include "framework/object/IErrorInfo.h"

namespace quenna {

class ErrorInfoHelper {
public:
    // The description of info; "" for a null info or an empty description.
    // Throws QuennaException "Failed to get error." when the text cannot be read.
    static std::string GetDescription(IErrorInfo* info);
    // As GetDescription, but "" when the text cannot be read: for callers
    // that only log or pass the description on.
    static std::string GetDescriptionOrEmpty(IErrorInfo* info) noexcept;
};

}  // namespace quenna
