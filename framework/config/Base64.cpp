/*
 * Converts between raw bytes and Base64 text, three bytes to four characters at a time, through a
 * 24-bit group held in an integer. Encoding cuts the group into four 6-bit indexes into the
 * alphabet; decoding looks the characters up again and rebuilds the group. The decoder accepts
 * only what the encoder would write, so a byte string has exactly one valid text.
 */
#include "framework/config/Base64.h"

#include <cstdint>

namespace quenna::config {
namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for any other.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
        // The step through unsigned char stops a byte of 0x80 or more from being sign-extended
        // over the rest of the group.
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (count > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (count > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += Alphabet[(group >> 18) & 0x3F];
        text += Alphabet[(group >> 12) & 0x3F];
        // Missing bytes count as zero bits and show as padding: "Ma" is 0x4D6100, which gives
        // "TWE=".
        text += count > 1 ? Alphabet[(group >> 6) & 0x3F] : '=';
        text += count > 2 ? Alphabet[group & 0x3F] : '=';
    }
    return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Empty text passes this test, skips the loop and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        int padding = 0;
        // Only the end of the last group may hold padding. An "=" elsewhere is looked up like any
        // character and rejected.
        if (lastGroup && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            int sextet = 0;
            if (k < 4 - static_cast<size_t>(padding)) {
                sextet = SextetOf(text[i + k]);
                if (sextet < 0) return std::nullopt;
            }
            // A padded place shifts in zeros. "TWE=" gives 0x4D6100 and passes the check below,
            // while "TWF=" gives 0x4D6140 and fails on the leftover 0x40.
            group = (group << 6) | static_cast<uint32_t>(sextet);
        }
        // A canonical encoder leaves the bits under the padding zero.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
        bytes += static_cast<char>((group >> 16) & 0xFF);
        if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(group & 0xFF);
    }
    return bytes;
}

}  // namespace quenna::config
