/*
 * Turns a configuration value into printable enciphered text and back. Both directions share
 * ForEachBlock, which feeds 8-byte blocks to the cipher as two 32-bit halves; enciphering lays out
 * length, value and padding first, and deciphering checks them afterwards in reverse order.
 */
#include "framework/config/ValueCipher.h"

#include <cstdint>
#include <limits>

#include "framework/config/Base64.h"
#include "framework/config/BlowfishCipher.h"
#include "framework/object/QuennaException.h"

namespace quenna::config {
namespace {

constexpr size_t BlockSize = 8;
constexpr size_t LengthSize = 4;

uint32_t ReadLittleEndian(const std::string& bytes, size_t offset) {
    uint32_t word = 0;
    // The step through unsigned char matters: where char is signed, a byte of 0x80 would otherwise
    // widen to 0xFFFFFF80 and spoil the higher bytes.
    for (size_t i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return word;
}

void WriteLittleEndian(std::string& bytes, size_t offset, uint32_t word) {
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

template <class Operation>
void ForEachBlock(std::string& bytes, Operation&& operation) {
    // A tail shorter than a block would stay untouched, so both callers make sure the size is a
    // multiple of 8.
    for (size_t offset = 0; offset + BlockSize <= bytes.size(); offset += BlockSize) {
        uint32_t left = ReadLittleEndian(bytes, offset);
        uint32_t right = ReadLittleEndian(bytes, offset + 4);
        operation(left, right);
        WriteLittleEndian(bytes, offset, left);
        WriteLittleEndian(bytes, offset + 4, right);
    }
}

}  // namespace

std::string EncipherValue(std::string_view value, std::string_view key) {
    if (value.size() > std::numeric_limits<uint32_t>::max()) {
        throw ConfigurationException("The value is too long to encipher.", E_INVALIDARG);
    }
    const BlowfishCipher cipher(key);
    const size_t plainSize = LengthSize + value.size();
    // Always 1 to 8, never 0, so the last byte always tells the padding. "abc" gives 4 + 3 = 7
    // bytes and 1 of padding; "abcd" gives 8 bytes and a full 8 of padding, 16 in all.
    const size_t padding = BlockSize - plainSize % BlockSize;
    std::string bytes(plainSize + padding, static_cast<char>(padding));
    WriteLittleEndian(bytes, 0, static_cast<uint32_t>(value.size()));
    bytes.replace(LengthSize, value.size(), value);
    ForEachBlock(bytes, [&](uint32_t& left, uint32_t& right) { cipher.EncipherBlock(left, right); });
    return EncodeBase64(bytes);
}

std::optional<std::string> DecipherValue(std::string_view stored, std::string_view key) {
    std::optional<std::string> bytes = DecodeBase64(stored);
    // The test for empty also protects the read of the last byte below.
    if (!bytes.has_value() || bytes->empty() || bytes->size() % BlockSize != 0) return std::nullopt;
    const BlowfishCipher cipher(key);
    ForEachBlock(*bytes, [&](uint32_t& left, uint32_t& right) { cipher.DecipherBlock(left, right); });

    const auto padding = static_cast<unsigned char>(bytes->back());
    if (padding < 1 || padding > BlockSize) return std::nullopt;
    for (size_t i = bytes->size() - padding; i < bytes->size(); ++i) {
        if (static_cast<unsigned char>((*bytes)[i]) != padding) return std::nullopt;
    }
    const size_t plainSize = bytes->size() - padding;
    // One block with padding 6 leaves 2 bytes, too few for the length; without this test the
    // subtraction below would wrap around.
    if (plainSize < LengthSize) return std::nullopt;
    const uint32_t length = ReadLittleEndian(*bytes, 0);
    if (length > plainSize - LengthSize) return std::nullopt;
    return bytes->substr(LengthSize, length);
}

}  // namespace quenna::config
