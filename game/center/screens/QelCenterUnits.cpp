/*
 * Gathers the helpers the event units lean on: resource lookups, layout turning, child displays,
 * and model and motion access. A lookup gives the caller one reference, and the binding helpers
 * release it once the unit has been given the resource. A failed lookup goes through
 * reportMissing, which remembers paths in a locked map so that a path is printed once. The motion
 * helpers accept a unit without a model or motion list, so an event can still run through its
 * steps.
 */
#include "game/center/screens/QelCenterUnits.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

namespace qelCenterUnits {

namespace {
// Guards the map below; each function that reads or adds to it takes this lock first.
std::mutex gMissingLock;
// Each path reported, with who reported it first.
std::map<std::string, std::string>& missingPaths() {
    // Built on first use, so a report made during static initialisation finds a ready map.
    static std::map<std::string, std::string> paths;
    return paths;
}
}  // namespace

void reportMissing(const char* who, const char* path, const char* what) {
    const std::string key = path ? path : "";
    {
        std::lock_guard<std::mutex> hold(gMissingLock);
        // The path alone is the key: a second asker of the same path prints nothing, and the first
        // asker's name stays. A null path counts as the empty path.
        if (!missingPaths().emplace(key, who ? who : "").second) return;
    }
    std::fprintf(stderr, "%s: resource not found [%s]; %s\n", who, key.c_str(), what);
}

u32 missingReported() {
    std::lock_guard<std::mutex> hold(gMissingLock);
    return static_cast<u32>(missingPaths().size());
}

const char* missingReportedBy(const char* path) {
    std::lock_guard<std::mutex> hold(gMissingLock);
    const auto it = missingPaths().find(path ? path : "");
    // The map's nodes stay where they are, so the text outlives the lock.
    return it == missingPaths().end() ? nullptr : it->second.c_str();
}

cResource* loadResource(const VxDTI* type, const char* path, const char* who) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources && path ? resources->getResource(type, path, sResource::REQ_LOOKUP) : nullptr;
    // A resource of another class was still obtained with a reference, so that is given back
    // before the path is treated as missing.
    if (r && !r->isKindOf(type)) {
        r->release();
        r = nullptr;
    }
    // Without a resource system nothing is reported, so the path can still be reported later in
    // the run.
    if (!r && resources) reportMissing(who, path);
    return r;
}

rGUI* findLayout(const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources && path ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    if (r && !r->isKindOf(&rGUI::DTI)) {
        r->release();
        r = nullptr;
    }
    // Unlike loadResource, this also reports when no resource system runs.
    if (!r) reportMissing("center event", path);
    return static_cast<rGUI*>(r);
}

bool turnObject(uGUI* gui, const char* name, f32 degrees) {
    cGUIObject* o = gui ? gui->findObjectByName(name) : nullptr;
    if (auto* null = o ? o->as<cGUIObjNull>() : nullptr) {
        null->setRotationDeg(degrees);
        return true;
    }
    // A layout whose parts no one object holds (a number's digit parts)
    // turns by its null instance of that name instead.
    cGUIInstance* in = gui && !o ? gui->findNamedInstance(name) : nullptr;
    auto* part = in ? in->as<cGUIInstNull>() : nullptr;
    if (!part) return false;
    // The instance takes radians, and the flag marks its matrix as out of date after the direct
    // write.
    part->mRotation[2] = degrees * kVxDegToRad;
    part->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
    return true;
}

// Takes ownership of the child in either case: on false the child has been deleted or was null,
// and the caller must not use it again. Without a parent the child keeps its own views and joins
// group 0.
bool addChild(cUnit* parent, cUnit* child, u32 line) {
    sUnit* units = sUnit::getInstance();
    if (!child) return false;
    if (parent) child->setDrawView(parent->getDrawView());
    if (!units || !units->addUnit(line, child, parent ? parent->getUnitGroup() : 0)) {
        delete child;
        return false;
    }
    return true;
}

