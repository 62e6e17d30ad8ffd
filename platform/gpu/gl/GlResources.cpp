// GL storage of buffers and textures: layouts of their CPU bytes, uploads
// and reads, and the names each object gives back.
#include "platform/gpu/Format.h"
#include "platform/gpu/gl/GlInternal.h"

#include <string.h>

namespace platform::gpu::gl {

// ---- Buffers ----

bool BufferImpl::slotOf(uint32_t slot, const Chunk** chunk, uint32_t* index) const {
    // The count is read once with acquire, so the loop covers the chunks it announces and leaves
    // any added later to a later call.
    const uint32_t n = mChunkCount.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < n; ++i) {
        const Chunk& c = mChunks[i];
        // Chunks own half-open runs of slots: one with first 3 and count 6 holds slots 3 to 8, so
        // slot 8 is index 5 in it.
        if (slot >= c.first && slot < c.first + c.count) {
            *chunk = &c;
            *index = slot - c.first;
            return true;
        }
    }
    // The outputs stay as the caller set them; nameGl() and offsetGl() both turn this into 0.
    return false;
}

GLuint BufferImpl::nameGl() const {
    // A dynamic buffer's name depends on the slot in mSlotGl, so it has to be used with an
    // offsetGl() taken for the same slot. Other buffers keep one name and start at 0.
    if (mDesc.usage != Usage::Dynamic) return mName;
    const Chunk* c = nullptr;
    uint32_t i = 0;
    return slotOf(mSlotGl, &c, &i) ? c->name : 0;
}

GLintptr BufferImpl::offsetGl() const {
    if (mDesc.usage != Usage::Dynamic) return 0;
    const Chunk* c = nullptr;
    uint32_t i = 0;
    // The index is widened before the multiplication. With a stride of 256, index 5 in the chunk
    // starts at byte 1280.
    return slotOf(mSlotGl, &c, &i) ? static_cast<GLintptr>(i) * mSlotStride : 0;
}

void BufferImpl::destroyGl() {
    // Both counters are the device's, so this has to run once per buffer and while the device
    // still exists.
    device()->mBuffers.fetch_sub(1);
    device()->mBufferBytes.fetch_sub(mBytes);
    if (mName) glDeleteBuffers(1, &mName);
    const uint32_t n = mChunkCount.load();
    for (uint32_t i = 0; i < n; ++i) {
        // The chunks are expected to be mapped still: unmapping a buffer that is not mapped is a
        // GL error.
        glUnmapNamedBuffer(mChunks[i].name);
        glDeleteBuffers(1, &mChunks[i].name);
    }
}

// ---- Textures ----

void copyRows(uint8_t* to, uint32_t toRowPitch, uint32_t toSlicePitch, const uint8_t* from, uint32_t fromRowPitch,
              uint32_t fromSlicePitch, uint32_t rowBytes, uint32_t rows, uint32_t depth) {
    // Padding between rows and slices in the destination is left alone. For compressed formats a
    // row here is a row of blocks, as formatRows() counts them.
    for (uint32_t z = 0; z < depth; ++z)
        for (uint32_t y = 0; y < rows; ++y)
            memcpy(to + static_cast<size_t>(z) * toSlicePitch + static_cast<size_t>(y) * toRowPitch,
                   from + static_cast<size_t>(z) * fromSlicePitch + static_cast<size_t>(y) * fromRowPitch, rowBytes);
}

uint32_t TextureImpl::levelWidth(uint32_t level) const {
    // Halves per level, rounded down, and stops at 1: a width of 5 gives 5, 2, 1, 1. The shift
    // needs a level below 32.
    const uint32_t w = mDesc.width >> level;
    return w ? w : 1;
}

uint32_t TextureImpl::levelHeight(uint32_t level) const {
    // One-dimensional textures have one row at any level, whatever height the description holds.
    if (mDesc.dimension == TextureDimension::Texture1D) return 1;
    const uint32_t h = mDesc.height >> level;
    return h ? h : 1;
}

