/*
 * Builds an archive of empty render targets from a fixed table of paths and sizes. Each entry is
 * packed into a 16-byte header, loaded into a texture object, checked and saved again, and the
 * saved bytes become an archive member. The first failure stops the build with a message.
 */
#include "tools/view_content/ViewContent.h"

#include "engine/core/VxMemoryStream.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/render/texture/rTexture.h"

namespace view_content {

namespace {

constexpr u32 kKind2D = 1;
constexpr u32 kFormatRgba8 = 7;

}  // namespace

// The table is built on the first call and lives until exit, so the returned reference stays
// valid. Its order is also the order of the archive's members.
const std::vector<Target>& targets() {
    static const std::vector<Target> kTargets = {
        {"view\\white_AM", 1280, 720},     {"view\\dice_st0_BM", 1280, 552}, {"view\\dice_st1_BM", 1280, 552},
        {"view\\miniA_st0_BM", 768, 512},  {"view\\miniB_st0_BM", 768, 512}, {"view\\miniC_st0_BM", 768, 512},
        {"view\\miniA_st1_BM", 768, 512},  {"view\\miniB_st1_BM", 768, 512}, {"view\\miniC_st1_BM", 768, 512},
        {"view\\lucky_st0_BM", 1280, 512}, {"view\\lucky_st1_BM", 1280, 512}};
    return kTargets;
}

bool buildArchive(std::vector<u8>* out, std::string* error) {
    rArchiveWriter arc(rArchive::MAGIC_ARC);
    for (const Target& t : targets()) {
        // The 16-byte header, read back by the texture's loader and written
        // again by its saver.
        u8 header[16];
        // The third word holds the width from bit 6 and the height from bit 19, 13 bits each, so a
        // side must stay below 8192. For 1280 x 720 it is 1 + 81920 + 377487360 = 377569281.
        const u32 words[4] = {rRenderTargetTexture::kMagic, rRenderTargetTexture::kVersion | (kKind2D << 28),
                              1u | (t.mWidth << 6) | (t.mHeight << 19),
                              rRenderTargetTexture::kRenderTargetBit | (kFormatRgba8 << 8) | 1u};
        // Writes each word low byte first whatever the host's byte order: header[4] is the low
        // byte of words[1].
        for (u32 i = 0; i < 16; ++i) header[i] = static_cast<u8>(words[i / 4] >> (8 * (i % 4)));
        auto* texture = new rRenderTargetTexture();
        VxMemoryStream in(header, sizeof header, VxMemoryStream::FLAG_READ);
        VxMemoryStream bytes;
        const bool made = texture->load(&in) && texture->getWidth() == t.mWidth && texture->getHeight() == t.mHeight &&
            texture->save(&bytes) && bytes.tell() > 0;
        // Released before the result is tested, so the failure return needs no cleanup of its own.
        texture->release();
        if (!made || !arc.add(&rRenderTargetTexture::DTI, t.mPath, bytes.getBuffer(), bytes.tell())) {
            *error = std::string("cannot write the target ") + t.mPath;
            return false;
        }
    }
    if (!arc.build(out)) {
        *error = "cannot build the view archive";
        return false;
    }
    return true;
}

}  // namespace view_content
