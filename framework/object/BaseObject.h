#pragma once

#include <cstdint>

namespace quenna {

// Objects of this library alive now. Each library compiles this code in and
// keeps its own counter; there is no export that reads it.
int32_t LiveObjectCount();

// The root of every framework object: it keeps the library's live-object count.
class BaseObject {
public:
    BaseObject() noexcept;
    virtual ~BaseObject();

    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;
};

}  // namespace quenna
