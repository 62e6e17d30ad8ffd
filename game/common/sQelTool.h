#pragma once
// The game's tool system: the tool system under the game's class.

#include "engine/app/sTool.h"

class sQelTool : public sTool {
    VX_DTI_DECLARE(sQelTool)

public:
    explicit sQelTool(u32 value = 0x10000) : sTool(value) {}
    ~sQelTool() override = default;
};
