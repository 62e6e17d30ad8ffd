/*
 * Launches one spot's catch as a staggered row of flying units and lets the owner poll what has
 * landed. start() clears the previous catch, stores the counts and fills mUnit in a fixed order,
 * Fint slots first and dice slots behind them. The landed queries and lastLanded() rely on that
 * order and on the stored counts, so slots and counts must change together. Models and motions are
 * set beforehand and held by reference until release().
 */
#include "game/satellite/minigames/cQelMiniGame3FishManager.h"

#include "engine/app/sMain.h"
#include "engine/effect/rEffectList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/uQelMiniGame3Fish.h"

VX_DTI_DEFINE(cQelMiniGame3FishManager, cQelMinigameObject, 0);

namespace {

constexpr u32 kModelLine = 12;

// Swaps a counted resource in a slot. The new value gains its reference before the old one loses
// its own, so setting the same resource again can't drop its last reference. A null value just
// empties the slot.
template <class R>
void hold(R*& slot, R* value) {
    if (value) value->addRef();
    if (slot) slot->release();
    slot = value;
}

}  // namespace

cQelMiniGame3FishManager::~cQelMiniGame3FishManager() { release(); }

void cQelMiniGame3FishManager::setFintModels(rModel* model, rMotionList* motion) {
    hold(mpFintModel, model);
    hold(mpFintMotion, motion);
}

void cQelMiniGame3FishManager::setDiceModels(rModel* model, rMotionList* motion) {
    hold(mpDiceModel, model);
    hold(mpDiceMotion, motion);
}

uQelMiniGame3FishBase* cQelMiniGame3FishManager::getUnit(s32 i) const {
    return i >= 0 && i < kUnits ? linked<uQelMiniGame3FishBase>(mUnit[i]) : nullptr;
}

// The caller's counts decide the slots: with one giant, two plain Fint and one die, slots 0 to 3
// start at delays 0, 0.2, 0.35 and 0.5, each scaled by second.
void cQelMiniGame3FishManager::start(s32 category, s32 count, s32 bigCount, s32 giantCount, s32 diceCount,
                                     const VxVector4& target, rEffectList* hit, rEffectList* trail) {
    // Must come before the counts are stored, because clear() sets them back to zero.
    clear();
    mCategory = category;
    mCount = count;
    mBigCount = bigCount;
    mGiantCount = giantCount;
    mDiceCount = diceCount;
    mActive = 1;
    sMain* main = sMain::getInstance();
    // Falls back to 30 frames per second when there is no main object or its rate isn't positive.
    // At 30 the factor is about 33.3, so a step of 0.15 becomes a delay of 5.
    const f32 second = 1000.0f / (main && main->mFps > 0.0f ? main->mFps : 30.0f);
    sUnit* units = sUnit::getInstance();
    auto launch = [&](s32 slot, uQelMiniGame3FishBase* unit, f32 delay, rModel* model, rMotionList* motion,
                      rEffectList* withTrail) {
        unit->mHome = mLaunch;
        unit->mTarget = target;
        unit->mDelay = delay * second;
        if (model) unit->setModel(model);
        if (motion) unit->setMotionList(0, motion);
        unit->setEffects(hit, withTrail);
        unit->setDrawView(getViewMask());
        // A unit that finds no slot below kUnits, or that the unit system doesn't take, is deleted
        // here, as nothing else points to it yet. Its slot then stays empty while later units keep
        // their own numbers.
        if (slot >= kUnits || !units || !units->addUnit(kModelLine, unit, getGroupMask())) {
            delete unit;
            return;
        }
        mUnit[slot] = unit;
    };
    const s32 n = count + bigCount + giantCount;
    f32 d = 0.0f;
    s32 giants = giantCount, bigs = bigCount;
    for (s32 i = 0; i < n; ++i) {
        s32 size = 0;
        f32 step = 0.15f;
        // Giants use up the first places, then the big ones; what remains is plain with size 0.
        // Larger Fint leave a wider gap before the next launch.
        if (giants > 0) {
            --giants;
            size = 2;
            step = 0.2f;
        } else if (bigs > 0) {
            --bigs;
            size = 1;
            step = 0.2f;
        }
        // For other categories no Fint is made, but the delay still grows and the slots stay
        // reserved, so the dice keep their place at n + j.
        if (category >= 0 && category <= 2) {
            auto* fint = new uQelMiniGame3FishFint();
            fint->mSize = size;
            // Only the Fint in slot 0 carries the trail, whereas each die gets it.
            launch(i, fint, d, mpFintModel, mpFintMotion, i == 0 ? trail : nullptr);
        }
        d += step;
    }
    for (s32 j = 0; j < diceCount; ++j) {
        auto* die = new uQelMiniGame3FishDice();
        die->mStackIndex = j;
        launch(n + j, die, d, mpDiceModel, mpDiceMotion, trail);
        d += 0.15f;
    }
}

// Asks the first n slots in order and stops at the first unit that accepts, so one call reports at
// most one landing. Units behind it aren't asked until a later call.
template <class F>
bool cQelMiniGame3FishManager::takeOver(s32 n, F take) {
    for (s32 i = 0; i < n && i < kUnits; ++i)
        if (uQelMiniGame3FishBase* u = getUnit(i); u && take(*u)) return true;
    return false;
}

bool cQelMiniGame3FishManager::landedPlain() {
    return takeOver(mCount + mBigCount + mGiantCount, [](uQelMiniGame3FishBase& u) { return u.takeLandedPlain(); });
}
bool cQelMiniGame3FishManager::landedBig() {
    return takeOver(mCount + mBigCount + mGiantCount, [](uQelMiniGame3FishBase& u) { return u.takeLandedBig(); });
}
bool cQelMiniGame3FishManager::landedGiant() {
    return takeOver(mCount + mBigCount + mGiantCount, [](uQelMiniGame3FishBase& u) { return u.takeLandedGiant(); });
}
bool cQelMiniGame3FishManager::landedDie() {
    // Looks through the whole array because the dice lie behind a varying number of Fint.
    return takeOver(kUnits, [](uQelMiniGame3FishBase& u) { return u.takeLandedDie(); });
}
bool cQelMiniGame3FishManager::landedFirstBounce() {
    return takeOver(mCount + mBigCount + mGiantCount,
                    [](uQelMiniGame3FishBase& u) { return u.isLanded() && u.takeFirstBounce(); });
}

// Looks only at the highest slot in use, which was launched last: three Fint and two dice make it
// slot 4. An empty catch, or a last unit that is gone, gives false.
bool cQelMiniGame3FishManager::lastLanded() const {
    const s32 n = mCount + mBigCount + mGiantCount + mDiceCount;
    if (n == 0) return false;
    uQelMiniGame3FishBase* last = getUnit(n - 1);
    return last && last->isLanded();
}

bool cQelMiniGame3FishManager::hasCatch() const {
    for (const UnitLink& l : mUnit)
        if (l.get()) return true;
    return false;
}

void cQelMiniGame3FishManager::clear() {
    for (s32 i = 0; i < kUnits; ++i) {
        // The effect has to be dropped while the unit can still be reached through its link.
        if (uQelMiniGame3FishBase* u = getUnit(i)) u->dropAttachedEffect();
        killLink(mUnit[i]);
    }
    mCount = mBigCount = mGiantCount = mDiceCount = 0;
    mCategory = CATEGORY_IDLE;
}

// Units go before the models they were given. A second call, as from the destructor after an
// explicit release, finds empty slots and does nothing more.
void cQelMiniGame3FishManager::release() {
    clear();
    setFintModels(nullptr, nullptr);
    setDiceModels(nullptr, nullptr);
}
