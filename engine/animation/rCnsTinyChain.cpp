/*
 * Reads, holds and writes a tiny chain's settings as two owned arrays, chains and links, tied
 * together by a header that counts both. Pairs of decode and encode functions turn fixed-size
 * little-endian records into structs and back, and must agree offset by offset. Loading and
 * setData both check the counts and finish new arrays before they clear the old content and take
 * the new arrays over, so a failure on the way changes nothing. Writing emits the layout that
 * loading reads.
 */
#include "engine/animation/rCnsTinyChain.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rCnsTinyChain, rConstraint, 0);

namespace {

void decodeHeader(const u8* d, rCnsTinyChain::Header* h) {
    h->mGroupNum = readLE32(d);
    h->mNodeNum = readLE32(d + 4);
    h->mAttr = readLE32(d + 8);
    h->mStepTime = readLEF32(d + 12);
    h->mGravityScaling = readLEF32(d + 16);
    h->mGlobalDamping = readLEF32(d + 20);
    h->mGlobalTransForceCoef = readLEF32(d + 24);
    h->mSpringScaling = readLEF32(d + 28);
    h->mWindScaling = readLEF32(d + 32);
    for (int i = 0; i < 6; ++i) h->mSolveNum[i] = d[36 + i];
}

// The fields fill 36 + 6 = 42 of the 44 header bytes. Clearing first keeps the last two from
// carrying stack contents into the file.
void encodeHeader(const rCnsTinyChain::Header& h, u8* d) {
    std::memset(d, 0, rCnsTinyChain::kHeaderBytes);
    writeLE32(d, h.mGroupNum);
    writeLE32(d + 4, h.mNodeNum);
    writeLE32(d + 8, h.mAttr);
    writeLEF32(d + 12, h.mStepTime);
    writeLEF32(d + 16, h.mGravityScaling);
    writeLEF32(d + 20, h.mGlobalDamping);
    writeLEF32(d + 24, h.mGlobalTransForceCoef);
    writeLEF32(d + 28, h.mSpringScaling);
    writeLEF32(d + 32, h.mWindScaling);
    for (int i = 0; i < 6; ++i) d[36 + i] = h.mSolveNum[i];
}

// Bytes 20 to 31, 44 to 47 and 76 to 79 of a record are skipped. Gravity is stored as three
// floats, so its w is set to 0 here.
void decodeGroup(const u8* d, rCnsTinyChain::GroupRecord* g) {
    g->mNodeNum = readLE32(d);
    g->mAttr = readLE32(d + 4);
    g->mColAttribute = readLE32(d + 8);
    g->mColGroup = readLE32(d + 12);
    g->mColType = readLE32(d + 16);
    g->mGravity = {readLEF32(d + 32), readLEF32(d + 36), readLEF32(d + 40), 0.0f};
    g->mDamping = readLEF32(d + 48);
    g->mTransForceCoef = readLEF32(d + 52);
    g->mSpringCoef = readLEF32(d + 56);
    g->mWindCoef = readLEF32(d + 60);
    g->mLimitForce = readLEF32(d + 64);
    g->mFrictionCoef = readLEF32(d + 68);
    g->mReflectCoef = readLEF32(d + 72);
}

// Gravity's w is not written: another value given through setData comes back as 0 after a write
// and a load.
void encodeGroup(const rCnsTinyChain::GroupRecord& g, u8* d) {
    std::memset(d, 0, rCnsTinyChain::kGroupBytes);
    writeLE32(d, g.mNodeNum);
    writeLE32(d + 4, g.mAttr);
    writeLE32(d + 8, g.mColAttribute);
    writeLE32(d + 12, g.mColGroup);
    writeLE32(d + 16, g.mColType);
    writeLEF32(d + 32, g.mGravity.x);
    writeLEF32(d + 36, g.mGravity.y);
    writeLEF32(d + 40, g.mGravity.z);
    writeLEF32(d + 48, g.mDamping);
    writeLEF32(d + 52, g.mTransForceCoef);
    writeLEF32(d + 56, g.mSpringCoef);
    writeLEF32(d + 60, g.mWindCoef);
    writeLEF32(d + 64, g.mLimitForce);
    writeLEF32(d + 68, g.mFrictionCoef);
    writeLEF32(d + 72, g.mReflectCoef);
}

void decodeNode(const u8* d, rCnsTinyChain::NodeRecord* n) {
    n->mJointNo = d[0];
    n->mAttr = d[1];
    n->mAttach = d[2];
    n->mRotMode = d[3];
    n->mAngleMode = d[4];
    n->mRefJntNo = d[5];
    n->mShapeObject = d[6];
    n->mShapeScroll = d[7];
    n->mR = readLEF32(d + 8);
    // Sixteen floats, row after row, fill bytes 16 to 79: row 2, column 1 is element 9, at 16 + 9
    // * 4 = 52.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) n->mAngleAxis.m[r][c] = readLEF32(d + 16 + (r * 4 + c) * 4);
    n->mAngleLimit = readLEF32(d + 80);
    n->mMass = readLEF32(d + 84);
    n->mElasticCoef = readLEF32(d + 88);
}

void encodeNode(const rCnsTinyChain::NodeRecord& n, u8* d) {
    std::memset(d, 0, rCnsTinyChain::kNodeBytes);
    // The order in this array is the file order of bytes 0 to 7 and must match the indices in
    // decodeNode.
    const u8 bytes[8] = {n.mJointNo,   n.mAttr,     n.mAttach,      n.mRotMode,
                         n.mAngleMode, n.mRefJntNo, n.mShapeObject, n.mShapeScroll};
    std::memcpy(d, bytes, 8);
    writeLEF32(d + 8, n.mR);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) writeLEF32(d + 16 + (r * 4 + c) * 4, n.mAngleAxis.m[r][c]);
    writeLEF32(d + 80, n.mAngleLimit);
    writeLEF32(d + 84, n.mMass);
    writeLEF32(d + 88, n.mElasticCoef);
}

