/*
 * Checks the block cipher with its digest and big-number arithmetic, then the two streams built on
 * it. Known vectors pin down the cipher first; the stream tests then use a freshly keyed cipher to
 * decode what a stream stored, so writing is checked without relying on the stream's own reading.
 * Two block sizes matter throughout: the cipher works on 8 bytes, while a cipher stream buffers a
 * larger block whose size is given to open(). A cipher takes its key and constants from the
 * settings when constructed, and needs initialise() after a key change before it transforms by
 * that key.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxCipher.h"
#include "engine/core/VxCipherStream.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxRegistry.h"
#include "testing/TempTree.h"

namespace cipher_test {

namespace {

// Takes two digits per byte and stops at the terminator; an odd last digit is dropped, so "ABC"
// gives the single byte 0xAB.
std::vector<u8> fromHex(const char* hex) {
    std::vector<u8> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<u8>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

// Reads four bytes with the highest first, the way the vectors are written: 4E F9 97 45 becomes
// 0x4EF99745. The caller must make sure that four bytes are there.
u32 bigWord(const std::vector<u8>& b, size_t at) {
    return (static_cast<u32>(b[at]) << 24) | (static_cast<u32>(b[at + 1]) << 16) | (static_cast<u32>(b[at + 2]) << 8) |
        b[at + 3];
}

// A linear congruential generator modulo 2^32, so a given seed repeats the same bytes on each run.
// It takes bits 16 to 23 because the lowest bits of such a generator repeat after very few steps.
std::vector<u8> pattern(size_t n, u32 seed = 1) {
    std::vector<u8> v(n);
    u32 x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<u8>(x >> 16);
    }
    return v;
}

// count bytes that end exactly where readable memory ends.
class GuardedBytes {
public:
    // Maps two pages, makes the second inaccessible and places the data right against it, so
    // touching even one byte past the end faults at once. The data must fit in one page, or its
    // start would fall before the mapping.
    explicit GuardedBytes(const std::vector<u8>& bytes) {
        mPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mMap = static_cast<u8*>(mmap(nullptr, 2 * mPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(mMap + mPage, mPage, PROT_NONE);
        mData = mMap + mPage - bytes.size();
        std::memcpy(mData, bytes.data(), bytes.size());
    }
    ~GuardedBytes() { munmap(mMap, 2 * mPage); }
    u8* data() const { return mData; }

private:
    size_t mPage = 0;
    u8* mMap = nullptr;
    u8* mData = nullptr;
};

// Replaces the key the constructor took from the settings; setKey() only stores it, so
// initialise() must follow.
VxCipher& keyed(VxCipher& c, const char* key) {
    c.setKey(key);
    EXPECT_TRUE(c.initialise());
    return c;
}

}  // namespace

TEST(VxCipherTest, PublishedVectors) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    } vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        // Keys of other lengths.
        {"6162636465666768696A6B6C6D6E6F707172737475767778797A", "424C4F5746495348", "324ED0FEF413A203"},
        {"57686F206973204A6F686E2047616C743F", "FEDCBA9876543210", "CC91732B8022F684"},
    };
    for (const Vector& v : vectors) {
        const std::vector<u8> key = fromHex(v.key), plain = fromHex(v.plain), cipher = fromHex(v.cipher);
        VxCipher c;
        // The length is passed explicitly because a binary key can contain zero bytes, where a
        // string would end.
        c.setKey(key.data(), static_cast<u32>(key.size()));
        ASSERT_TRUE(c.initialise());
        // encipherBlock() works on two words in place, so byte order in memory plays no part in
        // this test.
        u32 left = bigWord(plain, 0), right = bigWord(plain, 4);
        c.encipherBlock(left, right);
        EXPECT_EQ(left, bigWord(cipher, 0)) << v.key;
        EXPECT_EQ(right, bigWord(cipher, 4)) << v.key;
        // Starts from the enciphered words still held in left and right, so this is a true round
        // trip.
        c.decipherBlock(left, right);
        EXPECT_EQ(left, bigWord(plain, 0)) << v.key;
        EXPECT_EQ(right, bigWord(plain, 4)) << v.key;
    }
}

TEST(VxCipherTest, BlocksAreLittleEndianWordPairs) {
    VxCipher c;
    keyed(c, "abcdefghijklmnopqrstuvwxyz");
    const u8 plain[8] = {0x57, 0x4F, 0x4C, 0x42, 0x48, 0x53, 0x49, 0x46};  // "BLOW", "FISH" as little-endian words
    u8 out[8];
    EXPECT_EQ(c.encipher(plain, out, 8), 8u);
    // These are the words 0x324ED0FE and 0xF413A203, each stored low byte first: the same result
    // as the 26-byte key's vector above.
    const u8 want[8] = {0xFE, 0xD0, 0x4E, 0x32, 0x03, 0xA2, 0x13, 0xF4};
    EXPECT_EQ(std::memcmp(out, want, 8), 0);
}

TEST(VxCipherTest, PartialLastBlock) {
    VxCipher c;
    keyed(c, "partial");
    const std::vector<u8> plain = pattern(13);
    u8 enciphered[24];
    std::memset(enciphered, 0xCC, sizeof(enciphered));
    // The count is rounded up to whole blocks, 13 to 16, so the output buffer needs room for the
    // padding; the 0xCC after it shows that nothing more was written.
    EXPECT_EQ(c.encipher(plain.data(), enciphered, 13), 16u);
    EXPECT_EQ(enciphered[16], 0xCC);

    // The same as enciphering the bytes padded with zeros.
    u8 padded[16] = {};
    std::memcpy(padded, plain.data(), 13);
    u8 reference[16];
    c.encipher(padded, reference, 16);
    EXPECT_EQ(std::memcmp(enciphered, reference, 16), 0);

    // With the whole last block readable, 13 bytes come back exactly.
    u8 back[16];
    std::memset(back, 0xEE, sizeof(back));
    // The last argument tells how many source bytes may be read. With 16 available the second
    // block can be deciphered in full, although only 13 bytes are written out.
    EXPECT_EQ(c.decipher(enciphered, back, 13, 16), 13u);
    EXPECT_EQ(std::memcmp(back, plain.data(), 13), 0);
    EXPECT_EQ(back[13], 0xEE);

    // In place, whole blocks.
    u8 inPlace[16];
    std::memcpy(inPlace, enciphered, 16);
    // Source and destination are the same buffer; all 16 bytes return, including the three zeros
    // of padding.
    c.decipher(inPlace, inPlace, 16);
    EXPECT_EQ(std::memcmp(inPlace, padded, 16), 0);
}

TEST(VxCipherTest, ShortTailNeverReadsPastTheSource) {
    VxCipher c;
    keyed(c, "guard");
    const std::vector<u8> plain = pattern(16);
    std::vector<u8> enciphered(16);
    c.encipher(plain.data(), enciphered.data(), 16);
    enciphered.resize(13);  // the source ends inside the last block
    GuardedBytes source(enciphered);
    u8 out[16];
    // Without a fourth argument only 13 source bytes may be touched, though the call still reports
    // 13. The last five cannot come out right, since a cipher block needs all 8 of its bytes, so
    // just the first 8 are compared.
    EXPECT_EQ(c.decipher(source.data(), out, 13), 13u);
    EXPECT_EQ(std::memcmp(out, plain.data(), 8), 0);  // whole blocks are right

    // The archive reader deciphers what the source delivered, in place.
    std::vector<u8> whole(16);
    c.encipher(plain.data(), whole.data(), 16);
    VxMemoryStream archive(whole.data(), 16, VxMemoryStream::FLAG_READ);
    VxArchiveCipherReader reader(&archive, "guard");
    // The reader works directly in the caller's buffer; handling the last block as a full one
    // would touch bytes 13 to 15 and fault here.
    GuardedBytes target(std::vector<u8>(13, 0));
    EXPECT_EQ(reader.read(target.data(), 13), 13u);
    EXPECT_EQ(std::memcmp(target.data(), plain.data(), 8), 0);
}

TEST(VxCipherTest, WithoutAScheduleNothingIsTransformed) {
    VxCipher c;
    EXPECT_FALSE(c.isInitialised());
    u8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u8 out[8] = {};
    // Both calls report 0 bytes, and the block call below leaves its words as they were, so a
    // caller can detect an unprepared cipher only by the count or by isInitialised().
    EXPECT_EQ(c.encipher(data, out, 8), 0u);
    EXPECT_EQ(c.decipher(data, out, 8), 0u);
    u32 l = 1, r = 2;
    c.encipherBlock(l, r);
    EXPECT_EQ(l, 1u);
    EXPECT_EQ(r, 2u);

    c.setKey("");
    EXPECT_FALSE(c.initialise());
    c.setKey(nullptr);
    EXPECT_FALSE(c.initialise());
    EXPECT_EQ(c.getKeyLength(), 0u);

    // setKey alone does not rebuild the schedule.
    c.setKey("first");
    ASSERT_TRUE(c.initialise());
    u32 a = 0, b = 0;
    c.encipherBlock(a, b);
    c.setKey("second");
    u32 a2 = 0, b2 = 0;
    // Still runs on the schedule of "first", so the same zero block gives the same word; the next
    // initialise() brings in "second".
    c.encipherBlock(a2, b2);
    EXPECT_EQ(a, a2);
    ASSERT_TRUE(c.initialise());
    u32 a3 = 0, b3 = 0;
    c.encipherBlock(a3, b3);
    EXPECT_NE(a, a3);
}

TEST(VxCipherTest, Digest) {
    // The values are SHA-1 digests, and the lengths sit at the edges of its 64-byte block. A text
    // of 55 bytes still fits with the marker byte and the 8-byte length (55 + 1 + 8 = 64), 56
    // spills into a second block, and 64 fills one exactly before any padding.
    struct Case {
        std::string text;
        const char* want;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(55, 'y'), "f3c8b47e97bc2a23d9870c16d129390bf78225bb"},
        {std::string(56, 'z'), "aaf29dd7fdb380d32791213ae5acf0f6cea0c5e3"},
        {std::string(64, 'x'), "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    VxCipher c;  // no key schedule is needed
    for (const Case& k : cases) {
        u8 out[VxCipher::kDigestSize];
        c.digest(k.text.data(), static_cast<u32>(k.text.size()), out);
        // Prints the length on failure rather than the text, which runs to a million characters.
        EXPECT_EQ(std::vector<u8>(out, out + 20), fromHex(k.want)) << k.text.size();
    }
}

TEST(VxBigNumberTest, ParseAndArithmetic) {
    // A number is sixteen 32-bit words with the highest first, so mWords[15] holds the lowest
    // bits. The value 2^128 - 1 written in decimal and in hex must fill words 12 to 15 alike.
    VxBigNumber dec, hex, neg;
    dec.parse("340282366920938463463374607431768211455");
    hex.parse("0XFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    // The minus sign is skipped and does not reach the words: the result equals the positive
    // number.
    neg.parse("-0xffffffffffffffffffffffffffffffff");
    EXPECT_EQ(std::memcmp(dec.mWords, hex.mWords, sizeof(dec.mWords)), 0);
    EXPECT_EQ(std::memcmp(neg.mWords, hex.mWords, sizeof(dec.mWords)), 0);
    EXPECT_EQ(hex.wordLength(), 4u);
    EXPECT_EQ(hex.byteLength(), 16u);
    EXPECT_EQ(hex.mWords[12], 0xFFFFFFFFu);
    EXPECT_EQ(hex.mWords[11], 0u);

    // One object is parsed into repeatedly, which shows that parse() replaces the old value
    // instead of adding digits to it.
    VxBigNumber stop;
    stop.parse("0x1G2");  // stops at the first character that is not a digit
    EXPECT_EQ(stop.mWords[15], 1u);
    stop.parse("12abc");
    // Without a 0x prefix the digits are decimal, so the letter a ends the number.
    EXPECT_EQ(stop.mWords[15], 12u);
    stop.parse(nullptr);
    EXPECT_TRUE(stop.isZero());
    EXPECT_EQ(stop.byteLength(), 0u);

    // (2^300 + 1)(2^300 + 3) = 2^600 + 2^302 + 3: the top term is dropped.
    VxBigNumber a, b, one, three;
    one.parse("1");
    three.parse("3");
    a.copy(one);
    a.shiftLeft(300);
    // Copied before the additions, so both factors start from the same 2^300.
    b.copy(a);
    a.add(one);
    b.add(three);
    a.multiply(b);
    for (u32 i = 0; i < 16; ++i) {
        // Bit 302 falls in the word nine places above the lowest, index 15 - 9 = 6, at bit 302 -
        // 288 = 14. The 2^600 term lies beyond the 512 bits kept.
        const u32 want = i == 6 ? (1u << 14) : i == 15 ? 3u : 0u;
        EXPECT_EQ(a.mWords[i], want) << i;
    }
    // Words 6 to 15 make ten. Bit 302 is the highest one set, so 303 bits are in use, which round
    // up to 38 bytes.
    EXPECT_EQ(a.wordLength(), 10u);
    EXPECT_EQ(a.byteLength(), 38u);

    VxBigNumber zero;
    a.multiply(zero);
    EXPECT_TRUE(a.isZero());

    // The sign bit alone counts as zero; additions wrap at 512 bits.
    VxBigNumber sign;
    sign.copy(one);
    sign.shiftLeft(511);
    EXPECT_EQ(sign.mWords[0], 0x80000000u);
    EXPECT_TRUE(sign.isZero());
    // Adding the number to itself carries 2^512 out of the top word, so here every bit really is
    // gone; operand and target may be the same object.
    sign.add(sign);
    EXPECT_EQ(sign.wordLength(), 0u);
    sign.copy(one);
    sign.shiftLeft(512);
    EXPECT_EQ(sign.wordLength(), 0u);
}

TEST(VxCipherTest, KeyAndConstantsComeFromTheSettings) {
    // The registry is shared by the whole process, so its path and kind are saved here. The cipher
    // reads it in its constructor, which is why the path is set before each cipher below is
    // created.
    VxRegistry& registry = VxRegistry::getInstance();
    const std::string before = registry.getPath();
    const s32 kindBefore = registry.getPathKind();
    testing_fs::TempTree tree;
    ASSERT_TRUE(tree.write("config.ini", "[Cipher]\nPassPhrase=An own phrase\nNumberA=0x10\nNumberB=12\nNumberC=\n"));
    registry.setPath(VxRegistry::PATH_EXPLICIT, (tree.root() + "\\config.ini").c_str(), 0);
    {
        VxCipher c;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.getKey()), c.getKeyLength()), "An own phrase");
        EXPECT_EQ(c.getNumber(0).mWords[15], 16u);
        EXPECT_EQ(c.getNumber(1).mWords[15], 12u);
        // Number 2 is the product of numbers 0 and 1, 16 * 12 = 192, and this fits in one byte.
        EXPECT_EQ(c.getNumber(2).mWords[15], 192u);
        EXPECT_EQ(c.getProductLength(), 1u);
        EXPECT_EQ(c.getNumber(3).mWords[15], 0x5851F42Du);  // empty: the built-in value
    }
    // No such file was written, so the key and the numbers must fall back to the built-in values.
    registry.setPath(VxRegistry::PATH_EXPLICIT, (tree.root() + "\\missing.ini").c_str(), 0);
    {
        VxCipher c;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.getKey()), c.getKeyLength()),
                  VxCipher::getDefaultPassPhrase());
        EXPECT_EQ(c.getKeyLength(), 20u);
        // Recomputes the product from the two factors, so the check holds whatever the built-in
        // numbers are.
        VxBigNumber product;
        product.copy(c.getNumber(0));
        product.multiply(c.getNumber(1));
        EXPECT_EQ(std::memcmp(product.mWords, c.getNumber(2).mWords, sizeof(product.mWords)), 0);
        EXPECT_EQ(c.getProductLength(), c.getNumber(2).byteLength());
        EXPECT_GT(c.getProductLength(), 12u);
    }
    // Back to where the settings were, kind included.
    if (kindBefore == VxRegistry::PATH_CONFIG_INI) {
        // The two kinds are restored differently: this one is set by folder and takes no path, the
        // explicit one needs the saved path.
        registry.setPath(VxRegistry::PATH_CONFIG_INI, nullptr, VxRegistry::FOLDER_CURRENT);
    } else {
        registry.setPath(VxRegistry::PATH_EXPLICIT, before.c_str(), 0);
    }
    EXPECT_EQ(before, registry.getPath());
}

// --- the cipher stream ---

namespace {

// Deciphers a whole source buffer with a fresh cipher under the key.
std::vector<u8> decipherAll(const u8* bytes, size_t n, const char* key) {
    VxCipher c;
    keyed(c, key);
    std::vector<u8> out(n);
    // Passes n as the readable size too, so the last bytes come out right only when n is a
    // multiple of 8 or the tail is not compared.
    c.decipher(bytes, out.data(), static_cast<u32>(n), static_cast<u32>(n));
    return out;
}

}  // namespace

TEST(VxCipherStreamTest, WritesWholeBlocksAndReadsThemBack) {
    const std::vector<u8> plain = pattern(13);
    std::vector<u8> store(64, 0);
    {
        VxMemoryStream source(store.data(), 64, VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_WRITE);
        VxCipherStream s;
        ASSERT_TRUE(s.open(&source, VxCipherStream::MODE_WRITE, 16, "stream key"));
        EXPECT_TRUE(s.isWritable());
        EXPECT_FALSE(s.isReadable());
        // Thirteen bytes do not fill the 16-byte stream block, so they wait in the buffer until
        // close().
        EXPECT_EQ(s.write(plain.data(), 13), 13u);
        EXPECT_EQ(source.tell(), 0u);  // still in the block buffer
        EXPECT_EQ(s.tell(), 13u);
        EXPECT_EQ(s.getSize(), 13u);
        s.close();
        EXPECT_EQ(source.getBuffer(), nullptr);  // the cipher stream closes its source
    }
    // 13 bytes in give 16 out: two blocks, the last padded with zeros.
    std::vector<u8> back = decipherAll(store.data(), 16, "stream key");
    EXPECT_EQ(std::memcmp(back.data(), plain.data(), 13), 0);
    EXPECT_EQ(back[13], 0);
    EXPECT_EQ(back[15], 0);
    EXPECT_EQ(store[16], 0);  // nothing after them

    VxMemoryStream source(store.data(), 16, VxMemoryStream::FLAG_READ);
    VxCipherStream r;
    ASSERT_TRUE(r.open(&source, VxCipherStream::MODE_READ, 16, "stream key"));
    // A reader sees the stored size, padding included: nothing in the data says that only 13 bytes
    // were written.
    EXPECT_EQ(r.getSize(), 16u);
    u8 out[32] = {};
    EXPECT_EQ(r.read(out, 32), 16u);
    EXPECT_EQ(std::memcmp(out, plain.data(), 13), 0);
    EXPECT_EQ(r.read(out, 1), 0u);
}

TEST(VxCipherStreamTest, ManyBlocksInOddPiecesWithSeeks) {
    const std::vector<u8> plain = pattern(1000, 7);
    std::vector<u8> store(2048, 0);
    {
        VxMemoryStream source(store.data(), 2048, VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_WRITE);
        VxCipherStream s;
        ASSERT_TRUE(s.open(&source, VxCipherStream::MODE_WRITE, 64));
        size_t done = 0;
        // The pieces fall just below, on and just above the 64-byte block, so writes start and end
        // at many offsets inside it. They add up to 403 bytes; the write after the loop supplies
        // the other 597.
        for (u32 piece : {1u, 7u, 63u, 64u, 65u, 200u, 3u}) {
            ASSERT_EQ(s.write(plain.data() + done, piece), piece);
            done += piece;
        }
        ASSERT_EQ(s.write(plain.data() + done, static_cast<u32>(plain.size() - done)), plain.size() - done);
        s.flush();
        // Fifteen full blocks make 960, and the remaining 40 bytes are stored but stay buffered.
        // As 1000 is 125 cipher blocks, the flush adds no padding.
        EXPECT_EQ(source.tell(), 960u);  // back at the partial block, to finish it later
        EXPECT_EQ(s.tell(), 1000u);
    }
    std::vector<u8> back = decipherAll(store.data(), 1000, VxCipher::getDefaultPassPhrase());
    EXPECT_EQ(back, plain);

    VxMemoryStream view(store.data(), 1000, VxMemoryStream::FLAG_READ);
    VxCipherStream r;
    ASSERT_TRUE(r.open(&view, VxCipherStream::MODE_READ, 64));
    struct Step {
        s64 offset;
        s32 origin;
        u32 count;
    } steps[] = {{500, 0, 100}, {-50, 1, 30}, {10, 2, 20}, {0, 0, 1000}, {999, 0, 5}, {5000, 0, 1}, {-70000, 1, 3}};
    for (const Step& st : steps) {
        // seek() returns where it ended up, and the expected count is worked out from that: at 999
        // just one of five bytes is left. The far offsets 5000 and -70000 must land within the
        // data for the comparison to hold.
        const u32 at = r.seek(st.offset, st.origin);
        std::vector<u8> got(st.count);
        const u32 n = r.read(got.data(), st.count);
        const u32 want = std::min<u32>(st.count, 1000 - at);
        ASSERT_EQ(n, want) << at;
        EXPECT_EQ(std::memcmp(got.data(), plain.data() + at, n), 0) << at;
        EXPECT_EQ(r.tell(), at + n);
    }
    EXPECT_EQ(r.seek(1, 7), 0u);  // other origins
}

TEST(VxCipherStreamTest, SeekInsideTheBlockOnlyMovesThePosition) {
    const std::vector<u8> plain = pattern(256, 3);
    std::vector<u8> store(256, 0);
    {
        // Declared before the cipher stream, so it is destroyed after it and is still alive when
        // the stream goes.
        VxMemoryStream source(store.data(), 256, VxMemoryStream::FLAG_WRITE);
        VxCipherStream w;
        ASSERT_TRUE(w.open(&source, VxCipherStream::MODE_WRITE, 64));
        w.write(plain.data(), 256);
    }
    VxMemoryStream source(store.data(), 256, VxMemoryStream::FLAG_READ);
    VxCipherStream r;
    ASSERT_TRUE(r.open(&source, VxCipherStream::MODE_READ, 64));
    u8 b = 0;
    r.read(&b, 1);
    EXPECT_EQ(b, plain[0]);
    // Reading one byte loaded a whole 64-byte block. An unchanged source position after the next
    // calls proves that they were served from that buffer.
    const u32 sourceAt = source.tell();
    EXPECT_EQ(r.seek(40, VxStream::ORIGIN_BEGIN), 40u);
    EXPECT_EQ(source.tell(), sourceAt);
    r.read(&b, 1);
    EXPECT_EQ(b, plain[40]);
    EXPECT_EQ(source.tell(), sourceAt);
    // The position goes from 41 to 51, still below 64.
    r.skip(10);  // still inside
    EXPECT_EQ(r.tell(), 51u);
    EXPECT_EQ(source.tell(), sourceAt);
    r.skip(100);  // past the block: the source moves to the block of 151
    // 51 + 100 = 151, which lies in the block from 128 to 191.
    EXPECT_EQ(r.tell(), 151u);
    r.read(&b, 1);
    EXPECT_EQ(b, plain[151]);
}

TEST(VxCipherStreamTest, WritingAfterAFlushContinuesTheData) {
    const std::vector<u8> plain = pattern(40, 5);
    for (bool readable : {true, false}) {
        // A source that can be read back has its partial block completed in
        // place; on one that cannot, the data goes on after the padding.
        std::vector<u8> store(128, 0);
        VxMemoryStream source(store.data(), 128,
                              readable ? VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_WRITE
                                       : VxMemoryStream::FLAG_WRITE);
        VxCipherStream s;
        ASSERT_TRUE(s.open(&source, VxCipherStream::MODE_WRITE, 32));
        s.write(plain.data(), 13);
        // Stores 16 bytes, the 13 written and three zeros, because the cipher needs whole 8-byte
        // blocks.
        s.flush();
        s.write(plain.data() + 13, 27);
        // Taken before close(), so the padding of the last block is not yet counted.
        const u32 size = s.getSize();
        s.close();
        // Decodes 48 bytes to cover both cases: 40 bytes of data need no padding, 43 are padded to
        // 48.
        std::vector<u8> back = decipherAll(store.data(), 48, VxCipher::getDefaultPassPhrase());
        if (readable) {
            EXPECT_EQ(size, 40u);
            EXPECT_EQ(std::vector<u8>(back.begin(), back.begin() + 40), plain);
        } else {
            // The data resumes at offset 16, after the padding, so the size is 16 + 27 = 43
            // although only 40 bytes were passed in.
            EXPECT_EQ(size, 43u);
            EXPECT_EQ(std::memcmp(back.data(), plain.data(), 13), 0);
            EXPECT_EQ(back[13], 0);  // padding
            EXPECT_EQ(std::memcmp(back.data() + 16, plain.data() + 13, 27), 0);
        }
    }
}

TEST(VxCipherStreamTest, RefusesToOverwriteDataItCannotReadBack) {
    std::vector<u8> store(256, 0);
    VxMemoryStream source(store.data(), 256, VxMemoryStream::FLAG_WRITE);
    VxCipherStream s;
    ASSERT_TRUE(s.open(&source, VxCipherStream::MODE_WRITE, 32));
    const std::vector<u8> plain = pattern(50, 9);
    // The first 32 bytes fill a block and the other 18 remain in the buffer.
    EXPECT_EQ(s.write(plain.data(), 50), 50u);
    // Leaving the partial block forces it out first: 18 bytes are padded to 24, which makes the
    // size 32 + 24 = 56.
    EXPECT_EQ(s.seek(4, VxStream::ORIGIN_BEGIN), 4u);
    // A partial overwrite would need the old bytes of the block, and this source is write-only.
    // Returning 0 leaves the stored data intact, as the comparison at the end confirms.
    EXPECT_EQ(s.write("xy", 2), 0u);  // the block at 0 holds data that cannot be read back
    EXPECT_EQ(s.seek(100, VxStream::ORIGIN_BEGIN), 56u);  // clamped to the size
    s.close();
    std::vector<u8> back = decipherAll(store.data(), 56, VxCipher::getDefaultPassPhrase());
    EXPECT_EQ(std::memcmp(back.data(), plain.data(), 50), 0);
}

TEST(VxCipherStreamTest, ShortSourceAndWrongUse) {
    const std::vector<u8> plain = pattern(64, 11);
    std::vector<u8> store(64, 0);
    {
        VxMemoryStream full(store.data(), 64, VxMemoryStream::FLAG_WRITE);
        VxCipherStream w;
        ASSERT_TRUE(w.open(&full, VxCipherStream::MODE_WRITE, 16));
        w.write(plain.data(), 64);
    }
    // The source ends inside a block: reading stops where it ran short.
    VxMemoryStream cut(store.data(), 20, VxMemoryStream::FLAG_READ);
    VxCipherStream r;
    ASSERT_TRUE(r.open(&cut, VxCipherStream::MODE_READ, 16));
    EXPECT_EQ(r.getSize(), 20u);
    u8 out[64];
    // All 20 bytes are delivered, but the last four come from an incomplete cipher block, so only
    // 16 are compared.
    EXPECT_EQ(r.read(out, 64), 20u);
    EXPECT_EQ(std::memcmp(out, plain.data(), 16), 0);
    EXPECT_EQ(r.write(out, 4), 0u);  // reading mode
    r.close();
    EXPECT_FALSE(r.isReadable());
    EXPECT_EQ(r.read(out, 1), 0u);

    VxMemoryStream any(store.data(), 64, VxMemoryStream::FLAG_READ);
    // A stream that was never opened behaves like a closed one: reads, writes and seeks return 0.
    VxCipherStream none;
    EXPECT_FALSE(none.isReadable());
    EXPECT_EQ(none.read(out, 4), 0u);
    EXPECT_EQ(none.write(out, 4), 0u);
    EXPECT_EQ(none.seek(4, 0), 0u);
    EXPECT_FALSE(none.open(nullptr, VxCipherStream::MODE_READ));
    // A mode that is neither reading nor writing is refused.
    EXPECT_FALSE(none.open(&any, 3));
    EXPECT_FALSE(none.open(&any, VxCipherStream::MODE_READ, 16, ""));

    // The class can be created through its type record, and is deleted through the base pointer.
    VxObject* made = VxCipherStream::DTI.newInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI()->getParent(), &VxStream::DTI);
    delete made;
}

TEST(VxCipherStreamTest, ArchiveReaderDecipheresAndForwards) {
    const std::vector<u8> plain = pattern(160, 13);
    std::vector<u8> enciphered(160);
    VxCipher c;
    keyed(c, "archive key");
    // Enciphered directly, not through a cipher stream, because the archive reader expects plain
    // consecutive cipher blocks.
    c.encipher(plain.data(), enciphered.data(), 160);
    VxMemoryStream source(enciphered.data(), 160, VxMemoryStream::FLAG_READ);
    VxArchiveCipherReader r(&source, "archive key");
    // The reader has no type record of its own and reports the one of its base class.
    EXPECT_EQ(r.getDTI(), &VxStream::DTI);
    EXPECT_TRUE(r.isReadable());
    EXPECT_FALSE(r.isSeekable());
    EXPECT_EQ(r.getSize(), 160u);
    u8 out[80];
    // 80 is a multiple of 8, so this read ends on a cipher block and the next one begins on one;
    // the reader keeps no buffer to bridge a split block.
    EXPECT_EQ(r.read(out, 80), 80u);
    EXPECT_EQ(std::memcmp(out, plain.data(), 80), 0);
    EXPECT_EQ(r.tell(), 80u);
    r.flush();
    // The count and the deciphered bytes are ready on return, so no waiting step follows.
    EXPECT_EQ(r.readAsync(out, 80), 80u);
    EXPECT_EQ(std::memcmp(out, plain.data() + 80, 80), 0);
    // Seeking is forwarded to the source even though isSeekable() is false. Offsets must stay
    // multiples of 8: seeking to 8 and skipping 8 puts the next read at 16.
    EXPECT_EQ(r.seek(8, VxStream::ORIGIN_BEGIN), 8u);
    r.skip(8);
    EXPECT_EQ(r.read(out, 8), 8u);
    EXPECT_EQ(std::memcmp(out, plain.data() + 16, 8), 0);

    VxArchiveCipherReader keyless(&source, "");
    EXPECT_FALSE(keyless.isReadable());
    EXPECT_EQ(keyless.read(out, 8), 0u);
}

}  // namespace cipher_test
