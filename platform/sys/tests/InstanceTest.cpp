/*
 * Checks that a named instance lock has one holder at a time, both between objects in one process
 * and between processes. The fixture points XDG_RUNTIME_DIR at a new temporary folder, so the
 * tests neither meet nor disturb locks of running programs, and restores the variable afterwards.
 */
#include "platform/sys/Instance.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using platform::InstanceLock;

namespace {

// Points the lock files at a fresh folder for the test.
class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp() replaces the X characters in place.
        char folder[] = "/tmp/qel-instance-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        const char* old = getenv("XDG_RUNTIME_DIR");
        // Kept apart from the value, so that a variable that was set but empty is not restored as
        // unset.
        mHadOld = old != nullptr;
        if (old) mOld = old;
        setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
    }
    void TearDown() override {
        if (mHadOld)
            setenv("XDG_RUNTIME_DIR", mOld.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::string cmd = "rm -rf '" + mFolder + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    std::string mFolder, mOld;
    bool mHadOld = false;
};

}  // namespace

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilRelease) {
    InstanceLock first, second;
    ASSERT_TRUE(first.acquire("QelSatellite"));
    EXPECT_TRUE(first.isHeld());
    EXPECT_FALSE(second.acquire("QelSatellite"));
    EXPECT_FALSE(second.isHeld());
    EXPECT_TRUE(second.acquire("QelCenter"));  // other names are independent

    // Another process is refused too.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock other;
        // Leaves at once, without running destructors or the fixture's TearDown(), which would
        // delete the folder the parent still uses.
        _exit(other.acquire("QelSatellite") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    first.release();
    EXPECT_FALSE(first.isHeld());
    EXPECT_TRUE(second.acquire("QelSatellite"));  // gives up QelCenter first
    InstanceLock third;
    // Succeeds while second is still alive, which shows that it let go of its earlier name.
    EXPECT_TRUE(third.acquire("QelCenter"));
}

TEST_F(InstanceLockTest, NameIsConfinedToTheRuntimeFolder) {
    InstanceLock lock;
    ASSERT_TRUE(lock.acquire("../Qel Satellite/x"));
    // Slashes and the blank become underscores while dots stay, so the leading ".." is just part
    // of a file name.
    EXPECT_EQ(std::string(lock.path()), mFolder + "/qel-.._Qel_Satellite_x.lock");
    struct stat st;
    EXPECT_EQ(stat(lock.path(), &st), 0);

    InstanceLock bad;
    EXPECT_FALSE(bad.acquire(nullptr));
    EXPECT_FALSE(bad.acquire(""));
    EXPECT_STREQ(bad.path(), "");
}
