/*
 * Measures the average frame rate of registered areas, chosen from the debug menu or by an
 * external harness that talks through the automation kit. update is a state machine advanced once
 * per call: it requests the area from sArea, waits for its start, warms up, measures and finishes.
 * In harness mode the machine returns to the command state after each benchmark, where runCommands
 * pulls commands until one of them needs frames to pass or ends the program. A run changes the
 * pacing and pause settings of sMain, so saveMain and restoreMain must bracket it on every way
 * out.
 */
#include "engine/scene/sBenchmark.h"

#include <cstdio>
#include <cstring>

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/cArea.h"
#include "engine/scene/sArea.h"
#include "platform/automation/Kit.h"
#include "platform/sys/Process.h"

VX_DTI_DEFINE(sBenchmark, cSystem, 0);
VX_DTI_DEFINE_NAMED(sBenchmark::BenchmarkInfo, "sBenchmark::BenchmarkInfo", VxObject, 0);

std::atomic<sBenchmark*> sBenchmark::sInstance{nullptr};

namespace {

// The main system's close check asks the benchmark system while it exists.
[[maybe_unused]] const bool kBenchmarkCloseCheck = [] {
    // The instance is looked up at each call, not captured, since this runs during static
    // initialisation when no benchmark system exists yet.
    sMain::setCloseCheck([] {
        sBenchmark* benchmark = sBenchmark::getInstance();
        return benchmark ? benchmark->canClose() : true;
    });
    return true;
}();

}  // namespace

namespace automation = platform::automation;

namespace {

constexpr const char* kSwitch = "-openautomate";
constexpr u32 kBenchmarkMenuAttr = VxProperty::ATTR_NOBIND | VxProperty::ATTR_NOSAVE;
constexpr u32 kReadOnly = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
constexpr u16 kListedGroups = sApp::GROUP_GRAPHICS | sApp::GROUP_DISPLAY;
// Current values are reported for the CPU group too, while the list of selectable options leaves
// that group out.
constexpr u16 kValueGroups = kListedGroups | sApp::GROUP_CPU;

}  // namespace

// ---- sBenchmark::BenchmarkInfo ----

void sBenchmark::BenchmarkInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CSTRING>(this, "mName", &mName, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mMeasureFrame", &mMeasureFrame);
    list->addMember<VX_TYPE_F32>(this, "mAvgFPS", &mAvgFPS);
    list->addMember<VX_TYPE_F32>(this, "mPrevAvgFPS", &mPrevAvgFPS);
}

// ---- Construction ----

sBenchmark::sBenchmark() : sBenchmark(platform::processCommandLine().c_str()) {}

sBenchmark::sBenchmark(const char* commandLine) {
    char initString[kMaxInitStringLength + 1];
    // The presence of the switch alone turns harness mode on; the text after it may be empty and
    // is handed to the kit as it is.
    if (findInitString(commandLine, initString, sizeof initString)) {
        mpKit = std::make_unique<automation::Kit>();
        // The string is outside input: a message, never a format.
        if (!mpKit->init(initString)) VxErrorHandler::fatal("%s", initString);
        mOAEnable = true;
    }
    // In harness mode the first update already asks the kit for commands.
    mBenchmarkState = mOAEnable ? STATE_COMMANDS : STATE_IDLE;
    sInstance.store(this, std::memory_order_release);
}

