/*
 * Reads a table of names with 32-bit values into two heap blocks, one of entries and one of name
 * bytes that the entries point into, and writes the same layout back. load builds both blocks
 * aside and swaps them in after its last check, so a refused file leaves the old table in place.
 * save finds the end of the table by its null-name entry, which load appends even to an empty one.
 */
#include "engine/gui/rGUIIconInfo.h"

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxStream.h"
#include "engine/gui/nGUITextFile.h"

VX_DTI_DEFINE(rGUIIconInfo, cResource, 0);

namespace {
constexpr u32 kGUIIconInfoMaxFileBytes = 16u << 20;

// A size of 0 becomes 1, so a null result means that memory ran out and not that nothing was asked
// for.
void* allocBlock(size_t size) { return vxObjectTryAlloc(&rGUIIconInfo::DTI, size ? size : 1, 16); }
void freeBlock(void* block) {
    if (block) vxObjectFree(&rGUIIconInfo::DTI, block);
}
}  // namespace

rGUIIconInfo::rGUIIconInfo() { mAttr = ATTR_NATIVE; }

rGUIIconInfo::~rGUIIconInfo() { release(); }

// Entries point into the name block, so both go together; nulling the pointers makes a second call
// harmless.
void rGUIIconInfo::release() {
    freeBlock(mpEntries);
    freeBlock(mpNames);
    mpEntries = nullptr;
    mpNames = nullptr;
}

void rGUIIconInfo::unload() {
    release();
    mVersion = kVersion;
}

bool rGUIIconInfo::load(VxStream* stream) {
    std::vector<u8> bytes;
    if (!nGUI::readWholeStream(stream, kGUIIconInfoMaxFileBytes, &bytes)) {
        mpError = "file unreadable or too large";
        return false;
    }
    nGUI::ByteCursor in(bytes.data(), static_cast<u32>(bytes.size()));
    Entry* entries = nullptr;
    char* names = nullptr;
    // Frees only what this load has allocated so far; the members still hold the previous table.
    auto fail = [&](const char* why) {
        freeBlock(entries);
        freeBlock(names);
        mpError = why;
        return false;
    };
    u32 magic = 0, version = 0, n = 0;
    if (!in.u32le(&magic) || magic != kMagic) return fail("not an icon information file");
    if (!in.u32le(&version) || version != kVersion) return fail("unknown icon information version");
    if (!in.u32le(&n)) return fail("truncated header");
    // Every entry needs its value and at least a terminator in the block.
    if (!in.has(n, 5)) return fail("more entries than the file holds");
    // One entry more than n leaves room for the closing {null, 0}.
    entries = static_cast<Entry*>(allocBlock(sizeof(Entry) * (size_t{n} + 1)));
    if (!entries) return fail("out of memory");
    if (n > 0) {
        const u8* values = in.take(u64{n} * 4);
        u32 blockSize = 0;
        if (!values || !in.u32le(&blockSize)) return fail("truncated values");
        if (blockSize == 0) return fail("empty name block");
        const u8* block = in.take(blockSize);
        if (!block) return fail("truncated name block");
        names = static_cast<char*>(allocBlock(blockSize));
        if (!names) return fail("out of memory");
        std::memcpy(names, block, blockSize);
        u32 at = 0;
        // With the block "ab\0c\0" (5 bytes), entry 0 starts at 0 and entry 1 at 3; at is then 5,
        // so a third entry fails instead of searching past the block.
        for (u32 i = 0; i < n; ++i) {
            const void* end = at < blockSize ? std::memchr(names + at, 0, blockSize - at) : nullptr;
            if (!end) return fail("fewer names than entries");
            entries[i] = Entry{names + at, readLE32(values + 4 * size_t{i})};
            at = static_cast<u32>(static_cast<const char*>(end) - names) + 1;
        }
    }
    entries[n] = Entry{nullptr, 0};
    release();
    mpEntries = entries;
    mpNames = names;
    mVersion = version;
    mpError = "";
    return true;
}

bool rGUIIconInfo::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out(12);
    writeLE32(out.data(), kMagic);
    writeLE32(out.data() + 4, mVersion);
    u32 n = 0, blockSize = 0;
    // Without a table e is null and n stays 0, which gives a 12-byte file. The size is summed from
    // the strings, so bytes that followed the last name in a loaded block are not written.
    for (const Entry* e = mpEntries; e && e->mpName; ++e) {
        ++n;
        blockSize += static_cast<u32>(std::strlen(e->mpName)) + 1;
    }
    writeLE32(out.data() + 8, n);
    if (n > 0) {
        for (u32 i = 0; i < n; ++i) {
            u8 v[4];
            writeLE32(v, mpEntries[i].mValue);
            out.insert(out.end(), v, v + 4);
        }
        u8 b[4];
        writeLE32(b, blockSize);
        out.insert(out.end(), b, b + 4);
        for (u32 i = 0; i < n; ++i) {
            const char* s = mpEntries[i].mpName;
            out.insert(out.end(), s, s + std::strlen(s) + 1);
        }
    }
    stream->write(out.data(), static_cast<u32>(out.size()));
    return true;
}
