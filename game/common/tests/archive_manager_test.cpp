// The archive manager and the scenes' archive lists: one archive in flight
// at a time in priority order, shared archives counted by their owners, and
// archives that fail still reported loaded. The loads are served by hand
// (a resource manager without loading threads), so every step is a frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/core/sResource.h"
#include "game/common/cQelArchive.h"
#include "game/common/sExtArchiveManager.h"
#include "testing/TempTree.h"

namespace {

// Holds a real resource system and the manager under test. A frame is played in two halves:
// serveOne() finishes a queued load on this thread, then manager->update() notices it and may
// start the next one. Until both have run, a requested archive stays pending.
class ArchiveManager : public ::testing::Test {
protected:
    void SetUp() override {
        resources = new sResource();
        resources->setRootDirectory(tree.root().c_str());
    }
    void TearDown() override {
        // The manager goes first, while the resource system its archives came from still exists. A
        // test that has already deleted the resource system sets the pointer to null, and deleting
        // null does nothing.
        delete manager;
        delete resources;
    }

    // An empty archive file under the path.
    void writeArchive(const std::string& path) {
        // Nothing is added to the writer, so build() yields a valid archive without entries; the
        // tests only care that it loads.
        rArchiveWriter writer(rArchive::MAGIC_ARC);
        std::vector<u8> bytes;
        // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
        // test goes on.
        ASSERT_TRUE(writer.build(&bytes));
        // Resource names carry backslashes and no extension, files on disk the opposite:
        // "arch\\st\\a" becomes "nativeDX11/arch/st/a.arc".
        std::string file = "nativeDX11/" + path + ".arc";
        for (char& c : file)
            if (c == '\\') c = '/';
        ASSERT_TRUE(tree.write(file, std::string(bytes.begin(), bytes.end())));
    }
    // Serves the oldest queued load; false when nothing is queued.
    bool serveOne() {
        // Taking the request removes it from the queue, so each call serves one load. True means a
        // request was served, not that the load succeeded.
        cResource* queued = resources->takeLoadRequest();
        if (!queued) return false;
        resources->loadRequested(queued);
        return true;
    }
    // Names the archives not yet retired, including the one in flight, in the manager's own order.
    std::vector<std::string> pendingNames() const {
        std::vector<std::string> names;
        for (u32 i = 0; i < manager->getPendingCount(); ++i) names.push_back(manager->getPending(i)->mName);
        return names;
    }
    // The loaded list grows as archives are retired, so its order shows the order in which they
    // finished.
    std::vector<std::string> loadedNames() const {
        std::vector<std::string> names;
        for (u32 i = 0; i < manager->getLoadedCount(); ++i) names.push_back(manager->getLoaded(i)->mName);
        return names;
    }

    testing_fs::TempTree tree;
    sResource* resources = nullptr;
    // Made with the fixture and so before SetUp() creates the resource system; the manager needs
    // one only once update() starts a load.
    sExtArchiveManager* manager = new sExtArchiveManager;
};

// Archives a and b share the default priority 30, while c comes later with 60. The expected
// finishing order is a, c, b: c may overtake the waiting b, but not a, which is already in flight.
TEST_F(ArchiveManager, OneArchiveInFlightAtATimeHighestPriorityFirst) {
    for (const char* name : {"arch\\st\\a", "arch\\st\\b", "arch\\st\\c"}) writeArchive(name);
    const u32 a = manager->request("arch\\st\\a");
    const u32 b = manager->request("arch\\st\\b");
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    manager->update();  // a goes in flight
    // Requested only after the update that started a; one frame earlier, c would have been the
    // highest priority waiting and would have gone first.
    const u32 c = manager->request("arch\\st\\c", 60);
    ASSERT_NE(manager->find(a), nullptr);
    EXPECT_TRUE(manager->find(a)->mLoading);

    // While a loads, nothing else is queued, whatever its priority.
    for (int frame = 0; frame < 3; ++frame) manager->update();
    // The one queued load is still a, since nobody has served it. A second start would make the
    // length 2.
    EXPECT_EQ(resources->getLoadQueueLength(), 1u);
    EXPECT_FALSE(manager->isLoaded(a));

    // Serving completes the archive itself, but isLoaded() turns true only with the next update.
    // That same update also starts the next archive, so no frame is lost between two loads.
    ASSERT_TRUE(serveOne());
    manager->update();  // a is retired, c (60) goes before b
    EXPECT_TRUE(manager->isLoaded(a));
    EXPECT_TRUE(manager->find(c)->mLoading);
    EXPECT_FALSE(manager->find(b)->mLoading);
    ASSERT_TRUE(serveOne());
    manager->update();
    ASSERT_TRUE(serveOne());
    manager->update();
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"arch\\st\\a", "arch\\st\\c", "arch\\st\\b"}));
    // Being listed as loaded only says that the load has ended, so the archive's own state is
    // checked as well.
    EXPECT_TRUE(manager->getLoaded(0)->mpArchive->isLoaded());
}

