#include "game/center/modes/uQelJpCenterPanel.h"

#include "engine/core/cResource.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/common/uExtGUIInstantDisp.h"

namespace qelJpPanel {

bool open(UnitLink& link, uExtGUIInstantDisp* d, rGUI* layout, s32 priority, s32 screenLayer, const char* part,
          f32 angle, const cUnit* owner) {
    kill(link);
    sUnit* units = sUnit::getInstance();
    if (!d) return false;
    if (!layout || !units) {
        delete d;
        return false;
    }
    d->setResource(layout);
    if (priority >= 0) d->setPriority(static_cast<u32>(priority));
    if (screenLayer >= 0) d->setScreenLayer(static_cast<u32>(screenLayer));
    if (owner) d->setDrawView(owner->getDrawView());
    d->setPosition(512.0f, 384.0f);
    if (angle != kNoTurn) cQelBossBattleCenterUI::turnNullRot(d, angle);
    if (part) d->setPart(0, part);
    if (!units->addUnit(13, d, owner ? owner->getUnitGroup() : 0)) {
        delete d;
        return false;
    }
    d->open();
    link = d;
    return true;
}

cGUIInstNull* nullRot(cUnit* unit) {
    auto* d = unit ? unit->as<uGUI>() : nullptr;
    return d ? cQelBossBattleCenterUI::asGuiNull(d->findNamedInstance("Null_rot")) : nullptr;
}

void turn(cGUIInstNull* rot, f32 degrees) {
    if (!rot) return;
    rot->mRotation[2] = degrees * kVxDegToRad;
    rot->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
}

f32 angleOf(const cGUIInstNull* rot) { return rot ? rot->mRotation[2] / kVxDegToRad : 0.0f; }

uExtGUIInstantDisp* display(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<uExtGUIInstantDisp>() : nullptr;
}

bool isOpen(const UnitLink& link) {
    uExtGUIInstantDisp* d = display(link);
    return d && d->isOpen();
}

bool isClosed(const UnitLink& link) {
    uExtGUIInstantDisp* d = display(link);
    return d && d->isClosed();
}

void close(const UnitLink& link) {
    if (uExtGUIInstantDisp* d = display(link)) d->close();
}

void kill(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

f32 stationAngle(s32 station) {
    static constexpr f32 kAngle[6] = {144.0f, 90.0f, 36.0f, 324.0f, 270.0f, 216.0f};
    return station >= 0 && station < 6 ? kAngle[station] : 0.0f;
}

s32 rankLook(s32 rank) { return rank >= 1 && rank <= 4 ? 10024 - rank : 10024; }

cResource* load(const VxDTI* type, const char* path) { return qelCenterUnits::loadResource(type, path, kWho); }

void release(cResource* resource) {
    if (resource) resource->release();
}

}  // namespace qelJpPanel
