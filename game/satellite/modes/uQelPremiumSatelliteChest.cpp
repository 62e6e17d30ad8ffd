/*
 * Presents the premium mode's treasure chests in front of the seat's camera. Both kinds fall into
 * view: the stock chest then shrinks, drifts aside and hides, while the other opens, throws coins,
 * shows a notice, books the win and drops away. Their movement is kept in mOffset, along the
 * camera's own axes, and placeInCameraFrame turns it into a world position and rotation on each
 * move, so a chest stays put on screen while the camera travels. The coins fly along the axes the
 * chest stored there. Setup has to precede startup, which already uses the seat for sound and
 * effects.
 */
#include "game/satellite/modes/uQelPremiumSatelliteChest.h"

#include <cmath>

#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/uCamera.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelNoticeGetMedalDice.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

VX_DTI_DEFINE(uQelPremiumSatelliteChestBase, uModel, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelPremiumSatelliteChestStock, uQelPremiumSatelliteChestBase, 0);
VX_DTI_DEFINE(uQelPremiumSatelliteChest, uQelPremiumSatelliteChestBase, 0);
VX_DTI_DEFINE_NAMED(uQelPremiumSatelliteChest::uQelPremiumSatelliteCoin,
                    "uQelPremiumSatelliteChest::uQelPremiumSatelliteCoin", uModel, 0);

namespace {

constexpr const char* kModel = "chr\\obj\\treasurebox\\mod\\treasurebox01";
constexpr const char* kMotions = "chr\\obj\\treasurebox\\mot\\trebox";
constexpr const char* kCoinModel = "chr\\obj\\coin\\mod\\coin";
constexpr const char* kIdleEffect = "eff\\cmn\\efl\\ef_c_pk00_nm";
constexpr const char* kOpeningEffect = "eff\\cmn\\efl\\ef_c_pk01_nm";

cResource* loadResource(const VxDTI* cls, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(cls, path, sResource::REQ_LOAD_NOW) : nullptr;
    // A resource of another class counts as not found. This check is what makes the callers'
    // static_casts valid.
    if (r && !r->isKindOf(cls)) {
        r->release();
        r = nullptr;
    }
    if (!r) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path);
    return r;
}

// A rotation whose rows are the three axes, as a quaternion (x, y, z, w).
VxVector4 quatFromRows(const VxVector4& r0, const VxVector4& r1, const VxVector4& r2) {
    const f32 m00 = r0.x, m01 = r0.y, m02 = r0.z, m10 = r1.x, m11 = r1.y, m12 = r1.z, m20 = r2.x, m21 = r2.y,
              m22 = r2.z;
    const f32 trace = m00 + m11 + m22;
    // For a rotation the trace is 4w² - 1, so s is 4w and is a sound divisor while w is large. The
    // identity has trace 3, giving s = 4, w = 1 and zeros for the rest.
    if (trace > 0.0f) {
        const f32 s = std::sqrt(trace + 1.0f) * 2.0f;
        return {(m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s, 0.25f * s};
    }
    // With w near zero, the largest diagonal element picks the component to divide by. The half
    // turn with rows (-1,0,0), (0,1,0), (0,0,-1) has trace -1, for which the first formula would
    // divide by zero; the m11 case gives s = 4 and the quaternion (0,1,0,0).
    if (m00 > m11 && m00 > m22) {
        const f32 s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        return {0.25f * s, (m01 + m10) / s, (m20 + m02) / s, (m12 - m21) / s};
    }
    if (m11 > m22) {
        const f32 s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m20 - m02) / s};
    }
    const f32 s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    return {(m20 + m02) / s, (m12 + m21) / s, 0.25f * s, (m01 - m10) / s};
}

f32 uniform() { return cQelPayoutSatellite::drawUniform(); }

}  // namespace

// ---- Both chests ----

void uQelPremiumSatelliteChestBase::loadLooks() {
    auto* model = static_cast<rModel*>(loadResource(&rModel::DTI, kModel));
    setModel(model);
    model->release();
    auto* motions = static_cast<rMotionList*>(loadResource(&rMotionList::DTI, kMotions));
    setMotionList(0, motions);
    motions->release();
    // Killing the previous effect first keeps a second call from leaving two idle effects on the
    // chest.
    cQelSeatUnits::kill(mIdleEffect);
    mIdleEffect.set(attachEffect(kIdleEffect));
}

