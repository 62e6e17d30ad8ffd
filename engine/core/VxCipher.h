#pragma once
// The engine's block cipher: Blowfish as published (16 rounds, subkeys and
// S-boxes started from the hexadecimal digits of pi), used in electronic
// codebook form, each 8-byte block on its own. A block's two 32-bit halves
// are its first and second little-endian words.
//
// A cipher starts with the configured pass phrase as its key and no key
// schedule; initialise() builds the schedule from the current key. It also
// carries a small fixed-width number type whose values it computes at
// construction, and a 160-bit digest over 64-byte blocks that the shader
// system uses to identify shaders.
//
// The pass phrase and the three numeric constants are settings of the
// settings file (section "Cipher", keys "PassPhrase", "NumberA", "NumberB",
// "NumberC"); the built-in defaults stand in for missing or empty values.

#include "engine/base/VxTypes.h"

// An unsigned 512-bit number: 16 words, the most significant first.
class VxBigNumber {
public:
    static constexpr u32 kWordCount = 16;

    VxBigNumber() { clear(); }

    // A leading '-' or '+' is dropped (the value is unsigned). "0x" or "0X"
    // starts hexadecimal digits, any other text decimal digits; reading
    // stops at the first character that is not a digit. Bits past 512 are
    // dropped.
    void parse(const char* text);
    void copy(const VxBigNumber& other);
    void clear();
    void shiftLeft(u32 bits);
    // Sums and products keep the low 512 bits.
    void add(const VxBigNumber& other);
    void multiply(const VxBigNumber& other);
    // Bytes (words) up to and including the most significant non-zero one.
    u32 byteLength() const;
    u32 wordLength() const;
    // Every word 0; bit 31 of the most significant word (the sign) is ignored.
    bool isZero() const;

    u32 mWords[kWordCount];

private:
    void addWord(u32 value);
    void multiplyWord(u32 factor);
};

class VxCipher {
public:
    static constexpr u32 kBlockSize = 8;
    static constexpr u32 kDigestSize = 20;
    static constexpr u32 kNumberCount = 4;

    // The key is the configured pass phrase; the first, second and fourth
    // numbers are the configured constants, the third the product of the
    // first two. No key schedule yet.
    VxCipher();
    virtual ~VxCipher();
    VxCipher(const VxCipher&) = delete;
    VxCipher& operator=(const VxCipher&) = delete;

    // The key becomes the text's bytes up to its terminator (a copy). The
    // schedule is not rebuilt until initialise().
    void setKey(const char* text);
    // Key material that may hold zero bytes.
    void setKey(const void* bytes, u32 length);
    // Frees the old tables and runs the key schedule with the current key.
    // False (and no tables) when the key is empty or memory runs out.
    bool initialise();
    bool isInitialised() const { return mpSubkeys != nullptr; }

    // One block; nothing happens without a key schedule.
    void encipherBlock(u32& left, u32& right) const;
    void decipherBlock(u32& left, u32& right) const;
    // Whole blocks from source to destination; a last piece of fewer than 8
    // bytes is padded with zeros to a whole block, so the destination needs
    // room for count rounded up to 8. Returns that rounded count (0 without
    // a key schedule). Source and destination may be the same.
    u32 encipher(const void* source, void* destination, u32 count) const;
    // Deciphers count bytes. A last piece of fewer than 8 bytes is taken
    // from the whole block at the source when `available` (the bytes that
    // may be read from the source, at least count) covers it; otherwise the
    // missing bytes read as zeros, so the source is never read past
    // `available`. Returns count (0 without a key schedule).
    u32 decipher(const void* source, void* destination, u32 count, u32 available = 0) const;

    // The 160-bit digest of count bytes (big-endian bytes of its five
    // state words). Needs no key schedule.
    static void digest(const void* data, u32 count, u8 out[kDigestSize]);

    const u8* getKey() const { return mpKey; }
    u32 getKeyLength() const { return mKeyLength; }
    const VxBigNumber& getNumber(u32 index) const { return mNumbers[index < kNumberCount ? index : 0]; }
    u32 getProductLength() const { return mProductLength; }

    // The built-in defaults of the settings.
    static const char* getDefaultPassPhrase();

private:
    u32 feistel(u32 x) const;
    void freeTables();

    u8* mpKey = nullptr;
    u32 mKeyLength = 0;
    VxBigNumber mNumbers[kNumberCount];
    u32 mProductLength = 0;
    u32* mpSubkeys = nullptr;  // 18 words
    u32* mpSBoxes = nullptr;  // 4 x 256 words
};
