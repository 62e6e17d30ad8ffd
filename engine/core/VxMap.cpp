/*
 * Maps key hashes to object pointers through two structures that change together: chains for
 * lookup and a flat list of hashes for access by index. The public calls reduce their key to a
 * hash and hand over to addHash(), removeHash() or findHash(). Text and integer keys share one
 * hash space, so a text and a number whose hashes agree count as the same key.
 */
#include "engine/core/VxMap.h"

#include <cstring>

#include "engine/base/VxAssert.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(VxMap, VxObject, 0);

VxMap::VxMap() : mBuckets{}, mKeys{} {}

VxMap::~VxMap() { clear(); }

u32 VxMap::hashKey(const char* key) {
    if (!key || !*key) return 0;
    size_t n = std::strlen(key);
    return crc32(key, n, static_cast<u32>(n));
}

u32 VxMap::hashKey(u32 key) {
    // The bytes are taken by shifts so that the hash does not depend on the machine's byte order:
    // 0x12345678 gives 78 56 34 12.
    const u8 bytes[4] = {static_cast<u8>(key), static_cast<u8>(key >> 8), static_cast<u8>(key >> 16),
                         static_cast<u8>(key >> 24)};
    return crc32(bytes, sizeof(bytes), 0xFFFFFFFFu);
}

namespace {
u32 hashString(const VxString& key) {
    u32 n = key.getLength();
    return n ? crc32(key.getText(), n, n) : 0;
}
}  // namespace

bool VxMap::add(const VxString& key, VxObject* value) { return addHash(hashString(key), value); }
bool VxMap::add(u32 key, VxObject* value) { return addHash(hashKey(key), value); }
void VxMap::remove(const VxString& key) { removeHash(hashString(key)); }
void VxMap::remove(u32 key) { removeHash(hashKey(key)); }
VxObject* VxMap::find(const VxString& key) const { return findHash(hashString(key)); }
VxObject* VxMap::find(u32 key) const { return findHash(hashKey(key)); }

bool VxMap::addHash(u32 hash, VxObject* value) {
    // The walk ends with link at the null pointer that closes the chain, be it the bucket head or
    // a node's mpNext, so one assignment appends in both cases.
    Node** link = &mBuckets[hash & 0xFF];
    for (; *link; link = &(*link)->mpNext) {
        if ((*link)->mHash == hash) return false;
    }
    // The key list has room for 4096 hashes and no more.
    if (mCount >= kMaxKeys) return false;
    Node* node =
        static_cast<Node*>(vxCategoryAlloc(VxArray::DTI.getCategory(), sizeof(Node), 16, VxMap::DTI.mId, "VxMap"));
    node->mHash = hash;
    node->mpValue = value;
    node->mpNext = nullptr;
    *link = node;
    ++mNodeCount;
    mKeys[mCount++] = hash;
    VX_ASSERT(mNodeCount == mCount);  // every node has its key in the list, and no more
    return true;
}

void VxMap::removeHash(u32 hash) {
    for (Node** link = &mBuckets[hash & 0xFF]; *link; link = &(*link)->mpNext) {
        Node* node = *link;
        if (node->mHash == hash) {
            *link = node->mpNext;
            vxCategoryFree(VxArray::DTI.getCategory(), node);
            --mNodeCount;
            break;
        }
    }
    for (u32 i = 0; i < mCount; ++i) {
        if (mKeys[i] == hash) {
            // Closing the gap keeps insertion order: removing b from a, b, c, d moves two entries.
            // Later keys drop by one index, which a loop over getAt() has to allow for.
            std::memmove(mKeys + i, mKeys + i + 1, (mCount - i - 1) * sizeof(u32));
            mKeys[--mCount] = 0;
            break;
        }
    }
    VX_ASSERT(mNodeCount == mCount);
}

VxObject* VxMap::findHash(u32 hash) const {
    for (const Node* node = mBuckets[hash & 0xFF]; node; node = node->mpNext) {
        if (node->mHash == hash) return node->mpValue;
    }
    return nullptr;
}

VxObject* VxMap::getAt(u32 index) const { return index < mCount ? findHash(mKeys[index]) : nullptr; }

VxObject* VxMap::findCeiling(u32 hash) const {
    if (mCount == 0) return nullptr;
    for (u32 i = 0; i < mCount; ++i) {
        // List order decides, not nearness: with hashes 50, 10 and 90 added in that order, 5 finds
        // 50, and 95 falls back to 50.
        if (mKeys[i] >= hash) return findHash(mKeys[i]);
    }
    return findHash(mKeys[0]);
}

void VxMap::clear() {
    for (Node*& head : mBuckets) {
        for (Node* node = head; node;) {
            Node* next = node->mpNext;
            // Nodes go back through the category addHash() allocated them from. The next pointer
            // is read first, since the node is gone after this call.
            vxCategoryFree(VxArray::DTI.getCategory(), node);
            node = next;
        }
        head = nullptr;
    }
    std::memset(mKeys, 0, sizeof(mKeys));
    mCount = 0;
    mNodeCount = 0;
}

VxObject* VxMap::getByBucketOrder(u32 index) const {
    if (index >= mCount) return nullptr;
    u32 seen = 0;
    for (const Node* head : mBuckets) {
        for (const Node* node = head; node; node = node->mpNext) {
            // Null values are not counted, so with three keys, one of them holding null, index 2
            // passes the test against mCount and still gives null.
            if (!node->mpValue) continue;
            if (seen++ == index) return node->mpValue;
        }
    }
    return nullptr;
}

void VxMap::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &VxMap::getByBucketOrder, &VxMap::ignoreElement, &VxMap::getCount,
                             &VxMap::ignoreResize>(this, "mpMap", VxProperty::ATTR_INDEXED | VxProperty::ATTR_ACCESSOR);
}
