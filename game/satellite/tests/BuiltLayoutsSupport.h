#pragma once
// The layouts of archives the content tool built, loaded for a test without
// the renderer: the resource system over the built content, the GUI system,
// and the archives' layouts alone (their models want the renderer's
// shaders). The archives go, and every entry loads again, with it.

#include <filesystem>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"

class BuiltLayouts {
public:
    BuiltLayouts() {
        mResources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        rArchive::setEntryFilter([](const char*, const VxDTI* dti, const char*, void*) { return dti == &rGUI::DTI; },
                                 nullptr);
    }
    ~BuiltLayouts() {
        for (cResource* a : mArchives) a->release();
        rArchive::setEntryFilter(nullptr, nullptr);
    }
    BuiltLayouts(const BuiltLayouts&) = delete;
    BuiltLayouts& operator=(const BuiltLayouts&) = delete;

    // False when the archive is not built.
    bool load(const char* path) {
        cResource* a = mResources.getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
        if (a) mArchives.push_back(a);
        return a != nullptr;
    }
    sResource& resources() { return mResources; }

private:
    sResource mResources;
    sGUI mGui{sGUI::Values{4096, 0xC0000, 0x10000, 1}};
    std::vector<cResource*> mArchives;
};
