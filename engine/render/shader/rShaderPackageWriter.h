#pragma once
// Builds combination packages ("spkg") in the layout rShaderPackage loads:
// the package build tool and the tests write them with it. Chains are made
// from the combinations' keys (and extra entries without a record).
//
// Used by one thread at a time.

#include <vector>

#include "engine/base/VxTypes.h"

class rShaderPackageWriter {
public:
    struct Program {
        std::vector<u8> mCode;  // empty: no program (size word 0)
        u32 mKey = 0;
    };
    struct Layout {
        u32 mHashes[4] = {};  // vertex-format name hashes (as ids carry them, << 12), 0 none
    };
    struct Record {
        u32 mFnv = 0;
        u32 mCrc = 0;
        u32 mOutputFlags = 0;
        u32 mStage[6] = {};
        std::vector<u32> mBindingWords;  // as many as the stage descriptors count
        std::vector<u32> mItems;
        u32 mVertex = 0;
        u32 mPixel = 0;
        s32 mGeometry = -1;
        u32 mLayout = 0;
    };
    // A chain entry of its own: a key without a record.
    struct Key {
        u32 mFnv = 0;
        u32 mCrc = 0;
    };

    u32 mStamp = 0;
    std::vector<Program> mPrograms[3];  // vertex, pixel, geometry
    bool mGeometryTable = true;
    std::vector<Layout> mLayouts;
    std::vector<Record> mRecords;
    std::vector<Key> mKeysWithoutRecord;

    // False when a count does not fit its field.
    bool write(std::vector<u8>* out) const;
};
