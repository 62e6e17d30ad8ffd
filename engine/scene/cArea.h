#pragma once
// Base of the areas (a* classes): a scene-level section of the program (the
// title, the game, a viewer). Every area class names its parent area class
// (getParentArea), so the area classes form a tree; the area system (sArea)
// keeps one live area per level of the path to the current one, polls a new
// area's readiness every frame, starts it once and updates it every frame
// after that. An area is ready once its shader archive
// ("sa\<platform>\<area name>", an rArchive) has loaded, or at once when it
// has none.
//
// Main thread only (the area system's frame). The lock is for the derived
// areas' own threads.

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"
#include "platform/sys/Mutex.h"

class cResource;
class rArchive;

class cArea : public VxObject {
    VX_DTI_DECLARE(cArea)

public:
    // Area names are cut to this many characters.
    static constexpr u32 kMaxAreaNameLength = 255;

    cArea() = default;
    // Releases the shader archive and the cached name.
    ~cArea() override;
    cArea(const cArea&) = delete;
    cArea& operator=(const cArea&) = delete;

    // mInit, mRno, mAreaPt, mpShaderArchive.
    void registerProperties(VxPropertyList* list) override;

    // Polled once a frame until it answers true, before start. The base
    // asks for the area's shader archive the first time and answers true
    // once it has loaded or failed, or at once when there is none.
    virtual bool isReady();
    // Once, when the area is first ready.
    virtual void start() {}
    // Every frame once started.
    virtual void update() {}
    // The end of the area, just before it is deleted: gives back the shader
    // archive.
    virtual void releaseResource();
    // The class record of the parent area class; the root (cArea) by default.
    virtual const VxDTI* getParentArea() const;
    // The name of the area's class record.
    virtual const char* getName() const;
    // The class name without the area prefix: a leading "a" before an
    // upper-case letter is dropped, at most 255 characters are kept and
    // "<" and ">" become "_". The text stays valid while the area lives.
    virtual const char* getAreaName();

    // The folder of the shader platform under "sa".
    static const char* getShaderPlatformName();

    bool isStarted() const { return mInit; }
    rArchive* getShaderArchive() const { return mpShaderArchive; }

    u32 mRno = 0;
    platform::RecursiveMutex mLock;
    bool mInit = false;
    s32 mAreaPt = 0;

private:
    VxString mName;
    rArchive* mpShaderArchive = nullptr;
    bool mFailureLogged = false;

    cResource* getShaderArchiveResource() const;
};
