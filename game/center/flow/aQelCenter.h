#pragma once
// The area in which the center's game flow runs: the center program's
// first area. Its start sets the game flow going; its end cleans the flow
// up, which stops saving to the backup memory.

#include "engine/core/VxArray.h"
#include "engine/scene/cArea.h"

class aQelCenter : public cArea {
    VX_DTI_DECLARE(aQelCenter)

public:
    aQelCenter() = default;
    // Frees the list's storage; the list does not own its objects.
    ~aQelCenter() override;

    // False while the base area is not ready, and once more on the first
    // call after that; then true when every archive list it holds has
    // loaded (an empty list is).
    bool isReady() override;
    // The game flow becomes active; an idle flow starts at its first state.
    void start() override;
    // Cleans up the game flow, lets the archive lists go and releases the
    // base area's resource.
    void releaseResource() override;
    // The plain game area, aQelGame, when that class is there; else the root.
    const VxDTI* getParentArea() const override;

    bool mReadyChecked = false;
    VxArray mLists;
};
