#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

struct bf_key_st;

namespace quenna::config {

// The published Blowfish block cipher (16 rounds) on one 64-bit block given
// as its left and right 32-bit halves. The primitive comes from libcrypto;
// how the halves are read from bytes is the caller's choice.
class BlowfishCipher {
public:
    // The key's bytes as Blowfish's variable-length key: used cyclically,
    // bytes beyond the 72nd have no effect. An empty key throws
    // ConfigurationException (E_INVALIDARG).
    explicit BlowfishCipher(std::string_view key);
    ~BlowfishCipher();
    BlowfishCipher(const BlowfishCipher&) = delete;
    BlowfishCipher& operator=(const BlowfishCipher&) = delete;

    void EncipherBlock(uint32_t& left, uint32_t& right) const;
    void DecipherBlock(uint32_t& left, uint32_t& right) const;

private:
    std::unique_ptr<bf_key_st> schedule_;
};

}  // namespace quenna::config
