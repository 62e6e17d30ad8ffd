/*
 * Draws a wheel's surroundings from a snapshot of device state, and works out by itself only how
 * each ball travels between the states the snapshot reports. startup makes the models and the
 * meter; move then takes the snapshot, places the wheel parts, sizes the stack, steps and places
 * the balls and sets the lifter. That order matters: stepBall reads the wheel angle and
 * mShownStack of the same frame, and the lifter follows a ball already stepped. mBall keeps each
 * ball's progress from frame to frame, while the links only reach the units that draw it.
 */
#include "game/center/roulette/uQelRouletteField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/common/uExtGUICounter.h"

VX_DTI_DEFINE(uQelRouletteField, cUnit, 0);

namespace {
constexpr const char* kHubModel = "ct\\rlt\\field\\mod\\hub";
constexpr const char* kLuckyModel = "ct\\rlt\\field\\mod\\lucky";
constexpr const char* kCoverModel = "ct\\rlt\\field\\mod\\cover";
constexpr const char* kBallModel = "ct\\rlt\\field\\mod\\ball";
constexpr const char* kStackModel = "ct\\rlt\\field\\mod\\stack";
constexpr const char* kLifterModel = "ct\\rlt\\field\\mod\\lifter";
constexpr const char* kStirrerModel = "ct\\rlt\\field\\mod\\stirrer";
// Depths: the hub under the pockets, the devices level with them, the
// balls over everything.
constexpr f32 kHubZ = uQelRoulettePocket::kDepth * -1.0f - 20.0f;
constexpr f32 kDeviceZ = -1500.0f;
// Between the devices at -1500 and the balls at -1470; a larger z lies nearer the viewer.
constexpr f32 kCoverZ = -1490.0f;
// The meter's display, with the round's panels.
constexpr u32 kMeterPriority = 1000;
constexpr u32 kMeterLayer = 20;

// Starts and ends with no speed: 0.25 gives about 0.16, 0.5 gives 0.5 and 1 gives 1. Callers cap t
// at 1, because the curve falls again beyond it (1.5 gives 0).
f32 ease(f32 t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

uQelRouletteField::~uQelRouletteField() = default;

// Main pockets stand 20 degrees apart and lucky ones 120. At wheel angle 0, pocket 3 is at 60
// degrees, about (27.5, 47.6), and pocket 19 at 120 degrees on the inner ring, about (-10, 17.3).
// Any number outside 0-17 takes the lucky branch, even -1, so callers check the range first.
void uQelRouletteField::pocketPlace(s32 pocket, f32 wheelAngle, f32* x, f32* y) {
    f32 r = kPocketRadius, a = wheelAngle;
    if (pocket >= 0 && pocket < static_cast<s32>(kMainPockets)) {
        a += static_cast<f32>(pocket) * 20.0f * kVxDegToRad;
    } else {
        r = kLuckyRadius;
        a += static_cast<f32>(pocket - static_cast<s32>(kMainPockets)) * 2.0f * kVxPi / 3.0f;
    }
    *x = r * std::cos(a);
    *y = r * std::sin(a);
}

// Loads the model at once and adds its unit to the scene. The link is set only when all of that
// worked; otherwise it stays as it was, and place passes over an empty one.
uModel* uQelRouletteField::makeModel(UnitLink& link, const char* path) {
    sUnit* units = sUnit::getInstance();
    sResource* resources = sResource::getInstance();
    if (!units || !resources) return nullptr;
    cResource* r = resources->getResource(&rModel::DTI, path, sResource::REQ_LOAD_NOW);
    if (r && !r->isKindOf(&rModel::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r) {
        qelCenterUnits::reportMissing("uQelRouletteField", path);
        return nullptr;
    }
    auto* model = new uModel();
    model->setModel(static_cast<rModel*>(r));
    // This function's own reference ends here, before addUnit, so neither outcome below has to
    // give it back.
    r->release();
    if (!units->addUnit(cQelRoulette::kMoveLine, model, cQelRoulette::kGroup)) {
        delete model;
        return nullptr;
    }
    link = model;
    return model;
}

void uQelRouletteField::startup() {
    makeModel(mHub, kHubModel);
    for (UnitLink& l : mLucky) makeModel(l, kLuckyModel);
    makeModel(mCover, kCoverModel);
    makeModel(mStack, kStackModel);
    makeModel(mLifter, kLifterModel);
    makeModel(mStirrer, kStirrerModel);
    for (UnitLink& l : mBallModel) makeModel(l, kBallModel);
    for (UnitLink& l : mStackBall) makeModel(l, kBallModel);
    makeMeter();
    cUnit::startup();
}

void uQelRouletteField::makeMeter() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    rGUI* layout = qelCenterUnits::findLayout(kMeterLayout);
    if (!layout) {
        qelCenterUnits::reportMissing("uQelRouletteField", kMeterLayout);
        return;
    }
    auto* d = new uExtGUICounter();
    d->setResource(layout);
    layout->release();
    d->setPriority(kMeterPriority);
    d->setScreenLayer(kMeterLayer);
    d->setDrawView(getDrawView());
    d->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    d->setParts("insanm");
    d->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
    // Keeps the last six digits, one for each wheel: 1234567 shows as 234567.
    d->setValue(mDevices.mMeterCounted % kMeterWrap);
    if (!units->addUnit(qelCenterUnits::kLineDisplay, d, cQelRoulette::kGroup)) {
        delete d;
        return;
    }
    mMeter = d;
    d->open();
}

uExtGUICounter* uQelRouletteField::meter() const {
    cUnit* u = mMeter.get();
    return u ? u->as<uExtGUICounter>() : nullptr;
}

void uQelRouletteField::showMeter() {
    if (uExtGUICounter* m = meter()) m->setValue(mDevices.mMeterCounted % kMeterWrap);
}

// The models and the meter were added to sUnit directly, so each one has to be killed through its
// link.
void uQelRouletteField::kill() {
    auto drop = [](UnitLink& l) {
        if (cUnit* u = l.get()) u->kill();
        l = nullptr;
    };
    for (UnitLink* l : {&mHub, &mCover, &mStack, &mLifter, &mStirrer, &mMeter}) drop(*l);
    for (UnitLink& l : mLucky) drop(l);
    for (UnitLink& l : mBallModel) drop(l);
    for (UnitLink& l : mStackBall) drop(l);
    cUnit::kill();
}

void uQelRouletteField::readDevices() {
    Devices& d = mDevices;
    // Without the device the last angle stays, and the wheel stands still instead of jumping to 0.
    if (sQelCenterSerialInterface::cKurun* kurun = sQelCenterSerialInterface::getKurun())
        d.mWheelAngle = kurun->getAngle();
    // The caps keep mInPockets <= mLaunched <= kBalls, so in stepBall a landed ball is also a
    // launched one. mLaunched has to be set before it caps the next count.
    d.mLaunched = std::min(sQelCenterMecha::getLaunchedCount(), kBalls);
    d.mInPockets = std::min(sQelCenterMecha::getBallsInPockets(), d.mLaunched);
    for (u32 i = 0; i < kBalls; ++i) d.mPocket[i] = sQelCenterMecha::getPocketAt(i);
    d.mLaunchTarget = sQelCenterMecha::getLaunchTarget();
    d.mCoverRaised = sQelCenterMecha::isCoverRaised();
    d.mStirring = sQelCenterMecha::isStirringActive();
    d.mMeterCounted = sQelCenterMecha::getMeterCounted();
}

// One ball one frame along its way: launched, it rises in the lifter, rolls
// along the rail and round the track, slowing, until the devices say where
// it lies; then it settles into that pocket and turns with the wheel.
void uQelRouletteField::stepBall(u32 i) {
    Ball& b = mBall[i];
    const Devices& d = mDevices;
    // Balls are told apart by launch order: with 3 launched and 2 in pockets, balls 0 and 1 have
    // landed and ball 2 is still on its way.
    const bool launched = i < d.mLaunched;
    const bool landed = i < d.mInPockets;
    const s32 pocket = landed ? d.mPocket[i] : -1;
    if (!launched) {
        // When the launched count drops, as for a new game, the ball forgets its whole way and can
        // be lifted afresh.
        b = Ball{};
        return;
    }
    // A ball known in its pocket from the first frame (the field made
    // while a game runs) lies there at once.
    if (b.mWay == Way::Stack && landed) b.mWay = Way::InPocket;
    if (b.mWay == Way::Stack) {
        b.mWay = Way::Lift;
        b.mFrames = 0;
    }
    ++b.mFrames;
    const f32 topY = kStackFoot + 58.0f;
    switch (b.mWay) {
        case Way::Lift: {
            const f32 t = ease(std::min(1.0f, static_cast<f32>(b.mFrames) / kLiftFrames));
            // The centre of a ball resting on the shown pile. With 3 shown it is -39, and halfway
            // through the lift to -2 the ball is at -20.5.
            const f32 from = kStackFoot + kBallRadius + 2.0f * kBallRadius * static_cast<f32>(mShownStack);
            b.mX = kStackX;
            b.mY = from + (topY - from) * t;
            if (b.mFrames >= kLiftFrames) b.mWay = Way::Rail, b.mFrames = 0;
            break;
        }
        case Way::Rail: {
            const f32 t = std::min(1.0f, static_cast<f32>(b.mFrames) / kRailFrames);
            // The x at which the rail's height meets the track circle, about 65.95.
            const f32 endX = std::sqrt(kTrackRadius * kTrackRadius - kRailY * kRailY);
            b.mX = kStackX + (endX - kStackX) * t;
            // The height is made up in the first quarter of the roll, and the rest of the way is
            // level.
            b.mY = topY + (kRailY + kBallRadius - topY) * std::min(1.0f, t * 4.0f);
            if (b.mFrames >= kRailFrames) {
                b.mWay = Way::Track;
                b.mFrames = 0;
                b.mTrackAngle = std::atan2(kRailY, endX) * kVxRadToDeg;
            }
            break;
        }
        case Way::Track: {
            // Falls from 7 degrees a frame to the least speed of 1.5 after 275 frames. The ball
            // then keeps circling at that speed until the devices report it landed.
            const f32 speed = std::max(kRollLeast, kRollStart - 0.02f * static_cast<f32>(b.mFrames));
            b.mTrackAngle = std::fmod(b.mTrackAngle + speed, 360.0f);
            const f32 a = b.mTrackAngle * kVxDegToRad;
            b.mX = kTrackRadius * std::cos(a);
            b.mY = kTrackRadius * std::sin(a);
            break;
        }
        default: break;
    }
    // Landing can cut in on the lift, the rail or the track, so the ball settles from wherever it
    // is. mFrames is 0 in this call, which leaves the ball in place for one frame before it moves
    // off.
    if (landed && b.mWay != Way::Settle && b.mWay != Way::InPocket) {
        b.mWay = Way::Settle;
        b.mFrames = 0;
        b.mFromX = b.mX;
        b.mFromY = b.mY;
    }
    if (b.mWay == Way::Settle || b.mWay == Way::InPocket) {
        // Taken anew each frame, so a pocket that the devices name late or change still takes
        // effect.
        b.mPocket = pocket;
        f32 px = 0.0f, py = 0.0f;
        if (pocket < 0 || pocket >= static_cast<s32>(kMainPockets + kLuckyPockets)) {
            px = b.mX, py = b.mY;  // a pocket the history does not name: the ball stays where it is
        } else {
            pocketPlace(pocket, d.mWheelAngle, &px, &py);
            // Balls in one pocket lie side by side along its line out from
            // the centre.
            u32 before = 0;
            // Only lower-numbered balls count, and they have already been stepped this frame, so
            // each ball keeps its own place in the row.
            for (u32 j = 0; j < i; ++j) before += mBall[j].mWay == Way::InPocket && mBall[j].mPocket == pocket;
            const f32 r = std::sqrt(px * px + py * py);
            // The first ball lies at the pocket's centre, the second 6 units inward and the third
            // 6 outward; later ones repeat these two offsets.
            const f32 shift = before ? (static_cast<f32>((before - 1) % 2) * 2.0f - 1.0f) * 2.0f * kBallRadius : 0.0f;
            if (r > 0.0f) px += px / r * shift, py += py / r * shift;
        }
        if (b.mWay == Way::Settle) {
            // The target is worked out again each frame from the wheel angle, so the ball arrives
            // at the pocket where it is by then.
            const f32 t = ease(std::min(1.0f, static_cast<f32>(b.mFrames) / kSettleFrames));
            b.mX = b.mFromX + (px - b.mFromX) * t;
            b.mY = b.mFromY + (py - b.mFromY) * t;
            if (b.mFrames >= kSettleFrames) b.mWay = Way::InPocket;
        } else {
            b.mX = px, b.mY = py;
        }
    }
}

// The cast is unchecked, so only links filled by makeModel may come here, not mMeter. The angle is
// in radians.
void uQelRouletteField::place(const UnitLink& link, f32 x, f32 y, f32 z, f32 angle, bool shown) {
    auto* m = static_cast<uModel*>(link.get());
    if (!m) return;
    m->mPos = VxVector4{x, y, z, 0.0f};
    m->setAngle(VxVector4{0.0f, 0.0f, angle, 0.0f});
    m->setDisplaySwitch(shown);
}

void uQelRouletteField::move() {
    if (mReadDevices) readDevices();
    const Devices& d = mDevices;
    const f32 wheel = d.mWheelAngle;
    place(mHub, 0.0f, 0.0f, kHubZ, wheel, true);
    for (u32 k = 0; k < kLuckyPockets; ++k)
        place(mLucky[k], 0.0f, 0.0f, kHubZ + 1.0f, wheel + static_cast<f32>(k) * 2.0f * kVxPi / 3.0f, true);
    place(mCover, 0.0f, 0.0f, kCoverZ, 0.0f, !d.mCoverRaised);
    place(mStack, kStackX, kStackFoot, kDeviceZ, 0.0f, true);
    // A full turn takes 60 frames. When stirring stops, the angle is kept and the next stirring
    // goes on from it.
    if (d.mStirring) mStirAngle = std::fmod(mStirAngle + 6.0f, 360.0f);
    place(mStirrer, kStackX, kStackFoot - 8.0f, kDeviceZ, mStirAngle * kVxDegToRad, true);
    // The stack holds the balls still wanted and its reserve.
    const s32 wanted = std::max(0, d.mLaunchTarget - static_cast<s32>(d.mLaunched));
    // With 18 wanted in all and 15 launched, 3 + 3 = 6 balls show; with 10 launched, 8 + 3 is cut
    // to 8. The floor of 0 above matters because a negative number cast to u32 would turn huge and
    // fill the stack.
    mShownStack = std::min<u32>(kStackShown, static_cast<u32>(wanted) + kStackReserve);
    for (u32 k = 0; k < kStackShown; ++k)
        place(mStackBall[k], kStackX, kStackFoot + kBallRadius + 2.0f * kBallRadius * static_cast<f32>(k), kBallZ, 0.0f,
              k < mShownStack);
    // The lifter waits at the top of the pile, or carries the lifted ball.
    f32 lifterY = kStackFoot + 2.0f * kBallRadius * static_cast<f32>(mShownStack);
    for (u32 i = 0; i < kBalls; ++i) {
        stepBall(i);
        // The ball rests on the lifter, one radius above it. If several balls rise at once, the
        // highest-numbered one sets the height.
        if (mBall[i].mWay == Way::Lift) lifterY = mBall[i].mY - kBallRadius;
        // A ball not yet launched is hidden here, since the pile is drawn by the separate
        // mStackBall models.
        place(mBallModel[i], mBall[i].mX, mBall[i].mY, kBallZ + 1.0f, 0.0f, mBall[i].mWay != Way::Stack);
    }
    // Placed after the loop, because a rising ball may have replaced the resting height.
    place(mLifter, kStackX, lifterY, kDeviceZ + 2.0f, 0.0f, true);
    showMeter();
    cUnit::move();
}
