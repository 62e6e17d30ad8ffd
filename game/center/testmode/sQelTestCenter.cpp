/*
 * Polls the shared test records once a frame and turns them into a pattern unit on screen and test
 * sounds. update() first settles which projector test applies, then makes or removes the unit to
 * match, and last handles the speaker. The read operations only fetch flags, so the decisions are
 * taken in update(). The mute, noise and tone members remember what was last asked of the sound
 * center, so that calls go out on changes alone.
 */
#include "game/center/testmode/sQelTestCenter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/sUnit.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelCenterRecordAccess.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/center/testmode/uQelTestCenterGuiBase.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryGroups.h"

VX_DTI_DEFINE(sQelTestCenter, cSystem, 0);

sQelTestCenter* sQelTestCenter::sInstance = nullptr;

namespace {

// The right groups through the game flow's record access.
const cQelCenterRecordAccess* rights() {
    // Null while the flow services or their record access are absent, so callers test the result
    // and fall back to an idle answer.
    cQelCenterFlowServices* s = cQelCenterFlowServices::getInstance();
    return s ? s->getRecordAccess() : nullptr;
}

}  // namespace

sQelTestCenter::sQelTestCenter() {
    // A second object leaves the first one's pointer alone, and the destructor clears it only for
    // the object that holds it.
    if (!sInstance) sInstance = this;
}

sQelTestCenter::~sQelTestCenter() {
    if (mpGui) {
        // A unit on a line is still held by the unit system, so it is ended with kill(); one that
        // is off the line is deleted directly.
        if (mpGui->isOnLine())
            mpGui->kill();
        else
            delete mpGui;
        mpGui = nullptr;
    }
    if (sInstance == this) sInstance = nullptr;
}

void sQelTestCenter::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "セットアップ", &mSetup);
    list->addMember<VX_TYPE_BOOL>(this, "テスト有効", &mTestActive);
    list->addMember<VX_TYPE_S32>(this, "テスト種別", &mTestKind);
    list->addMember<VX_TYPE_BOOL>(this, "ミュート", &mMute);
}

void sQelTestCenter::update() {
    if (!mSetup) return;

    // Projector: shown whoever holds the right; colour bar over all white
    // over position adjustment.
    mTestActive = false;
    bool colorBar = false;
    bool allWhite = false;
    bool position = false;
    // The flags start false because readProjector() writes them only when it returns true. With
    // all white and position both set, the kind becomes 3 and the unit plays sequence 10023.
    if (readProjector(&colorBar, &allWhite, &position)) {
        if (colorBar) {
            mTestKind = KIND_COLOR_BAR;
            mTestActive = true;
        } else if (allWhite) {
            mTestKind = KIND_ALL_WHITE;
            mTestActive = true;
        } else if (position) {
            mTestKind = KIND_POSITION;
            mTestActive = true;
        }
    }
    if (!mTestActive) {
        if (mpGui) {
            if (mpGui->isOnLine())
                mpGui->kill();
            else
                delete mpGui;
            mpGui = nullptr;
        }
    } else if (!mpGui) {
        auto* gui = new uQelTestCenterGuiBase();
        gui->setup(kPatternLayer, mTestKind);
        // mpGui is set only once the unit is on its line. After a failure the unit is freed and
        // mpGui stays null, so the next frame with a test tries again.
        if (addPatternUnit(gui))
            mpGui = gui;
        else
            delete gui;
    }

    // Speaker: the game sound is muted while a station holds the right.
    if (getSpeakerHolder() != -1) {
        if (!mMute) {
            mMute = true;
            setSoundTestMode(true);
        }
        bool noise = false;
        bool tone = false;
        readSpeaker(&noise, &tone);
        // Compared with the last state so that an effect starts or stops once per change, not on
        // each frame.
        if (noise != mNoise) {
            if (noise)
                playSe(kNoiseSe);
            else
                stopSe(kNoiseSe);
            mNoise = noise;
        }
        if (tone != mTone) {
            if (tone)
                playSe(kToneSe);
            else
                stopSe(kToneSe);
            mTone = tone;
        }
    } else if (mMute) {
        mMute = false;
        setSoundTestMode(false);
    }
}

bool sQelTestCenter::readProjector(bool* colorBar, bool* allWhite, bool* position) {
    const cQelCenterRecordAccess* access = rights();
    cQelSharedMemoryTestModeProjectorRight* group = access ? access->mpProjector : nullptr;
    if (!group || !group->getRight()) return false;
    *colorBar = group->isColorBar();
    *allWhite = group->isAllWhite();
    *position = group->isPositionAdjust();
    return true;
}

// A missing record gives -1, the same as a free right, so update() then lifts the mute.
s32 sQelTestCenter::getSpeakerHolder() {
    const cQelCenterRecordAccess* access = rights();
    cQelSharedMemoryTestModeSpeakerRight* group = access ? access->mpSpeaker : nullptr;
    return group ? group->getHolder() : -1;
}

void sQelTestCenter::readSpeaker(bool* noise, bool* tone) {
    const cQelCenterRecordAccess* access = rights();
    cQelSharedMemoryTestModeSpeakerRight* group = access ? access->mpSpeaker : nullptr;
    *noise = group && group->isCenterNoise();
    *tone = group && group->isCenterTone();
}

void sQelTestCenter::setSoundTestMode(bool on) {
    if (cQelSoundCenter* sound = cQelSoundCenter::getInstance()) sound->setTestMode(on);
}
void sQelTestCenter::playSe(s32 number) {
    if (cQelSoundCenter* sound = cQelSoundCenter::getInstance()) sound->playSe(number);
}
void sQelTestCenter::stopSe(s32 number) {
    if (cQelSoundCenter* sound = cQelSoundCenter::getInstance()) sound->stopSe(number);
}

bool sQelTestCenter::addPatternUnit(uQelTestCenterGuiBase* unit) {
    sUnit* units = sUnit::getInstance();
    return units && units->addUnit(kPatternLine, unit, kPatternGroups);
}