cUnit* uQelPremiumSatelliteChestBase::attachEffect(const char* path) {
    auto* list = static_cast<rEffectList*>(loadResource(&rEffectList::DTI, path));
    auto* effect = new uEffect();
    effect->setEffectList(list);
    list->release();
    effect->attachParent(this);
    return cQelSeatUnits::add(effect, 14, getUnitGroup(), cQelSeatUnits::modeLayer(mSeat)) ? effect : nullptr;
}

void uQelPremiumSatelliteChestBase::playModeSe(s32 n) {
    // A seat below zero stays silent. Without the test, the cast would turn -1 into 4294967295.
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->requestPremiumSe(static_cast<u32>(mSeat), n);
}

void uQelPremiumSatelliteChestBase::placeInCameraFrame() {
    auto* camera = cQelSeatUnits::as<uCamera>(mCamera);
    // Without a camera the chest keeps its last position, rotation and axes.
    if (!camera) return;
    mUp = vxNormalize3(camera->mCameraUp);
    mBack = vxNormalize3(vxSub(camera->mCameraPos, camera->mTargetPos));
    // The order of the cross product sets the sign: up (0,1,0) and back (0,0,1) give right
    // (1,0,0). Back points from the target to the eye, so a positive mOffset.z lies behind the
    // eye. The rotation below negates two axes, not one, since a single negation would mirror the
    // model.
    mRight = vxNormalize3(vxCross3(mUp, mBack));
    VxVector4 p = camera->mCameraPos;
    p = vxAdd(p, vxScale(mRight, mOffset.x));
    p = vxAdd(p, vxScale(mUp, mOffset.y));
    p = vxAdd(p, vxScale(mBack, mOffset.z));
    p.w = 0.0f;
    mPos = p;
    // Facing the camera: the camera's axes turned half round the vertical.
    mQuat = quatFromRows(vxScale(mRight, -1.0f), mUp, vxScale(mBack, -1.0f));
}

// ---- Chest stock ----

void uQelPremiumSatelliteChestStock::setup(cUnit* camera, s32 station) {
    mCamera.set(camera);
    mSeat = station;
}

void uQelPremiumSatelliteChestStock::startup() {
    uModel::startup();
    loadLooks();
    playModeSe(8);
    mOffset = {0.0f, kStartY, kStartZ, 0.0f};
    mSpeed = -1.5f;
    mState = num(eStock::Falling);
}

void uQelPremiumSatelliteChestStock::move() {
    if (mState == num(eStock::Falling)) {
        mOffset.y += mSpeed;
        // Clamped so that the shrink starts from the same height whatever the last step overshot.
        if (mOffset.y <= kLandY) {
            mOffset.y = kLandY;
            mState = num(eStock::Shrinking);
        }
    } else if (mState == num(eStock::Shrinking)) {
        // Each axis loses 0.03 per move and stops at the target scale, so the shrink may finish
        // before the sideways drift does.
        for (f32* s : {&mScale.x, &mScale.y, &mScale.z}) *s = *s - 0.03f <= kTargetScale ? kTargetScale : *s - 0.03f;
        mOffset.x += 1.0f;
        // The drift alone decides when the chest has arrived, whatever the scale has reached.
        if (mOffset.x >= kTargetX) {
            mOffset.x = kTargetX;
            // The chest hides but does not kill itself; mArrived records that it is done, and its
            // moves go on running.
            setDraw(false);
            mState = num(eStock::Arrived);
            mArrived = true;
        }
    }
    placeInCameraFrame();
    uModel::move();
}

// ---- Chest ----

uQelPremiumSatelliteChest::uQelPremiumSatelliteChest() = default;

uQelPremiumSatelliteChest::~uQelPremiumSatelliteChest() {
    // Gives back the one reference taken in loadLooks, which the chest holds so that its coins can
    // share the model.
    if (mpCoinModel) mpCoinModel->release();
}

