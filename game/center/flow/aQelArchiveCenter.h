#pragma once
// The center's loading area: loads the center's nine archive lists in
// order and then asks for the center area.

#include "game/common/aQelArchive.h"

class aQelArchiveCenter : public aQelArchive {
    VX_DTI_DECLARE(aQelArchiveCenter)

public:
    static constexpr u32 kListCount = 9;
    static const char* const kListNames[kListCount];

    // Asks the area system for aQelCenter, every frame until it is replaced.
    void update() override;
    // The class record of the index-th list name, null when the class is
    // not registered or the index is past the last.
    const VxDTI* getListClass(u32 index) const override;
};
