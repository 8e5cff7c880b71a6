#pragma once

#include <string>

#include "framework/object/IErrorInfo.h"

namespace quenna {

class ErrorInfoHelper {
public:
    // The description of info; "" for a null info or an empty description.
    // Throws QuennaException "Failed to get error." when the text cannot be read.
    static std::string GetDescription(IErrorInfo* info);
};

}  // namespace quenna