void uQelPremiumSatelliteChest::setup(cUnit* camera, cUnit* winCounter, cQelPayoutPremium* payout, s32 content,
                                      u32 amount, s32 station) {
    mCamera.set(camera);
    mWinCounter.set(winCounter);
    mpPayout = payout;
    mContent = content;
    mAmount = amount;
    mSeat = station;
}

void uQelPremiumSatelliteChest::startup() {
    uModel::startup();
    loadLooks();
    mState = 0;
    playModeSe(8);
    mOffset = {0.0f, kStartY, kStartZ, 0.0f};
    mSpeed = -1.5f;
}

void uQelPremiumSatelliteChest::loadLooks() {
    uQelPremiumSatelliteChestBase::loadLooks();
    // Loads once: a second load would take another reference, while the destructor releases one.
    if (!mpCoinModel) mpCoinModel = static_cast<rModel*>(loadResource(&rModel::DTI, kCoinModel));
}

bool uQelPremiumSatelliteChest::isOpeningEnd() { return getMotionSlot(0).isEnd(); }

void uQelPremiumSatelliteChest::startOpeningEffect() {
    cQelSeatUnits::kill(mOpeningEffect);
    mOpeningEffect.set(attachEffect(kOpeningEffect));
}

uQelPremiumSatelliteChest::uQelPremiumSatelliteCoin* uQelPremiumSatelliteChest::createCoin() {
    auto* coin = new uQelPremiumSatelliteCoin();
    if (mpCoinModel) coin->setModel(mpCoinModel);
    return coin;
}

void uQelPremiumSatelliteChest::move() {
    const u32 layer = cQelSeatUnits::modeLayer(mSeat);
    const u64 groups = getUnitGroup();
    switch (static_cast<eChest>(mState)) {
        case eChest::Falling:
            mOffset.y += mSpeed;
            if (mOffset.y <= kLandY) {
                mOffset.y = kLandY;
                setMotionSlot0(0, 10.0f, 0.0f, 1.5f, 0);
                startOpeningEffect();
                mState = num(eChest::Opening);
                // Opening reads this count from its first move, so it is set along with the state.
                mCoinsLeft = kCoins;
                playModeSe(10);
            }
            break;
        case eChest::Opening:
            // One coin leaves per move, for medal chests alone, so the coins come as a stream. The
            // sound goes with the first of them. Coins still left when the opening motion ends are
            // not made.
            if (mContent == CONTENT_MEDALS && mCoinsLeft > 0) {
                if (mCoinsLeft == kCoins) playModeSe(9);
                uQelPremiumSatelliteCoin* coin = createCoin();
                coin->setChest(this);
                // The slot is worked out before the count drops, so the coins fill slots 0, 1, 2
                // and so on. A coin that is not accepted leaves its slot empty and still uses up
                // its turn.
                if (cQelSeatUnits::add(coin, 13, groups, layer)) mCoin[kCoins - mCoinsLeft].set(coin);
                --mCoinsLeft;
            }
            if (isOpeningEnd()) {
                // An empty chest makes no notice and still goes through WaitNotice, so all
                // contents share one way out.
                if (mContent != CONTENT_NOTHING) {
                    auto* notice = new uQelNoticeGetMedalDiceCommon();
                    notice->setSeat(mSeat);
                    if (mContent == CONTENT_MEDALS) {
                        notice->setMedals(mAmount, 0);
                    } else {
                        notice->setValue(1);
                        if (cUnit* icon = cQelSeatUnits::makeIcon(cQelSeatUnits::ICON_GET_DICE_PREMIUM, mSeat))
                            if (cQelSeatUnits::add(icon, 14, groups, layer)) mIcon.set(icon);
                        notice->setTargetUnit(mIcon.get());
                    }
                    // The link is set only for an accepted notice. Otherwise it stays empty and
                    // WaitNotice does not block.
                    if (cQelSeatUnits::add(notice, 9, groups, layer)) {
                        mNotice.set(notice);
                        notice->requestOpen();
                    }
                }
                playModeSe(23);
                mState = num(eChest::WaitNotice);
            }
            break;
        case eChest::WaitNotice: {
            auto* notice = cQelSeatUnits::as<uQelNoticeGetMedalDice>(mNotice);
            // A missing notice counts as finished, which lets an empty chest, or one whose notice
            // could not be added, carry on at the next move.
            if (notice && !notice->isFinished()) break;
            // Runs once per chest, because the state leaves WaitNotice in this same move. Without
            // a payout the win counter is not raised either.
            if (mpPayout) {
                if (mContent == CONTENT_MEDALS) {
                    ++mpPayout->mCounter[0];  // opened medal chests
                    if (auto* counter = cQelSeatUnits::as<uExtGUICounter>(mWinCounter)) {
                        // Adds to what the counter shows now, and takes the digit style from the
                        // sum: 950 + 75 = 1025 needs one digit more than before.
                        const u32 shown = counter->getValue() + mAmount;
                        counter->setDigitStyle(cQelSeatUnits::digitCount(shown));
                        counter->setValue(shown);
                    }
                } else if (mContent == CONTENT_DICE) {
                    ++mpPayout->mCounter[1];  // opened dice chests
                }
                // Called for empty chests too, after the counters are raised.
                mpPayout->step();
            }
            // Twice the falling speed. The effect and notice go now so they do not ride along with
            // the chest.
            mSpeed = -3.0f;
            cQelSeatUnits::kill(mNotice);
            cQelSeatUnits::kill(mOpeningEffect);
            mState = num(eChest::Leaving);
            break;
        }
        case eChest::Leaving:
            mOffset.y += mSpeed;
            if (mOffset.y <= -40.0f) {
                mOffset.y = -40.0f;
                mState = num(eChest::Gone);
                kill();
            }
            break;
        default: break;
    }
    placeInCameraFrame();
    uModel::move();
}

