#pragma once
// The game's unit manager: the unit manager with the game's names for the
// unit groups.

#include "engine/scene/sUnit.h"

class sQelUnit : public sUnit {
    VX_DTI_DECLARE(sQelUnit)

public:
    // The class record's own create operation: 32 lines and 64 groups.
    sQelUnit() : sQelUnit(32, 64) {}
    sQelUnit(u32 lineCount, u32 groupCount) : sUnit(lineCount, groupCount) {}
    ~sQelUnit() override = default;

    // 0-15 the system groups, 16-31 the game's, "Group32" to "Group63",
    // "undefined" from 64 on.
    const char* getGroupName(u32 group) override;
};
