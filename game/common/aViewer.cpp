#include "game/common/aViewer.h"

#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uLight.h"

VX_DTI_DEFINE(aViewer, cArea, 0);

namespace {

// A unit of the class on the line, or null when it cannot be made or
// placed (it is then deleted again).
template <class T>
T* addNew(sUnit* units, u32 line) {
    T* unit = static_cast<T*>(T::DTI.newInstance());
    if (!unit) return nullptr;
    if (!units || !units->addUnit(line, unit, 0)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

}  // namespace

void aViewer::start() {
    sUnit* units = sUnit::getInstance();
    uFreeCamera* camera = addNew<uFreeCamera>(units, 1);
    addNew<uHemiSphereLight>(units, 2);
    if (sCamera* cameras = sCamera::getInstance()) {
        cameras->reset();
        VxSystemLock::Guard guard(cameras->getLock());
        cameras->setViewportCamera(0, camera);
        cameras->mBGColor = 0xFF404040u;
    }
}

void aViewer::releaseResource() {
    cArea::releaseResource();
    if (sUnit* units = sUnit::getInstance()) units->killAll();
}
