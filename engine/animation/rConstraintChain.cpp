/*
 * Reads and writes two raw files, the chain settings and the collision shapes, converting between
 * little-endian bytes and vectors of records. Both load methods parse into a local vector and swap
 * it into the member only after the last check, so a refused file leaves the contents and the
 * change counter alone. Both write methods check their limits first, then append a zero-filled
 * image and set fields at the same byte positions that load reads. A change to a field's position
 * therefore has to be made in load and write together.
 */
#include "engine/animation/rConstraintChain.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE_UNLISTED(rChainSetting, rConstraint, 0);

namespace {

// Magic, version and record count, four bytes each; both kinds of file start this way.
constexpr u32 kHeader = 12;
// 16 MiB. The largest image rChainSetting::write can make stays well below it: 12 + 255 * 32 + 255
// * 255 * 92 = 5,990,472 bytes.
constexpr u32 kMaxFile = 16u << 20;

// The file holds three floats; w is set to 0 and has no place in the record.
VxVector4 float3(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }

void putFloat3(u8* p, const VxVector4& v) { writeLEF32(p, v.x), writeLEF32(p + 4, v.y), writeLEF32(p + 8, v.z); }

}  // namespace

// Reads the whole stream into memory first, because the chain records point to their nodes by
// offset and those nodes may lie anywhere in the file.
bool rChainSetting::load(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> bytes;
    u8 block[4096];
    for (;;) {
        const u32 got = stream->read(block, sizeof block);
        if (got == 0) break;
        // Tested before the append, so the buffer never grows past the limit; a file of exactly
        // kMaxFile bytes still passes.
        if (bytes.size() + got > kMaxFile) {
            refuse("the file is too large");
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
        // A block that is not filled counts as the end of the stream, which saves a further read.
        if (got < sizeof block) break;
    }
    const u64 size = bytes.size();
    // The size test comes first, so the two reads after it stay inside the buffer.
    if (size < kHeader || readLE32(bytes.data()) != kMagic || readLE32(bytes.data() + 4) != 0) {
        refuse("another magic or version, or the header is cut short");
        return false;
    }
    const u32 count = readLE32(bytes.data() + 8);
    // Proves that every chain record lies in the buffer before the loop reads one. Two chains need
    // at least 12 + 2 * 32 = 76 bytes.
    if (count > 255 || kHeader + u64{count} * kChainSize > size) {
        refuse("the chain records do not fit the file");
        return false;
    }
    std::vector<ChainInfo> chains(count);
    for (u32 c = 0; c < count; ++c) {
        const u64 at = kHeader + u64{c} * kChainSize;
        const u8* p = bytes.data() + at;
        ChainInfo& info = chains[c];
        const u32 nodes = p[0];
        info.mChainMode = p[1];
        // The offset counts from this chain's own record, not from the start of the file. The sum
        // is 64 bits wide, so a huge offset cannot wrap round and pass the range test below.
        const u64 first = at + readLE32(p + 4);
        info.mGravityRate = readLEF32(p + 16);
        info.mTimeRate = readLEF32(p + 20);
        info.mDumpFactor = readLEF32(p + 24);
        // One test covers the chain's whole run of nodes, so the node loop reads without further
        // range checks.
        if (first + u64{nodes} * kNodeSize > size) {
            refuse("a chain's node records lie outside the file");
            return false;
        }
        info.mNodes.resize(nodes);
        for (u32 k = 0; k < nodes; ++k) {
            const u8* n = bytes.data() + first + u64{k} * kNodeSize;
            NodeInfo& d = info.mNodes[k];
            d.mNodeFlags = readLE32(n);
            // Low byte first: bytes 0x34, 0x12 give joint 0x1234.
            d.mNodeJointNo = static_cast<u16>(n[4] | (n[5] << 8));
            d.mLinkCount = n[6];
            if (d.mLinkCount > kMaxLinks) {
                refuse("a node has more than four links");
                return false;
            }
            d.mLimitMin = float3(n + 16);
            d.mSpringK = readLEF32(n + 28);
            d.mLimitMax = float3(n + 32);
            d.mLinkDamp = readLEF32(n + 44);
            d.mNodeMass = readLEF32(n + 48);
            d.mLimitOn = n[52];
            d.mHitShape = n[53];
            d.mHitRadius = readLEF32(n + 56);
            d.mNodeDamp = readLEF32(n + 60);
            // Copies all four link bytes whatever the link count is; mLinkCount tells how many of
            // them count.
            std::memcpy(d.mLinkJointNo, n + 64, kMaxLinks);
            d.mHitFriction = readLEF32(n + 68);
            d.mFollowFree = readLEF32(n + 72);
            d.mBendK = readLEF32(n + 76);
        }
    }
    // The former chains move into the local vector and are freed on return.
    mChains.swap(chains);
    ++mVersion;
    return true;
}

// Appends the image to out, keeping what is there. A null out, or more than 255 chains or nodes in
// a chain, returns false before out is touched; the node count has to fit one byte.
bool rChainSetting::write(std::vector<u8>* out) const {
    if (!out || mChains.size() > 255) return false;
    const u32 count = static_cast<u32>(mChains.size());
    u32 nodes = 0;
    for (const ChainInfo& c : mChains) {
        if (c.mNodes.size() > 255) return false;
        nodes += c.getNodeCount();
    }
    const size_t base = out->size();
    // The zero fill supplies the bytes no field covers, such as 80 to 91 of a node record.
    out->resize(base + kHeader + count * kChainSize + nodes * kNodeSize, 0);
    u8* f = out->data() + base;
    writeLE32(f, kMagic), writeLE32(f + 4, 0), writeLE32(f + 8, count);
    // Runs through the node area, which starts behind the last chain record. With chains of 3 and
    // 2 nodes the records lie at 12 and 44 and the nodes at 76 and 76 + 3 * 92 = 352, so the
    // stored offsets are 64 and 308.
    u32 nodeAt = kHeader + count * kChainSize;
    for (u32 c = 0; c < count; ++c) {
        const ChainInfo& info = mChains[c];
        const u32 at = kHeader + c * kChainSize;
        u8* p = f + at;
        p[0] = static_cast<u8>(info.getNodeCount());
        p[1] = info.mChainMode;
        writeLE32(p + 4, nodeAt - at);
        writeLEF32(p + 16, info.mGravityRate), writeLEF32(p + 20, info.mTimeRate), writeLEF32(p + 24, info.mDumpFactor);
        for (const NodeInfo& d : info.mNodes) {
            u8* n = f + nodeAt;
            writeLE32(n, d.mNodeFlags);
            n[4] = static_cast<u8>(d.mNodeJointNo), n[5] = static_cast<u8>(d.mNodeJointNo >> 8);
            n[6] = d.mLinkCount;
            putFloat3(n + 16, d.mLimitMin);
            writeLEF32(n + 28, d.mSpringK);
            putFloat3(n + 32, d.mLimitMax);
            writeLEF32(n + 44, d.mLinkDamp), writeLEF32(n + 48, d.mNodeMass);
            n[52] = d.mLimitOn, n[53] = d.mHitShape;
            writeLEF32(n + 56, d.mHitRadius), writeLEF32(n + 60, d.mNodeDamp);
            std::memcpy(n + 64, d.mLinkJointNo, kMaxLinks);
            writeLEF32(n + 68, d.mHitFriction), writeLEF32(n + 72, d.mFollowFree), writeLEF32(n + 76, d.mBendK);
            nodeAt += kNodeSize;
        }
    }
    return true;
}

// ---- rChainCollision ----

VX_DTI_DEFINE_UNLISTED(rChainCollision, rConstraint, 0);

// Unlike the chain settings, these records follow each other directly, so they are read one at a
// time and no whole-file buffer is needed.
bool rChainCollision::load(VxStream* stream) {
    u8 header[kHeader];
    if (!stream || stream->read(header, kHeader) != kHeader || readLE32(header) != kMagic ||
        readLE32(header + 4) != 0) {
        refuse("another magic or version, or the header is cut short");
        return false;
    }
    const u32 count = readLE32(header + 8);
    // Bounds the count before the vector is allocated from it.
    if (count > kMaxInfo) {
        refuse("too many shapes");
        return false;
    }
    std::vector<ColInfo> info(count);
    for (ColInfo& c : info) {
        u8 r[kInfoSize];
        // A stream that ends inside a record drops the shapes parsed so far together with the
        // local vector.
        if (stream->read(r, kInfoSize) != kInfoSize) {
            refuse("the shape records are cut short");
            return false;
        }
        c.mColFlags = readLE32(r);
        c.mColJointNo = static_cast<u16>(r[4] | (r[5] << 8));
        c.mColEndJointNo = static_cast<u16>(r[6] | (r[7] << 8));
        c.mColShape = r[8];
        c.mColPoint0 = float3(r + 16);
        c.mColAttribute = readLE32(r + 28);
        c.mColPoint1 = float3(r + 32);
        c.mColRadius = readLEF32(r + 44);
        c.mColAngle = float3(r + 48);
    }
    mInfo.swap(info);
    ++mVersion;
    return true;
}

bool rChainCollision::write(std::vector<u8>* out) const {
    if (!out || mInfo.size() > kMaxInfo) return false;
    const u32 count = static_cast<u32>(mInfo.size());
    const size_t base = out->size();
    // Bytes 9 to 15 and 60 to 63 of each record belong to no field and stay zero.
    out->resize(base + kHeader + count * kInfoSize, 0);
    u8* f = out->data() + base;
    writeLE32(f, kMagic), writeLE32(f + 4, 0), writeLE32(f + 8, count);
    for (u32 i = 0; i < count; ++i) {
        const ColInfo& c = mInfo[i];
        u8* r = f + kHeader + i * kInfoSize;
        writeLE32(r, c.mColFlags);
        r[4] = static_cast<u8>(c.mColJointNo), r[5] = static_cast<u8>(c.mColJointNo >> 8);
        r[6] = static_cast<u8>(c.mColEndJointNo), r[7] = static_cast<u8>(c.mColEndJointNo >> 8);
        r[8] = c.mColShape;
        putFloat3(r + 16, c.mColPoint0);
        writeLE32(r + 28, c.mColAttribute);
        putFloat3(r + 32, c.mColPoint1);
        writeLEF32(r + 44, c.mColRadius);
        putFloat3(r + 48, c.mColAngle);
    }
    return true;
}
