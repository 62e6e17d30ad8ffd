#pragma once
// A loading area: makes and loads the archive lists its class names, one
// after the other, lets each go as it finishes loading, and then passes on
// to the next area (the derived class asks for it in update).

#include "engine/core/VxArray.h"
#include "engine/scene/cArea.h"

class aQelArchive : public cArea {
    VX_DTI_DECLARE(aQelArchive)

public:
    aQelArchive();
    ~aQelArchive() override;

    // False while the base area is not ready. The first call after that
    // makes and loads the lists and answers false; later calls unload and
    // delete the lists that have loaded, in list order, and answer true
    // once none is left.
    bool isReady() override;
    // Unloads and deletes the lists that are left, then releases the base
    // area's resource.
    void releaseResource() override;

    // The class record of the index-th list, or null after the last.
    virtual const VxDTI* getListClass(u32 index) const = 0;

    bool hasMadeLists() const { return mStarted; }
    u32 getListCount() const { return mLists.getLength(); }

protected:
    bool mStarted = false;
    VxArray mLists;

private:
    void loadLists();
};
