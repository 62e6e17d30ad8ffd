#pragma once
// The center's PC-wide link values: a 4-byte block and the 44-byte common
// block, both its own. Frame thread.

#include "engine/core/VxObject.h"

class cQelDataCommonCenter : public VxObject {
    VX_DTI_DECLARE(cQelDataCommonCenter)

public:
    static constexpr u32 kSmallSize = 4;
    static constexpr u32 kCommonSize = 44;

    cQelDataCommonCenter() : mpSmall(new u8[kSmallSize]()), mpCommon(new u8[kCommonSize]()) {}
    ~cQelDataCommonCenter() override;

    u8* getSmallBlock() const { return mpSmall; }
    u8* getCommonBlock() const { return mpCommon; }

private:
    u8* mpSmall;
    u8* mpCommon;
};
