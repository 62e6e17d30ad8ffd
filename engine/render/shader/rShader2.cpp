/*
 * Holds a shader package as one block of memory and reads its records in place. Both loading
 * routines drop the previous image, run PackageCheck over the new bytes and set the members only
 * when it passes. The check follows the offsets, counts and strings of every object once, so that
 * getObject and string need only small tests of their own. The objects handed out point into the
 * image, so they must not be used after an unload or another load.
 */
#include "engine/render/shader/rShader2.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rShader2, cResource, 0);

namespace {

// The checks of one image. Positions are 64-bit so that no sum of file
// words can wrap.
class PackageCheck {
public:
    PackageCheck(const u8* bytes, u32 size) : b(bytes), mSize(size) {
        // Work allowed for all trees together: a package whose records are
        // all distinct needs far less; shared or looping records run out.
        mBudget = 2ull * size + 65536;
    }

    bool run() {
        // Comes first because the header fields below are read without further tests.
        if (mSize < rShader2::kHeaderSize) return false;
        if (readLE32(b) != rShader2::kMagic || readLE16(b + 4) != rShader2::kVersion ||
            readLE16(b + 6) != rShader2::kVersion2)
            return false;
        mObjectNum = readLE32(b + 0x0C);
        if (mObjectNum > rShader2::kMaxSlots) return false;
        if (rShader2::kHeaderSize + 4ull * mObjectNum > mSize) return false;
        mPool = readLE32(b + 0x10);
        // Searches backwards for the last zero byte in the string pool. A string that starts at or
        // before it must end inside the file, which saves scanning each string. A pool start past
        // the end of the file finds none, and then only the null string offset passes.
        for (u64 i = mSize; i > mPool; --i)
            if (b[i - 1] == 0) {
                mLastNul = i - 1;
                mHasNul = true;
                break;
            }
        // Slot 0 is skipped because index 0 means no object; getObject refuses it too.
        for (u32 i = 1; i < mObjectNum; ++i)
            if (!object(i)) return false;
        // The limit applies to the sum over all functions, so it can only be tested after the last
        // object.
        return mDependencies <= rShader2::kMaxDependencies;
    }

private:
    // These two read without a range test, so callers must have checked the position with fits()
    // or the header tests beforehand.
    u32 word(u64 pos) const { return readLE32(b + pos); }
    u16 half(u64 pos) const { return readLE16(b + pos); }

    // A non-zero offset whose `length` bytes lie inside the file.
    bool fits(u64 offset, u64 length) const { return offset != 0 && offset < mSize && length <= mSize - offset; }
    // 0, or an offset inside the file.
    bool optional(u32 offset) const { return offset == 0 || offset < mSize; }
    // Offsets count from the pool start, and 0 means no string. With the pool at 100 and the last
    // zero byte at 149, offset 49 passes and 50 fails.
    bool text(u32 offset) const { return offset == 0 || (mHasNul && mPool + offset <= mLastNul); }
    bool spend(u64 units) {
        if (units > mBudget) return false;
        mBudget -= units;
        return true;
    }

    // The whole array is tested before its first record is read, so member() can read the fields
    // of its record directly.
    bool members(u32 offset, u64 count, u32 depth) {
        if (count == 0) return true;
        if (!fits(offset, count * rShader2::kMemberSize)) return false;
        for (u64 i = 0; i < count; ++i)
            if (!member(offset + i * rShader2::kMemberSize, depth)) return false;
        return true;
    }

    // The depth limit stops records that nest into themselves, and the budget stops wide sharing
    // that stays shallow but multiplies the work.
    bool member(u64 pos, u32 depth) {
        if (depth > rShader2::kMaxMemberDepth || !spend(1)) return false;
        if (!text(word(pos)) || !text(word(pos + 12))) return false;
        // The nested list has its offset at byte 20 and its count in the top eight bits of the
        // word at byte 16, so at most 255 entries.
        if (!members(word(pos + 20), word(pos + 16) >> 24, depth + 1)) return false;
        const u32 value = word(pos + 24);
        if (value == 0) return true;
        return value < mSize && values(pos, value, depth);
    }