// ---- Coin ----

void uQelPremiumSatelliteChest::uQelPremiumSatelliteCoin::startup() {
    uModel::startup();
    // Kept before the life starts to run down; the fade in move needs the full span.
    mTotalLife = mLife;
    // Turns the field from degrees into radians in place, so startup must run once per coin. A
    // base of 10 with a range of 20 and a draw of 0.5 gives 20 degrees, about 0.35 radians added
    // per move.
    mSpinBase = {(mSpinBase.x + uniform() * mSpinRange.x) * kVxDegToRad,
                 (mSpinBase.y + uniform() * mSpinRange.y) * kVxDegToRad,
                 (mSpinBase.z + uniform() * mSpinRange.z) * kVxDegToRad, 0.0f};
    mVelocity.x *= uniform();
    mVelocity.z *= uniform();
    if (static_cast<u32>(uniform() * 4294967296.0f) & 1) mVelocity.z = -mVelocity.z;
    mScale = vxScale(mScale, 0.5f);
    mScale.w = 0.0f;
}

void uQelPremiumSatelliteChest::uQelPremiumSatelliteCoin::move() {
    VxVector4 angle = getAngle();
    setAngle(vxAdd(angle, mSpinBase));
    auto* chest = cQelSeatUnits::as<uQelPremiumSatelliteChest>(mChest);
    // The flight directions belong to the chest, so a coin cannot outlast it.
    if (!chest) {
        kill();
        return;
    }
    // Life runs on the frame's time, while spin, flight and gravity advance by a fixed amount per
    // move.
    mLife -= mDeltaTime;
    if (mLife <= 0.0f) kill();
    mPos = vxAdd(mPos, vxScale(chest->mRight, mVelocity.x));
    mPos = vxAdd(mPos, vxScale(chest->mUp, mVelocity.y));
    mPos = vxAdd(mPos, vxScale(chest->mBack, mVelocity.z));
    mPos.w = 0.0f;
    // Applied after the position step, so the first move uses the full starting speed.
    mVelocity.y -= 0.49f;
    // Starts once the coin falls; on the way up mFade is left as it was. With 15 of 60 left it is
    // 0.75. A total life of zero gives 0 and avoids the division.
    if (mVelocity.y < 0.0f) mFade = 1.0f - (mTotalLife > 0.0f ? mLife / mTotalLife : 1.0f);
    uModel::move();
}
