#pragma once
// A hash map from a text or 32-bit key to an object pointer. The map keeps
// key hashes only, never the keys: two keys are the same key exactly when
// their hashes are equal. 256 chains indexed by the hash's low byte, and a
// list of at most 4096 hashes in insertion order. The map never owns its
// values. Not locked: one thread at a time, or under the owner's lock.

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"

class VxMap : public VxObject {
    VX_DTI_DECLARE(VxMap)

public:
    static constexpr u32 kBucketCount = 256;
    static constexpr u32 kMaxKeys = 4096;

    struct Node {
        u32 mHash;
        VxObject* mpValue;
        Node* mpNext;
    };

    VxMap();
    ~VxMap() override;
    VxMap(const VxMap&) = delete;
    VxMap& operator=(const VxMap&) = delete;

    // The key hashes: a text's CRC-32 register started at its length (0 for
    // an empty or absent text); a 32-bit key's register over its four
    // little-endian bytes started at all ones.
    static u32 hashKey(const char* key);
    static u32 hashKey(u32 key);

    // False, leaving the map unchanged, when the key's hash is present or
    // the map already holds 4096 keys.
    bool add(const VxString& key, VxObject* value);
    bool add(u32 key, VxObject* value);
    void remove(const VxString& key);
    void remove(u32 key);
    VxObject* find(const VxString& key) const;
    VxObject* find(u32 key) const;
    // The value of the i-th key in insertion order, or null.
    VxObject* getAt(u32 index) const;
    // The value of the first key, in insertion order, whose hash is not below
    // the given one; else the first key's value; null for an empty map.
    VxObject* findCeiling(u32 hash) const;
    void clear();

    // mpMap: the values in bucket order, read only in effect (its setter and
    // resize function do nothing).
    void registerProperties(VxPropertyList* list) override;

    // The i-th non-null value in bucket order, or null (the map's property view).
    VxObject* getByBucketOrder(u32 index) const;

    // Number of keys, and of chain nodes.
    u32 getCount() const { return mCount; }
    u32 getNodeCount() const { return mNodeCount; }

private:
    bool addHash(u32 hash, VxObject* value);
    void removeHash(u32 hash);
    VxObject* findHash(u32 hash) const;
    void ignoreElement(VxObject*, u32) {}
    void ignoreResize(u32) {}

    Node* mBuckets[kBucketCount];
    u32 mKeys[kMaxKeys];
    u32 mCount = 0;
    u32 mNodeCount = 0;
};
