/*
 * Builds the data part in one buffer and puts the header before it at the end. build goes over the
 * entries twice, once to sum the sizes and once to copy the blocks with a running offset, so both
 * passes must round a block alike. Offsets count from the start of the data, not of the file. The
 * output is replaced only after every check has passed.
 */
#include "tools/effect2d_content/Effect2DWriter.h"

#include <cmath>
#include <cstring>

#include "engine/effect/rEffect2D.h"

namespace {

void put32(std::vector<u8>& b, size_t at, u32 v) {
    for (u32 i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

void putF32(std::vector<u8>& b, size_t at, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    put32(b, at, w);
}

// A path field of 64 bytes, NUL-terminated within it.
bool putPath(std::vector<u8>& b, size_t at, const std::string& path) {
    // 63 characters are the most that fit: the terminator is the zero the buffer already holds
    // there.
    if (path.size() >= 64 || path.find('\0') != std::string::npos) return false;
    std::memcpy(b.data() + at, path.data(), path.size());
    return true;
}

}  // namespace

bool Effect2DWriter::build(std::vector<u8>* out, std::string* error) const {
    // The negated comparison refuses a NaN as well as 0 and below.
    if (!(mBaseFps > 0.0f) || !std::isfinite(mBaseFps)) {
        *error = "the frame rate must be above 0";
        return false;
    }
    const u64 entries = mEntries.size();
    u64 size = rEffect2D::kSettingsSize + rEffect2D::kEntrySize * entries;
    for (const Entry& e : mEntries)
        for (const std::vector<u8>& block : e.mBlock) size += (block.size() + 15) & ~u64{15};
    // Offsets are packed into 24 bits.
    if (size > 0xFFFFFF) {
        *error = "the effect's data is larger than 16 MB";
        return false;
    }
    std::vector<u8> data(static_cast<size_t>(size), 0);
    data[0] = mDrawMode;
    data[1] = mTargetSet;
    data[2] = static_cast<u8>(mFlags);
    data[3] = static_cast<u8>(mFlags >> 8);
    put32(data, 4, mDrawPriority);
    for (u32 i = 0; i < 3; ++i)
        if (!putPath(data, rEffect2D::kRenderTargetPaths + 64 * i, mRenderTargetPath[i]) ||
            !putPath(data, rEffect2D::kTexturePaths + 64 * i, mTexturePath[i])) {
            *error = "a path of 64 characters or more";
            return false;
        }
    size_t at = rEffect2D::kSettingsSize + rEffect2D::kEntrySize * entries;
    for (size_t n = 0; n < entries; ++n) {
        const Entry& e = mEntries[n];
        for (u32 w = 0; w < 4; ++w) {
            u32 word = e.mMode[w];
            const std::vector<u8>& block = e.mBlock[w];
            if (!block.empty()) {
                std::memcpy(data.data() + at, block.data(), block.size());
                // Mode in the low 8 bits, offset above: mode 3 at 0x200 gives 0x20003.
                word |= static_cast<u32>(at) << 8;
                // Rounds 76 up to 80; blocks stay on 16 bytes as long as the first one starts on
                // 16.
                at += (block.size() + 15) & ~size_t{15};
            }
            put32(data, rEffect2D::kSettingsSize + rEffect2D::kEntrySize * n + 4 * w, word);
        }
    }
    out->assign(rEffect2D::kHeaderSize, 0);
    put32(*out, 0, rEffect2D::kMagic);
    put32(*out, 4, rEffect2D::kVersion);
    put32(*out, 8, static_cast<u32>(data.size()));
    put32(*out, 12, static_cast<u32>(entries));
    putF32(*out, 16, mBaseFps);
    out->insert(out->end(), data.begin(), data.end());
    return true;
}