// A failed load must count as finished, or a scene waiting for its list would wait forever. Code
// that uses the archive has to look at isFailed() itself.
TEST_F(ArchiveManager, AMissingArchiveIsLoadedOnceItHasFailedAndKeptUntilReleased) {
    const u32 missing = manager->request("arch\\st\\nowhere");
    manager->update();
    EXPECT_FALSE(manager->isLoaded(missing));
    // No file was written for this name. The request is still taken and served, so this returns
    // true although the load fails.
    ASSERT_TRUE(serveOne());
    manager->update();
    ASSERT_TRUE(manager->isLoaded(missing));
    // The pointer is good only while the entry exists. The release below removes the entry, so the
    // later checks go by number again.
    const sExtArchiveManager::cArchiveInfo* info = manager->find(missing);
    ASSERT_NE(info->mpArchive, nullptr);
    EXPECT_TRUE(info->mpArchive->isFailed());
    manager->release(missing);
    EXPECT_FALSE(manager->isLoaded(missing));
    EXPECT_EQ(manager->find(missing), nullptr);
}

// Follows the owner count of one entry: two requests make 2, the release while pending changes
// nothing, a third request makes 3, and three releases bring it to 0, where the archive goes.
TEST_F(ArchiveManager, OwnersShareAnEntryAndTheLastReleaseLetsItGo) {
    writeArchive("arch\\st\\chr_pc");
    const u32 first = manager->request("arch\\st\\chr_pc");
    // A name already known returns the existing number and adds an owner, so two requests give one
    // entry and one load.
    EXPECT_EQ(manager->request("arch\\st\\chr_pc", 60), first);  // the priority stays
    EXPECT_EQ(manager->find(first)->mPriority, 30u);
    EXPECT_EQ(manager->find(first)->mRefCount, 2u);

    manager->release(first);  // still pending: ignored
    EXPECT_EQ(manager->find(first)->mRefCount, 2u);
    manager->update();
    ASSERT_TRUE(serveOne());
    manager->update();
    ASSERT_TRUE(manager->isLoaded(first));

    // A loaded archive gains owners too.
    EXPECT_EQ(manager->request("arch\\st\\chr_pc"), first);
    manager->release(first);
    manager->release(first);
    // Two of the three owners have let go; the last one still holds the archive.
    EXPECT_TRUE(manager->isLoaded(first));
    manager->release(first);
    EXPECT_FALSE(manager->isLoaded(first));
    // Asks the resource system directly, to show that the archive itself is gone and not only the
    // manager's entry.
    EXPECT_EQ(resources->getResource(&rArchive::DTI, "arch\\st\\chr_pc", sResource::REQ_LOOKUP), nullptr);
    manager->release(first);  // gone: ignored
}

// Request number 0 is the answer to a refused name and never counts as loaded, so a caller can
// store it and ask about it like any other.
TEST_F(ArchiveManager, NumbersAndNamesAtTheEdges) {
    EXPECT_FALSE(manager->isLoaded(0));
    EXPECT_FALSE(manager->isLoaded(77));
    EXPECT_EQ(manager->request(nullptr), 0u);
    EXPECT_EQ(manager->request(""), 0u);
    // The longest name accepted has 63 characters; 64 is refused outright instead of being cut,
    // which could make two long names equal.
    EXPECT_EQ(manager->request(std::string(64, 'x').c_str()), 0u);
    EXPECT_NE(manager->request(std::string(63, 'x').c_str()), 0u);
    // Only the accepted name was counted: the three refused ones used up no number.
    EXPECT_EQ(manager->getRequestCount(), 1u);
    // Names are compared exactly.
    EXPECT_NE(manager->request("arch\\st\\A"), manager->request("arch\\st\\a"));

    // Without a resource system every archive finishes at once, one a frame.
    delete resources;
    // Cleared so that TearDown() does not delete the resource system a second time.
    resources = nullptr;
    // Three earlier names are still pending at priority 30. With 90 this one is taken first, so a
    // single update is enough to finish it.
    const u32 late = manager->request("arch\\st\\late", 90);
    manager->update();
    EXPECT_TRUE(manager->isLoaded(late));
    // A finished entry can therefore have no archive at all, and users must expect null here as
    // well as a failed archive.
    EXPECT_EQ(manager->find(late)->mpArchive, nullptr);

    // Numbers are handed out from 1 again after a reset.
    manager->resetRequestCount();
    EXPECT_EQ(manager->request("arch\\st\\new"), 1u);
}