// Null stands for a count of zero as well as for a failed allocation, so callers must look at the
// count to tell them apart. The memory comes raw; placement new gives each record its default
// values.
template <class T>
T* allocRecords(u32 count) {
    if (count == 0) return nullptr;
    void* mem = vxObjectTryAlloc(&rCnsTinyChain::DTI, sizeof(T) * static_cast<size_t>(count), 16);
    if (!mem) return nullptr;
    T* out = static_cast<T*>(mem);
    for (u32 i = 0; i < count; ++i) ::new (out + i) T();
    return out;
}

// Runs no destructors, so a record type must not own anything. Null is accepted, which lets the
// failure paths free both tables without asking which one was allocated.
void freeRecords(void* p) {
    if (p) vxObjectFree(&rCnsTinyChain::DTI, p);
}

}  // namespace

rCnsTinyChain::~rCnsTinyChain() { clearData(); }

// The ID and priority stay. Nulling the pointers makes a second call harmless, such as the
// destructor's after an explicit clear.
void rCnsTinyChain::clearData() {
    mHeader = Header{};
    freeRecords(mpGroups);
    freeRecords(mpNodes);
    mpGroups = nullptr;
    mpNodes = nullptr;
}

// The sum is 64 bits wide so that it cannot wrap: two groups of 0x80000000 links would add up to 0
// in 32 bits and match a header that claims no links. With no groups the array is not touched, and
// the link count must then be 0.
bool rCnsTinyChain::consistent(const Header& header, const GroupRecord* groups) {
    if (header.mGroupNum > kMaxGroups) return false;
    u64 sum = 0;
    for (u32 i = 0; i < header.mGroupNum; ++i) sum += groups[i].mNodeNum;
    return sum == header.mNodeNum;
}