sBenchmark::~sBenchmark() {
    // The settings go back first, as a run may still be in progress when the system is destroyed.
    restoreMain();
    if (mpKit) mpKit->shutdown();
    sBenchmark* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// Extracts the text after the switch. When the switch is followed by "abc def" in quotes and more
// arguments, the blank and the opening quote are skipped and abc def is copied. Without quotes the
// text runs to the end of the line or to the next quote.
bool sBenchmark::findInitString(const char* commandLine, char* out, u32 size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    const char* at = commandLine ? std::strstr(commandLine, kSwitch) : nullptr;
    if (!at) return false;
    at += std::strlen(kSwitch);
    while (*at == ' ' || *at == '"') ++at;
    u32 n = 0;
    // One byte is kept back for the terminator, so longer text is cut to size - 1 characters.
    while (at[n] && at[n] != '"' && n + 1 < size) {
        out[n] = at[n];
        ++n;
    }
    out[n] = '\0';
    return true;
}

void sBenchmark::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBenchmarkNum", &mBenchmarkNum, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mBenchmarkIndex", &mBenchmarkIndex, kReadOnly);
    list->addMember<VX_TYPE_BOOL>(this, "mBenchmarkAll", &mBenchmarkAll, kReadOnly);
    list->addMember<VX_TYPE_BOOL>(this, "mOAEnable", &mOAEnable, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mBenchmarkState", &mBenchmarkState, kReadOnly);
    list->addMember<VX_TYPE_F32>(this, "mFrameTime", &mFrameTime, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mMaxFrameTime", &mMaxFrameTime, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mFrameCount", &mFrameCount, kReadOnly);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &sBenchmark::getBenchmarkProperty, &sBenchmark::setBenchmarkProperty,
                             &sBenchmark::getBenchmarkNum>(this, "BenchmarkInfo",
                                                           kReadOnly | VxProperty::ATTR_ACCESSOR);
}

void sBenchmark::buildDebugMenu(VxPropertyList* menu) {
    // The items come from the table as it stands now, so benchmarks added later are missing until
    // the menu is built again.
    if (!menu || mBenchmarkNum == 0) return;
    menu->addEvent32<&sBenchmark::selectItem>(this, "All", 0xFFFFFFFFu, kBenchmarkMenuAttr);
    for (u32 i = 0; i < mBenchmarkNum; ++i)
        menu->addEvent32<&sBenchmark::selectItem>(this, mBenchmarks[i].mName, i, kBenchmarkMenuAttr);
}

bool sBenchmark::addBenchmark(const VxDTI* area, const char* name, u32 measureFrames) {
    // A refused benchmark leaves the table untouched. A name of exactly kMaxNameLength characters
    // is still accepted.
    if (mBenchmarkNum >= kMaxBenchmarks || !area || !name || !*name || std::strlen(name) > kMaxNameLength) return false;
    BenchmarkInfo& b = mBenchmarks[mBenchmarkNum++];
    std::snprintf(b.mNameText, sizeof b.mNameText, "%s", name);
    // The name points into its own record, so the caller's string may go away, but a record copied
    // elsewhere would still point at this one.
    b.mName = b.mNameText;
    b.mpArea = area;
    b.mMeasureFrame = measureFrames;
    b.mAvgFPS = 0.0f;
    b.mPrevAvgFPS = 0.0f;
    return true;
}

// ---- Selection and the close check ----

void sBenchmark::select(s32 index) {
    // Only sets the state; the jump happens in the next update. A negative index means all
    // benchmarks, beginning with the first.
    mBenchmarkState = STATE_JUMP;
    mBenchmarkAll = index < 0;
    mBenchmarkIndex = index < 0 ? 0 : static_cast<u32>(index);
}

bool sBenchmark::canClose() {
    if (!mOAEnable) return true;
    // In harness mode the harness decides when the program ends, so a close attempt during idle
    // time makes the next update ask it for commands. Closing is allowed once the exit command has
    // cleared mOAEnable.
    if (mBenchmarkState == STATE_IDLE) mBenchmarkState = STATE_COMMANDS;
    return false;
}

bool sBenchmark::jumpToArea(const BenchmarkInfo* benchmark) {
    sArea* areas = sArea::getInstance();
    // The class is checked here because requestArea only stores it; a class that is no area would
    // be refused later, after this method had reported success.
    if (!areas || !benchmark || !benchmark->mpArea || !benchmark->mpArea->isKindOf(&cArea::DTI)) return false;
    areas->requestArea(benchmark->mpArea);
    return true;
}

