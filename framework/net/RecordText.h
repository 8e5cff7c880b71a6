#pragma once

#include <mutex>
#include <string>

#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace quenna::net {

// Text getter and clearing setter of a record field that its record's lock guards.
inline HRESULT GetLockedText(std::mutex& mutex, const std::string& field, char* buffer, int32_t size,
                             int32_t* length) {
    std::lock_guard<std::mutex> lock(mutex);
    return WriteText(field, buffer, size, length);
}

inline HRESULT SetLockedText(std::mutex& mutex, std::string& field, const char* text) {
    return RunGuarded([&] {
        std::string value = text != nullptr ? text : "";
        std::lock_guard<std::mutex> lock(mutex);
        field.swap(value);
        return S_OK;
    });
}

}  // namespace quenna::net
