/*
 * Exercises sMain from construction to the release of its memory: its defaults, property list,
 * debug menu, job-thread setting, and scene and config documents. The constructor publishes the
 * object through getInstance() and, when an sApp exists, registers the job-thread option with it,
 * so the shell has to be there first. From then on a value travels from the settings file through
 * VxRegistry and the option's check into sMain, and the debug menu edits the same option. As there
 * is a single published instance, each test makes its own local sMain and lets it go at the end.
 * Releasing the memory cannot be undone and therefore runs in a child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRegistry.h"
#include "engine/core/cResource.h"
#include "platform/sys/Thread.h"
#include "testing/TempTree.h"

namespace main_system_test {

namespace {

TEST(MainSystem, RegistersUnderTheSystemsAndIsTheOneMainSystem) {
    const VxDTI* dti = VxDTI::findByName("sMain");
    // The addresses are compared: the lookup by name must return the static class record itself,
    // not another record with the same name.
    ASSERT_EQ(dti, &sMain::DTI);
    EXPECT_EQ(dti->getParent(), &cSystem::DTI);
    EXPECT_FALSE(dti->isAbstract());
    EXPECT_FALSE(dti->isHidden());

    // Checked before construction and again after the block below, because the pointer has to
    // follow the object's lifetime. If it stayed set, it would point at a destroyed local.
    EXPECT_EQ(sMain::getInstance(), nullptr);
    {
        sMain main;
        EXPECT_EQ(sMain::getInstance(), &main);
        EXPECT_TRUE(main.isLockAlways());
        EXPECT_EQ(main.getDTI(), &sMain::DTI);

        const u32 logical = platform::processorCount();
        EXPECT_EQ(main.mCPULogicalProcessorNum, logical);
        EXPECT_EQ(main.getJobThreadNum(), sMain::defaultJobThreadNum(logical));
        EXPECT_EQ(main.getFrameJobThreadNum(), main.getJobThreadNum());
        // One delay-job thread per logical processor, capped at eight: 4 processors give 4
        // threads, 16 give 8.
        EXPECT_EQ(main.getDelayJobThreadNum(), logical < 8 ? logical : 8u);
        EXPECT_EQ(main.getDelayJobWritePt(), 1u);
        EXPECT_EQ(main.getDelayJobReadPt(), 1u);
        EXPECT_EQ(main.mFps, 60.0f);
        EXPECT_EQ(main.mMaxFps, 3000.0f);
        EXPECT_FALSE(main.mFrameWait);
        EXPECT_EQ(main.mDeltaTime, 1.0f);
        EXPECT_EQ(main.mDeltaTimeBorder, 100.0f);
        EXPECT_EQ(main.mDeltaTimeLimite, 16.0f);
        EXPECT_FALSE(main.isExitRequested());
        EXPECT_TRUE(main.canClose());

        const std::string name = main.getDelayJobSemaphoreName();
        char expected[64];
        // The name carries the process id as eight lower-case hex digits padded with zeros, so
        // running processes get different semaphores. Process 4660, for example, ends in
        // 0X00001234.
        std::snprintf(expected, sizeof(expected), "sMain::DelayJob 0X%08x", static_cast<unsigned>(getpid()));
        EXPECT_EQ(name, expected);

        // The class tree is in byte order of the names from here on.
        for (const VxDTI* child = VxObject::DTI.getChild(); child && child->getNext(); child = child->getNext()) {
            // The strict comparison rejects equal names as well as wrong order. The walk covers
            // the direct children of VxObject, and the loop condition copes with an empty list or
            // a single child.
            EXPECT_LT(std::strcmp(child->getName(), child->getNext()->getName()), 0);
        }
    }
    EXPECT_EQ(sMain::getInstance(), nullptr);
}

TEST(MainSystem, PropertiesInTheirOrder) {
    sMain main;
    VxPropertyList props;
    main.registerProperties(&props);
    // The expected names and types in list order. The two events carry no value but still take a
    // place in the list.
    const struct {
        const char* name;
        u32 type;
    } expected[] = {
        {"mFps", VX_TYPE_F32},
        {"mActualFps", VX_TYPE_F32},
        {"mMaxFps", VX_TYPE_F32},
        {"mFrameWait", VX_TYPE_BOOL},
        {"mTimer", VX_TYPE_U64},
        {"mFrameTimer", VX_TYPE_U32},
        {"mDeltaTime", VX_TYPE_F32},
        {"mDeltaTimeLimite", VX_TYPE_F32},
        {"mDeltaTimeBorder", VX_TYPE_F32},
        {"mDelayFrame", VX_TYPE_F32},
        {"mGlobalSpeed", VX_TYPE_F32},
        {"mPause", VX_TYPE_BOOL},
        {"ResetFrame", VX_TYPE_EVENT},
        {"ResetTimer", VX_TYPE_EVENT},
        {"mJobThreadNum", VX_TYPE_U32},
        {"mDelayJobThreadNum", VX_TYPE_U32},
        {"mDelayJobWritePt", VX_TYPE_U64},
        {"mDelayJobReadPt", VX_TYPE_U64},
        {"mBuildVersion", VX_TYPE_CSTRING},
        {"mCPUCaps", VX_TYPE_U32},
        {"mCPUCoreNum", VX_TYPE_U32},
        {"mCPULogicalProcessorNum", VX_TYPE_U32},
    };
    // The count is asserted first, so the loop cannot index past the end and an additional
    // property cannot go unnoticed.
    ASSERT_EQ(props.getCount(), std::size(expected));
    for (u32 i = 0; i < std::size(expected); ++i) {
        const VxProperty* p = props.getAt(i);
        EXPECT_STREQ(p->getName(), expected[i].name);
        EXPECT_EQ(p->getType(), expected[i].type) << expected[i].name;
    }
    // The build's configuration, then its compile date and time.
    const std::string version = props.findByName("mBuildVersion")->getString();
    // rfind with position 0 looks at the start of the text alone, so this is a prefix test. The
    // trailing space makes sure that the configuration name is a whole word.
    EXPECT_TRUE(version.rfind("Release ", 0) == 0 || version.rfind("Debug ", 0) == 0) << version;

    // The delay-job figures describe running threads: no document changes them.
    EXPECT_FALSE(props.findByName("mDelayJobWritePt")->setU64(99));
    EXPECT_FALSE(props.findByName("mDelayJobReadPt")->setU64(99));
    EXPECT_FALSE(props.findByName("mDelayJobThreadNum")->setU32(99));
    // The refusal has to be real: besides returning false, the setter must leave the value at its
    // initial 1.
    EXPECT_EQ(main.getDelayJobWritePt(), 1u);
}

TEST(MainSystem, DebugMenuPausesSkipsAndExits) {
    sMain main;
    VxPropertyList menu;
    main.buildDebugMenu(&menu);
    // No sApp exists in this test, so the menu holds just the main system's own three entries.
    // With a shell, its options are put in before Exit.
    ASSERT_EQ(menu.getCount(), 3u);
    EXPECT_STREQ(menu.getAt(0)->getName(), "mPause");
    EXPECT_STREQ(menu.getAt(1)->getName(), "Skip");
    EXPECT_STREQ(menu.getAt(2)->getName(), "Exit");

    ASSERT_TRUE(menu.getAt(0)->setU8(1));
    EXPECT_TRUE(main.mPause);
    ASSERT_TRUE(menu.getAt(1)->invoke());
    // One use of Skip sets the count to 2, not 1.
    EXPECT_EQ(main.mSkipCount, 2u);
    ASSERT_TRUE(menu.getAt(2)->invoke());
    // Exit raises a request and returns. The main system stays alive for the rest of the test.
    EXPECT_TRUE(main.isExitRequested());
}

// A shell whose settings file is a fresh config.ini; the main system made in
// a test registers its option with it.
class MainSystemShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        VxRegistry& registry = VxRegistry::getInstance();
        // The registry is shared by the whole process, so the old path is kept here and put back
        // in TearDown. Later tests would otherwise use a settings file in a temporary folder.
        mPathBefore = registry.getPath();
        registry.setPath(VxRegistry::PATH_EXPLICIT, (mTree.root() + "/config.ini").c_str(), 0);
    }
    void TearDown() override {
        // The locals of the test body, sMain and MenuOwner among them, are gone by now while mApp
        // still lives. Its options are dropped before anything could reach those objects through
        // them.
        mApp.deleteOptions();
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
    }

    std::string read(const char* section, const char* key) {
        // The fallback text tells a key that is absent from one that is present but empty.
        return VxRegistry::getInstance().readString(section, key, "<missing>").getText();
    }
    void write(const char* section, const char* key, const std::string& text) {
        // A failed assertion leaves this helper, not the calling test. The test is marked as
        // failed but carries on.
        ASSERT_TRUE(VxRegistry::getInstance().writeString(section, key, text.c_str()));
    }

    testing_fs::TempTree mTree;
    std::string mPathBefore;
    // Being a member, the shell exists before the test body runs, so an sMain made there finds it
    // and can register its option.
    sApp mApp;
};

TEST_F(MainSystemShellTest, SettingsFileSetsTheJobThreadCount) {
    sMain main;
    const u32 logical = main.mCPULogicalProcessorNum;
    // Constructing sMain was enough to add this option; the test itself registers nothing.
    ASSERT_EQ(mApp.getOptionCount(), 1u);
    const sApp::Item* option = mApp.getOption(0);
    EXPECT_STREQ(option->mProperty.getName(), "JobThread");
    EXPECT_EQ(option->mKind, sApp::KIND_INT);
    EXPECT_EQ(option->mGroup, sApp::GROUP_CPU);
    EXPECT_EQ(option->mMinInt, 1);
    EXPECT_EQ(option->mMaxInt, static_cast<s32>(logical));

    // As at start-up: a file without the key gets it with the default.
    const u32 initial = main.getJobThreadNum();
    // The load finds no key and leaves the count alone, then the save writes the current count.
    // Were the order reversed, the load would read back a key that had just been written.
    mApp.loadOptions(0xFFFF);
    mApp.saveOptions();
    EXPECT_EQ(main.getJobThreadNum(), initial);
    EXPECT_EQ(read("CPU", "JobThread"), std::to_string(initial));

    // Values outside 1 .. logical processors leave the count as it was.
    struct Case {
        // The cases depend on their order because the count carries over. The second sets it to
        // the logical processor count, which is what the refused texts after it must leave in
        // place. The closing "1" sets up the frame check below.
        std::string text;
        u32 expected;
    } const cases[] = {
        {"1", 1},        {std::to_string(logical), logical},
        {"0", logical},  {std::to_string(logical + 1), logical},
        {"-3", logical}, {"many", logical},
        {"1", 1},
    };
    for (const Case& c : cases) {
        write("CPU", "JobThread", c.text);
        mApp.loadOptions(0xFFFF);
        EXPECT_EQ(main.getJobThreadNum(), c.expected) << c.text;
    }
    // The frame takes the count up at its start.
    main.waitFrame();
    // The frame keeps its own copy of the count, which still held the start value while the
    // options were being loaded. A change therefore cannot alter the number of threads in the
    // middle of a frame.
    EXPECT_EQ(main.getFrameJobThreadNum(), 1u);
}

// An option of another group, which the shell lists before the CPU group.
class MenuOwner : public VxObject {
public:
    bool mOn = true;
};

TEST_F(MainSystemShellTest, DebugMenuListsTheShellOptionsBetweenSkipAndExit) {
    sMain main;
    MenuOwner owner;
    VxProperty on{};
    // The property points at owner.mOn, so a write through the menu entry lands in the object
    // directly. The owner has to outlive the shell's use of the option.
    on.initMember(&owner, VX_TYPE_BOOL, "MenuOn", &owner.mOn, 0, 0);
    ASSERT_TRUE(mApp.addBoolOption(sApp::GROUP_GAME, on, nullptr, 0));

    VxPropertyList menu;
    main.buildDebugMenu(&menu);
    // MenuOn is registered after JobThread but listed before it: the groups decide the order, not
    // the time of registration.
    const char* const expected[] = {"mPause", "Skip", "MenuOn", "JobThread", "Exit"};
    ASSERT_EQ(menu.getCount(), std::size(expected));
    for (u32 i = 0; i < std::size(expected); ++i) EXPECT_STREQ(menu.getAt(i)->getName(), expected[i]);

    // The entries set the options through their checks.
    VxProperty* jobThread = menu.getAt(3);
    ASSERT_TRUE(jobThread->setInteger(1));
    EXPECT_EQ(main.getJobThreadNum(), 1u);
    // One more than the maximum is refused by the option's check, yet setInteger still returns
    // true. The result does not tell whether the value was taken, so the count is read back.
    ASSERT_TRUE(jobThread->setInteger(static_cast<s32>(main.mCPULogicalProcessorNum) + 1));
    EXPECT_EQ(main.getJobThreadNum(), 1u);
    ASSERT_TRUE(menu.getAt(2)->setU8(0));
    EXPECT_FALSE(owner.mOn);
    ASSERT_TRUE(menu.getAt(4)->invoke());
    EXPECT_TRUE(main.isExitRequested());
}

TEST(MainSystem, SceneDocumentsSaveAndLoadTheMainSystem) {
    sMain main;
    main.mFps = 30.0f;
    main.setFrameWait(true);
    main.mGlobalSpeed = 0.5f;
    main.mDeltaTimeLimite = 8.0f;
    // Fixes the upper limit at 8, so the thread counts 3 and 5 used below are within range on a
    // machine with fewer processors too.
    main.mCPULogicalProcessorNum = 8;
    main.setJobThreadNum(3);

    VxMemoryStream out;
    ASSERT_TRUE(main.saveScene(&out));
    // The buffer is not a terminated string, so the length comes from the write position.
    const std::string text(reinterpret_cast<const char*>(out.getBuffer()), out.tell());
    EXPECT_NE(text.find("Korvanel Scene 1.0"), std::string::npos);
    EXPECT_NE(text.find("mGlobalSpeed"), std::string::npos);

    // Every saved setting checked below is first changed to something else, so finding the old
    // value again proves that it came from the document.
    main.mFps = 60.0f;
    main.setFrameWait(false);
    main.mGlobalSpeed = 1.0f;
    main.mDeltaTimeLimite = 16.0f;
    main.setJobThreadNum(5);
    VxMemoryStream in(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(main.loadScene(&in));
    EXPECT_EQ(main.mFps, 30.0f);
    EXPECT_TRUE(main.mFrameWait);
    EXPECT_EQ(main.mGlobalSpeed, 0.5f);
    EXPECT_EQ(main.mDeltaTimeLimite, 8.0f);
    EXPECT_EQ(main.getJobThreadNum(), 3u);
    EXPECT_EQ(main.getDelayJobWritePt(), 1u);

    // Nothing is read from a stream that cannot be read, or from a document cut short.
    main.mGlobalSpeed = 2.0f;
    VxMemoryStream writeOnly(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_WRITE);
    EXPECT_FALSE(main.loadScene(&writeOnly));
    EXPECT_FALSE(main.loadScene(nullptr));
    VxMemoryStream cut(out.getBuffer(), out.tell() / 2, VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(main.loadScene(&cut));
    EXPECT_EQ(main.mGlobalSpeed, 2.0f);

    VxMemoryStream config;
    ASSERT_TRUE(main.saveConfig(&config));
    const std::string configText(reinterpret_cast<const char*>(config.getBuffer()), config.tell());
    EXPECT_NE(configText.find("Korvanel Config 1.0"), std::string::npos);
    VxMemoryStream configIn(config.getBuffer(), config.tell(), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(main.loadConfig(&configIn));
}

TEST(MainSystem, CoreAllocatorsAlwaysLock) {
    sMain main;
    main.markCoreAllocators();
    VxAllocator* const marked[] = {cResource::DTI.getAllocator(), cSystem::DTI.getAllocator(), getDefaultAllocator()};
    for (VxAllocator* a : marked) {
        // Asserted rather than expected, since the next line uses the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->getAttr() & VxAllocator::ATTR_LOCK) << a->getName();
    }
}

// The list gets ten records more than its first block holds, which forces a block from the shared
// pool. hadBlock confirms that, since a pool count of 0 afterwards would otherwise prove nothing.
// The child leaves through std::_Exit, with 0 for success and 3 for failure, so the sMain
// destructor never runs on allocators that are already gone.
TEST(MainSystemDeathTest, ReleasingMemoryLeavesOnlyTheDefaultAllocator) {
    // In this style the child starts the test program anew and runs just this test, instead of
    // forking a process in which other threads may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process: the allocators do not come back.
    EXPECT_EXIT(
        {
            sMain main;
            main.stopJobThreads();
            VxPropertyList list;
            for (u32 i = 0; i < VxPropertyList::kFirstBlockRecords + 10; ++i) list.addMarker(VX_TYPE_GROUP, "x");
            const bool hadBlock = VxPropertyList::getPoolBlockCount() > 0;
            list.release();
            main.releaseMemory();
            const bool ok = hadBlock && VxPropertyList::getPoolBlockCount() == 0 &&
                getRegisteredAllocatorCount() <= 1 && getCategoryAllocator(0) == getDefaultAllocator();
            std::_Exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace main_system_test
