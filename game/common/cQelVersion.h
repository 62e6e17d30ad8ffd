#pragma once
// The program's version text, the same in both programs: the session key
// carries it to the center and the test menus show it. Any thread.

#include "engine/core/VxObject.h"

class cQelVersion : public VxObject {
    VX_DTI_DECLARE(cQelVersion)

public:
    static constexpr const char* kText = "1.00H";
    static const char* getVersionText() { return kText; }
};
