#include "engine/ai/cAIQuadTree.h"

VX_DTI_DEFINE(cAITreeBase, cAITask, 0);
VX_DTI_DEFINE_NAMED(cAITreeBase::Node, "cAITreeBase::Node", VxObject, 0);
VX_DTI_DEFINE(cAIQuadTree, cAITreeBase, 0);

u32 cAIQuadTree::nodeCountFor(u32 levels) {
    u64 total = 0;
    for (u32 i = 0; i < levels; ++i) total += 1ull << (2 * i);
    return static_cast<u32>(total);
}

bool cAIQuadTree::build(const VxVector4& minimum, const VxVector4& maximum, u32 levels, u8 flag) {
    if (levels > kMaxLevels) return false;
    mNodes = std::vector<Node>(nodeCountFor(levels));
    mLevelCount = static_cast<u8>(levels);
    mCellsPerSide = levels == 0 ? u8{0} : static_cast<u8>(1u << (levels - 1));
    mOrigin = VxVector4{minimum.x, minimum.y, minimum.z, 0.0f};
    mSize = VxVector4{maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z, 0.0f};
    mFlag = flag;
    mBuilt = 1;
    return true;
}

VxAABB cAIQuadTree::getBounds() const {
    VxAABB box;
    box.minpos = mOrigin;
    box.maxpos = VxVector4{mOrigin.x + mSize.x, mOrigin.y + mSize.y, mOrigin.z + mSize.z, 0.0f};
    return box;
}
