/*
 * Reads texture files into device textures and provides the reference, nominal-size and header
 * handling that derived resources build on. Loading takes the rest of the stream into memory,
 * checks the header and offset table, picks the run of mip levels to keep from the quality
 * settings, and checks that their bytes are present before it changes the object. The finished
 * texture goes through setTexture, which holds one reference until the texture is replaced or
 * released.
 */
#include "engine/render/texture/rTexture.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/scene/sScene.h"
#include "platform/gpu/Format.h"

VX_DTI_DEFINE(rTexture, cResource, 0);

namespace {

namespace gpu = platform::gpu;

constexpr u32 kMax2D = 16384;
constexpr u32 kMax3D = 2048;

// Chain positions up to a size: the powers of two not greater than it.
u32 textureChainLength(u32 size) {
    u32 n = 0;
    while (size) {
        ++n;
        size >>= 1;
    }
    return n;
}

// A side never shrinks below 1, and the level test keeps the shift under 32, where it would be
// undefined.
u32 levelSize(u32 size, u32 level) { return level < 32 && (size >> level) ? size >> level : 1; }

// The bytes of a stream from its position to its end (left uninitialised
// before the read: the loader reads large files whole).
struct FileBytes {
    std::unique_ptr<u8[]> data;
    size_t size = 0;
};

bool readAll(VxStream* stream, FileBytes* out) {
    const u32 size = stream->getSize();
    const u32 at = stream->tell();
    if (size) {
        if (at > size) return false;
        out->size = size - at;
        out->data = std::make_unique_for_overwrite<u8[]>(out->size ? out->size : 1);
        return out->size == 0 || stream->read(out->data.get(), static_cast<u32>(out->size)) == out->size;
    }
    // A stream that does not know its size: chunk by chunk.
    std::vector<u8> bytes;
    u8 chunk[65536];
    for (;;) {
        const u32 n = stream->read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + n);
        // A read shorter than the chunk is taken as the end of the stream.
        if (n < sizeof chunk) break;
        if (bytes.size() > 0x7FFFFFFFu) return false;
    }
    out->size = bytes.size();
    out->data = std::make_unique_for_overwrite<u8[]>(out->size ? out->size : 1);
    if (out->size) std::memcpy(out->data.get(), bytes.data(), out->size);
    return true;
}

struct Span {
    const u8* bytes;
    size_t length;
    const u8* data() const { return bytes; }
    size_t size() const { return length; }
};

void textureRefuse(const char* path, const char* why) {
    std::fprintf(stderr, "rTexture: %s: %s; the texture is not loaded\n", path && *path ? path : "(stream)", why);
}

}  // namespace

rTexture::rTexture() { mAttr = 0x1010; }

rTexture::~rTexture() { releaseTexture(); }

void rTexture::setFrameTable(const void* data, u32 bytes) {
    const u8* p = static_cast<const u8*>(data);
    if (p)
        mFrameTable.assign(p, p + bytes);
    else
        mFrameTable.clear();
}

// Each sequence has a 32-byte record whose first 4 bytes give the offset of its 24-byte frames;
// the first 8 bytes of a frame are the rectangle. Sequence 2, frame 3 reads the offset at 64 and,
// if that is 128, the rectangle at 200. A false return leaves out at zero.
bool rTexture::getFrameRect(u32 sequence, s32 frame, s16 out[4]) const {
    out[0] = out[1] = out[2] = out[3] = 0;
    // 64-bit sums keep a large sequence or offset from wrapping round and passing the size tests.
    const u64 record = u64{sequence} * 32;
    if (frame < 0 || record + 4 > mFrameTable.size()) return false;
    u32 offset = 0;
    std::memcpy(&offset, mFrameTable.data() + record, 4);
    const u64 at = u64{offset} + u64(frame) * 24;
    if (at + 8 > mFrameTable.size()) return false;
    std::memcpy(out, mFrameTable.data() + at, 8);
    return true;
}

void rTexture::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTexture", &mpTexture, VxProperty::ATTR_READONLY);
    if (mpTexture) mpTexture->registerProperties(list);
}

// words is written only on success, so callers must not read it after a false return.
bool rTexture::readHeader(VxStream* stream, u32 magic, u32 (&words)[3]) {
    u8 head[16];
    if (!stream || stream->read(head, 16) != 16 || readLE32(head) != magic) return false;
    for (u32 i = 0; i < 3; ++i) words[i] = readLE32(head + 4 + 4 * i);
    return true;
}

