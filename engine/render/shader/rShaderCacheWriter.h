#pragma once
// Builds shader cache files ("sch") in the layout rShaderCache loads: the
// package build tool and the tests write them with it. sign() stores the
// digest that the running shader system computes for the file's key
// record.
//
// Used by one thread at a time.

#include <vector>

#include "engine/base/VxTypes.h"

class rShaderCacheWriter {
public:
    struct Program {
        std::vector<u8> mCode;  // empty: none
        u32 mKey = 0;
    };
    struct Pair {
        u32 mObjectHash = 0;  // name hash << 12
        u32 mValue = 0;  // texture key word; function name hash << 12
        std::vector<u32> mData;  // constant block data (value offset written for it); empty: 0
    };

    u32 mFnv = 0;
    u32 mCrc = 0;
    u32 mSelectors[4] = {};  // name hashes << 12
    u32 mLayoutSet = 0;
    Program mPrograms[6];  // vertex, pixel, geometry, hull, domain, compute
    u32 mDigest[5] = {};
    // The key record.
    u32 mRecordFnv = 0;
    u32 mRecordCrc = 0;
    u32 mRecordKind = 9;
    u32 mTechniqueHash = 0;
    u32 mRecordSelectors[4] = {};
    u32 mExtra = 0;
    u32 mPass = 0;
    std::vector<Pair> mPairs;

    bool write(std::vector<u8>* out) const;
    // Writes the digest of the key record into a written file; false when
    // the running shader system cannot resolve it.
    static bool sign(std::vector<u8>* bytes);
};