bool sBenchmark::isAreaStarted(const BenchmarkInfo* benchmark) {
    sArea* areas = sArea::getInstance();
    if (!areas || !benchmark) return false;
    // Searches the whole stack, not just its top, because the benchmark's area may have child
    // areas above it. The lowest level that matches decides, and a subclass counts as a match.
    for (u32 level = 0; level < sArea::kMaxLevels; ++level) {
        cArea* area = areas->getArea(level);
        if (!area) break;
        if (area->getDTI()->isKindOf(benchmark->mpArea)) return area->isStarted();
    }
    return false;
}

// ---- The main system's settings during a run ----

void sBenchmark::saveMain() {
    sMain* main = sMain::getInstance();
    // A second save during a run would record the unpaced settings as the originals, so it is
    // ignored until restoreMain clears the flag.
    if (!main || mSaved) return;
    mSavedFrameWait = main->getFrameWait();
    mSavedMaxFps = main->mMaxFps;
    mSavedPause = main->mPause;
    mSaved = true;
}

void sBenchmark::restoreMain() {
    if (!mSaved) return;
    // Clearing the flag makes repeated calls harmless: only the first one after a save writes
    // anything back.
    mSaved = false;
    sMain* main = sMain::getInstance();
    if (!main) return;
    main->setFrameWait(mSavedFrameWait);
    main->mMaxFps = mSavedMaxFps;
    main->mPause = mSavedPause;
}

void sBenchmark::reset() {
    // Relies on the order of the state values: those below STATE_JUMP are not runs and are left
    // alone, so a new state must be placed with that in mind.
    if (mBenchmarkState < STATE_JUMP) return;
    restoreMain();
    mBenchmarkState = mOAEnable ? STATE_COMMANDS : STATE_IDLE;
}

// ---- The state machine ----

void sBenchmark::update() {
    sMain* main = sMain::getInstance();
    // A program on its way out gets its frame settings back at once.
    if (mSaved && main && main->isExitRequested()) {
        restoreMain();
        mBenchmarkState = STATE_IDLE;
        return;
    }
    // Null when the index lies outside the table, for instance with no benchmarks registered; the
    // jump state then fails and goes idle.
    BenchmarkInfo* b = mBenchmarkIndex < mBenchmarkNum ? &mBenchmarks[mBenchmarkIndex] : nullptr;
    switch (mBenchmarkState) {
        case STATE_COMMANDS: runCommands(); break;
        case STATE_JUMP:
            if (b && jumpToArea(b)) {
                mBenchmarkState = STATE_WAIT_AREA;
                mFrameTime = 0.0f;
                // Despite its name the limit is compared with the summed delta time, not with
                // mFrameCount. A value of 600 with a delta of 2.0 per frame ends the measurement
                // after 300 frames.
                mMaxFrameTime = b->mMeasureFrame;
                mFrameCount = 0;
                // The last result is kept for comparison before the measurement overwrites it.
                b->mPrevAvgFPS = b->mAvgFPS;
            } else {
                if (mOAEnable && mpKit)
                    mpKit->signal(1, "Benchmark jump failed.");
                else
                    std::fprintf(stderr, "sBenchmark: Benchmark jump failed. (%s)\n", b ? b->mName : "no benchmark");
                mBenchmarkState = STATE_IDLE;
            }
            break;
        case STATE_WAIT_AREA:
            if (isAreaStarted(b)) {
                mBenchmarkState = STATE_WARM_UP;
                // Must come before the changes below, or the original values would be lost. Doing
                // it only now lets the area load under the normal settings.
                saveMain();
                mFrameCount = 0;
                if (main) {
                    main->setFrameWait(false);
                    main->mMaxFps = kUnpacedMaxFps;
                }
            }
            break;
        case STATE_WARM_UP:
            // Set again on each warm-up frame, so the pause holds even if something else clears
            // it. The frames spent here do not enter the average.
            if (main) main->mPause = true;
            if (++mFrameCount >= kWarmUpFrames) {
                mFrameCount = 0;
                if (main) main->mPause = false;
                if (mOAEnable && mpKit) mpKit->startBenchmark();
                mBenchmarkState = STATE_MEASURE;
            }
            break;
        case STATE_MEASURE:
            // Sent before this frame's time is added, so the kit gets the time elapsed so far:
            // deltas of 1.0 give 0, 1, 2 and so on.
            if (mOAEnable && mpKit) mpKit->addFrameValue(static_cast<double>(mFrameTime));
            // The delta counts in frames of the nominal rate, and the average converts it to
            // milliseconds. At mFps 60, a sum of 30 over 60 frames is 16.67 * 30 / 60 = 8.33 ms
            // per frame, which gives 120 FPS.
            if (main) mFrameTime += main->mDeltaTime;
            ++mFrameCount;
            // No time yet, or no nominal rate: the average keeps its value.
            if (b && main && mFrameTime > 0.0f && main->mFps > 0.0f)
                b->mAvgFPS = 1000.0f / ((1000.0f / main->mFps) * mFrameTime / static_cast<f32>(mFrameCount));
            // The result is reported in the next update, so the average just computed is final by
            // then.
            if (mFrameTime >= static_cast<f32>(mMaxFrameTime)) mBenchmarkState = STATE_FINISH;
            break;
        case STATE_FINISH: finish(); break;
        default: break;
    }
}