// Takes over one reference from the caller. The old texture is released first, so passing the one
// already held needs an extra reference.
void rTexture::setTexture(nDraw::Texture* texture) {
    releaseTexture();
    mpTexture = texture;
}

void rTexture::releaseTexture() {
    if (mpTexture) mpTexture->release();
    mpTexture = nullptr;
}

void rTexture::setNominalSize(u32 width, u32 height, u32 depth) {
    mNominalWidth = width;
    mNominalHeight = height;
    mNominalDepth = depth;
    // A side of 0 gives an inverse of 0 instead of a division by zero.
    mInvWidth = width ? 1.0f / static_cast<f32>(width) : 0.0f;
    mInvHeight = height ? 1.0f / static_cast<f32>(height) : 0.0f;
}

bool rTexture::load(VxStream* stream) {
    FileBytes bytes;
    if (!stream || !readAll(stream, &bytes) || bytes.size < 16 || readLE32(bytes.data.get()) != kMagic) {
        textureRefuse(mPath, "not a TEX file");
        return false;
    }
    const Span file{bytes.data.get(), bytes.size};
    const u32 a = readLE32(file.data() + 4), b = readLE32(file.data() + 8), c = readLE32(file.data() + 12);
    const sRender* render = sRender::getInstance();
    const bool srgb = render ? render->mSRGBEnable : true;
    if ((a & 0xFFFF) != (srgb ? kVersion : kVersionLinear)) {
        textureRefuse(mPath, "a TEX file of the other sRGB variant or version");
        return false;
    }
    const u32 shift = (a >> 24) & 0xF, kind = a >> 28;
    const u32 n = b & 0x3F, w = (b >> 6) & 0x1FFF, h = (b >> 19) & 0x1FFF;
    const u32 faces = c & 0xFF, format = (c >> 8) & 0xFF, depth = (c >> 16) & 0x1FFF;

    // The header against itself and the device.
    const bool volume = kind == KIND_VOLUME, cube = kind == KIND_CUBE;
    if (kind != 1 && kind != KIND_2D && !volume && !cube && kind != 4 && kind != 5) {
        textureRefuse(mPath, "an unknown kind");
        return false;
    }
    const gpu::Format device = nDraw::Texture::formatDeviceFormat(format);
    const gpu::FormatInfo& info = gpu::formatInfo(device);
    const u32 chain = textureChainLength(volume ? std::max(std::max(w, h), depth) : std::max(w, h));
    if (format >= nDraw::Texture::kFormatCount || device == gpu::Format::Unknown || info.depth || info.typeless ||
        w == 0 || h == 0 || n == 0 || n > chain || faces == 0 || (volume && depth == 0) ||
        (cube && (faces != 6 || w != h)) ||
        (volume ? std::max(std::max(w, h), depth) > kMax3D : std::max(w, h) > kMax2D)) {
        textureRefuse(mPath, "a description no texture can have");
        return false;
    }

    // The cube block and the offset table.
    size_t at = 16;
    // Kept in a local until every test has passed, so a refused file leaves mCubeBlock alone.
    f32 cubeBlock[kCubeBlockFloats] = {};
    if (cube) {
        if (file.size() < at + sizeof cubeBlock) {
            textureRefuse(mPath, "the file ends in its cube block");
            return false;
        }
        for (u32 i = 0; i < kCubeBlockFloats; ++i) {
            const u32 bits = readLE32(file.data() + at + 4 * i);
            std::memcpy(&cubeBlock[i], &bits, 4);
        }
        at += sizeof cubeBlock;
    }
    // One offset per level for each face, grouped by face: level j of a face is entry face * n +
    // j, counted from the start of the file data.
    const size_t entries = static_cast<size_t>(faces) * n;
    if (file.size() < at + 4 * entries) {
        textureRefuse(mPath, "the file ends in its level offsets");
        return false;
    }
    std::vector<u32> offsets(entries);
    for (size_t i = 0; i < entries; ++i) offsets[i] = readLE32(file.data() + at + 4 * i);

    // Levels dropped from the top for the quality, and from the bottom for
    // the mip limit.
    const sScene* scene = sScene::getInstance();
    const s32 detail = scene ? static_cast<s32>(scene->getTextureDetail(mPath)) : 0;
    const u32 mipLimit = scene ? scene->getTextureMipLimite(mPath) : 1;
    // The stored size is already shift levels below the nominal one, so shift lowers the number
    // still to drop: detail 2, quality 1 and shift 1 ask for 2. The loop below may stop sooner, to
    // keep one level and not to go below chain position 8, a longer side of 128 to 255.
    s32 f = detail + 2 - static_cast<s32>(getQuality()) - static_cast<s32>(shift);
    f = f < 0 ? 0 : (f > 5 ? 5 : f);
    const u32 full = textureChainLength(std::max(w, h));
    u32 d = 0;
    while (static_cast<s32>(d) < f && n - d > 1 && full - d > 8) ++d;
    // Stored positions full - d down to full - n + 1; the limit removes
    // positions 1..k.
    const u32 lowest = full - n + 1;
    const u32 removed = mipLimit >= lowest ? mipLimit - lowest + 1 : 0;
    const u32 left = n - d > removed ? n - d - removed : 0;
    u32 levels = std::min(left, std::max(1u, n - d));
    // A limit that removes everything still leaves the first chosen level.
    if (levels == 0) levels = 1;

    const u32 lw = levelSize(w, d), lh = levelSize(h, d), ld = volume ? levelSize(depth, d) : 1;
    // Tested on the size after the drop: with blocks of 4, a stored side of 260 passes as it is,
    // but not once a dropped level makes it 130.
    if (info.block > 1 && (lw % info.block != 0 || lh % info.block != 0)) {
        textureRefuse(mPath, "block-compressed levels without whole blocks");
        return false;
    }

    // The bytes of the chosen levels, face by face, from the first chosen
    // level's offset on.
    u64 faceBytes = 0;
    // Only the offset of the first chosen level is used for a face, so the face's smaller levels
    // must follow it without gaps.
    for (u32 j = 0; j < levels; ++j) {
        const nDraw::Texture::Pitch p = nDraw::Texture::getSubresourcePitch(lw, lh, j, format);
        faceBytes += static_cast<u64>(p.rowPitch) * p.rows * (volume ? levelSize(ld, j) : 1);
    }
    const u32 usedFaces = cube ? 6 : 1;
    for (u32 face = 0; face < usedFaces; ++face) {
        const u64 start = offsets[static_cast<size_t>(face) * n + d];
        // start is compared first so that the subtraction cannot wrap.
        if (start > file.size() || faceBytes > file.size() - start) {
            textureRefuse(mPath, "the file ends before the levels it names");
            return false;
        }
    }

    // Nothing in the object has changed up to here, so the refusals above keep the former texture
    // and sizes. The nominal size undoes shift and ignores the drop: a stored 256 with shift 1 and
    // d = 1 is nominally 512, with a bias of 2 and a real side of 128.
    setNominalSize(w << shift, h << shift, depth << shift);
    mLevelBias = shift + d;
    if (cube) std::memcpy(mCubeBlock, cubeBlock, sizeof mCubeBlock);

    nDraw::Texture* made = nullptr;
    if (kind == 1 || kind == KIND_2D) {
        made = new nDraw::Texture(lw, lh, levels, 1, format, nDraw::Buffer::USAGE_STATIC, 0, nullptr,
                                  file.data() + offsets[d]);
    } else if (volume) {
        made = new nDraw::Texture(lw, lh, ld, levels, 1, format, nDraw::Buffer::USAGE_STATIC, 0, nullptr,
                                  file.data() + offsets[d]);
    } else if (cube) {
        // The faces may lie apart in the file but the constructor gets a single pointer, so their
        // chosen levels are packed face after face.
        std::vector<u8> block(static_cast<size_t>(faceBytes) * 6);
        for (u32 face = 0; face < 6; ++face)
            std::memcpy(block.data() + faceBytes * face, file.data() + offsets[static_cast<size_t>(face) * n + d],
                        static_cast<size_t>(faceBytes));
        made = new nDraw::Texture(lw, lw, levels, 6, format, nDraw::Buffer::USAGE_STATIC, nDraw::Texture::MISC_CUBE,
                                  nullptr, block.data());
    }
    setTexture(made);
    return made != nullptr;
}
