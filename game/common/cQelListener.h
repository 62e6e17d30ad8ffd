#pragma once
// The link's listener base: one notification, empty here.

#include "engine/core/VxObject.h"

namespace nQelNetwork {

class cQelListener : public VxObject {
    VX_DTI_DECLARE(cQelListener)

public:
    cQelListener() = default;
    ~cQelListener() override = default;

    virtual void notify() {}
};

}  // namespace nQelNetwork
