/*
 * Saves zones to memory, loads the bytes into fresh zones and compares fields, and often the bytes
 * of a second save as well. Small helpers wrap the streams and read or patch 32-bit values at
 * fixed offsets, which lets the tests damage one chosen field. The offsets rest on a 24-byte
 * header followed by the name, so they move with the name's length. Refused content must leave the
 * zone empty, while a stream that cannot be read must leave it untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/collision/cGridCollision.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"

using namespace nZone;

namespace {

std::vector<u8> saveBytes(rZone& z) {
    VxMemoryStream s;
    EXPECT_TRUE(z.save(&s));
    // The position after saving is the number of bytes written; the bytes are copied out before
    // the stream goes away.
    const u32 n = s.tell();
    return std::vector<u8>(s.getBuffer(), s.getBuffer() + n);
}

bool loadBytes(rZone& z, std::vector<u8> bytes) {
    // Adding and removing one byte leaves the size at 0 but gives the vector storage, so data() is
    // not null for an empty input.
    if (bytes.empty()) bytes.push_back(0), bytes.pop_back();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return z.load(&s);
}

// Reads four bytes, lowest first: 58 02 00 00 gives 0x58 + (0x02 << 8) = 600. The caller must make
// sure that at + 3 is inside the vector. Widening to u32 before the shift keeps the top byte out
// of a signed int.
u32 le32(const std::vector<u8>& b, size_t at) {
    return u32{b[at]} | (u32{b[at + 1]} << 8) | (u32{b[at + 2]} << 16) | (u32{b[at + 3]} << 24);
}

// The inverse of le32, overwriting in place: the vector keeps its size, so later offsets stay
// valid.
void put32(std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<u8>(v >> (8 * i));
}

cLayoutElement* addElement(rZone& z, u32 type) {
    z.mElements.push_back(std::make_unique<cLayoutElement>());
    // The pointer stays good when more elements are added, because the vector moves only the
    // owning pointers and not the elements.
    cLayoutElement* e = z.mElements.back().get();
    e->setShapeType(type);
    e->mIndex = static_cast<u32>(z.mElements.size() - 1);
    return e;
}

// A zone with every stored part filled: elements of three kinds, a group,
// two contents lists, a global list and a lookup table at the end.
void fillZone(rZone& z) {
    // These five characters shift everything after the header; the element count patch in the
    // broken-bytes test adds 5 for them.
    z.mName = "stage";
    z.mTag[0] = 0xAB;
    z.mTag[3] = 0xCD;
    z.mFlags = 0x12345;
    cLayoutElement* a = addElement(z, ShapeInfoBase::TYPE_SPHERE);
    a->mPriority = 7;
    static_cast<ShapeInfoSphere*>(a->mpShapeInfo)->mSphere.pos = VxVector4{1, 2, 3, 4};
    a->mUniqueID = 99;
    cLayoutElement* b = addElement(z, ShapeInfoBase::TYPE_AREA);
    b->mIsEnable = false;
    b->mGroupID = 5;
    cLayoutElement* c = addElement(z, ShapeInfoBase::TYPE_CONE);
    c->mpShapeInfo->mDecay = 0.25f;
    c->mContentsPoolID = 1;
    for (int i = 0; i < 2; ++i) z.mContentsPool.mContentsListArray.push(new cContentsPool::cContentsList(10 + i));
    auto g = std::make_unique<rZone::cGroupManager>();
    g->mGroupID = 5;
    g->mValue = 0xFEED;
    // Index 1 is element b, whose mGroupID is also 5; the link is stored on both sides and has to
    // agree.
    g->mMembers = {1};
    g->mGlobals = {1};
    z.mGroups.push_back(std::move(g));
    z.mGlobalList = {0, 2};
    // Slot 0 leads to element 2, slot 1 is a hole, and slot 2 names element 7 of a zone that has
    // three.
    z.mLookup = {2, 0xFFFFFFFFu, 7};
}

}  // namespace

TEST(ZoneFile, RoundTripKeepsEveryStoredField) {
    rZone z;
    fillZone(z);
    const std::vector<u8> bytes = saveBytes(z);
    rZone back;
    ASSERT_TRUE(loadBytes(back, bytes));
    EXPECT_EQ(back.mName, "stage");
    EXPECT_EQ(back.mFlags, 0x12345u);
    EXPECT_EQ(back.mTag[0], 0xAB);
    ASSERT_EQ(back.getElementCount(), 3u);
    const cLayoutElement* a = back.getElement(0);
    EXPECT_EQ(a->mPriority, 7);
    EXPECT_EQ(a->mUniqueID, 99u);
    // The fourth component written through pos comes back as the radius, so assigning pos with w =
    // 4 sets r to 4.
    EXPECT_EQ(static_cast<ShapeInfoSphere*>(a->mpShapeInfo)->mSphere.r, 4.0f);
    EXPECT_FALSE(a->mIsDynamic);
    EXPECT_FALSE(back.getElement(1)->mIsEnable);
    EXPECT_EQ(back.getElement(2)->getShapeType(), u32{ShapeInfoBase::TYPE_CONE});
    EXPECT_EQ(back.getElement(2)->mpShapeInfo->mDecay, 0.25f);
    ASSERT_EQ(back.mContentsPool.getListCount(), 2u);
    EXPECT_EQ(back.mContentsPool.getList(1)->mGroupID, 11);
    ASSERT_EQ(back.getGroupCount(), 1u);
    EXPECT_EQ(back.getGroup(0)->mValue, 0xFEEDu);
    EXPECT_EQ(std::vector<u32>(back.getGroup(0)->mMembers.begin(), back.getGroup(0)->mMembers.end()),
              std::vector<u32>{1});
    EXPECT_EQ(std::vector<u32>(back.mGlobalList.begin(), back.mGlobalList.end()), (std::vector<u32>{0, 2}));

    // The lookup table: a hole, an entry past the elements, a reference past the table.
    EXPECT_EQ(back.lookupElement(0), back.getElement(2));
    // Slots 1 to 3 fail for different reasons, yet the answer is null each time, so callers need a
    // single check.
    EXPECT_EQ(back.lookupElement(1), nullptr);
    EXPECT_EQ(back.lookupElement(2), nullptr);
    EXPECT_EQ(back.lookupElement(3), nullptr);

    // Comparing whole files also covers stored fields that have no check of their own above.
    EXPECT_EQ(saveBytes(back), bytes);
}

TEST(ZoneFile, EmptyZoneIsHeaderCountsAndPool) {
    rZone z;
    z.mName = "e";
    const std::vector<u8> bytes = saveBytes(z);
    EXPECT_EQ(le32(bytes, 0), rZone::kMagic);
    // Offset 12 holds the length of the name, here 1 for "e".
    EXPECT_EQ(le32(bytes, 12), 1u);
    // Header 24 + 1, five counts, then the pool block to the end.
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(le32(bytes, 25 + 4 * i), 0u);
    rZone back;
    EXPECT_TRUE(loadBytes(back, bytes));

    rZone layoutGrid;
    // No grid is built here, yet the file grows and the loaded zone owns one: the mode alone
    // decides that a grid is stored.
    layoutGrid.mPartitionMode = rZone::PARTITION_LAYOUT;
    const std::vector<u8> gridBytes = saveBytes(layoutGrid);
    EXPECT_GT(gridBytes.size(), bytes.size());
    rZone back2;
    ASSERT_TRUE(loadBytes(back2, gridBytes));
    EXPECT_EQ(back2.mPartitionMode, rZone::PARTITION_LAYOUT);
    ASSERT_NE(back2.mpGrid, nullptr);
}

TEST(ZoneFile, ElementWithoutShapeHasNoShapeRecord) {
    rZone z;
    // Type 12 creates no shape. The priority and pool number must still come back right, which
    // fails if the reader expects shape bytes that the writer left out.
    cLayoutElement* e = addElement(z, 12);
    e->mPriority = 3;
    e->mContentsPoolID = -7;
    const std::vector<u8> bytes = saveBytes(z);
    rZone back;
    ASSERT_TRUE(loadBytes(back, bytes));
    ASSERT_EQ(back.getElementCount(), 1u);
    EXPECT_EQ(back.getElement(0)->mpShapeInfo, nullptr);
    EXPECT_EQ(back.getElement(0)->mPriority, 3);
    EXPECT_EQ(back.getElement(0)->mContentsPoolID, -7);
}

TEST(ZoneFile, NegativeAreaHeightIsNormalised) {
    rZone z;
    auto* area = static_cast<ShapeInfoArea*>(addElement(z, ShapeInfoBase::TYPE_AREA)->mpShapeInfo);
    area->mHeight = -30.0f;
    // A height of -30 from a bottom of 10 spans -20 to 10. After the round trip the same span is
    // written upwards: bottom -20, height 30, and the vertices follow the new bottom.
    area->setBottom(10.0f);
    rZone back;
    ASSERT_TRUE(loadBytes(back, saveBytes(z)));
    const auto* got = static_cast<ShapeInfoArea*>(back.getElement(0)->mpShapeInfo);
    EXPECT_EQ(got->mHeight, 30.0f);
    EXPECT_EQ(got->mBottom, -20.0f);
    EXPECT_EQ(got->mVertex[2].y, -20.0f);
}

TEST(ZoneFile, RecordCutBeforeTheExtensionFlagStillLoads) {
    rZone z;
    addElement(z, ShapeInfoBase::TYPE_POINT)->mUniqueID = 4;
    std::vector<u8> bytes = saveBytes(z);
    bytes.pop_back();  // the extension flag of the last element
    rZone back;
    ASSERT_TRUE(loadBytes(back, bytes));
    EXPECT_EQ(back.getElement(0)->mUniqueID, 4u);
    // A missing flag counts as no extension, and the fields read before it are kept.
    EXPECT_EQ(back.getElement(0)->mpExtendObj, nullptr);
}

TEST(ZoneFile, BrokenBytesAreRefusedAndLeaveTheZoneEmpty) {
    rZone good;
    fillZone(good);
    const std::vector<u8> bytes = saveBytes(good);

    auto expectRefused = [](const std::vector<u8>& b, const char* what) {
        rZone z;
        // The zone starts with one element, so a count of 0 afterwards shows that the failed load
        // cleared it rather than never filled it.
        addElement(z, ShapeInfoBase::TYPE_SPHERE);
        EXPECT_FALSE(loadBytes(z, b)) << what;
        EXPECT_EQ(z.getElementCount(), 0u) << what;
        EXPECT_EQ(z.getGroupCount(), 0u) << what;
    };
    std::vector<u8> b = bytes;
    // Flipping one bit is enough, since the magic has to match exactly.
    b[0] ^= 1;
    expectRefused(b, "magic");
    b = bytes;
    b[4] ^= 1;
    expectRefused(b, "format");
    b = bytes;
    put32(b, 12, 600);
    expectRefused(b, "name length");
    b = bytes;
    // 24 header bytes plus the 5 of "stage" put the element count at offset 29.
    put32(b, 24 + 5, 0x7FFFFFFF);  // element count far beyond the data
    expectRefused(b, "element count");
    // Every cut of the file (it ends with the lookup table) is refused; an
    // empty stream is not readable and leaves the zone as it was (below).
    for (size_t cut = 1; cut < bytes.size(); ++cut)
        expectRefused(std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), "truncated");

    // A write-only stream is turned down before the old content is dropped, so the one element
    // remains, unlike in the cases above.
    VxMemoryStream unreadable(16, VxMemoryStream::FLAG_WRITE);
    rZone z;
    addElement(z, ShapeInfoBase::TYPE_SPHERE);
    EXPECT_FALSE(z.load(&unreadable));
    EXPECT_EQ(z.getElementCount(), 1u);
}

TEST(ZoneFile, GroupGridsTravelWithTheirBounds) {
    rZone z;
    z.mPartitionMode = rZone::PARTITION_GROUP;
    addElement(z, ShapeInfoBase::TYPE_AABB);
    auto g = std::make_unique<rZone::cGroupManager>();
    g->mMembers = {0};
    g->mpGrid = std::make_unique<cGridCollision>();
    g->mpGrid->build(VxAABB{{-50, 0, -50, 0}, {50, 100, 50, 0}}, 2, 2, cGridCollision::ITEMS_32);
    // The item is element index 0, the only one in this zone, filed in the last of the 2 x 2
    // cells.
    g->mpGrid->pushItem32(1, 1, 0);
    rZone::Bounds bb;
    bb.mBox = VxAABB{{-50, 0, -50, 0}, {50, 100, 50, 0}};
    bb.mValue = 17;
    g->mBounds.push_back(bb);
    z.mGroups.push_back(std::move(g));
    // The second group has no grid although the mode is per group; it must load as null and not as
    // an empty grid.
    auto empty = std::make_unique<rZone::cGroupManager>();
    empty->mMembers = {0};
    z.mGroups.push_back(std::move(empty));

    const std::vector<u8> bytes = saveBytes(z);
    rZone back;
    ASSERT_TRUE(loadBytes(back, bytes));
    ASSERT_EQ(back.getGroupCount(), 2u);
    ASSERT_NE(back.getGroup(0)->mpGrid, nullptr);
    ASSERT_EQ(back.getGroup(0)->mBounds.size(), 1u);
    EXPECT_EQ(back.getGroup(0)->mBounds[0].mValue, 17u);
    EXPECT_EQ(back.getGroup(0)->mBounds[0].mBox.maxpos.y, 100.0f);
    EXPECT_EQ(back.getGroup(1)->mpGrid, nullptr);
    EXPECT_EQ(saveBytes(back), bytes);
}