    // The strings inside a member's value, its elements starting at `base`.
    bool values(u64 record, u64 base, u32 depth) {
        const u32 type = word(record + 8);
        const u32 count = type >> 20;
        if (count == 0) return true;
        const u32 cls = (word(record + 4) >> 19) & 7;
        const bool strings = cls >= 2 && cls <= 4 && (type & 0xF) == rShader2::TYPE_STRING;
        if (!strings && cls != rShader2::CLASS_STRUCTURE) return true;
        // Words per element: 12 words over 3 elements give 4. The count cannot be zero here, since
        // that case returned above.
        const u64 span = (word(record + 4) >> 22) / count;
        const u64 start = base + 4ull * ((word(record + 16) >> 8) & 0x3FF);
        if (strings) {
            const u64 words = span * count;
            if (words == 0) return true;
            // The first test keeps the subtraction in the second from wrapping, and the budget is
            // charged before the loop does the work.
            if (start >= mSize || 4 * words > mSize - start || !spend(words)) return false;
            for (u64 k = 0; k < words; ++k)
                if (!text(word(start + 4 * k))) return false;
            return true;
        }
        // A structure: its members applied to each element.
        if (depth + 1 > rShader2::kMaxMemberDepth) return false;
        // For a structure the low twelve bits hold the index of the object describing it, where
        // other classes keep their base type.
        const u32 index = type & 0xFFF;
        if (index == 0 || index >= mObjectNum) return false;
        const u32 object = word(rShader2::kHeaderSize + 4ull * index);
        // The header range is tested before the kind is read. Without the kind test, another
        // object's fields would be taken for a member list.
        if (!fits(object, 0x20) || (word(object + 8) & 0x3F) != rShader2::KIND_STRUCTURE) return false;
        const u32 memberNum = (word(object + 0x18) >> 10) & 0xFFF;
        if (memberNum == 0) return true;
        const u32 list = word(object + 0x1C);
        if (!fits(list, u64{memberNum} * rShader2::kMemberSize)) return false;
        for (u64 e = 0; e < count; ++e) {
            // Charged once per element, since a large element count repeats the whole member walk.
            // Element e starts e * span words after the first, so with span 4 element 2 lies 32
            // bytes in.
            if (!spend(memberNum)) return false;
            for (u32 m = 0; m < memberNum; ++m)
                if (!values(list + u64{m} * rShader2::kMemberSize, start + 4 * e * span, depth + 1)) return false;
        }
        return true;
    }

    bool node(u32 offset, u32 depth) {
        if (offset == 0) return true;
        if (depth > rShader2::kMaxCodeDepth || !spend(1) || !fits(offset, 4)) return false;
        // The head word decides how many child slots follow, so its four bytes are tested first
        // and the slots in a second step. A slot of 0 is an absent child.
        const u32 count = rShader2::codeChildCount(b + offset);  // child slots at byte 4 + 4 x i
        if (!fits(offset, 4 + 4ull * count)) return false;
        for (u32 i = 0; i < count; ++i)
            if (!node(word(offset + 4 + 4ull * i), depth + 1)) return false;
        return true;
    }

    // A list of 16-bit object indices. Each must be below the object count, because it will be
    // used to index the object table; 0 is accepted.
    bool indexList(u32 offset, u32 count) {
        if (count == 0) return true;
        if (!fits(offset, 2ull * count)) return false;
        for (u32 i = 0; i < count; ++i)
            if (half(offset + 2ull * i) >= mObjectNum) return false;
        return true;
    }

    bool object(u32 index) {
        const u32 o = word(rShader2::kHeaderSize + 4ull * index);
        // An empty slot is allowed, and getObject returns an empty object for it.
        if (o == 0) return true;
        if (!fits(o, rShader2::kObjectHeaderSize)) return false;
        const u32 flags = word(o + 8);
        if (!text(word(o)) || !text(word(o + 4))) return false;
        if (!members(word(o + 0x14), flags >> 22, 0)) return false;
        switch (flags & 0x3F) {
            case rShader2::KIND_CONSTANT_BLOCK: {
                if (!fits(o, 0x28)) return false;
                const u32 words = half(o + 0x18), defaults = word(o + 0x24);
                // With a default block and a size, all its words must fit. With a size of 0 the
                // offset only has to be 0 or inside the file.
                if (defaults && words ? !fits(defaults, 4ull * words) : !optional(defaults)) return false;
                return members(word(o + 0x20), half(o + 0x1A), 0);
            }
            case rShader2::KIND_FUNCTION: {
                // The fixed part is followed by one member record stored in place at 0x38, so both
                // are covered here, and that record is checked last.
                if (!fits(o, 0x38 + rShader2::kMemberSize)) return false;
                const u32 counts = word(o + 0x1C);
                const u32 dependencies = (counts >> 10) & 0x1FF;
                mDependencies += dependencies;
                return members(word(o + 0x24), (word(o + 0x18) >> 8) & 0xFFF, 0) && optional(word(o + 0x28)) &&
                    node(word(o + 0x2C), 0) && indexList(word(o + 0x30), counts & 0x3FF) &&
                    indexList(word(o + 0x34), dependencies) && member(o + 0x38, 0);
            }
            case rShader2::KIND_SAMPLER:
            // State objects keep their data directly after the 0x18-byte header, so a size test is
            // enough.
            case rShader2::KIND_SAMPLER2: return fits(o, 0x18 + 32);
            case rShader2::KIND_BLEND: return fits(o, 0x18 + 16);
            case rShader2::KIND_DEPTH_STENCIL: return fits(o, 0x18 + 8);
            case rShader2::KIND_RASTERIZER: return fits(o, 0x18 + 16);
            case rShader2::KIND_TECHNIQUE: {
                // The count is read only if it lies in the file. Otherwise it is taken as 0, and
                // the next test fails on the fixed part. Vertex formats below use the same
                // pattern.
                const u32 passes = fits(o, 0x1C) ? half(o + 0x18) : 0;
                if (!fits(o, 0x1C + u64{rShader2::kPassSize} * passes)) return false;
                for (u32 p = 0; p < passes; ++p) {
                    const u64 pass = o + 0x1C + u64{rShader2::kPassSize} * p;
                    if (!text(word(pass + 32)) || !members(word(pass + 36), half(pass + 30), 0)) return false;
                }
                return true;
            }
            case rShader2::KIND_STRUCTURE:
                return fits(o, 0x20) && members(word(o + 0x1C), (word(o + 0x18) >> 10) & 0xFFF, 0);
            case rShader2::KIND_VERTEX_FORMAT: {
                const u32 elements = fits(o, 0x20) ? half(o + 0x18) : 0;
                if (!fits(o, 0x20 + u64{rShader2::kElementSize} * elements)) return false;
                for (u32 e = 0; e < elements; ++e)
                    if (!text(word(o + 0x20 + u64{rShader2::kElementSize} * e))) return false;
                return true;
            }
            default: return true;  // textures and kinds the renderer skips
        }
    }

