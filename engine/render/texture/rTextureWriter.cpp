/*
 * Packs an image given as a Description into TEX bytes that rTexture can load. The vector form of
 * write does the work: it refuses values the packed header fields cannot hold, checks every block
 * against levelBytes, sizes the output once and fills it. The stream form builds those bytes first
 * and sends them in one call. Nothing is kept between calls.
 */
#include "engine/render/texture/rTextureWriter.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "engine/render/device/Texture.h"
#include "engine/render/texture/rTexture.h"

u32 rTextureWriter::levelBytes(const Description& d, u32 level) {
    const nDraw::Texture::Pitch p = nDraw::Texture::getSubresourcePitch(d.width, d.height, level, d.format);
    // A volume halves its slices per level but keeps at least one: depth 4 gives 4, 2, 1, 1.
    const u32 slices = d.kind == rTexture::KIND_VOLUME ? (level < 32 && (d.depth >> level) ? d.depth >> level : 1) : 1;
    return p.rowPitch * p.rows * slices;
}

bool rTextureWriter::write(const Description& d, const std::vector<std::vector<u8>>& levels, std::vector<u8>* out) {
    if (!out || d.width > 0x1FFF || d.height > 0x1FFF || d.depth > 0x1FFF || d.levels == 0 || d.levels > 0x3F ||
        d.faces == 0 || d.faces > 0xFF || d.format > 0xFF || d.sizeShift > 0xF || d.kind > 0xF)
        return false;
    if (levels.size() != static_cast<size_t>(d.faces) * d.levels) return false;
    for (u32 f = 0; f < d.faces; ++f)
        for (u32 j = 0; j < d.levels; ++j)
            if (levels[static_cast<size_t>(f) * d.levels + j].size() != levelBytes(d, j)) return false;

    const bool cube = d.kind == rTexture::KIND_CUBE;
    const size_t header = 16 + (cube ? 4 * 27 : 0);
    const size_t table = 4 * static_cast<size_t>(d.faces) * d.levels;
    size_t total = header + table;
    for (const std::vector<u8>& l : levels) total += l.size();
    // Level offsets are 32-bit, so a larger file could not be addressed.
    if (total > 0xFFFFFFFFu) return false;
    out->assign(total, 0);
    u8* p = out->data();
    writeLE32(p, rTexture::kMagic);
    writeLE32(p + 4, (d.srgb ? rTexture::kVersion : rTexture::kVersionLinear) | (d.sizeShift << 24) | (d.kind << 28));
    writeLE32(p + 8, d.levels | (d.width << 6) | (d.height << 19));
    writeLE32(p + 12, d.faces | (d.format << 8) | (d.depth << 16));
    if (cube)
        for (u32 i = 0; i < 27; ++i) {
            u32 bits;
            std::memcpy(&bits, &d.cubeBlock[i], 4);
            writeLE32(p + 16 + 4 * i, bits);
        }
    // Offsets count from the file's start: a 16 x 16 image of five levels has its first at 16 + 20
    // = 36.
    size_t at = header + table;
    for (size_t i = 0; i < levels.size(); ++i) {
        writeLE32(p + header + 4 * i, static_cast<u32>(at));
        // memcpy must not get the null pointer an empty vector may hold.
        if (!levels[i].empty()) std::memcpy(p + at, levels[i].data(), levels[i].size());
        at += levels[i].size();
    }
    return true;
}

bool rTextureWriter::write(const Description& d, const std::vector<std::vector<u8>>& levels, VxStream* stream) {
    std::vector<u8> bytes;
    if (!stream || !write(d, levels, &bytes)) return false;
    return stream->write(bytes.data(), static_cast<u32>(bytes.size())) == bytes.size();
}