// On false the display has been killed, so the caller should drop it rather than set it up
// further.
bool bindOrGo(uExtGUI* d, const char* path, u32 priority) {
    rGUI* layout = findLayout(path);
    if (!layout) {
        d->kill();
        return false;
    }
    d->setResource(layout);
    layout->release();
    d->setPriority(priority);
    d->setScreenLayer(10);
    d->setPosition(kScreenX, kScreenY);
    return true;
}

uExtGUIInstantDisp* displayOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<uExtGUIInstantDisp>() : nullptr;
}

// An empty link or a display of another class does not hold the answer back, and with n = 0 the
// result is true.
bool allClosed(const UnitLink* links, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (uExtGUIInstantDisp* d = displayOf(links[i]); d && !d->isClosed()) return false;
    return true;
}

void killAll(UnitLink* links, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (cUnit* u = links[i].get()) u->kill();
}

// A muzzle at (30, 40) has length 50 and direction (-0.6, -0.8), so the shell starts at (21, 28,
// -1450) with velocity (-0.6, -0.8, 0, 0).
void aimAtCentre(f32 x, f32 y, f32 (&pos)[3], f32 (&vel)[4]) {
    f32 dx = -x;
    f32 dy = -y;
    const f32 len = std::sqrt(dx * dx + dy * dy);
    // Dividing by a length near zero would give useless directions. With a zero direction the
    // shell starts at the muzzle itself and has no velocity.
    if (len >= kVxEpsilon) {
        dx /= len;
        dy /= len;
    } else {
        dx = dy = 0.0f;
    }
    pos[0] = x + 15.0f * dx;
    pos[1] = y + 15.0f * dy;
    pos[2] = -1450.0f;
    vel[0] = dx;
    vel[1] = dy;
    vel[2] = vel[3] = 0.0f;
}

}  // namespace qelCenterUnits

namespace qelCenterUnits {

namespace {
cResource* find(const VxDTI* type, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources && path ? resources->getResource(type, path, sResource::REQ_LOOKUP) : nullptr;
    if (r && !r->isKindOf(type)) {
        r->release();
        r = nullptr;
    }
    if (!r) reportMissing("center event", path);
    return r;
}
}  // namespace

// Each resource is bound on its own, so a model that is found is set even when its motion list is
// missing and the result is false. A null motions path asks for no list and does not count as a
// failure.
bool bindModel(uModel* unit, const char* model, const char* motions) {
    cResource* m = find(&rModel::DTI, model);
    cResource* l = motions ? find(&rMotionList::DTI, motions) : nullptr;
    if (m) unit->setModel(static_cast<rModel*>(m));
    if (l) unit->setMotionList(0, static_cast<rMotionList*>(l));
    if (m) m->release();
    if (l) l->release();
    return m && (l || !motions);
}

void playMotion(uModel* unit, u32 motion, f32 blend) {
    if (unit->getModel() && unit->getMotionList(0)) unit->setMotionSlot0(motion, blend, 0.0f, 1.0f, 0);
}

bool isMotionOver(uModel* unit) {
    // Nothing can play here, so the motion counts as over; otherwise an event waiting for its end
    // would never go on.
    if (!unit->getModel() || !unit->getMotionList(0)) return true;
    const uModel::Motion& m = unit->getMotionSlot(0);
    return m.mMotionNo == uModel::kNoMotion || m.isEnd();
}

f32 motionFrame(uModel* unit) {
    if (!unit->getModel() || !unit->getMotionList(0)) return 0.0f;
    return unit->getMotionSlot(0).mFrame;
}

// On false x and y are left as they were, so the caller must test the result before using them.
bool jointXY(uModel* unit, u32 joint, f32* x, f32* y) {
    if (!unit->getModel() || !unit->getJoint(joint)) return false;
    const VxMatrix* m = unit->getJointMatrix(static_cast<s32>(joint));
    if (!m) return false;
    *x = m->m[3][0];
    *y = m->m[3][1];
    return true;
}

}  // namespace qelCenterUnits
