/*
 * Checks the chain that turns a configuration text into a stored one: a Blowfish block cipher, a
 * strict Base64 coder, and the value cipher that combines them. The block cipher and the Base64
 * coder are first held to fixed vectors on their own. The value cipher tests then use both as
 * tools, either to open a stored text and look at its plain block, or to build a block by hand and
 * have it deciphered. Refusal of a stored text shows as an empty optional, while an empty Blowfish
 * key throws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "framework/config/Base64.h"
#include "framework/config/BlowfishCipher.h"
#include "framework/config/ValueCipher.h"
#include "framework/object/QuennaException.h"

namespace {

using quenna::config::BlowfishCipher;
using quenna::config::DecipherValue;
using quenna::config::DecodeBase64;
using quenna::config::EncipherValue;
using quenna::config::EncodeBase64;

// Turns two digits at a time into one byte, so "F0E1" gives F0 and E1. Writing the loop test as i
// + 1 < size keeps it from wrapping on an empty string and leaves out an odd last digit.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Reads eight hex digits, one 32-bit half block. With 16-digit vectors, offset 0 gives the left
// half and offset 8 the right.
uint32_t HexWord(const std::string& hex, size_t offset) {
    return static_cast<uint32_t>(std::stoul(hex.substr(offset, 8), nullptr, 16));
}

// The published test vectors give blocks as big-endian hexadecimal: the
// first eight digits are the left half, the last eight the right half.
TEST(BlowfishCipher, MatchesThePublishedTestVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        // Variable key lengths over one plain block.
        {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
        {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
        {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
        {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
        {"F0E1D2C3B4A5968778695A4B", "FEDCBA9876543210", "9409DA87A90F6BF2"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(std::string("key ") + v.key);
        const BlowfishCipher cipher(FromHex(v.key));
        uint32_t left = HexWord(v.plain, 0);
        uint32_t right = HexWord(v.plain, 8);
        // Both calls replace left and right in place. The decipher step therefore starts from the
        // cipher words just checked and must lead back to the plain ones.
        cipher.EncipherBlock(left, right);
        EXPECT_EQ(HexWord(v.cipher, 0), left);
        EXPECT_EQ(HexWord(v.cipher, 8), right);
        cipher.DecipherBlock(left, right);
        EXPECT_EQ(HexWord(v.plain, 0), left);
        EXPECT_EQ(HexWord(v.plain, 8), right);
    }
    // A text key longer than the 56 bytes of the usual limit is taken as it is.
    const BlowfishCipher alphabet("abcdefghijklmnopqrstuvwxyz");
    uint32_t left = 0x424C4F57;  // "BLOWFISH"
    uint32_t right = 0x46495348;
    alphabet.EncipherBlock(left, right);
    EXPECT_EQ(0x324ED0FEu, left);
    EXPECT_EQ(0xF413A203u, right);
}

// Blowfish mixes its key into 18 words of 4 bytes, 72 bytes in all, repeating a shorter key. Byte
// 73 therefore has no effect.
TEST(BlowfishCipher, UsesTheFirst72KeyBytesAndRefusesAnEmptyKey) {
    std::string key73;
    // The bytes run from '!' to 'i', all different, so a change in which bytes are used shows in
    // the result.
    for (int i = 0; i < 73; ++i) key73 += static_cast<char>('!' + i);
    const auto encipher = [](const std::string& key) {
        uint32_t left = 1;
        uint32_t right = 2;
        BlowfishCipher(key).EncipherBlock(left, right);
        // Packs both halves into one 64-bit value so that a single comparison covers the whole
        // block. The cast has to come before the shift, as shifting a 32-bit value by 32 is
        // undefined.
        return (static_cast<uint64_t>(left) << 32) | right;
    };
    EXPECT_EQ(encipher(key73.substr(0, 72)), encipher(key73));
    // With 71 bytes the key starts over one place earlier: the 72nd byte mixed in is '!' instead
    // of 'h'. This proves that the last byte within the limit counts.
    EXPECT_NE(encipher(key73.substr(0, 71)), encipher(key73.substr(0, 72)));
    EXPECT_THROW(BlowfishCipher(""), quenna::config::ConfigurationException);
}

TEST(Base64, EncodesAndDecodesExactly) {
    // The rows cover each remainder of length by three, which decides between no, one and two '='
    // signs. The last two rows bring in '/' and '+', the two alphabet characters that are neither
    // letters nor digits.
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
        {"\xfb\xef", "++8="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, EncodeBase64(c.bytes)) << c.text;
        EXPECT_EQ(std::optional<std::string>(c.bytes), DecodeBase64(c.text)) << c.text;
    }
    // Built separately because it contains a zero byte, which would end a C string like those in
    // the table.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(std::optional<std::string>(all), DecodeBase64(EncodeBase64(all)));
}

// Beyond wrong lengths, misplaced '=' and foreign characters, the decoder refuses leftover bits
// that are not zero. "Zg==" is "f"; "Zh==" has the same eight data bits, but 'h' is 33 (100001),
// so one of the four unused bits is set. Accepting it would give one value two spellings.
TEST(Base64, RefusesTextNoEncoderWrites) {
    for (const char* text : {"Zg=", "Zm9", "Zg", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n", "Zm 9v", "Zm9-", "Zm9_",
                             "Zh==", "Zm9=", "Zm8=="}) {
        EXPECT_EQ(std::nullopt, DecodeBase64(text)) << '"' << text << '"';
    }
}

// Repeats the alphabet, so length 28 ends in "zab". The text is predictable and contains no zero
// byte.
std::string TextOfLength(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(ValueCipher, StoredFormHasWholeBlocksInBase64) {
    // 4 length bytes + the text + 1 to 8 padding bytes, in 8-byte blocks, then Base64.
    const struct {
        // Text that fills a block still gets padding. Length 3 makes 4 + 3 + 1 = 8 bytes, or 12
        // characters; length 4 already fills 8 bytes, so a whole block of padding follows and 16
        // bytes give 24 characters.
        size_t textLength;
        size_t storedLength;
        size_t padCharacters;
    } cases[] = {
        {0, 12, 1}, {1, 12, 1}, {3, 12, 1}, {4, 24, 2}, {11, 24, 2}, {12, 32, 0}, {20, 44, 1},
    };
    for (const auto& c : cases) {
        const std::string stored = EncipherValue(TextOfLength(c.textLength), "key");
        EXPECT_EQ(c.storedLength, stored.size()) << c.textLength;
        // Counts the trailing '=' signs: with 12 characters and the last other one at index 10, 12
        // - 10 - 1 = 1.
        EXPECT_EQ(c.padCharacters, stored.size() - stored.find_last_not_of('=') - 1) << c.textLength;
    }
}

TEST(ValueCipher, PlainBlocksAreLengthTextAndPaddingWithLittleEndianHalves) {
    // One block: length 1 (little-endian), "A", three bytes of value 3.
    const std::string stored = EncipherValue("A", "secret");
    const std::optional<std::string> cipherBytes = DecodeBase64(stored);
    ASSERT_TRUE(cipherBytes.has_value());
    // The lambda below reads offsets 0 to 7 without a range check, so the test has to stop here
    // unless there are exactly eight bytes.
    ASSERT_EQ(8u, cipherBytes->size());
    // Builds a word with its lowest byte first. The cast to unsigned char matters where char is
    // signed: byte 80 would otherwise widen to FFFFFF80 and overwrite the higher bytes.
    const auto word = [&](size_t offset) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>((*cipherBytes)[offset + i])) << (8 * i);
        return value;
    };
    uint32_t left = word(0);
    uint32_t right = word(4);
    BlowfishCipher("secret").DecipherBlock(left, right);
    EXPECT_EQ(0x00000001u, left);   // bytes 01 00 00 00
    EXPECT_EQ(0x03030341u, right);  // bytes 41 03 03 03
}

TEST(ValueCipher, RoundTripsEveryTextUnderEveryKeyLength) {
    // Lengths 7, 8 and 9 lie around the block size. The text with a zero byte gives its length
    // explicitly, since a plain literal would end at "a".
    const std::string texts[] = {"",
                                 "x",
                                 TextOfLength(7),
                                 TextOfLength(8),
                                 TextOfLength(9),
                                 "pass word with blanks",
                                 "\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC\xE3\x83\x89",
                                 std::string("a\0b", 3),
                                 TextOfLength(300)};
    std::string key73;
    // Key bytes 80 to C8 are negative where char is signed, so sign extension while mixing in the
    // key would matter here.
    for (int i = 0; i < 73; ++i) key73 += static_cast<char>(0x80 + i);
    const std::string keys[] = {"k", "A1b2C3d4E5f6", key73.substr(0, 72), key73};
    for (const std::string& key : keys) {
        for (const std::string& text : texts) {
            SCOPED_TRACE("key of " + std::to_string(key.size()) + " bytes, text of " + std::to_string(text.size()));
            const std::string stored = EncipherValue(text, key);
            EXPECT_EQ(std::optional<std::string>(text), DecipherValue(stored, key));
            // Nothing random: the same value gives the same stored text.
            EXPECT_EQ(stored, EncipherValue(text, key));
            // Very short texts are left out: the empty one is found in every string, and a single
            // letter can turn up in Base64 by chance.
            if (text.size() > 3) {
                EXPECT_EQ(std::string::npos, stored.find(text));
            }
        }
    }
}

// A refused value rests on checks of the deciphered bytes, such as padding and length, as the
// format carries no separate checksum. The outcome for these fixed inputs is repeatable because
// enciphering uses nothing random.
TEST(ValueCipher, WrongKeyOrDamagedTextGivesNoValue) {
    const std::string stored = EncipherValue("my password", "A1b2C3d4E5f6");
    EXPECT_EQ(std::nullopt, DecipherValue(stored, "A1b2C3d4E5f7"));
    EXPECT_EQ(std::nullopt, DecipherValue(stored, "a"));

    std::string flipped = stored;
    // The 11-character text makes 16 bytes and 24 characters ending in "==". Index 20 holds the
    // top six bits of the last byte, so the changed text is still valid Base64 and the damage is
    // met only after decoding.
    flipped[stored.size() - 4] = flipped[stored.size() - 4] == 'A' ? 'B' : 'A';  // changes the last block
    const std::string damaged[] = {
        flipped,
        stored.substr(0, stored.size() - 1),  // not a multiple of four characters
        stored.substr(0, 12),                 // a whole block less: the length no longer fits
        "*" + stored.substr(1),               // outside the alphabet
        "",                                   // no block at all
        EncodeBase64("1234567"),              // not whole blocks
        EncodeBase64(std::string(8, '\0')),   // a block, but deciphered padding is whatever it is
    };
    for (const std::string& text : damaged) {
        EXPECT_EQ(std::nullopt, DecipherValue(text, "A1b2C3d4E5f6")) << '"' << text << '"';
    }
}

TEST(ValueCipher, RefusesALengthPrefixBeyondTheBytes) {
    // A plain block whose length says 5 while only 3 bytes follow, with valid padding.
    const BlowfishCipher cipher("key");
    // One padding byte leaves 8 - 4 - 1 = 3 text bytes. A length of 5 would reach past them, so
    // padding alone cannot vouch for the block.
    uint32_t left = 5;            // bytes 05 00 00 00
    uint32_t right = 0x01636261;  // bytes 61 62 63 01: "abc" and one padding byte
    cipher.EncipherBlock(left, right);
    std::string bytes;
    for (uint32_t word : {left, right}) {
        // Writes each word lowest byte first, the order in which the value cipher reads its
        // halves.
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
    }
    EXPECT_EQ(std::nullopt, DecipherValue(EncodeBase64(bytes), "key"));
    // The same block with a length that fits reads the bytes it names.
    left = 3;
    // Both halves need setting again, because EncipherBlock left cipher words in them.
    right = 0x01636261;
    cipher.EncipherBlock(left, right);
    bytes.clear();
    for (uint32_t word : {left, right}) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
    }
    EXPECT_EQ(std::optional<std::string>("abc"), DecipherValue(EncodeBase64(bytes), "key"));
}

}  // namespace
