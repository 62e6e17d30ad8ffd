// The null device's create calls: resources, views, states, programs,
// input layouts and queries.
#include "platform/gpu/NullInternal.h"

#include <string.h>
#include <strings.h>

namespace platform::gpu::null {

namespace {

// Upper limits, all inclusive, that createTexture holds a description to. The 3D limit applies to
// each of the three axes. The array limit counts slices, so cube faces count one by one: 2046
// slices, or 341 cubes, is the most a cube texture can have.
constexpr uint32_t kMaxTexture1D = 16384;
constexpr uint32_t kMaxTexture2D = 16384;
constexpr uint32_t kMaxTexture3D = 2048;
constexpr uint32_t kMaxArraySize = 2048;

// Rounds up to a multiple of alignment, which must be a power of two because the mask clears only
// the low bits. With value 100 and alignment 256, 355 is masked down to 256; a value already
// aligned stays as it is.
uint32_t alignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Picks the call a texture creation is recorded under. This runs before the description is
// checked, so the default also takes out-of-range dimensions; createTexture refuses those later
// under the 2D call.
Call textureCall(TextureDimension dimension) {
    switch (dimension) {
        case TextureDimension::Texture1D: return Call::CreateTexture1D;
        case TextureDimension::Texture3D: return Call::CreateTexture3D;
        default: return Call::CreateTexture2D;
    }
}

bool validFormat(Format format) {
    return format != Format::Unknown && static_cast<uint32_t>(format) < static_cast<uint32_t>(Format::Count);
}

// The usage's rules on CPU access and bind flags, shared by buffers and
// textures.
bool usageFits(Usage usage, uint32_t cpuAccess, uint32_t bindFlags) {
    switch (usage) {
        // A Default resource has no CPU access at all, but any bind flags pass here; the callers
        // narrow those themselves.
        case Usage::Default: return cpuAccess == 0;
        case Usage::Dynamic:
            // Dynamic means CPU write and nothing else, with at least one binding, and never as a
            // render or depth target.
            return cpuAccess == kCpuWrite && (bindFlags & (kBindRenderTarget | kBindDepthStencil)) == 0 &&
                bindFlags != 0;
        // Staging is the reverse of the others: no binding, and read, write or both. Zero access
        // is refused, as are bits outside those two.
        case Usage::Staging: return bindFlags == 0 && cpuAccess != 0 && (cpuAccess & ~(kCpuRead | kCpuWrite)) == 0;
    }
    // Reached only by a usage value outside the cases above, which is refused.
    return false;
}

// Callers name T as the interface, so the implementation pointer is converted to the interface
// pointer before it is stored through out.
template <class T>
void handOut(T* object, T** out) {
    *out = object;
}

}  // namespace

// Counts the levels from full size down to 1, halving the largest side and rounding down. A 64x16
// texture gives 64, 32, 16, 8, 4, 2, 1, so 7; a largest side of 5 gives 5, 2, 1, so 3. Depth
// counts only for 3D textures, and array size never does.
uint32_t fullMipCount(const TextureDesc& desc) {
    uint32_t size = desc.width > desc.height ? desc.width : desc.height;
    if (desc.dimension == TextureDimension::Texture3D && desc.depth > size) size = desc.depth;
    uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// ---- Buffers ----

void BufferImpl::dropContents() {
    // The size has to be read before the swap, which leaves mBytes empty. Swapping with a
    // temporary gives up the storage itself, where clear() would keep the capacity.
    mDevice->returnMemory(mBytes.size());
    std::vector<uint8_t>().swap(mBytes);
}

// The order here is shared by the other create calls: open the scope and record arguments, refuse
// a null out, clear *out, let an injected failure end the call, then validate, and only then make
// the object. So a failure after the null check leaves *out null, and an injected failure wins
// over a bad description.
Result DeviceImpl::createBuffer(const BufferDesc& desc, const SubresourceData* initialData, Buffer** out) {
    CallScope scope(this, Call::CreateBuffer, 0);
    scope.arg(0, desc.byteWidth);
    scope.arg(1, desc.bindFlags);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    const uint32_t bufferBinds = kBindVertexBuffer | kBindIndexBuffer | kBindConstantBuffer | kBindShaderResource;
    // A constant buffer may carry no other bind flag, so constant plus vertex is refused, while
    // vertex plus index passes. Initial data is optional, but a SubresourceData that is given must
    // point at something.
    if (desc.byteWidth == 0 || (desc.bindFlags & ~bufferBinds) != 0 ||
        ((desc.bindFlags & kBindConstantBuffer) && desc.bindFlags != kBindConstantBuffer) ||
        !usageFits(desc.usage, desc.cpuAccess, desc.bindFlags) || (initialData && !initialData->data))
        return scope.misuse(Misuse::BadArgument);
    // Memory is reserved before the object is made, so a refusal has nothing to undo. The amount
    // equals mBytes.size() later on, which is what dropContents returns.
    if (!reserveMemory(desc.byteWidth)) return scope.finish(Result::OutOfMemory);
    BufferImpl* buffer = make<BufferImpl>(false);
    buffer->mDesc = desc;
    buffer->mBytes.assign(desc.byteWidth, 0);
    // Exactly byteWidth bytes are read from the caller's data; its row and slice pitches play no
    // part for a buffer.
    if (initialData) memcpy(buffer->mBytes.data(), initialData->data, desc.byteWidth);
    scope.setObject(buffer->mId);
    handOut<Buffer>(buffer, out);
    return Result::Ok;
}

// ---- Textures ----

bool DeviceImpl::allocateTexture(TextureImpl* t) {
    const TextureDesc& d = t->mDesc;
    t->mLevels.clear();
    uint64_t perSlice = 0;
    for (uint32_t level = 0; level < d.mipLevels; ++level) {
        Level l;
        // Each side halves per level and stops at 1: a width of 5 gives 5, 2, 1. Depth shrinks
        // only for 3D textures and is 1 otherwise.
        l.width = d.width >> level ? d.width >> level : 1;
        l.height = d.height >> level ? d.height >> level : 1;
        l.depth = d.dimension == TextureDimension::Texture3D ? (d.depth >> level ? d.depth >> level : 1) : 1;
        // The aligned pitch may leave padding after a row's texels, so code walking a level must
        // step by rowPitch and copy only the row's own bytes. For instance, 200 bytes of texels at
        // an alignment of 256 take a pitch of 256.
        l.rowPitch = alignUp(formatRowBytes(d.format, l.width), mConfig.rowAlignment);
        l.rows = formatRows(d.format, l.height);
        l.depthPitch = l.rowPitch * l.rows;
        // Samples multiply the size, as each sample has a full plane of its own. The sum is
        // widened to 64 bits so that many levels and slices can add up past 4 GiB.
        perSlice += static_cast<uint64_t>(l.depthPitch) * l.depth * d.sampleCount;
        t->mLevels.push_back(l);
    }
    const uint64_t total = perSlice * d.arraySize;
    if (!reserveMemory(total)) return false;
    // Set only once the reservation has succeeded, and equal to it, so that dropContents returns
    // the same amount.
    t->mBytes = total;
    const uint32_t subs = d.mipLevels * d.arraySize;
    // No memory yet: each subresource's is taken, zero, when it is first
    // needed.
    t->mSubs.clear();
    t->mSubs.resize(subs);
    // Zero texels: what the memory holds, so the fills are exact already.
    t->mFills.assign(subs, TextureImpl::PendingFill{t->fillable(), {}});
    t->mMapped.assign(subs, 0);
    return true;
}

// Returns the full reservation, however many subresources ever took storage. Zeroing mBytes makes
// a second call return nothing more.
void TextureImpl::dropContents() {
    mDevice->returnMemory(mBytes);
    mBytes = 0;
    std::vector<std::vector<uint8_t>>().swap(mSubs);
    std::vector<PendingFill>().swap(mFills);
}

// A fill repeats one texel across a row, which works only where a texel stands alone. Formats with
// blocks larger than 1 therefore never start with a pending fill.
bool TextureImpl::fillable() const { return formatInfo(mDesc.format).block == 1; }

// Sample planes lie one after another in a single vector, the layout writeFill walks. Anything the
// vector held before is replaced by zeros.
void TextureImpl::takeMemory(uint32_t sub) { mSubs[sub].assign(planeBytes(sub) * mDesc.sampleCount, 0); }

// Copies one subresource along with its pending state, so a fill not yet written in the source
// stays unwritten here too. Bytes are taken over without conversion, so both textures need the
// same layout for sub.
void TextureImpl::copyFrom(const TextureImpl& source, uint32_t sub) {
    if (source.mSubs[sub].empty()) {
        // Zero but for the fill, as the source is: memory taken already is
        // given back rather than zeroed.
        std::vector<uint8_t>().swap(mSubs[sub]);
    } else {
        mSubs[sub] = source.mSubs[sub];
    }
    mFills[sub] = source.mFills[sub];
}

// Only records the texel, replacing any fill that was pending; the stored bytes stay stale until
// writeFill runs. texel must hold as many bytes as one texel of the format.
void TextureImpl::setFill(uint32_t sub, const uint8_t* texel) {
    PendingFill& f = mFills[sub];
    memcpy(f.texel, texel, formatInfo(mDesc.format).bytes);
    f.pending = true;
}

// Fills a row by doubling what is already written. A 20-byte row of 4-byte texels starts with 4
// bytes, then copies 4, 8 and a final 4. Since n never exceeds done, source and destination don't
// overlap, as memcpy requires. A row shorter than one texel is left untouched.
void repeatTexel(uint8_t* row, size_t rowBytes, const uint8_t* texel, uint32_t texelBytes) {
    if (rowBytes < texelBytes) return;
    memcpy(row, texel, texelBytes);
    for (size_t done = texelBytes; done < rowBytes;) {
        const size_t n = done < rowBytes - done ? done : rowBytes - done;
        memcpy(row + done, row, n);
        done += n;
    }
}

// Turns the recorded fill into bytes: the first row is built once, then copied to every other row
// of every depth slice and sample plane. The subresource must already have its memory, as
// takeMemory provides. Row padding is not written.
void TextureImpl::writeFill(uint32_t sub) {
    PendingFill& f = mFills[sub];
    f.pending = false;
    const Level& l = mLevels[levelOf(sub)];
    const uint32_t texelBytes = formatInfo(mDesc.format).bytes;
    const size_t rowBytes = static_cast<size_t>(l.width) * texelBytes;
    uint8_t* const first = mSubs[sub].data();
    repeatTexel(first, rowBytes, f.texel, texelBytes);
    const size_t plane = planeBytes(sub);
    for (uint32_t p = 0; p < mDesc.sampleCount; ++p)
        for (uint32_t z = 0; z < l.depth; ++z)
            for (uint32_t row = 0; row < l.rows; ++row) {
                uint8_t* line =
                    first + p * plane + static_cast<size_t>(z) * l.depthPitch + static_cast<size_t>(row) * l.rowPitch;
                // The first row is its own source, and memcpy onto itself is not allowed.
                if (line != first) memcpy(line, first, rowBytes);
            }
}

Result DeviceImpl::createTexture(const TextureDesc& descIn, const SubresourceData* initialData, Texture** out) {
    CallScope scope(this, textureCall(descIn.dimension), 0);
    scope.arg(0, descIn.width);
    scope.arg(1, descIn.height);
    scope.arg(2, static_cast<uint32_t>(descIn.format));
    scope.arg(3, descIn.sampleCount);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();

    // A working copy, because a mipLevels of 0 is replaced by a real count below. The texture
    // stores this copy, so its description never says 0 levels.
    TextureDesc d = descIn;
    const FormatInfo& info = formatInfo(d.format);
    // All checks feed one flag, so any failure comes out as the same BadArgument. Later steps test
    // ok first, which keeps them from working on values already refused.
    bool ok = validFormat(d.format) && d.width >= 1 && d.height >= 1 && d.depth >= 1 && d.arraySize >= 1 &&
        d.sampleCount >= 1 && usageFits(d.usage, d.cpuAccess, d.bindFlags);
    switch (d.dimension) {
        case TextureDimension::Texture1D:
            // Block formats are refused for 1D textures, whose height of 1 cannot hold a whole
            // block.
            ok = ok && d.width <= kMaxTexture1D && d.height == 1 && d.depth == 1 && d.arraySize <= kMaxArraySize &&
                info.block == 1;
            break;
        case TextureDimension::Texture2D:
            ok = ok && d.width <= kMaxTexture2D && d.height <= kMaxTexture2D && d.depth == 1 &&
                d.arraySize <= kMaxArraySize;
            break;
        case TextureDimension::Texture3D:
            ok = ok && d.width <= kMaxTexture3D && d.height <= kMaxTexture3D && d.depth <= kMaxTexture3D &&
                d.arraySize == 1 && d.sampleCount == 1;
            break;
        default: ok = false;
    }
    if (ok) {
        const uint32_t full = fullMipCount(d);
        // Zero asks for the full chain, except that a multisampled texture gets one level, the
        // only count the multisample check accepts.
        if (d.mipLevels == 0) d.mipLevels = d.sampleCount > 1 ? 1 : full;
        ok = d.mipLevels <= full;
    }
    // Block formats have whole blocks at the top level.
    if (ok && info.block > 1) ok = d.width % info.block == 0 && d.height % info.block == 0;
    // Multisampling: one level of a target, at a count and quality the format has.
    if (ok && d.sampleCount > 1) {
        // Stays 0 when the table has no entry for this format and count. No quality is below 0, so
        // an unlisted pair is refused by the comparison that follows.
        uint32_t levels = 0;
        for (const SampleLevels& s : mSampleLevels)
            if (s.format == d.format && s.count == d.sampleCount) levels = s.levels;
        ok = d.dimension == TextureDimension::Texture2D && d.mipLevels == 1 && d.usage == Usage::Default &&
            d.sampleQuality < levels && (d.flags & kTextureCube) == 0;
    } else if (ok) {
        ok = d.sampleQuality == 0;
    }
    if (ok && (d.flags & ~kTextureCube) != 0) ok = false;
    // Cube faces are square 2D slices in groups of six: 12 slices pass as two cubes, 8 do not.
    if (ok && (d.flags & kTextureCube))
        ok = d.dimension == TextureDimension::Texture2D && d.arraySize % 6 == 0 && d.width == d.height;
    // What each binding needs of the format.
    if (ok) {
        const uint32_t textureBinds = kBindShaderResource | kBindRenderTarget | kBindDepthStencil;
        ok = (d.bindFlags & ~textureBinds) == 0;
        if ((d.bindFlags & kBindRenderTarget) && !info.renderable) ok = false;
        // Depth binding takes a depth format or R24G8Typeless, and excludes render target binding
        // and 3D textures.
        if ((d.bindFlags & kBindDepthStencil) &&
            (!(info.depth || d.format == Format::R24G8Typeless) || (d.bindFlags & kBindRenderTarget) ||
             d.dimension == TextureDimension::Texture3D))
            ok = false;
        // Together with the depth rule, this leaves R24G8Typeless as the only format that can be
        // bound both as depth and to shaders. The views then choose the concrete format.
        if ((d.bindFlags & kBindShaderResource) && info.depth) ok = false;
    }
    if (ok && initialData && d.sampleCount > 1) ok = false;
    if (!ok) return scope.misuse(Misuse::BadArgument);

    TextureImpl* t = make<TextureImpl>(false);
    t->mDesc = d;
    // The object comes before the memory here, unlike for buffers, because the total is known only
    // once its levels are laid out. A refusal must therefore undo the creation: destroy the
    // texture and take back its count in mDeviceRefs.
    if (!allocateTexture(t)) {
        destroy(t);
        mDeviceRefs.fetch_sub(1);
        return scope.finish(Result::OutOfMemory);
    }
    if (initialData) {
        // initialData is read as an array with one entry for each subresource, so the caller must
        // supply levels times slices of them.
        for (uint32_t s = 0; s < t->subresourceCount(); ++s) {
            const SubresourceData& src = initialData[s];
            const Level& l = t->mLevels[t->levelOf(s)];
            const uint32_t rowBytes = formatRowBytes(d.format, l.width);
            // A pitch matters only where there is a next row or slice to step to. The last row of
            // a slice needs just its texels: 4 rows at pitch 256 with 200 bytes each need a
            // slicePitch of 3 * 256 + 200 = 968.
            const bool pitchOk = (l.rows <= 1 || src.rowPitch >= rowBytes) &&
                (l.depth <= 1 || src.slicePitch >= static_cast<uint64_t>(src.rowPitch) * (l.rows - 1) + rowBytes);
            // Earlier subresources may already be filled when a later one fails, so the whole
            // texture is given up. Missing data is reported ahead of a short pitch.
            if (!src.data || !pitchOk) {
                destroy(t);
                mDeviceRefs.fetch_sub(1);
                return scope.misuse(src.data ? Misuse::PitchTooSmall : Misuse::BadArgument);
            }
            // Every texel of a single-sampled level is written: its zero
            // fill goes unwritten.
            uint8_t* dst = d.sampleCount == 1 ? t->overwrite(s) : t->bytes(s);
            const uint8_t* from = static_cast<const uint8_t*>(src.data);
            for (uint32_t z = 0; z < l.depth; ++z)
                for (uint32_t row = 0; row < l.rows; ++row)
                    memcpy(dst + static_cast<size_t>(z) * l.depthPitch + static_cast<size_t>(row) * l.rowPitch,
                           from + static_cast<size_t>(z) * src.slicePitch + static_cast<size_t>(row) * src.rowPitch,
                           rowBytes);
        }
    }
    scope.setObject(t->mId);
    handOut<Texture>(t, out);
    return Result::Ok;
}

// ---- Views ----

namespace {

enum class ViewKind { Shader, Target, Depth };

// The view the call asks for, resolved against the texture; a misuse when
// the texture cannot give it.
Misuse resolveView(ViewKind kind, const TextureImpl* t, const ViewDesc* asked, ViewDesc* desc, uint32_t* range) {
    const TextureDesc& td = t->mDesc;
    const bool multisampled = td.sampleCount > 1;
    const bool cube = (td.flags & kTextureCube) != 0;
    const bool arrayed = td.arraySize > 1;
    const uint32_t bind = kind == ViewKind::Shader ? kBindShaderResource
        : kind == ViewKind::Target                 ? kBindRenderTarget
                                                   : kBindDepthStencil;
    if ((td.bindFlags & bind) == 0) return Misuse::BindFlags;
    if (asked) {
        *desc = *asked;
    } else {
        desc->format = td.format;
        // Zero counts mean everything from the first level or slice onward; the steps below turn
        // them into numbers.
        desc->firstMip = 0;
        desc->mipCount = 0;
        desc->firstSlice = 0;
        desc->sliceCount = 0;
        switch (td.dimension) {
            case TextureDimension::Texture1D:
                desc->dimension = arrayed ? ViewDimension::Texture1DArray : ViewDimension::Texture1D;
                break;
            case TextureDimension::Texture3D: desc->dimension = ViewDimension::Texture3D; break;
            default:
                // Only a shader view of a cube texture with exactly six slices defaults to a cube.
                // One with 12 slices defaults to a 2D array, and so does a target or depth view of
                // any cube.
                if (multisampled)
                    desc->dimension = arrayed ? ViewDimension::Texture2DMSArray : ViewDimension::Texture2DMS;
                else if (cube && kind == ViewKind::Shader && td.arraySize == 6)
                    desc->dimension = ViewDimension::TextureCube;
                else
                    desc->dimension = arrayed ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
        }
    }
    const FormatInfo& vf = formatInfo(desc->format);
    // The view format must fit the texture's, then suit the kind of view. A depth format works
    // only in a depth view, so depth data is read in a shader through another format that fits.
    if (!viewFormatFits(td.format, desc->format)) return Misuse::ViewFormat;
    if (kind == ViewKind::Target && !vf.renderable) return Misuse::ViewFormat;
    if (kind == ViewKind::Depth && !vf.depth) return Misuse::ViewFormat;
    if (kind == ViewKind::Shader && vf.depth) return Misuse::ViewFormat;

    // Stays false for a dimension outside the cases, which is then refused. An array view of a
    // texture with a single slice is allowed.
    bool dimensionOk = false;
    bool arrayView = false;
    switch (desc->dimension) {
        case ViewDimension::Texture1D: dimensionOk = td.dimension == TextureDimension::Texture1D; break;
        case ViewDimension::Texture1DArray:
            dimensionOk = td.dimension == TextureDimension::Texture1D;
            arrayView = true;
            break;
        case ViewDimension::Texture2D:
            dimensionOk = td.dimension == TextureDimension::Texture2D && !multisampled;
            break;
        case ViewDimension::Texture2DArray:
            dimensionOk = td.dimension == TextureDimension::Texture2D && !multisampled;
            arrayView = true;
            break;
        case ViewDimension::Texture2DMS: dimensionOk = multisampled; break;
        case ViewDimension::Texture2DMSArray:
            dimensionOk = multisampled;
            arrayView = true;
            break;
        case ViewDimension::Texture3D:
            dimensionOk = td.dimension == TextureDimension::Texture3D && kind != ViewKind::Depth;
            break;
        case ViewDimension::TextureCube: dimensionOk = cube && kind == ViewKind::Shader; break;
    }
    if (!dimensionOk) return Misuse::ViewRange;

    // Levels.
    uint32_t firstMip = desc->firstMip, mipCount = desc->mipCount;
    // A multisampled texture has one level, so whatever levels the caller asked for are ignored.
    if (multisampled) {
        firstMip = 0;
        mipCount = 1;
    }
    if (firstMip >= td.mipLevels) return Misuse::ViewRange;
    if (kind == ViewKind::Shader) {
        // With 7 levels and firstMip 2, a count of 0 becomes 5 and a count of 6 is refused.
        // Comparing against the remainder avoids adding first and count, which could wrap around.
        if (mipCount == 0) mipCount = td.mipLevels - firstMip;
        if (mipCount > td.mipLevels - firstMip) return Misuse::ViewRange;
    } else {
        // Target and depth views reach a single level, so the asked mipCount is ignored, not
        // refused.
        mipCount = 1;
    }
    // Slices: array slices, all six faces of a cube, or the depth slices of
    // a 3D target.
    uint32_t firstSlice = 0, sliceCount = 1;
    uint32_t limit = td.arraySize;
    if (desc->dimension == ViewDimension::TextureCube) {
        sliceCount = 6;
    } else if (desc->dimension == ViewDimension::Texture3D) {
        // The depth slices on offer are those of the chosen level: a depth of 32 viewed at level 2
        // has 8.
        const uint32_t depth = td.depth >> firstMip ? td.depth >> firstMip : 1;
        if (kind == ViewKind::Target) {
            firstSlice = desc->firstSlice;
            sliceCount = desc->sliceCount;
            limit = depth;
        } else {
            sliceCount = 1;
        }
    } else if (arrayView) {
        firstSlice = desc->firstSlice;
        sliceCount = desc->sliceCount;
    }
    // Slices get the same treatment as levels: 0 takes the rest, and the remainder is compared so
    // that nothing overflows. Other views use fixed ranges and skip this.
    if (arrayView || (desc->dimension == ViewDimension::Texture3D && kind == ViewKind::Target)) {
        if (firstSlice >= limit) return Misuse::ViewRange;
        if (sliceCount == 0) sliceCount = limit - firstSlice;
        if (sliceCount > limit - firstSlice) return Misuse::ViewRange;
    }
    range[0] = firstMip;
    range[1] = mipCount;
    range[2] = firstSlice;
    range[3] = sliceCount;
    return Misuse::None;
}

// Shared body of the three view calls. The texture has to pass the device's check before its id is
// read, and the view is made only after resolveView accepts the request, so a refusal leaves no
// object behind.
template <class Impl, class Interface>
Result makeView(DeviceImpl* device, ViewKind kind, Call call, Texture* texture, const ViewDesc* asked,
                Interface** out) {
    CallScope scope(device, call, 0);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    TextureImpl* t = static_cast<TextureImpl*>(texture);
    if (!device->check(scope, t, false)) return scope.result();
    scope.arg(0, t->mId);
    if (asked) scope.arg(1, static_cast<uint32_t>(asked->format));
    if (scope.injected()) return scope.result();
    ViewDesc desc;
    uint32_t range[4];
    const Misuse misuse = resolveView(kind, t, asked, &desc, range);
    if (misuse != Misuse::None) return scope.misuse(misuse);
    Impl* view = device->template make<Impl>(false);
    view->mDesc = desc;
    view->mTexture = t;
    // Goes with the pointer stored in mTexture: the view refers to the texture for as long as it
    // lives, so the two steps belong together.
    device->hold(t);
    view->mFirstMip = range[0];
    view->mMipCount = range[1];
    view->mFirstSlice = range[2];
    view->mSliceCount = range[3];
    scope.setObject(view->mId);
    *out = view;
    return Result::Ok;
}

}  // namespace

Result DeviceImpl::createShaderView(Texture* texture, const ViewDesc* desc, ShaderView** out) {
    return makeView<ShaderViewImpl>(this, ViewKind::Shader, Call::CreateShaderView, texture, desc, out);
}

Result DeviceImpl::createTargetView(Texture* texture, const ViewDesc* desc, TargetView** out) {
    return makeView<TargetViewImpl>(this, ViewKind::Target, Call::CreateTargetView, texture, desc, out);
}

Result DeviceImpl::createDepthView(Texture* texture, const ViewDesc* desc, DepthView** out) {
    return makeView<DepthViewImpl>(this, ViewKind::Depth, Call::CreateDepthView, texture, desc, out);
}

// ---- States ----

namespace {

// Each enum is compared as unsigned with its last accepted value, so negative values fail too. A
// new enumerator placed after that value would be refused until the bound here moves. The same
// scheme serves the other state checks.
bool blendOk(const TargetBlend& b) {
    const auto factorOk = [](BlendFactor f) {
        return static_cast<uint32_t>(f) <= static_cast<uint32_t>(BlendFactor::InvSrc1Alpha);
    };
    const auto opOk = [](BlendOp o) { return static_cast<uint32_t>(o) <= static_cast<uint32_t>(BlendOp::Max); };
    return factorOk(b.src) && factorOk(b.dest) && factorOk(b.srcAlpha) && factorOk(b.destAlpha) && opOk(b.op) &&
        opOk(b.opAlpha) && b.writeMask <= kWriteAll;
}

bool comparisonOk(Comparison c) { return static_cast<uint32_t>(c) <= static_cast<uint32_t>(Comparison::Always); }

bool faceOk(const StencilFace& f) {
    const auto opOk = [](StencilOp o) { return static_cast<uint32_t>(o) <= static_cast<uint32_t>(StencilOp::Decr); };
    return opOk(f.fail) && opOk(f.depthFail) && opOk(f.pass) && comparisonOk(f.func);
}

bool addressOk(AddressMode a) { return static_cast<uint32_t>(a) <= static_cast<uint32_t>(AddressMode::MirrorOnce); }

// Shared body of the state calls. The caller works out valid beforehand, but it is reported only
// after the null out and injected failure cases, which keeps the order of failures the same as in
// the other create calls.
template <class Impl, class Interface, class Desc>
Result makeState(DeviceImpl* device, Call call, const Desc& desc, bool valid, Interface** out) {
    CallScope scope(device, call, 0);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    if (!valid) return scope.misuse(Misuse::BadArgument);
    Impl* state = device->template make<Impl>(false);
    state->mDesc = desc;
    scope.setObject(state->mId);
    *out = state;
    return Result::Ok;
}

}  // namespace

Result DeviceImpl::createBlendState(const BlendDesc& desc, BlendState** out) {
    bool valid = true;
    // Every target is checked, whether or not the description makes use of it, so unused entries
    // need valid values as well.
    for (const TargetBlend& t : desc.targets) valid = valid && blendOk(t);
    return makeState<BlendStateImpl>(this, Call::CreateBlendState, desc, valid, out);
}

Result DeviceImpl::createRasterizerState(const RasterizerDesc& desc, RasterizerState** out) {
    const bool valid = static_cast<uint32_t>(desc.fill) <= static_cast<uint32_t>(FillMode::Solid) &&
        static_cast<uint32_t>(desc.cull) <= static_cast<uint32_t>(CullMode::Back);
    return makeState<RasterizerStateImpl>(this, Call::CreateRasterizerState, desc, valid, out);
}

Result DeviceImpl::createDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out) {
    // Both stencil faces and masks must be in range even when the stencil goes unused. The masks
    // cover 8 bits.
    const bool valid = comparisonOk(desc.depthFunc) && faceOk(desc.front) && faceOk(desc.back) &&
        desc.stencilReadMask <= 0xFF && desc.stencilWriteMask <= 0xFF;
    return makeState<DepthStencilStateImpl>(this, Call::CreateDepthStencilState, desc, valid, out);
}

Result DeviceImpl::createSamplerState(const SamplerDesc& desc, SamplerState** out) {
    // The anisotropy and comparison limits hold for every filter, including those that would not
    // use them.
    const bool valid = desc.filter <= 0x1F && addressOk(desc.addressU) && addressOk(desc.addressV) &&
        addressOk(desc.addressW) && comparisonOk(desc.comparison) && desc.maxAnisotropy <= 16;
    return makeState<SamplerStateImpl>(this, Call::CreateSamplerState, desc, valid, out);
}

// ---- Programs and input layouts ----

Result DeviceImpl::createShader(ShaderStage stage, const void* blob, size_t size, Shader** out) {
    CallScope scope(this, Call::CreateShader, 0);
    scope.arg(0, static_cast<uint32_t>(stage));
    scope.arg(1, static_cast<uint32_t>(size));
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    // The stage is range-checked before the blob is read, so a bad stage is reported as
    // BadArgument even if the blob is bad too.
    if (static_cast<uint32_t>(stage) >= kShaderStageCount) return scope.misuse(Misuse::BadArgument);
    platform::shader::Reflection reflection;
    const platform::shader::BlobError error = platform::shader::readBlob(blob, size, &reflection);
    // The blob's error is recorded on success as well. A readable blob built for another stage is
    // also BadBlob, but records None here, which tells the two cases apart.
    scope.arg(2, static_cast<uint32_t>(error));
    if (error != platform::shader::BlobError::None || reflection.stage != stage) return scope.misuse(Misuse::BadBlob);
    ShaderImpl* shader = make<ShaderImpl>(false);
    shader->mStage = stage;
    shader->mInputs = std::move(reflection.inputs);
    scope.setObject(shader->mId);
    *out = shader;
    return Result::Ok;
}

Result DeviceImpl::createInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBlob,
                                     size_t size, InputLayout** out) {
    CallScope scope(this, Call::CreateInputLayout, 0);
    scope.arg(0, count);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    // No elements at all is legal, with a null pointer too; it suits a vertex program that takes
    // no inputs.
    if ((count && !elements) || count > kInputElementsMax) return scope.misuse(Misuse::BadArgument);
    std::vector<LayoutElement> list;
    for (uint32_t i = 0; i < count; ++i) {
        const InputElementDesc& e = elements[i];
        // Elements are checked before the blob, so a bad element gives BadArgument even alongside
        // an unreadable blob.
        if (!e.semanticName || !*e.semanticName || !formatInfo(e.format).vertex || e.inputSlot >= kVertexBufferSlots ||
            static_cast<uint32_t>(e.rate) > static_cast<uint32_t>(InputRate::PerInstance))
            return scope.misuse(Misuse::BadArgument);
        list.push_back({e.semanticName, e.semanticIndex, e.format, e.inputSlot, e.byteOffset});
    }
    platform::shader::Reflection reflection;
    if (platform::shader::readBlob(vertexBlob, size, &reflection) != platform::shader::BlobError::None ||
        reflection.stage != ShaderStage::Vertex)
        return scope.misuse(Misuse::BadBlob);
    // Every input of the vertex program needs an element with the same index and the same name,
    // ignoring case: "position" 0 serves "POSITION" 0, but "TEXCOORD" 1 does not serve "TEXCOORD"
    // 0. Elements that no input uses are accepted.
    for (const platform::shader::StageInput& input : reflection.inputs) {
        bool found = false;
        for (const LayoutElement& e : list)
            found = found ||
                (e.semanticIndex == input.semanticIndex && strcasecmp(e.semantic.c_str(), input.semantic.c_str()) == 0);
        if (!found) return scope.misuse(Misuse::LayoutMismatch);
    }
    InputLayoutImpl* layout = make<InputLayoutImpl>(false);
    layout->mElements = std::move(list);
    scope.setObject(layout->mId);
    *out = layout;
    return Result::Ok;
}