    const u8* b;
    u64 mSize;
    u32 mObjectNum = 0;
    u64 mPool = 0;
    // Meaningful only when mHasNul is set.
    u64 mLastNul = 0;
    bool mHasNul = false;
    u64 mBudget;
    u64 mDependencies = 0;
};

}  // namespace

rShader2::rShader2() { mAttr = kAttr; }

// Children per node kind: kind 1 takes the listed number, kind 6 has two plus the extra ones, and
// kinds without a case are leaves.
u32 rShader2::codeChildCount(u32 kind, u32 listed, u32 extra) {
    switch (kind) {
        case 1: return listed;
        case 2:
        case 11: return 1;
        case 4: return 3;
        case 5:
        case 7:
        case 8: return 2;
        case 6: return 2 + extra;
        default: return 0;
    }
}

rShader2::~rShader2() { freeImage(); }

// Resetting the object count makes getObject return empty objects, and the null image makes
// string() return null. Calling this again does nothing more.
void rShader2::freeImage() {
    if (mpImage) {
        if (VxAllocator* allocator = DTI.getAllocator()) allocator->free(mpImage);
    }
    mpImage = nullptr;
    mImageSize = 0;
    mObjectNum = 0;
    mPool = 0;
}

void rShader2::unload() { freeImage(); }

bool rShader2::check(const u8* bytes, u32 size) { return bytes && PackageCheck(bytes, size).run(); }

bool rShader2::load(VxStream* stream) {
    // The old image goes first, so a failed load leaves the package empty rather than unchanged.
    freeImage();
    if (!stream) return false;
    const u32 size = stream->getSize();
    if (size == 0) return false;
    VxAllocator* allocator = DTI.getAllocator();
    u8* image = allocator ? static_cast<u8*>(allocator->alloc(size, 16)) : nullptr;
    if (!image) return false;
    // A short read counts as failure. The members are still unset at this point, so the block is
    // freed here and not by the destructor.
    if (stream->read(image, size) != size || !check(image, size)) {
        allocator->free(image);
        return false;
    }
    mpImage = image;
    mImageSize = size;
    mObjectNum = readLE32(image + 0x0C);
    mPool = readLE32(image + 0x10);
    return true;
}

// The bytes are checked before anything is allocated and then copied, so the caller may release
// its buffer afterwards. They must not point into this package's own image, which is freed first.
bool rShader2::loadFromMemory(const u8* bytes, u32 size) {
    freeImage();
    if (!bytes || size == 0 || !check(bytes, size)) return false;
    VxAllocator* allocator = DTI.getAllocator();
    u8* image = allocator ? static_cast<u8*>(allocator->alloc(size, 16)) : nullptr;
    if (!image) return false;
    std::memcpy(image, bytes, size);
    mpImage = image;
    mImageSize = size;
    mObjectNum = readLE32(image + 0x0C);
    mPool = readLE32(image + 0x10);
    return true;
}

rShader2::Object rShader2::getObject(u32 index) const {
    if (index == 0 || index >= mObjectNum) return Object();
    const u32 offset = readLE32(mpImage + kHeaderSize + 4 * index);
    return offset ? Object(this, mpImage + offset) : Object();
}

const char* rShader2::string(u32 offset) const {
    if (offset == 0 || !mpImage) return nullptr;
    // Added in 64 bits so that a large offset cannot wrap round to a position inside the image.
    const u64 at = u64{mPool} + offset;
    return at < mImageSize ? reinterpret_cast<const char*>(mpImage + at) : nullptr;
}