void sBenchmark::finish() {
    BenchmarkInfo* b = mBenchmarkIndex < mBenchmarkNum ? &mBenchmarks[mBenchmarkIndex] : nullptr;
    if (mOAEnable && mpKit && b) {
        // The result has to reach the kit before endBenchmark closes the run it belongs to.
        automation::Option result;
        result.mName = "AvgFPS";
        result.mType = automation::TYPE_FLOAT;
        result.mFloat = static_cast<double>(b->mAvgFPS);
        mpKit->addResultValue(result);
        mpKit->endBenchmark();
    }
    // The harness names each benchmark itself, so mBenchmarkAll is only followed outside harness
    // mode. There, with three benchmarks, index 2 is the last and the state goes idle.
    if (mOAEnable) {
        mBenchmarkState = STATE_COMMANDS;
    } else if (mBenchmarkAll && mBenchmarkIndex + 1 < mBenchmarkNum) {
        ++mBenchmarkIndex;
        mBenchmarkState = STATE_JUMP;
    } else {
        mBenchmarkState = STATE_IDLE;
    }
    // Also done between the benchmarks of a full pass; the next one saves the settings afresh when
    // its area has started.
    restoreMain();
}

// ---- The harness's commands ----

void sBenchmark::runCommands() {
    automation::Kit idle;  // answers every call with its error when there is no kit
    automation::Kit& kit = mpKit ? *mpKit : idle;
    // Queries and option changes are answered in a row within one update. The loop is left only
    // for commands that need the main loop to go on: exit, a normal run, or a benchmark.
    for (;;) {
        const automation::Command command = kit.getNextCommand();
        if (command.mType == automation::CMD_EXIT) kit.shutdown();
        switch (command.mType) {
            case automation::CMD_EXIT: {
                // Without this canClose would go on refusing, and the exit requested below could
                // be held up.
                mOAEnable = false;
                mBenchmarkState = STATE_IDLE;
                if (sMain* main = sMain::getInstance()) main->requestExit();
                return;
            }
            // Idle lets the program run normally; the next close attempt brings the harness back
            // through canClose.
            case automation::CMD_RUN: mBenchmarkState = STATE_IDLE; return;
            case automation::CMD_GET_ALL_OPTIONS: listOptions(false); break;
            case automation::CMD_GET_CURRENT_OPTIONS: listOptions(true); break;
            case automation::CMD_SET_OPTIONS: setOptions(); break;
            case automation::CMD_GET_BENCHMARKS:
                for (u32 i = 0; i < mBenchmarkNum; ++i) kit.addBenchmark(mBenchmarks[i].mName);
                break;
            case automation::CMD_RUN_BENCHMARK: runBenchmarkByName(command.mBenchmarkName.c_str()); return;
            default: break;
        }
    }
}

