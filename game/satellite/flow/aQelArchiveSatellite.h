#pragma once
// The satellite's loading areas: the satellite's twenty archive lists and
// then the satellite area; or every list of both programs and then the
// viewer.

#include "game/common/aQelArchive.h"

class aQelArchiveSatellite : public aQelArchive {
    VX_DTI_DECLARE(aQelArchiveSatellite)

public:
    static const char* const kListNames[];

    // Asks the area system for aQelSatellite, every frame until it is replaced.
    void update() override;
    const VxDTI* getListClass(u32 index) const override;
};

class aQelArchiveAll : public aQelArchive {
    VX_DTI_DECLARE(aQelArchiveAll)

public:
    static const char* const kListNames[];

    // Asks the area system for aQelViewer, every frame until it is replaced.
    void update() override;
    const VxDTI* getListClass(u32 index) const override;
};
