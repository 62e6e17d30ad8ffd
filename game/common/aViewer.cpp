#include "game/common/aViewer.h"

#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uLight.h"
#include "game/common/aQelViewer.h"

VX_DTI_DEFINE(aViewer, cArea, 0);

void aViewer::start() {
    auto* camera = static_cast<uFreeCamera*>(addViewerUnit(&uFreeCamera::DTI, 1));
    addViewerUnit(&uHemiSphereLight::DTI, 2);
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