void sBenchmark::listOptions(bool current) {
    sApp* app = sApp::getInstance();
    if (!app || !mpKit) return;
    for (u32 i = 0; i < app->getOptionCount(); ++i) {
        const sApp::Item* item = app->getOption(i);
        if (!(item->mGroup & (current ? kValueGroups : kListedGroups))) continue;
        automation::Option o;
        o.mName = item->mProperty.mName ? item->mProperty.mName : "";
        switch (item->mKind) {
            case sApp::KIND_ENUM:
                o.mType = automation::TYPE_ENUM;
                if (current) {
                    // This break leaves the switch, so a current enum value is sent by the shared
                    // call at the end of the loop.
                    o.mText = item->getValueName();
                    break;
                }
                // An enum is listed as one entry per allowed value, all under the same option
                // name. They are sent here, hence the continue past the shared call. The table
                // ends at a null name.
                if (item->mpValues)
                    for (const sApp::EnumValue* v = item->mpValues; v->mpName; ++v) {
                        if (!item->isValueAllowed(static_cast<s32>(v->mValue))) continue;
                        o.mText = v->mpName;
                        mpKit->addOption(o);
                    }
                continue;
            case sApp::KIND_FLOAT:
                o.mType = automation::TYPE_FLOAT;
                o.mMin = static_cast<double>(item->mMinFloat);
                o.mMax = static_cast<double>(item->mMaxFloat);
                o.mFloat = static_cast<double>(item->getFloat());
                break;
            case sApp::KIND_INT:
                o.mType = automation::TYPE_INT;
                o.mMin = item->mMinInt;
                o.mMax = item->mMaxInt;
                o.mInt = item->getInt();
                break;
            case sApp::KIND_BOOL:
                o.mType = automation::TYPE_BOOL;
                // A boolean travels in the integer field as 1 or 0, and setOptions reads it back
                // as zero or non-zero.
                o.mInt = item->getBool() ? 1 : 0;
                break;
            default: continue;
        }
        if (current)
            mpKit->addOptionValue(o);
        else
            mpKit->addOption(o);
    }
}

void sBenchmark::setOptions() {
    sApp* app = sApp::getInstance();
    automation::Option o;
    // Pulls options until the kit has no more; one whose name matches no item is skipped without
    // stopping the rest.
    while (mpKit && mpKit->getNextOption(&o)) {
        sApp::Item* item = nullptr;
        for (u32 i = 0; app && i < app->getOptionCount() && !item; ++i) {
            sApp::Item* candidate = app->getOption(i);
            if (candidate->mProperty.mName && o.mName == candidate->mProperty.mName) item = candidate;
        }
        if (!item) continue;
        switch (item->mKind) {
            case sApp::KIND_ENUM:
                if (o.mType != automation::TYPE_ENUM || !item->mpValues) break;
                // Enum values are matched by their text, and text that is not in the table leaves
                // the setting as it was.
                for (const sApp::EnumValue* v = item->mpValues; v->mpName; ++v)
                    if (o.mText == v->mpName) {
                        item->setInt(static_cast<s32>(v->mValue));
                        break;
                    }
                break;
            case sApp::KIND_FLOAT:
                if (o.mType == automation::TYPE_FLOAT) item->setFloat(static_cast<f32>(o.mFloat));
                break;
            case sApp::KIND_INT:
                // A value outside the 32-bit range is ignored rather than clamped, because the
                // cast would otherwise change it.
                if (o.mType == automation::TYPE_INT && o.mInt >= INT32_MIN && o.mInt <= INT32_MAX)
                    item->setInt(static_cast<s32>(o.mInt));
                break;
            case sApp::KIND_BOOL:
                if (o.mType == automation::TYPE_BOOL) item->setBool(o.mInt != 0);
                break;
            default: break;
        }
    }
}

void sBenchmark::runBenchmarkByName(const char* name) {
    for (u32 i = 0; i < mBenchmarkNum; ++i) {
        if (std::strcmp(mBenchmarks[i].mName, name) == 0) {
            mBenchmarkIndex = i;
            mBenchmarkAll = false;
            mBenchmarkState = STATE_JUMP;
            return;
        }
    }
    // A name that matches nothing falls back to the first benchmark with the full pass flagged.
    mBenchmarkIndex = 0;
    mBenchmarkAll = true;
    mBenchmarkState = STATE_JUMP;
}
