#pragma once
// A loading area: creates the archive lists its class names, one after the
// other, lets them go as they finish, and then passes on to the next area
// (the derived class asks for it in update).
//
// So far the lists are plain objects made through their class records;
// with no loading of their own yet, each counts as loaded once made.

#include "engine/core/VxArray.h"
#include "engine/scene/cArea.h"

class aQelArchive : public cArea {
    VX_DTI_DECLARE(aQelArchive)

public:
    aQelArchive();
    ~aQelArchive() override;

    // False while the base area is not ready. The first call after that
    // makes the lists and answers false; later calls let the loaded lists
    // go and answer true once none is left.
    bool isReady() override;
    // Lets the lists that are left go, then the base area's resource.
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
