/*
 * Builds the byte image of a shader package from a list of object descriptions, in the layout that
 * rShader2 reads back. Records gather in one buffer and strings in another, and write() joins the
 * two at the end. Each record is reserved at full size first and filled in by position, while the
 * data it refers to is appended behind it, so the offsets are stored once the nested calls have
 * reported where that data went. A count too large for its bit field stops the write with false,
 * which passes up through the nested calls.
 */
#include "engine/render/shader/rShader2Writer.h"

#include <unordered_map>

#include "engine/render/shader/rShader2.h"

// Class 2 with the string base type is what makes Member::holdsStrings() true on reading. The
// element count must be 1, not 0, because Member::element() returns null for a count of 0.
rShader2Writer::Member rShader2Writer::stringAnnotation(const char* name, const char* text) {
    Member m;
    m.mName = name ? name : "";
    m.mClass = 2;
    m.mBaseType = rShader2::TYPE_STRING;
    m.mTotalWords = 1;
    m.mElementCount = 1;
    m.mValue.push_back(rShader2Writer::text(text));
    return m;
}

// Returns a position rather than a pointer, since a later reserve can move the buffer. The new
// bytes are zero, so an offset field that is never filled in reads as none.
u32 rShader2Writer::reserve(u32 bytes) {
    const u32 pos = static_cast<u32>(mBody.size());
    mBody.resize(mBody.size() + bytes, 0);
    return pos;
}

// Overwrites bytes that must already be reserved; it never grows the buffer. Shifting the value
// out byte by byte gives little-endian order on any host.
void rShader2Writer::put32(u32 pos, u32 value) {
    for (u32 i = 0; i < 4; ++i) mBody[pos + i] = static_cast<u8>(value >> (8 * i));
}

void rShader2Writer::put16(u32 pos, u16 value) {
    mBody[pos] = static_cast<u8>(value);
    mBody[pos + 1] = static_cast<u8>(value >> 8);
}

u32 rShader2Writer::addString(const std::string& text) {
    // The pool starts with a NUL, so no string sits at offset 0; equal
    // texts share one copy.
    const auto found = mStrings.find(text);
    if (found != mStrings.end()) return found->second;
    // After the leading NUL, "ab" lands at offset 1 and the next new text at 4. An empty text gets
    // an entry of its own too, so its offset is not 0 and it reads back as "" rather than null.
    const u32 at = static_cast<u32>(mPool.size());
    mPool.insert(mPool.end(), text.begin(), text.end());
    mPool.push_back(0);
    mStrings.emplace(text, at);
    return at;
}

u32 rShader2Writer::writeValue(const std::vector<ValueWord>& value) {
    if (value.empty()) return 0;
    const u32 pos = reserve(static_cast<u32>(4 * value.size()));
    for (size_t i = 0; i < value.size(); ++i)
        put32(pos + static_cast<u32>(4 * i), value[i].mIsString ? addString(value[i].mText) : value[i].mWord);
    return pos;
}

