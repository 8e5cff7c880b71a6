#include "framework/config/BlowfishCipher.h"

#include <openssl/blowfish.h>

#include "framework/object/QuennaException.h"

namespace quenna::config {
namespace {

static_assert(sizeof(BF_LONG) == sizeof(uint32_t), "a Blowfish half is 32 bits");

// libcrypto 3 marks its word-level Blowfish calls deprecated in favour of the
// EVP interface, whose Blowfish needs the legacy provider and reads the
// halves of a block big-endian. Stored values read them little-endian, which
// the word calls take directly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void RunKeySchedule(BF_KEY* schedule, const unsigned char* key, int length) { BF_set_key(schedule, length, key); }
void EncipherWords(BF_LONG* block, const BF_KEY* schedule) { BF_encrypt(block, schedule); }
void DecipherWords(BF_LONG* block, const BF_KEY* schedule) { BF_decrypt(block, schedule); }
#pragma GCC diagnostic pop

}  // namespace

BlowfishCipher::BlowfishCipher(std::string_view key) : schedule_(std::make_unique<bf_key_st>()) {
    if (key.empty()) throw ConfigurationException("The encryption key is empty.", E_INVALIDARG);
    // Only the first 72 bytes reach the key schedule; the cap also keeps the length an int.
    constexpr size_t MaximumKeyBytes = (BF_ROUNDS + 2) * 4;
    const size_t length = key.size() < MaximumKeyBytes ? key.size() : MaximumKeyBytes;
    RunKeySchedule(schedule_.get(), reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(length));
}

BlowfishCipher::~BlowfishCipher() = default;

void BlowfishCipher::EncipherBlock(uint32_t& left, uint32_t& right) const {
    BF_LONG block[2] = {left, right};
    EncipherWords(block, schedule_.get());
    left = block[0];
    right = block[1];
}

void BlowfishCipher::DecipherBlock(uint32_t& left, uint32_t& right) const {
    BF_LONG block[2] = {left, right};
    DecipherWords(block, schedule_.get());
    left = block[0];
    right = block[1];
}

}  // namespace quenna::config