uint32_t TextureImpl::levelDepth(uint32_t level) const {
    // Array slices are not depth: an array or cube answers 1 here and its slices are separate
    // subresources.
    if (mDesc.dimension != TextureDimension::Texture3D) return 1;
    const uint32_t d = mDesc.depth >> level;
    return d ? d : 1;
}

uint32_t TextureImpl::rowPitch(uint32_t level) const {
    // Rounds up to a multiple of four: a row of 3 bytes takes 4, one of 8 stays 8.
    return (formatRowBytes(mDesc.format, levelWidth(level)) + 3u) & ~3u;
}

uint32_t TextureImpl::slicePitch(uint32_t level) const {
    // Multiplies by rows of the format, so an 8 x 8 BC1 level is 2 rows of 16 bytes, 32 in all.
    return rowPitch(level) * formatRows(mDesc.format, levelHeight(level));
}

void TextureImpl::destroyGl() {
    device()->mTextures.fetch_sub(1);
    // A texture released before its storage was made is still counted as waiting and has to leave
    // that count too.
    if (mStorageWaits) device()->mTexturesWaiting.fetch_sub(1);
    device()->mTextureBytes.fetch_sub(mBytes);
    if (mName) glDeleteTextures(1, &mName);
}

void ShaderViewImpl::destroyGl() {
    // This name is the view's own; the texture it looks at gives its name back in its own
    // destroyGl().
    if (mName) glDeleteTextures(1, &mName);
}

void ShaderImpl::destroyGl() {
    // A program let go before it was linked would otherwise stay in the waiting count for good.
    if (mWaiting) device()->mProgramsWaiting.fetch_sub(1);
    if (mProgram) glDeleteProgram(mProgram);
}

void InputLayoutImpl::destroyGl() {
    if (mVao) glDeleteVertexArrays(1, &mVao);
}

void QueryImpl::destroyGl() {
    if (mName) glDeleteQueries(1, &mName);
}

namespace {

// Depth-stencil words: the device keeps depth in the low 24 bits and the
// stencil in the high 8; GL's 24_8 words the other way round.
void swapDepthStencil(uint8_t* bytes, size_t size, bool toGl) {
    // Whole words only; fewer than four bytes at the end would be left as they are.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t w = 0;
        memcpy(&w, bytes + i, 4);
        // A rotation by 8 bits, undone by the other direction. Depth 0x400000 with stencil 7 is
        // 0x07400000 for the device and 0x40000007 for GL.
        w = toGl ? (w << 8) | (w >> 24) : (w >> 8) | (w << 24);
        memcpy(bytes + i, &w, 4);
    }
}

// The bytes of a region's rows and slices, tight or laid out with pitches.
struct Layout {
    uint32_t rowBytes, rows, depth;
};

Layout layoutOf(Format format, const Box& box) {
    // The differences are unsigned, so the box's far edges must not lie below its near ones.
    return {formatRowBytes(format, box.right - box.left), formatRows(format, box.bottom - box.top),
            box.back - box.front};
}

// Where a subresource region lies in GL terms: x, y, z offsets and sizes.
struct GlRegion {
    GLint x, y, z;
    GLsizei w, h, d;
    GLint level;
};

GlRegion regionOf(const TextureImpl* t, uint32_t sub, const Box& box) {
    uint32_t level = 0, slice = 0;
    splitSubresource(t->mDesc, sub, &level, &slice);
    GlRegion r{};
    r.level = static_cast<GLint>(level);
    r.x = static_cast<GLint>(box.left);
    r.w = static_cast<GLsizei>(box.right - box.left);
    r.y = static_cast<GLint>(box.top);
    r.h = static_cast<GLsizei>(box.bottom - box.top);
    r.z = static_cast<GLint>(box.front);
    r.d = static_cast<GLsizei>(box.back - box.front);
    // GL addresses array slices and cube faces through the next free coordinate: y for 1D arrays,
    // z for the others. Slice 3 of a 2D array becomes z 3, depth 1. Plain 1D, 2D and 3D textures
    // keep the box as it is.
    switch (t->mTarget) {
        case GL_TEXTURE_1D_ARRAY: r.y = static_cast<GLint>(slice), r.h = 1; break;
        case GL_TEXTURE_2D_ARRAY:
        case GL_TEXTURE_CUBE_MAP:
        case GL_TEXTURE_CUBE_MAP_ARRAY: r.z = static_cast<GLint>(slice), r.d = 1; break;
        default: break;
    }
    return r;
}

}  // namespace