// ---- Queries and capabilities ----

Result DeviceImpl::createQuery(QueryKind kind, Query** out) {
    CallScope scope(this, Call::CreateQuery, 0);
    scope.arg(0, static_cast<uint32_t>(kind));
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    // TimestampDisjoint is the highest kind accepted; a kind added after it needs this bound
    // raised.
    if (static_cast<uint32_t>(kind) > static_cast<uint32_t>(QueryKind::TimestampDisjoint))
        return scope.misuse(Misuse::BadArgument);
    QueryImpl* query = make<QueryImpl>(false);
    query->mKind = kind;
    scope.setObject(query->mId);
    *out = query;
    return Result::Ok;
}

// Answers from the same table createTexture uses, so qualities 0 to levels - 1 are the ones
// accepted there. An unsupported pair is no error: the call returns Ok with 0 levels. A count of
// 3, say, is a valid question that yields 0 unless the table lists it.
Result DeviceImpl::checkMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* levels) {
    CallScope scope(this, Call::CheckMultisampleQualityLevels, 0);
    scope.arg(0, static_cast<uint32_t>(format));
    scope.arg(1, sampleCount);
    if (!levels) return scope.misuse(Misuse::BadArgument);
    *levels = 0;
    if (scope.injected()) return scope.result();
    if (!validFormat(format) || sampleCount == 0 || sampleCount > 32) return scope.misuse(Misuse::BadArgument);
    for (const SampleLevels& s : mSampleLevels)
        if (s.format == format && s.count == sampleCount) *levels = s.levels;
    scope.arg(2, *levels);
    return Result::Ok;
}

}  // namespace platform::gpu::null
