/*
 * Builds archives in memory, writes them under a temporary native folder or wraps them in a
 * stream, and loads them through a resource manager. Tests then look up the members by path and
 * check content, quality, sizes and reference counts. Small resource classes defined here count
 * loads and destructions, which shows whether a refused archive entered anything and whether a
 * released one gave its members back. Each lookup adds a reference, so tests release what they
 * find before they judge the archive's own hold.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxCipher.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/core/sResource.h"
#include "engine/core/tests/ArchiveBytes.h"
#include "testing/TempTree.h"

namespace archive_test {

using namespace archive_bytes;

namespace {

// Compared with each other or with an earlier value to tell which blobs were loaded and destroyed;
// SetUp sets both back to zero.
std::atomic<int> gBlobLoads{0};
std::atomic<int> gBlobDeletes{0};

}  // namespace

// A member whose content is its bytes; content beginning with "bad" fails
// postLoad.
class rArcBlob : public cResource {
    VX_DTI_DECLARE(rArcBlob)

public:
    ~rArcBlob() override { ++gBlobDeletes; }
    const char* getExtension() const override { return "ablb"; }
    // Counted before reading, so a load that fails still shows. The string is sized from the
    // stream, and a short read makes the load fail.
    bool load(VxStream* stream) override {
        ++gBlobLoads;
        mData.assign(stream->getSize(), '\0');
        return stream->read(mData.data(), static_cast<u32>(mData.size())) == mData.size();
    }
    // Content shorter than three characters passes, as compare then sees only what is there: "s"
    // differs from "bad", while "bad member" is refused.
    bool postLoad() override { return mData.compare(0, 3, "bad") != 0; }
    std::string mData;
};

// An abstract resource class: no member can be of it.
class rArcAbstract : public cResource {
    VX_DTI_DECLARE(rArcAbstract)
};

VX_DTI_DEFINE(rArcBlob, cResource, 0);
// The abstract attribute is what the entry table check must refuse, although the class does derive
// from cResource.
VX_DTI_DEFINE(rArcAbstract, cResource, VxDTI::ATTR_ABSTRACT);

namespace {

// A stream over bytes that counts the reads reaching it.
class CountingStream : public VxMemoryStream {
public:
    // Opened for reading alone, because the bytes behind the const_cast belong to a const string.
    explicit CountingStream(const std::string& bytes)
        : VxMemoryStream(const_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), FLAG_READ) {}
    u32 read(void* buffer, u32 count) override {
        ++mReads;
        return VxMemoryStream::read(buffer, count);
    }
    // Reads at once through the base class, so the result is ready on return, and bypasses the
    // counting read() so that the two counters stay apart.
    u32 readAsync(void* buffer, u32 count) override {
        ++mAsyncReads;
        return VxMemoryStream::read(buffer, count);
    }
    int mReads = 0;
    int mAsyncReads = 0;
};

const u32 kBlob = rArcBlob::DTI.getId();
const u32 kArchive = rArchive::DTI.getId();

class ArchiveTest : public ::testing::Test {
protected:
    // A new manager for each test starts without resources from the one before. Its root is the
    // temporary tree, where loadArchive puts its files.
    void SetUp() override {
        mManager = new sResource();
        mManager->setRootDirectory(mTree.root().c_str());
        gBlobLoads = 0;
        gBlobDeletes = 0;
    }
    void TearDown() override {
        // The filter and the hook are static in rArchive and outlive the manager, so they are
        // cleared here, or the next test would load under them.
        rArchive::setEntryFilter(nullptr, nullptr);
        rArchive::setApprovalHook(nullptr);
        delete mManager;
    }

    // The archive file under the native folder, loaded at once.
    rArchive* loadArchive(const char* path, const std::string& bytes, u32 flags = sResource::REQ_LOAD_NOW) {
        // Path "pack" becomes nativeDX11/pack.arc, while the manager is asked for "pack" alone and
        // adds folder and extension itself. Using a path again overwrites its file, so tests
        // release the earlier archive first.
        EXPECT_TRUE(mTree.write("nativeDX11/" + std::string(path) + ".arc", bytes));
        return static_cast<rArchive*>(mManager->getResource(&rArchive::DTI, path, flags));
    }
    // Looks only among resources already entered and gives null otherwise, without loading. A
    // found blob carries one more reference, which the caller has to release.
    rArcBlob* findBlob(const char* path) {
        return static_cast<rArcBlob*>(mManager->getResource(&rArcBlob::DTI, path, sResource::REQ_LOOKUP));
    }

    testing_fs::TempTree mTree;
    sResource* mManager = nullptr;
};

// A short text, a long run that compresses well and noise that hardly does, with qualities 2, 3
// and 0. Their sizes add up to 12 + 5000 + 3000 = 8012 bytes.
std::vector<Member> threeMembers() {
    return {{"ui\\title", kBlob, "title screen", 2},
            {"ui\\logo", kBlob, std::string(5000, 'L'), 3},
            {"snd\\boot", kBlob, noise(3000, 7), 0}};
}

}  // namespace

// ---- Loading ----

TEST_F(ArchiveTest, ThreeMembersFromTheWriterAndByHand) {
    rArchiveWriter writer(rArchive::MAGIC_ARC);
    for (const Member& m : threeMembers()) {
        ASSERT_TRUE(
            writer.add(&rArcBlob::DTI, m.mPath.c_str(), m.mData.data(), static_cast<u32>(m.mData.size()), m.mQuality));
    }
    std::vector<u8> written;
    ASSERT_TRUE(writer.build(&written));
    const std::string byWriter(written.begin(), written.end());
    const std::string byHand = plainArchive(threeMembers());
    // Byte equality ties the writer to the hand-built layout, so a mistake shared by writer and
    // loader cannot pass unnoticed.
    EXPECT_EQ(byWriter, byHand);

    for (const std::string& bytes : {byWriter, byHand}) {
        rArchive* archive = loadArchive("pack", bytes);
        ASSERT_NE(archive, nullptr);
        EXPECT_TRUE(archive->isLoaded());
        EXPECT_EQ(archive->getResourceNum(), 3u);
        EXPECT_FALSE(archive->isEnciphered());
        u32 total = 0;
        for (const Member& m : threeMembers()) {
            rArcBlob* blob = findBlob(m.mPath.c_str());
            ASSERT_NE(blob, nullptr) << m.mPath;
            EXPECT_TRUE(blob->isLoaded());
            EXPECT_EQ(blob->mData, m.mData);
            EXPECT_EQ(blob->getSize(), m.mData.size());
            EXPECT_EQ(blob->getRefCount(), 2);  // the archive's and ours
            // The stored quality comes back unchanged because the archive is loaded at quality 2,
            // which shifts nothing.
            EXPECT_EQ(blob->getQuality(), m.mQuality);
            EXPECT_TRUE(blob->getAttr() & cResource::ATTR_FROM_STREAM);
            blob->release();
            total += static_cast<u32>(m.mData.size());
        }
        EXPECT_EQ(archive->getEntrySize(), total);
        EXPECT_EQ(archive->getLoadedSize(), total);
        EXPECT_EQ(archive->getTotalSize(), total);
        archive->release();
        // The archive gave its members back.
        EXPECT_EQ(findBlob("ui\\title"), nullptr);
        // Each pass loads three blobs and must destroy three, so the counts agree at 3 and then at
        // 6.
        EXPECT_EQ(gBlobDeletes, gBlobLoads);
    }
}

TEST_F(ArchiveTest, EmptyArchiveLoadsWithoutMembers) {
    rArchive* archive = loadArchive("empty", plainArchive({}));
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->isLoaded());
    EXPECT_EQ(archive->getResourceNum(), 0u);
    // An index at the member count gives null.
    EXPECT_EQ(archive->getResource(0), nullptr);
    archive->release();
}

// A reference archive holds keys and no data. A key whose resource is already entered gets a
// reference; any other leaves a null slot and does not fail the load.
TEST_F(ArchiveTest, ReferenceArchiveTakesKnownResourcesOnly) {
    cResource* known = mManager->getResource(&rArcBlob::DTI, "known", sResource::REQ_ENTRY);
    ASSERT_NE(known, nullptr);
    u64 knownKey = known->getID();
    u64 absentKey = 0;
    ASSERT_TRUE(sResource::makeKey(&rArcBlob::DTI, "absent", &absentKey));
    // Splits a 64-bit key into its low and high 32 bits, the low half first, as referenceArchive
    // expects.
    const auto half = [](u64 key) { return std::pair<u32, u32>(static_cast<u32>(key), static_cast<u32>(key >> 32)); };

    rArchive* none = loadArchive("none", referenceArchive({half(absentKey), half(absentKey + 1)}));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isLoaded());
    // The count is of keys in the table, not of resources found, so it is 2 although both slots
    // are null.
    EXPECT_EQ(none->getResourceNum(), 2u);
    EXPECT_EQ(none->getResource(0), nullptr);
    EXPECT_EQ(none->getResource(1), nullptr);

    rArchive* some = loadArchive("some", referenceArchive({half(absentKey), half(knownKey)}));
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(some->getResource(0), nullptr);
    EXPECT_EQ(some->getResource(1), known);
    // One reference is the test's and one is held by the archive "some"; releasing that archive
    // must drop only its own.
    EXPECT_EQ(known->getRefCount(), 2);
    some->release();
    EXPECT_EQ(known->getRefCount(), 1);

    // The writer's reference archives name the same keys.
    rArchiveWriter writer(rArchive::MAGIC_ARCS);
    ASSERT_TRUE(writer.addReference(&rArcBlob::DTI, "known"));
    std::vector<u8> written;
    ASSERT_TRUE(writer.build(&written));
    EXPECT_EQ(std::string(written.begin(), written.end()), referenceArchive({half(knownKey)}));
    none->release();
    known->release();
}

TEST_F(ArchiveTest, TotalSizeCountsAnInnerArchiveByItsMembers) {
    // Ten equal keys that match no resource: they give the inner archive a known size without
    // entering anything.
    std::vector<std::pair<u32, u32>> keys(10, {1, 2});
    const std::string inner = referenceArchive(keys);
    rArchive* archive = loadArchive("outer", plainArchive({{"refs", kArchive, inner}, {"blob", kBlob, "12345"}}));
    ASSERT_NE(archive, nullptr);
    // 88 agrees with an 8-byte header and ten 8-byte keys, and the blob adds 5, for 93 in all.
    EXPECT_EQ(archive->getTotalSize(), 88u + 5u);
    EXPECT_EQ(archive->getEntrySize(), inner.size() + 5u);

    VxPropertyList list;
    archive->registerProperties(&list);
    VxProperty* resources = list.findByName("Resources");
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->getAttr(), 0x00a3u);
    EXPECT_EQ(list.findByName("ResourceNum")->getAttr(), 0x0083u);
    EXPECT_EQ(list.findByName("TotalSize")->getAttr(), 0x0083u);
    EXPECT_EQ(list.findByName("mElapsedTime")->getAttr(), 0x0003u);
    archive->release();
}

// An archive can be a member of another. Loading the outer one loads the inner one from its
// decompressed bytes, which enters in\a and in\b under their own paths.
TEST_F(ArchiveTest, NestedArchiveEntersItsMembers) {
    const std::string inner = plainArchive({{"in\\a", kBlob, "inner a"}, {"in\\b", kBlob, std::string(300, 'b')}});
    rArchive* archive = loadArchive("nest", plainArchive({{"blob", kBlob, "outer"}, {"in\\pack", kArchive, inner}}));
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->isLoaded());
    rArcBlob* a = findBlob("in\\a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mData, "inner a");
    a->release();
    archive->release();
    EXPECT_EQ(findBlob("in\\a"), nullptr);  // the inner archive went with the outer one
}

TEST_F(ArchiveTest, MemberQuality) {
    struct Case {
        u32 entry, archive, member;
    } cases[] = {{7, 2, 4}, {0, 0, 0}, {3, 3, 4}, {2, 2, 2}, {1, 2, 1}, {0, 1, 0}};
    // Each row agrees with entry + archive - 2, held between 0 and 4: 3 and 3 give 4, 7 and 2 give
    // 7 and are cut to 4, 0 and 1 give -1 and are raised to 0.
    for (const Case& c : cases) {
        EXPECT_EQ(rArchive::memberQuality(c.entry, c.archive), c.member) << c.entry << " " << c.archive;
    }
    // Through a load: an archive requested with quality 1.
    rArchive* archive = loadArchive("q", plainArchive({{"q7", kBlob, "x", 7}, {"q2", kBlob, "y", 2}}),
                                    sResource::REQ_LOAD_NOW | sResource::REQ_QUALITY_1);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->getQuality(), 1u);
    rArcBlob* q7 = findBlob("q7");
    rArcBlob* q2 = findBlob("q2");
    ASSERT_TRUE(q7 && q2);
    // Entry 7 at archive quality 1 gives 6, cut to 4; entry 2 gives 1.
    EXPECT_EQ(q7->getQuality(), 4u);
    EXPECT_EQ(q2->getQuality(), 1u);
    q7->release();
    q2->release();
    archive->release();
}

TEST_F(ArchiveTest, EntryFilterRefusesMembers) {
    // Static because the filter is a plain function pointer and its lambda can capture nothing.
    // Being static, it keeps its content if the test runs again in one process, hence the clear.
    static std::vector<std::string> asked;
    asked.clear();
    int user = 0;
    rArchive::setEntryFilter(
        [](const char* archivePath, const VxDTI* dti, const char* entryPath, void*) {
            asked.push_back(std::string(archivePath) + "|" + dti->getName() + "|" + entryPath);
            return std::strcmp(entryPath, "no") != 0;
        },
        &user);
    rArchive* archive = loadArchive("filtered", plainArchive({{"yes", kBlob, "1"}, {"no", kBlob, "22"}}));
    ASSERT_NE(archive, nullptr);
    EXPECT_NE(archive->getResource(0), nullptr);
    // A refused member keeps its index as a null slot, so the indexes of the others do not move,
    // and the archive itself still loads.
    EXPECT_EQ(archive->getResource(1), nullptr);
    EXPECT_EQ(findBlob("no"), nullptr);
    EXPECT_EQ(archive->getLoadedSize(), 3u);  // refused members count as passed over
    EXPECT_EQ(asked, (std::vector<std::string>{"filtered|rArcBlob|yes", "filtered|rArcBlob|no"}));
    archive->release();
}

// Both members are tiny and lie in one block, so the second must come from data already read. A
// read per member would make the count 4.
TEST_F(ArchiveTest, MembersSharingABlockReadItOnce) {
    const std::string bytes = plainArchive({{"one", kBlob, "first"}, {"two", kBlob, "second"}});
    CountingStream stream(bytes);
    cResource* archive = mManager->createFromStream(&stream, &rArchive::DTI, "counted", 2);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(stream.mReads, 3);  // header, entry table, the one block
    EXPECT_EQ(stream.mAsyncReads, 0);
    archive->release();
}

TEST_F(ArchiveTest, MemberCrossingABlockContinuesInTheBlockReadAhead) {
    // 200 KB that do not compress: the data runs from block 0 into block 1.
    const std::string big = noise(200 * 1024, 3);
    // The tail begins in block 1, so it costs no read of its own: three plain reads and one
    // asynchronous read cover the whole archive.
    const std::string bytes = plainArchive({{"small", kBlob, "s"}, {"big", kBlob, big}, {"tail", kBlob, "t"}});
    CountingStream stream(bytes);
    cResource* archive = mManager->createFromStream(&stream, &rArchive::DTI, "crossing", 2);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(stream.mReads, 3);  // header, table, block 0
    EXPECT_EQ(stream.mAsyncReads, 1);  // block 1, read while block 0 inflated
    rArcBlob* blob = findBlob("big");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->mData, big);
    blob->release();
    archive->release();
}

// ---- Bad archives ----

TEST_F(ArchiveTest, BadEntryTablesFailBeforeAnythingIsEntered) {
    // Damage is confined to the header or the second entry, so the first stays valid in most
    // cases. Its absence after a failure shows that the table is checked as a whole before any
    // member is entered.
    const std::string good = plainArchive({{"first", kBlob, "first member"}, {"second", kBlob, "second member"}});
    // An 8-byte header and two 80-byte entries put the first data byte at 168, so tableEnd - 4
    // points into the second entry.
    const u32 tableEnd = 8 + 2 * 80;
    const u32 size = static_cast<u32>(good.size());
    const u32 secondOffset = readU32(good, entryAt(1) + kOffsetField);
    const u32 secondCompressed = readU32(good, entryAt(1) + kCompressedField);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    const auto patched = [&](size_t at, u32 value) {
        std::string b = good;
        patchU32(&b, at, value);
        return b;
    };
    const auto withPath = [&](const std::string& path) {
        std::string b = good;
        // Clears the 64-byte path field before copying, so a shorter path is followed by zeros. A
        // path of 64 characters fills the field and leaves no terminator.
        std::memset(b.data() + entryAt(1), 0, 64);
        std::memcpy(b.data() + entryAt(1), path.data(), path.size() < 64 ? path.size() : 64);
        return b;
    };
    cases.push_back({"short header", good.substr(0, 5)});
    cases.push_back({"wrong magic", patched(0, 0x00435242)});
    {
        std::string b = good;
        b[4] = 6;
        cases.push_back({"version 6", b});
    }
    {
        std::string b = good;
        // 8 + 100 * 80 = 8008 bytes of table, far more than this file holds.
        b[6] = 100;  // 100 entries do not fit the file
        cases.push_back({"table past the end", b});
    }
    // Ends 40 bytes into the second 80-byte entry.
    cases.push_back({"table cut short", good.substr(0, 8 + 80 + 40)});
    cases.push_back({"path without terminator", withPath(std::string(64, 'p'))});
    cases.push_back({"empty path", withPath("")});
    cases.push_back({"path leaving the folder", withPath("..\\..\\escape")});
    cases.push_back({"path with a drive", withPath("c:\\escape")});
    cases.push_back({"offset in the table", patched(entryAt(1) + kOffsetField, tableEnd - 4)});
    cases.push_back({"offset past the end", patched(entryAt(1) + kOffsetField, size + 1)});
    // Offset plus compressed size lands one byte past the end of the file, the smallest overrun
    // there is.
    cases.push_back({"data past the end", patched(entryAt(1) + kCompressedField, size - secondOffset + 1)});
    // The offset is 16 below 2^32, so a 32-bit sum with a compressed size of 16 or more wraps to a
    // small number that would look in range.
    cases.push_back({"offset wrapping", patched(entryAt(1) + kOffsetField, 0xFFFFFFF0u)});
    // Deflate expands by at most about 1032 to 1, so a stated size just above that bound can be
    // refused before memory is set aside for it.
    cases.push_back({"size no stream reaches", patched(entryAt(1) + kSizeField, secondCompressed * 1032 + 1)});
    cases.push_back({"unknown class", patched(entryAt(1) + kClassField, 0x12345678)});
    cases.push_back({"class that is no resource", patched(entryAt(1) + kClassField, VxMemoryStream::DTI.getId())});
    cases.push_back({"abstract class", patched(entryAt(1) + kClassField, rArcAbstract::DTI.getId())});
    {
        // The archive as its own member.
        std::string b = patched(entryAt(1) + kClassField, kArchive);
        std::memset(b.data() + entryAt(1), 0, 64);
        std::memcpy(b.data() + entryAt(1), "self", 4);
        cases.push_back({"itself as a member", b});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gBlobLoads = 0;
        EXPECT_EQ(loadArchive("self", c.bytes), nullptr);
        EXPECT_EQ(gBlobLoads, 0);
        EXPECT_EQ(findBlob("first"), nullptr);
        EXPECT_EQ(findBlob("second"), nullptr);
    }
    // No load was counted either, so the refusals came before any blob object existed.
    EXPECT_EQ(gBlobDeletes, 0);
    // The good one loads.
    rArchive* archive = loadArchive("self", good);
    ASSERT_NE(archive, nullptr);
    archive->release();
}

// These tables are valid, so the failure comes only once the second member is decompressed or
// finished. The archive must then undo what it entered without disturbing a member that another
// archive also holds.
TEST_F(ArchiveTest, MemberNotInflatingToItsSizeFailsTheArchive) {
    const std::string good = plainArchive({{"first", kBlob, "first member"}, {"second", kBlob, "second member"}});
    const u32 secondOffset = readU32(good, entryAt(1) + kOffsetField);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"stated one byte longer",
         [&] {
             std::string b = good;
             // "second member" has 13 bytes, so 14 and 12 miss by one either way. The plain number
             // also clears the quality held in the top three bits of the field.
             patchU32(&b, entryAt(1) + kSizeField, 14);
             return b;
         }()},
        {"stated one byte shorter",
         [&] {
             std::string b = good;
             patchU32(&b, entryAt(1) + kSizeField, 12);
             return b;
         }()},
        {"data damaged",
         [&] {
             std::string b = good;
             b[secondOffset + 4] = static_cast<char>(b[secondOffset + 4] ^ 0x55);
             return b;
         }()},
        {"data cut short",
         [&] {
             std::string b = good;
             // Takes 5 bytes off the compressed size, so the stream ends before it is complete
             // although the bytes are still in the file.
             patchU32(&b, entryAt(1) + kCompressedField, readU32(good, entryAt(1) + kCompressedField) - 5);
             return b;
         }()},
        {"postLoad refuses", plainArchive({{"first", kBlob, "first member"}, {"second", kBlob, "bad member"}})},
    };
    // A member that another holder has stays as it is.
    rArchive* holder = loadArchive("holder", plainArchive({{"first", kBlob, "first member"}}));
    ASSERT_NE(holder, nullptr);
    rArcBlob* held = findBlob("first");
    ASSERT_NE(held, nullptr);
    // Only the holder's reference remains, and it keeps the pointer valid for the comparisons in
    // the loop.
    held->release();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int deletes = gBlobDeletes;
        EXPECT_EQ(loadArchive("broken", c.bytes), nullptr);
        EXPECT_EQ(findBlob("second"), nullptr);
        // One deletion per case: the first member was already entered by the holder and is reused,
        // so the only new object is the second.
        EXPECT_EQ(gBlobDeletes, deletes + 1);  // the second member, gone with the archive
        rArcBlob* first = findBlob("first");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, held);
        EXPECT_TRUE(first->isLoaded());
        EXPECT_EQ(first->getRefCount(), 2);  // the holder's and ours
        first->release();
    }
    holder->release();
}

TEST_F(ArchiveTest, EncipheredArchiveNeedsAnApproval) {
    const std::string plain = plainArchive(threeMembers());
    // Everything after the header enciphered, block by block.
    std::string enciphered = plain;
    // Rounds the size up to whole 8-byte blocks, for example 13 to 16. As the header is 8 bytes
    // too, the part after it stays a multiple of 8.
    enciphered.resize((plain.size() + 7) / 8 * 8, '\0');
    // Turns the magic from ARC and a zero byte into ARCC. The header stays in the clear, so the
    // loader can tell that a key is needed.
    enciphered[3] = 'C';
    VxCipher cipher;
    cipher.setKey("archive key");
    ASSERT_TRUE(cipher.initialise());
    cipher.encipher(enciphered.data() + 8, enciphered.data() + 8, static_cast<u32>(enciphered.size() - 8));

    // No hook: refused and abandoned, nothing entered.
    rArchive* refused = loadArchive("secret", enciphered, sResource::REQ_QUEUE);
    ASSERT_NE(refused, nullptr);
    mManager->loadRequested(mManager->takeLoadRequest());
    EXPECT_TRUE(refused->isFailed());
    EXPECT_TRUE(refused->getState() & cResource::STATE_ABANDONED);
    EXPECT_EQ(gBlobLoads, 0);
    refused->release();

    // A hook that refuses, then one that gives the key.
    rArchive::setApprovalHook([](char*, u32, rArchive*) { return false; });
    EXPECT_EQ(loadArchive("secret", enciphered), nullptr);
    rArchive::setApprovalHook([](char* key, u32 size, rArchive*) {
        // The hook writes the key into a buffer of the given size; snprintf cuts a longer key and
        // always terminates it.
        std::snprintf(key, size, "%s", "archive key");
        return true;
    });
    rArchive* archive = loadArchive("secret", enciphered);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->isEnciphered());
    for (const Member& m : threeMembers()) {
        rArcBlob* blob = findBlob(m.mPath.c_str());
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(blob->mData, m.mData);
        blob->release();
    }
    archive->release();
}

TEST_F(ArchiveTest, AbandonedArchiveStopsBetweenMembers) {
    // An archive marked abandoned while it loads (the manager shutting
    // down) takes no further member.
    rArchive* archive = static_cast<rArchive*>(mManager->getResource(&rArchive::DTI, "stopping", sResource::REQ_ENTRY));
    ASSERT_NE(archive, nullptr);
    // Set before load() is called directly, so the archive finds the mark before its first member:
    // load fails, no blob is read and the member count stays 0.
    archive->addState(cResource::STATE_ABANDONED);
    const std::string bytes = plainArchive({{"one", kBlob, "1"}});
    VxMemoryStream stream(const_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(archive->load(&stream));
    EXPECT_EQ(gBlobLoads, 0);
    EXPECT_EQ(archive->getResourceNum(), 0u);
    archive->release();
}

// Classes are found by their registered names, including the nested ones with their scope, and
// must have the expected parent and no attributes.
TEST(rArchiveClassTest, RegisteredWhereTheClassTreeHasThem) {
    struct Row {
        const char* name;
        const VxDTI* parent;
    } rows[] = {{"rArchive", &cResource::DTI},
                {"rArchive::DecompressStream", &VxStream::DTI},
                {"sResource::DecompressStream", &VxStream::DTI}};
    for (const Row& row : rows) {
        const VxDTI* dti = VxDTI::findByName(row.name);
        ASSERT_NE(dti, nullptr) << row.name;
        EXPECT_EQ(dti->getParent(), row.parent) << row.name;
        EXPECT_EQ(dti->getAttr(), 0u) << row.name;
    }
    // Built without a manager, so extension and attribute come from the class itself.
    rArchive archive;
    EXPECT_STREQ(archive.getExtension(), "arc");
    EXPECT_EQ(archive.getAttr(), cResource::ATTR_NATIVE);
}

}  // namespace archive_test