bool rCnsTinyChain::load(VxStream* stream) {
    u8 head[16 + kHeaderBytes];
    if (!stream || stream->read(head, sizeof head) != sizeof head) {
        refuse("the header is cut short");
        return false;
    }
    if (readLE32(head) != kMagic || readLE32(head + 4) != kVersion) {
        refuse("another magic or version");
        return false;
    }
    Header h;
    decodeHeader(head + 16, &h);
    if (h.mGroupNum > kMaxGroups) {
        refuse("more chains than a tiny chain holds");
        return false;
    }
    // A known size bounds the tables before anything is allocated.
    const u64 need = static_cast<u64>(h.mGroupNum) * kGroupBytes + static_cast<u64>(h.mNodeNum) * kNodeBytes;
    const u32 size = stream->getSize();
    // Two groups and ten nodes need 2 * 80 + 10 * 96 = 1120 bytes. A size of 0 skips the test, and
    // the header is not counted in, so the reads below still check every record.
    if (size != 0 && need > size) {
        refuse("the records are cut short");
        return false;
    }
    GroupRecord* groups = allocRecords<GroupRecord>(h.mGroupNum);
    NodeRecord* nodes = allocRecords<NodeRecord>(h.mNodeNum);
    bool ok = (h.mGroupNum == 0 || groups) && (h.mNodeNum == 0 || nodes);
    // One buffer serves both loops, so it has the size of the larger record, 96 bytes against 80.
    u8 rec[kNodeBytes];
    for (u32 i = 0; ok && i < h.mGroupNum; ++i) {
        ok = stream->read(rec, kGroupBytes) == kGroupBytes;
        if (ok) decodeGroup(rec, &groups[i]);
    }
    for (u32 i = 0; ok && i < h.mNodeNum; ++i) {
        ok = stream->read(rec, kNodeBytes) == kNodeBytes;
        if (ok) decodeNode(rec, &nodes[i]);
    }
    // The counts are summed only when every read worked; before that, groups may be null or half
    // filled.
    if (ok && !consistent(h, groups)) {
        refuse("the chains' link counts do not add up to the link count");
        ok = false;
    } else if (!ok) {
        refuse("the records are cut short or cannot be held");
    }
    if (!ok) {
        freeRecords(groups);
        freeRecords(nodes);
        return false;
    }
    // Must come before the assignments, since it resets the header and frees whatever the pointers
    // hold.
    clearData();
    mMagic = kMagic;
    mVersion = kVersion;
    mCnsID = readLE32(head + 8);
    mPri = readLE32(head + 12);
    mHeader = h;
    mpGroups = groups;
    mpNodes = nodes;
    return true;
}

bool rCnsTinyChain::setData(const Header& header, const GroupRecord* groups, const NodeRecord* nodes) {
    // The order matters: consistent reads the groups, so the null test has to stand before it.
    if (header.mGroupNum > kMaxGroups || (header.mGroupNum && !groups) || (header.mNodeNum && !nodes) ||
        !consistent(header, groups))
        return false;
    GroupRecord* g = allocRecords<GroupRecord>(header.mGroupNum);
    NodeRecord* n = allocRecords<NodeRecord>(header.mNodeNum);
    if ((header.mGroupNum && !g) || (header.mNodeNum && !n)) {
        freeRecords(g);
        freeRecords(n);
        return false;
    }
    for (u32 i = 0; i < header.mGroupNum; ++i) g[i] = groups[i];
    for (u32 i = 0; i < header.mNodeNum; ++i) n[i] = nodes[i];
    clearData();
    mHeader = header;
    mpGroups = g;
    mpNodes = n;
    return true;
}

// A failed write returns at once and leaves the bytes already written in the stream.
bool rCnsTinyChain::write(VxStream* stream) const {
    if (!stream) return false;
    u8 head[16 + kHeaderBytes];
    writeLE32(head, kMagic);
    writeLE32(head + 4, kVersion);
    writeLE32(head + 8, mCnsID);
    writeLE32(head + 12, mPri);
    encodeHeader(mHeader, head + 16);
    if (stream->write(head, sizeof head) != sizeof head) return false;
    u8 rec[kNodeBytes];
    for (u32 i = 0; i < mHeader.mGroupNum; ++i) {
        encodeGroup(mpGroups[i], rec);
        if (stream->write(rec, kGroupBytes) != kGroupBytes) return false;
    }
    for (u32 i = 0; i < mHeader.mNodeNum; ++i) {
        encodeNode(mpNodes[i], rec);
        if (stream->write(rec, kNodeBytes) != kNodeBytes) return false;
    }
    return true;
}
