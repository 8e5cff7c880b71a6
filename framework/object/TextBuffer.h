#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/WinTypes.h"

namespace quenna {

// The writing side of every text getter (char* buffer, int32_t length,
// int32_t* outLength). The size of a text is its byte count without the
// terminating zero.
//  - buffer null: outLength null gives E_POINTER, else *outLength = size.
//  - length below size: E_OUTOFMEMORY, nothing written.
//  - otherwise text and terminating zero are written (size + 1 bytes) and
//    *outLength = size when given.
HRESULT WriteText(std::string_view text, char* buffer, int32_t length, int32_t* outLength) noexcept;

// The reading side: asks a text getter for the size, then reads the text
// into `text`. getter is called as getter(char* buffer, int32_t length,
// int32_t* outLength), for example
//   ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetSource(b, n, o); }, source);
// On failure `text` is left empty and the getter's code is returned.
template <class Getter>
HRESULT ReadText(Getter&& getter, std::string& text) {
    text.clear();
    // The text may grow between the two calls; ask again a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        int32_t size = 0;
        HRESULT result = getter(nullptr, 0, &size);
        if (FAILED(result)) return result;
        if (size < 0) return E_UNEXPECTED;
        std::string read(static_cast<size_t>(size), '\0');
        int32_t written = 0;
        result = getter(read.data(), size, &written);
        if (result == E_OUTOFMEMORY) continue;
        if (FAILED(result)) return result;
        if (written >= 0 && written < size) read.resize(static_cast<size_t>(written));
        text = std::move(read);
        return result;
    }
    return E_OUTOFMEMORY;
}

}  // namespace quenna
