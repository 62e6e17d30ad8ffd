/*
 * Tests a hash map from text or number keys to object pointers that it does not own. Entries are
 * visible in two orders: a key list in insertion order, which also sets the limit of 4096 keys,
 * and the buckets, chosen by the low eight bits of the key's hash. The tests compute the expected
 * hashes and orders on their own and compare. They also check that removing, clearing and deleting
 * give the nodes back, and that the map's property shows the values without changing them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxMap.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

namespace map_test {

namespace {

// Bitwise CRC-32 register (reflected 0xEDB88320, no final inversion), kept
// apart from the engine's table-driven one.
u32 referenceCrc(const u8* p, size_t n, u32 crc) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // One step per bit: the lowest bit is shifted out, and the polynomial is applied only if
        // that bit was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
    }
    return crc;
}

// Eight distinct objects; the tests use only their addresses, to tell which value a lookup
// returned.
struct Values {
    VxObject v[8];
};

}  // namespace

TEST(VxMapTest, KeyHashes) {
    const char* text = "uModel";
    // For text the CRC register starts at the length, here 6. Empty text therefore starts at 0,
    // processes no byte and hashes to 0.
    EXPECT_EQ(VxMap::hashKey(text), referenceCrc(reinterpret_cast<const u8*>(text), 6, 6));
    EXPECT_EQ(VxMap::hashKey(""), 0u);
    EXPECT_EQ(VxMap::hashKey(static_cast<const char*>(nullptr)), 0u);
    // A number is hashed as its four bytes, lowest first, with the register starting at all ones.
    // Spelling the bytes out keeps the expected value independent of the host's byte order.
    const u8 le[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(VxMap::hashKey(0x12345678u), referenceCrc(le, 4, 0xFFFFFFFFu));
}

TEST(VxMapTest, AddFindRemoveWithTextAndNumberKeys) {
    auto map = std::make_unique<VxMap>();
    Values o;
    EXPECT_TRUE(map->add("alpha", &o.v[0]));
    EXPECT_TRUE(map->add(VxString("beta"), &o.v[1]));
    EXPECT_TRUE(map->add(7u, &o.v[2]));
    // A refused duplicate leaves the first value in place, as the lookups below show.
    EXPECT_FALSE(map->add("alpha", &o.v[3]));  // the same text twice
    EXPECT_FALSE(map->add(7u, &o.v[3]));
    EXPECT_EQ(map->getCount(), 3u);
    EXPECT_EQ(map->getNodeCount(), 3u);

    EXPECT_EQ(map->find("alpha"), &o.v[0]);
    EXPECT_EQ(map->find("beta"), &o.v[1]);
    EXPECT_EQ(map->find(7u), &o.v[2]);
    EXPECT_EQ(map->find("gamma"), nullptr);
    EXPECT_EQ(map->find(8u), nullptr);
    EXPECT_EQ(map->find(""), nullptr);

    // An empty key is a key like any other (hash 0).
    EXPECT_TRUE(map->add("", &o.v[4]));
    EXPECT_EQ(map->find(VxString()), &o.v[4]);

    map->remove("alpha");
    map->remove("alpha");  // absent: nothing happens
    map->remove(12345u);
    EXPECT_EQ(map->find("alpha"), nullptr);
    // Three keys plus the empty one, less "alpha", makes three; the removals of absent keys do not
    // count.
    EXPECT_EQ(map->getCount(), 3u);
    EXPECT_EQ(map->getNodeCount(), 3u);
    EXPECT_TRUE(map->add("alpha", &o.v[5]));
    EXPECT_EQ(map->find("alpha"), &o.v[5]);
}

// If the hashes in insertion order were 50, 20, 70 and 10, a ceiling of 15 would give the entry
// with 50, not the closer 20, and a ceiling of 80 would wrap to the first entry.
TEST(VxMapTest, InsertionOrderAndCeiling) {
    auto map = std::make_unique<VxMap>();
    Values o;
    EXPECT_EQ(map->findCeiling(0), nullptr);
    EXPECT_EQ(map->getAt(0), nullptr);

    const u32 keys[] = {10u, 20u, 30u, 40u};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(map->add(keys[i], &o.v[i]));
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(map->getAt(i), &o.v[i]);
    EXPECT_EQ(map->getAt(4), nullptr);

    // The key list is in insertion order, not sorted: the ceiling is the
    // first hash, in that order, that is not below the value.
    u32 h[4];
    for (int i = 0; i < 4; ++i) h[i] = VxMap::hashKey(keys[i]);
    for (u32 probe : {0u, h[0], h[1], h[2] + 1, h[3]}) {
        int expected = -1;
        for (int i = 0; i < 4 && expected < 0; ++i)
            if (h[i] >= probe) expected = i;
        // No hash reaches the probe, so the search falls back to the first entry.
        if (expected < 0) expected = 0;
        EXPECT_EQ(map->findCeiling(probe), &o.v[expected]) << probe;
    }
    u32 top = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
    // With the largest hash at the maximum, top + 1 would wrap to 0 and no longer test a value
    // beyond all hashes.
    if (top != 0xFFFFFFFFu) {
        EXPECT_EQ(map->findCeiling(top + 1), &o.v[0]);
    }

    map->remove(keys[1]);
    EXPECT_EQ(map->getAt(0), &o.v[0]);
    // Removal closes the gap in the key list, so later entries move down one index and keep their
    // order.
    EXPECT_EQ(map->getAt(1), &o.v[2]);
    EXPECT_EQ(map->getAt(2), &o.v[3]);
    EXPECT_EQ(map->getAt(3), nullptr);
}

TEST(VxMapTest, BucketOrderViewSkipsNullValues) {
    auto map = std::make_unique<VxMap>();
    Values o;
    // Keys 0..63: order the expected values by (bucket, chain position).
    std::vector<std::pair<u32, VxObject*>> expected;
    for (u32 k = 0; k < 64; ++k) {
        // Keys 0, 5, up to 60 get null. The map accepts these 13 entries, but the bucket view
        // counts only the other 51, so index 51 is already past its end.
        VxObject* value = (k % 5 == 0) ? nullptr : &o.v[k % 8];
        ASSERT_TRUE(map->add(k, value));
        if (value) expected.emplace_back(VxMap::hashKey(k) & 0xFF, value);
    }
    // A stable sort keeps insertion order within a bucket, which matches chains that append at the
    // end.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (u32 i = 0; i < expected.size(); ++i) EXPECT_EQ(map->getByBucketOrder(i), expected[i].second) << i;
    EXPECT_EQ(map->getByBucketOrder(static_cast<u32>(expected.size())), nullptr);
    EXPECT_EQ(map->getByBucketOrder(64), nullptr);
}

TEST(VxMapTest, TheKeyListHoldsAtMost4096Keys) {
    auto map = std::make_unique<VxMap>();
    VxObject value;
    for (u32 k = 0; k < VxMap::kMaxKeys; ++k) ASSERT_TRUE(map->add(k, &value)) << k;
    EXPECT_EQ(map->getCount(), 4096u);
    EXPECT_FALSE(map->add(4096u, &value));
    EXPECT_FALSE(map->add("one more", &value));
    EXPECT_EQ(map->getCount(), 4096u);
    EXPECT_EQ(map->getNodeCount(), 4096u);
    // A refused add leaves nothing behind: neither a node nor a key that can be found.
    EXPECT_EQ(map->find(4096u), nullptr);
    EXPECT_EQ(map->getAt(4095), &value);

    map->remove(0u);
    EXPECT_TRUE(map->add(4096u, &value));
    // Removing key 0 moved the rest down, so the new key takes the last index, 4095.
    EXPECT_EQ(map->getAt(4095), &value);
    EXPECT_EQ(map->find(4096u), &value);
}

TEST(VxMapTest, ClearAndDestructionFreeEveryNode) {
    VxAllocator* nodes = getCategoryAllocator(VxArray::DTI.getCategory());
    VxObject value;
    VxMap* map = new VxMap();
    // Taken after the map was created, so it already includes the map object itself, which comes
    // from the same allocator.
    const u32 before = nodes->mUsedSize;
    for (u32 k = 0; k < 1000; ++k) map->add(k, &value);
    EXPECT_GT(nodes->mUsedSize, before);
    map->clear();
    EXPECT_EQ(nodes->mUsedSize, before);
    EXPECT_EQ(map->getCount(), 0u);
    EXPECT_EQ(map->getNodeCount(), 0u);
    EXPECT_EQ(map->find(1u), nullptr);
    EXPECT_EQ(map->getAt(0), nullptr);
    for (u32 k = 0; k < 1000; ++k) map->add(k, &value);
    // Must be read while the map still exists; deleting it lowers the used size by this amount
    // below the earlier figure.
    const u32 mapSize = nodes->getSize(map);
    delete map;  // the map never owns its values
    EXPECT_EQ(nodes->mUsedSize, before - mapSize);
    EXPECT_EQ(VxDTI::findByName("VxMap"), &VxMap::DTI);
    EXPECT_EQ(VxMap::DTI.mpParent, &VxObject::DTI);
}

TEST(VxMapTest, PropertyListsTheValuesInBucketOrder) {
    auto map = std::make_unique<VxMap>();
    Values o;
    map->add(1u, &o.v[0]);
    map->add(2u, &o.v[1]);
    VxPropertyList list;
    map->registerProperties(&list);
    ASSERT_EQ(list.getCount(), 1u);
    VxProperty* p = list.getAt(0);
    EXPECT_STREQ(p->getName(), "mpMap");
    EXPECT_EQ(p->getType(), VX_TYPE_CLASSREF);
    EXPECT_EQ(p->getAttr(), 0x00A0u);
    EXPECT_EQ(p->mpCountFn(map.get()), 2u);
    // Space the getter may use for a result, aligned and sized for the largest property value.
    alignas(16) unsigned char scratch[kVxMaxPropertyStride];
    // Index 2 is one past the last value, where both sides must give null.
    for (u32 i = 0; i < 3; ++i) {
        VxObject* got = *static_cast<VxObject* const*>(p->mpGetter(map.get(), scratch, i));
        EXPECT_EQ(got, map->getByBucketOrder(i));
    }
    // Setter and resize change nothing.
    VxObject* other = &o.v[5];
    p->mpSetter(map.get(), &other, 0);
    p->mpResize(map.get(), 0);
    EXPECT_EQ(map->getCount(), 2u);
    EXPECT_EQ(map->find(1u), &o.v[0]);
}

}  // namespace map_test