void writeTextureGl(TextureImpl* t, uint32_t sub, const Box& box, const uint8_t* data, uint32_t rowPitch,
                    uint32_t slicePitch) {
    // Without storage the write is dropped and nothing is reported from here.
    if (!t->storageGl()) return;
    const GlFormat& g = glFormat(t->mDesc.format);
    const GlRegion r = regionOf(t, sub, box);
    const Layout l = layoutOf(t->mDesc.format, box);
    // Tight rows for GL.
    std::vector<uint8_t> tight(static_cast<size_t>(l.rowBytes) * l.rows * l.depth);
    copyRows(tight.data(), l.rowBytes, l.rowBytes * l.rows, data, rowPitch, slicePitch, l.rowBytes, l.rows, l.depth);
    // Swapped in the tight copy, so the caller's bytes stay untouched.
    if (g.depthStencil) swapDepthStencil(tight.data(), tight.size(), true);
    const auto size = static_cast<GLsizei>(tight.size());
    // Cube maps count as three-dimensional because the calls that take a texture name pick the
    // face by z.
    const bool threeD = t->mTarget == GL_TEXTURE_3D || t->mTarget == GL_TEXTURE_2D_ARRAY ||
        t->mTarget == GL_TEXTURE_CUBE_MAP || t->mTarget == GL_TEXTURE_CUBE_MAP_ARRAY;
    // Compressed uploads name the internal format and the byte size instead of a pixel format and
    // type.
    if (g.compressed) {
        if (threeD)
            glCompressedTextureSubImage3D(t->mName, r.level, r.x, r.y, r.z, r.w, r.h, r.d, g.internal, size,
                                          tight.data());
        else if (t->mTarget == GL_TEXTURE_1D)
            glCompressedTextureSubImage1D(t->mName, r.level, r.x, r.w, g.internal, size, tight.data());
        else
            glCompressedTextureSubImage2D(t->mName, r.level, r.x, r.y, r.w, r.h, g.internal, size, tight.data());
        return;
    }
    if (threeD)
        glTextureSubImage3D(t->mName, r.level, r.x, r.y, r.z, r.w, r.h, r.d, g.format, g.type, tight.data());
    else if (t->mTarget == GL_TEXTURE_1D)
        glTextureSubImage1D(t->mName, r.level, r.x, r.w, g.format, g.type, tight.data());
    else
        glTextureSubImage2D(t->mName, r.level, r.x, r.y, r.w, r.h, g.format, g.type, tight.data());
}

void readTextureGl(TextureImpl* t, uint32_t sub, const Box& box, uint8_t* out, uint32_t rowPitch, uint32_t slicePitch) {
    // Without storage the caller's buffer is left as it was.
    if (!t->storageGl()) return;
    const GlFormat& g = glFormat(t->mDesc.format);
    const GlRegion r = regionOf(t, sub, box);
    const Layout l = layoutOf(t->mDesc.format, box);
    std::vector<uint8_t> tight(static_cast<size_t>(l.rowBytes) * l.rows * l.depth);
    const auto size = static_cast<GLsizei>(tight.size());
    // The size passed along bounds what GL may write into the tight copy.
    if (g.compressed)
        glGetCompressedTextureSubImage(t->mName, r.level, r.x, r.y, r.z, r.w, r.h, r.d, size, tight.data());
    else
        glGetTextureSubImage(t->mName, r.level, r.x, r.y, r.z, r.w, r.h, r.d, g.format, g.type, size, tight.data());
    // Has to come before copyRows(): here the words lie packed, while the caller's rows may have
    // padding between them.
    if (g.depthStencil) swapDepthStencil(tight.data(), tight.size(), false);
    copyRows(out, rowPitch, slicePitch, tight.data(), l.rowBytes, l.rowBytes * l.rows, l.rowBytes, l.rows, l.depth);
}

}  // namespace platform::gpu::gl
