/*
 * Turns a spot's drawn kind into swimming shadow units and answers questions about that draw until
 * the next one. setKind() replaces the shadows through clear() and add(), and bite() or
 * passGiant() later changes what swims there. The kind also decides which of the stored counts the
 * getters hand out. Centre, models and masks are copied to a shadow when it is added, so they must
 * be set before setKind().
 */
#include "game/satellite/minigames/cQelMiniGame3ShadowManager.h"

#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/uQelMiniGame3Shadow.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"

VX_DTI_DEFINE(cQelMiniGame3ShadowManager, cQelMinigameObject, 0);

namespace {
constexpr u32 kMiniGame3ShadowManagerModelLine = 12;
}

cQelMiniGame3ShadowManager::~cQelMiniGame3ShadowManager() { release(); }

void cQelMiniGame3ShadowManager::setModels(rModel* model, rMotionList* motion) {
    // Both new references are taken before the old ones are given up, which keeps a resource alive
    // when it is set again.
    if (model) model->addRef();
    if (motion) motion->addRef();
    if (mpModel) mpModel->release();
    if (mpMotion) mpMotion->release();
    mpModel = model;
    mpMotion = motion;
}

uQelMiniGame3ShadowFish* cQelMiniGame3ShadowManager::getShadow(s32 i) const {
    return i >= 0 && i < kShadows ? linked<uQelMiniGame3ShadowFish>(mShadow[i]) : nullptr;
}

// Takes over the new shadow: it is either linked in the slot or deleted. The slot is overwritten
// without killing its former unit, so callers clear() first.
uQelMiniGame3ShadowFish* cQelMiniGame3ShadowManager::add(s32 slot, uQelMiniGame3ShadowFish* shadow, s32 state,
                                                         f32 angle) {
    shadow->mCentre = mCentre;
    shadow->mState = state;
    shadow->setAngle(angle);
    if (mpModel) shadow->setModel(mpModel);
    if (mpMotion) shadow->setMotionList(0, mpMotion);
    shadow->setDrawView(getViewMask());
    sUnit* units = sUnit::getInstance();
    // On failure the slot stays empty and null is returned; the other methods skip empty slots.
    if (!units || !units->addUnit(kMiniGame3ShadowManagerModelLine, shadow, getGroupMask())) {
        delete shadow;
        return nullptr;
    }
    mShadow[slot] = shadow;
    return shadow;
}

void cQelMiniGame3ShadowManager::setKind(s32 kind, s32 count, s32 bigCount, s32 giantCount) {
    // An unchanged kind lets the shadows swim on without a restart, and the counts passed are then
    // ignored. After setVisible() the flag mHidden forces a rebuild even for the same kind.
    if (!mHidden && kind == mKind) return;
    clear();
    mCount = count;
    mBigCount = bigCount;
    mGiantCount = giantCount;
    mHidden = 0;
    mKind = kind;
    switch (kind) {
        case cQelPayoutMinigame3::KIND_FINTS_1:
        case cQelPayoutMinigame3::KIND_FINTS_2:
        case cQelPayoutMinigame3::KIND_FINTS_3: {
            // One to three Fints: one wanders, more circle (their state by
            // their count).
            const s32 n = kind - cQelPayoutMinigame3::KIND_FINTS_0;
            for (s32 j = 0; j < n; ++j)
                add(j, new uQelMiniGame3ShadowFint(), n - 1, static_cast<f32>(j) * 360.0f / static_cast<f32>(n));
            break;
        }
        case cQelPayoutMinigame3::KIND_BIG: {
            auto* item = new uQelMiniGame3ShadowFint();
            item->mItem = 1;
            add(0, item, uQelMiniGame3ShadowFish::STATE_ITEM, 0.0f);
            break;
        }
        case cQelPayoutMinigame3::KIND_GIANT:
            add(0, new uQelMiniGame3ShadowBigFint(), uQelMiniGame3ShadowFish::STATE_GIANT_WAIT, 0.0f);
            break;
        // Other kinds leave the spot without shadows, though the kind and the counts are kept.
        default: break;
    }
}

// Uses the same scale as the fish manager's start(): 0 Fint, 1 big, 2 giant, and 3 for a kind that
// launches no Fint. Kind 2 shows no shadow yet still counts as 0.
s32 cQelMiniGame3ShadowManager::category() const {
    if (mKind >= 2 && mKind <= 5) return 0;
    if (mKind == 6) return 1;
    if (mKind == 7) return 2;
    return 3;
}

// Empty slots don't hold anything up, so a spot without shadows is ready at once.
bool cQelMiniGame3ShadowManager::allReady() const {
    for (s32 i = 0; i < kShadows; ++i)
        if (uQelMiniGame3ShadowFish* s = getShadow(i); s && !s->isReady()) return false;
    return true;
}

bool cQelMiniGame3ShadowManager::hasShadow() const {
    for (const UnitLink& l : mShadow)
        if (l.get()) return true;
    return false;
}

void cQelMiniGame3ShadowManager::setVisible(bool on) {
    for (s32 i = 0; i < kShadows; ++i)
        if (uQelMiniGame3ShadowFish* s = getShadow(i)) s->setDraw(on);
    mHidden = 1;
}

// Sends each shadow into its dive from whatever state it is in; the kind and counts stay readable
// for the catch.
void cQelMiniGame3ShadowManager::bite() {
    for (s32 i = 0; i < kShadows; ++i)
        if (uQelMiniGame3ShadowFish* s = getShadow(i)) s->mState = uQelMiniGame3ShadowFish::STATE_DIVE;
}

// The passing giant isn't a draw: clear() leaves the kind at 0, so category() gives 3 and
// giantCount() 0 meanwhile. A later setKind() with a nonzero kind removes it.
void cQelMiniGame3ShadowManager::passGiant() {
    clear();
    add(0, new uQelMiniGame3ShadowBigFint(), 5, 0.0f);
}

void cQelMiniGame3ShadowManager::clear() {
    for (UnitLink& l : mShadow) killLink(l);
    mKind = mCount = mBigCount = mGiantCount = 0;
}

// The shadows are killed before the references to their model and motion are given up.
void cQelMiniGame3ShadowManager::release() {
    clear();
    setModels(nullptr, nullptr);
}