// Two lists loaded together share their common archives through the manager's owner counts. The
// caller owns what createArchiveList() returns, and deleting a list gives back its requests.
TEST_F(ArchiveManager, ListsShareArchivesAndUnloadingOneKeepsTheOthersHeld) {
    cQelArchive* first = createArchiveList("cQelArchiveMiniGame1");
    cQelArchive* second = createArchiveList("cQelArchiveMiniGame2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isLoaded());  // never loaded: no entries
    first->load();
    second->load();
    EXPECT_EQ(first->getEntryCount(), first->getCount());
    // The second list has four archives and the first adds two of its own, which makes 6 entries;
    // whatever both name is entered once.
    EXPECT_EQ(manager->getPendingCount(), 6u);
    const u32 chr = first->getEntry(0)->mRequestNo;
    EXPECT_STREQ(first->getEntry(0)->mName, "arch\\st\\chr_pc");
    EXPECT_EQ(second->getEntry(0)->mRequestNo, chr);
    EXPECT_EQ(manager->find(chr)->mRefCount, 2u);

    EXPECT_FALSE(first->isLoaded());
    // The first frame has nothing to serve and only starts a load; each later frame retires one
    // archive and starts the next, so six archives take seven frames and 16 leaves room. No files
    // were written here: the loads fail and still finish.
    for (int frame = 0; frame < 16; ++frame) {
        serveOne();
        manager->update();
    }
    EXPECT_TRUE(first->isLoaded());
    EXPECT_TRUE(second->isLoaded());
    delete first;  // unloads
    EXPECT_TRUE(manager->isLoaded(chr));
    EXPECT_EQ(manager->find(chr)->mRefCount, 1u);
    // The first list's two own archives are gone, and the second list's four remain.
    EXPECT_EQ(manager->getLoadedCount(), 4u);
    second->unload();
    EXPECT_EQ(second->getEntryCount(), 0u);
    EXPECT_EQ(manager->getLoadedCount(), 0u);
    second->load();  // a list loads again after unloading
    EXPECT_EQ(manager->getPendingCount(), 4u);
    // Its archives are still pending here, and the manager ignores releases of pending entries;
    // they go with the manager in TearDown().
    delete second;
}

// Uses no fixture, so no manager exists and the lists can be checked as plain data: class name,
// number of entries, first and last name, and priority.
TEST(ArchiveLists, EveryListNamesItsArchivesWithTheirPriorities) {
    // One expected list. Where the count is 1, the first and last name are the same entry.
    struct Case {
        const char* mClass;
        u32 mCount;
        const char* mFirst;
        u32 mFirstPriority;
        const char* mLast;
    };
    const Case cases[] = {
        {"cQelArchiveSystem", 2, "arch\\st\\system", 60, "arch\\st\\view_ctrl"},
        {"cQelArchiveSatellite", 14, "arch\\st\\error", 60, "arch\\st\\emergency"},
        {"cQelArchiveMiniGame6", 4, "arch\\st\\chr_pc", 30, "arch\\st\\sound_minigame6"},
        {"cQelArchiveCash1", 4, "arch\\st\\chr_pc", 30, "arch\\st\\sound_cash1"},
        {"cQelArchiveDiceCommon", 4, "arch\\st\\chr_pc", 30, "arch\\st\\sound_dice"},
        {"cQelArchiveDiceMap1Area5", 2, "arch\\st\\chr_pc", 30, "arch\\st\\dice_map1_area5"},
        {"cQelArchiveJpWait", 2, "arch\\st\\jp_wait", 30, "arch\\st\\sound_jp_wait"},
        {"cQelArchiveLucky", 4, "arch\\st\\chr_pc", 30, "arch\\st\\sound_lucky"},
        {"cQelArchiveSystemCenter", 1, "arch\\ct\\system", 60, "arch\\ct\\system"},
        {"cQelArchiveCenter", 7, "arch\\ct\\wipe", 60, "arch\\ct\\sound_cmn"},
        {"cQelArchiveLuckyCenter", 3, "arch\\ct\\chr_pc", 30, "arch\\ct\\sound_lucky"},
        {"cQelArchiveNormalCenter", 3, "arch\\ct\\cmn_timer", 30, "arch\\ct\\roulette"},
        {"cQelArchiveRouletteCenter", 1, "arch\\ct\\roulette", 30, "arch\\ct\\roulette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mClass);
        cQelArchive* list = createArchiveList(c.mClass);
        ASSERT_NE(list, nullptr);
        list->load();  // no manager: nothing requested, nothing to wait for
        EXPECT_TRUE(list->isLoaded());
        // Stops this test on a wrong count, because the checks below index the entries up to
        // mCount - 1.
        ASSERT_EQ(list->getEntryCount(), c.mCount);
        EXPECT_EQ(list->getCount(), c.mCount);
        EXPECT_STREQ(list->getEntry(0)->mName, c.mFirst);
        EXPECT_EQ(list->getEntry(0)->mPriority, c.mFirstPriority);
        EXPECT_STREQ(list->getEntry(c.mCount - 1)->mName, c.mLast);
        // Number 0 shows that no request was made for the entry.
        EXPECT_EQ(list->getEntry(c.mCount - 1)->mRequestNo, 0u);
        delete list;
    }
    // The Satellite list's first three come first; the rest wait their turn.
    cQelArchive* satellite = createArchiveList("cQelArchiveSatellite");
    satellite->load();
    EXPECT_EQ(satellite->getEntry(2)->mPriority, 60u);
    EXPECT_EQ(satellite->getEntry(3)->mPriority, 30u);
    delete satellite;
    EXPECT_EQ(createArchiveList("cQelArchive"), nullptr);  // abstract
    EXPECT_EQ(createArchiveList("sExtArchiveManager"), nullptr);  // not a list
    EXPECT_EQ(createArchiveList("cQelArchiveNoSuchList"), nullptr);
}

}  // namespace
