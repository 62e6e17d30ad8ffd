/*
 * Evaluates the output component of one graph patch in move and records it in draw, under the
 * unit's own pass and priority. Both go through getOutput, so a unit that got no patch does
 * nothing in either.
 */
#include "engine/world/uGraphPatch.h"

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/render/draw/cDraw.h"
#include "engine/zone/nGraphComponent.h"
#include "engine/zone/rGraphPatch.h"

VX_DTI_DEFINE(uGraphPatch, cUnit, 0);

uGraphPatch::uGraphPatch() {
    mDrawMode = 1;
    if (sResource* resources = sResource::getInstance()) {
        cResource* r = resources->getResource(&rGraphPatch::DTI, kPatchPath, sResource::REQ_LOAD_NOW);
        mpGraphPatch = r ? r->as<rGraphPatch>() : nullptr;
        // The resource is there but of another kind. The destructor releases only mpGraphPatch, so
        // this reference has to be given back here.
        if (r && !mpGraphPatch) r->release();
    }
}

uGraphPatch::~uGraphPatch() {
    if (mpGraphPatch) mpGraphPatch->release();
    mpGraphPatch = nullptr;
}

void uGraphPatch::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mPass", &mPass);
    list->addMember<VX_TYPE_U32>(this, "mPriority", &mPriority);
}

nGraphComponent::Base* uGraphPatch::getOutput() const {
    return mpGraphPatch ? mpGraphPatch->getList().getRoot() : nullptr;
}

f32 uGraphPatch::frameStep() {
    const sMain* main = sMain::getInstance();
    return main ? frameStep(main->mDeltaTime, main->mFps) : 1.0f;
}

void uGraphPatch::move() {
    nGraphComponent::Base* output = getOutput();
    if (output && output->mEnable) output->evaluate(frameStep());
}

void uGraphPatch::draw(cDraw* draw) {
    nGraphComponent::Base* output = getOutput();
    if (!draw || !output) return;
    draw->setRenderTargetSet(mPass & 0x1Fu, false);
    // Priority goes in from bit 5 up and the low five bits stay: low bits 0x0C with priority 3
    // give 0x6C.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | mPriority << 5;
    if (output->mEnable) output->draw(draw);
}