// Reserves the whole row before filling any record, because memberAt() finds record i at base plus
// 28 * i. Three members take 84 bytes in one run, and their children and values follow after it.
// An empty list gives offset 0.
bool rShader2Writer::writeMembers(const std::vector<Member>& members, u32* offset) {
    *offset = 0;
    if (members.empty()) return true;
    const u32 pos = reserve(static_cast<u32>(rShader2::kMemberSize * members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        if (!fillMember(pos + static_cast<u32>(rShader2::kMemberSize * i), members[i])) return false;
    *offset = pos;
    return true;
}

bool rShader2Writer::fillMember(u32 pos, const Member& m) {
    // The fields are combined by OR below, so an oversized value would spill into its neighbour.
    // Checking them all first keeps every field within its own bits.
    if (m.mClass > 7 || m.mTotalWords > 0x3FF || m.mElementCount > 0xFFF || m.mValueOffset > 0x3FF ||
        m.mChildren.size() > 0xFF || m.mBaseType > 0xF || m.mComponents > 0xF || m.mStructIndex > 0xFFF ||
        m.mSizeExponent > 0xFF)
        return false;
    put32(pos, addString(m.mName));
    // Class 2 with one word gives 2 << 19 | 1 << 22 = 0x500000.
    put32(pos + 4, m.mClass << 19 | m.mTotalWords << 22 | (m.mSigned ? 0x80u : 0u) | (m.mWide ? 0x100u : 0u));
    // The low 12 bits have two meanings: a structure index for class 5, otherwise base type and
    // components. Base type 7 with 4 components gives 0x47.
    const u32 low = m.mClass == rShader2::CLASS_STRUCTURE ? m.mStructIndex : (m.mBaseType | m.mComponents << 4);
    put32(pos + 8, low | m.mElementCount << 20);
    // An empty semantic is stored as 0 and so reads back as null, unlike the name above.
    put32(pos + 12, m.mSemantic.empty() ? 0 : addString(m.mSemantic));
    put32(pos + 16, m.mSizeExponent | m.mValueOffset << 8 | static_cast<u32>(m.mChildren.size()) << 24);
    u32 children = 0;
    if (!writeMembers(m.mChildren, &children)) return false;
    put32(pos + 20, children);
    put32(pos + 24, writeValue(m.mValue));
    return true;
}

// Writes a node before its children, recursively. The slot count follows from the kind, not from
// the children given: a kind 4 node with two children still takes 16 bytes, and its third slot
// stays 0. More children than slots is an error.
bool rShader2Writer::writeNode(const CodeNode& node, u32* offset) {
    const u32 slots = rShader2::codeChildCount(node.mKind & 0xF, static_cast<u32>(node.mChildren.size()),
                                               u32{node.mExtra[0]} + node.mExtra[1]);
    if (node.mChildren.size() > slots || slots > 0xFFFF) return false;
    const u32 pos = reserve(4 + 4 * slots);
    mBody[pos] = static_cast<u8>(node.mKind);
    if ((node.mKind & 0xF) == 1) put16(pos + 2, static_cast<u16>(slots));
    if ((node.mKind & 0xF) == 6) {
        mBody[pos + 2] = node.mExtra[0];
        mBody[pos + 3] = node.mExtra[1];
    }
    for (u32 i = 0; i < node.mChildren.size(); ++i) {
        u32 child = 0;
        if (!writeNode(node.mChildren[i], &child)) return false;
        put32(pos + 4 + 4 * i, child);
    }
    *offset = pos;
    return true;
}

bool rShader2Writer::writeObject(const Object& o, u32* offset) {
    // The size must cover the fixed part and any inline arrays (passes, elements, description
    // words), as everything written later lands directly behind it. Kinds without a case take only
    // the header.
    u32 size = rShader2::kObjectHeaderSize;
    switch (o.mKind) {
        case rShader2::KIND_CONSTANT_BLOCK: size = 0x28; break;
        case rShader2::KIND_FUNCTION: size = 0x38 + rShader2::kMemberSize; break;
        case rShader2::KIND_SAMPLER:
        case rShader2::KIND_BLEND:
        case rShader2::KIND_DEPTH_STENCIL:
        case rShader2::KIND_RASTERIZER:
        case rShader2::KIND_SAMPLER2: size = static_cast<u32>(0x18 + 4 * o.mDesc.size()); break;
        case rShader2::KIND_TECHNIQUE: size = static_cast<u32>(0x1C + rShader2::kPassSize * o.mPasses.size()); break;
        case rShader2::KIND_STRUCTURE: size = 0x20; break;
        case rShader2::KIND_VERTEX_FORMAT:
            size = static_cast<u32>(0x20 + rShader2::kElementSize * o.mElements.size());
            break;
        default: break;
    }
    if (o.mKind > 0x3F || o.mAnnotations.size() > 0x3FF) return false;
    const u32 pos = reserve(size);
    put32(pos, addString(o.mName));
    put32(pos + 4, o.mSecondName.empty() ? 0 : addString(o.mSecondName));
    put32(pos + 8, o.mKind | static_cast<u32>(o.mAnnotations.size()) << 22);
    put32(pos + 0x10, o.mSourceHash);
    // Reused for each list below; writeMembers() resets it to 0 for an empty list, so no earlier
    // offset leaks into the next field.
    u32 at = 0;
    if (!writeMembers(o.mAnnotations, &at)) return false;
    put32(pos + 0x14, at);
    switch (o.mKind) {
        case rShader2::KIND_CONSTANT_BLOCK: {
            if (o.mBlockWords > 0xFFFF || o.mMembers.size() > 0xFFFF) return false;
            put16(pos + 0x18, static_cast<u16>(o.mBlockWords));
            put16(pos + 0x1A, static_cast<u16>(o.mMembers.size()));
            if (!writeMembers(o.mMembers, &at)) return false;
            put32(pos + 0x20, at);
            if (!o.mDefaults.empty()) {
                // Bound blocks are read from 16-byte boundaries (the low bits
                // of a bound block word are flags): defaults start on one.
                mBody.resize((mBody.size() + 15) & ~static_cast<size_t>(15), 0);
                // A body of 0x64 bytes has been padded to 0x70 here. The body starts the file, so
                // this position is the file offset as well.
                const u32 data = reserve(static_cast<u32>(4 * o.mDefaults.size()));
                for (size_t i = 0; i < o.mDefaults.size(); ++i) put32(data + static_cast<u32>(4 * i), o.mDefaults[i]);
                put32(pos + 0x24, data);
            }
            break;
        }
        case rShader2::KIND_FUNCTION: {
            if (o.mMembers.size() > 0xFFF || o.mCallees.size() > 0x3FF || o.mDependencies.size() > 0x1FF ||
                o.mFunctionAnnotations.size() > 0xFF || o.mCode.size() > 1)
                return false;
            put32(pos + 0x18, static_cast<u32>(o.mMembers.size()) << 8);
            put32(pos + 0x1C, static_cast<u32>(o.mCallees.size()) | static_cast<u32>(o.mDependencies.size()) << 10);
            if (!writeMembers(o.mMembers, &at)) return false;
            put32(pos + 0x24, at);
            if (!o.mCode.empty()) {
                if (!writeNode(o.mCode[0], &at)) return false;
                put32(pos + 0x2C, at);
            }
            for (int list = 0; list < 2; ++list) {
                const std::vector<u16>& indices = list == 0 ? o.mCallees : o.mDependencies;
                if (indices.empty()) continue;
                // Rounds the u16 list up to whole words so that later records stay on 4-byte
                // boundaries: three indices take 8 bytes, two take 4.
                const u32 data = reserve(static_cast<u32>(2 * indices.size() + 2) & ~3u);
                for (size_t i = 0; i < indices.size(); ++i) put16(data + static_cast<u32>(2 * i), indices[i]);
                put32(pos + (list == 0 ? 0x30 : 0x34), data);
            }
            // The inline record: its children are the function's annotations.
            Member record;
            record.mName = o.mName;
            record.mChildren = o.mFunctionAnnotations;
            // Fills the 28 bytes already reserved at the end of the function object; only the
            // children are appended.
            if (!fillMember(pos + 0x38, record)) return false;
            break;
        }
        case rShader2::KIND_TECHNIQUE: {
            if (o.mPasses.size() > 0xFFFF || o.mTechniqueFlags > 0xFFFF) return false;
            put16(pos + 0x18, static_cast<u16>(o.mPasses.size()));
            put16(pos + 0x1A, static_cast<u16>(o.mTechniqueFlags));
            for (size_t p = 0; p < o.mPasses.size(); ++p) {
                const Pass& pass = o.mPasses[p];
                const u32 rec = pos + 0x1C + static_cast<u32>(rShader2::kPassSize * p);
                for (u32 s = 0; s < 6; ++s) put32(rec + 4 * s, pass.mStage[s]);
                put32(rec + 24, pass.mState);
                if (pass.mAnnotations.size() > 0xFFFF) return false;
                put16(rec + 30, static_cast<u16>(pass.mAnnotations.size()));
                put32(rec + 32, pass.mName.empty() ? 0 : addString(pass.mName));
                if (!writeMembers(pass.mAnnotations, &at)) return false;
                put32(rec + 36, at);
            }
            break;
        }
        case rShader2::KIND_STRUCTURE:
            if (o.mMembers.size() > 0xFFF) return false;
            put32(pos + 0x18, static_cast<u32>(o.mMembers.size()) << 10);
            if (!writeMembers(o.mMembers, &at)) return false;
            put32(pos + 0x1C, at);
            break;
        case rShader2::KIND_VERTEX_FORMAT:
            if (o.mElements.size() > 0xFFFF) return false;
            put16(pos + 0x18, static_cast<u16>(o.mElements.size()));
            for (size_t e = 0; e < o.mElements.size(); ++e) {
                const u32 rec = pos + 0x20 + static_cast<u32>(rShader2::kElementSize * e);
                put32(rec, addString(o.mElements[e].mSemantic));
                put32(rec + 4, o.mElements[e].mWord);
            }
            break;
        case rShader2::KIND_SAMPLER:
        case rShader2::KIND_BLEND:
        case rShader2::KIND_DEPTH_STENCIL:
        case rShader2::KIND_RASTERIZER:
        case rShader2::KIND_SAMPLER2:
            // The number of description words is not stored in the object.
            for (size_t i = 0; i < o.mDesc.size(); ++i) put32(pos + 0x18 + static_cast<u32>(4 * i), o.mDesc[i]);
            break;
        default: break;
    }
    *offset = pos;
    return true;
}

// Starts from scratch on each call, so it can be repeated. The output is assigned only at the end
// and stays empty on failure.
bool rShader2Writer::write(std::vector<u8>* out) {
    out->clear();
    mBody.clear();
    mPool.assign(1, 0);
    mStrings.clear();
    mOffsets.assign(mObjects.size(), 0);
    // Slot 0 is reserved, so an empty list still gets one slot. With three entries the table ends
    // at 0x14 + 12 = 0x20, where the first object begins.
    const u32 slots = static_cast<u32>(mObjects.empty() ? 1 : mObjects.size());
    if (slots > rShader2::kMaxSlots) return false;
    reserve(rShader2::kHeaderSize + 4 * slots);
    put32(0, rShader2::kMagic);
    put16(4, rShader2::kVersion);
    put16(6, rShader2::kVersion2);
    put32(8, mStamp);
    put32(0x0C, slots);
    // Entry 0 of the list is never written, whatever it holds.
    for (u32 i = 1; i < mObjects.size(); ++i) {
        if (mObjects[i].mEmpty) continue;
        u32 offset = 0;
        if (!writeObject(mObjects[i], &offset)) return false;
        mOffsets[i] = offset;
        put32(rShader2::kHeaderSize + 4 * i, offset);
    }
    // The pool goes directly behind the body, so its file offset is the final body size, and
    // nothing may be reserved after this. String offsets count from the pool and need no
    // adjustment.
    put32(0x10, static_cast<u32>(mBody.size()));
    *out = mBody;
    out->insert(out->end(), mPool.begin(), mPool.end());
    return true;
}
