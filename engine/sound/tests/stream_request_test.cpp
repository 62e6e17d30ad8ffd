/*
 * Builds stream request files in memory, loads them through a resource manager rooted in a
 * temporary tree, and checks which sources are loaded at once and which wait. A request passes
 * only if both load and postLoad succeed, and Tree::load joins the two and hands the caller a
 * request to release. The tests cover a good request with an immediate and a deferred source, a
 * set of files that must be refused, and a save whose output is loaded again and compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/sound/cSoundSngwWriter.h"
#include "engine/sound/rSoundSourceOggVorbis.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/tests/SoundFiles.h"
#include "testing/TempTree.h"

namespace stream_request_test {

using namespace sound_files;

namespace {

// Encodes a sine as a two-channel sound file and returns its bytes as a string, the form in which
// Tree hands them to TempTree::write. The loop comments end at 900, so frames has to stay above
// that for the loop to lie inside the music; the callers use 1000 and 2000.
std::string music(u32 frames) {
    cSoundSngwWriter::Desc d;
    d.mComments = {"Ver=0001", "LoopStart=100", "LoopEnd=900"};
    std::vector<s16> pcm(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<s16>(5000.0 * std::sin(0.03 * static_cast<double>(i)));
    std::vector<u8> out;
    EXPECT_TRUE(cSoundSngwWriter::write(d, pcm.data(), frames, &out));
    return std::string(out.begin(), out.end());
}

StreamSourceDesc ogg(const char* path) {
    StreamSourceDesc s;
    s.mPath = path;
    s.mClassId = rSoundSourceOggVorbis::DTI.getId();
    s.mValues[1] = 1000;
    return s;
}

// A resource tree with two pieces of music and a manager over it.
struct Tree {
    testing_fs::TempTree tree;
    // Declared after tree and therefore destroyed before it, so the manager never outlives the
    // directory object that its root path came from.
    sResource manager;
    Tree() {
        manager.setRootDirectory(tree.root().c_str());
        EXPECT_TRUE(tree.write("nativeDX11/bgm/a.sngw", music(1000)));
        EXPECT_TRUE(tree.write("nativeDX11/bgm/b.sngw", music(2000)));
    }
    // Returns a request the caller must release, or null after releasing it here. The stream and
    // the copied bytes live only until this returns, which is why postLoad also runs inside.
    rSoundStreamRequest* load(const std::vector<u8>& bytes) {
        auto* r = new rSoundStreamRequest;
        std::vector<u8> copy = bytes;
        VxMemoryStream m(copy.data(), static_cast<u32>(copy.size()), VxMemoryStream::FLAG_READ);
        if (!r->load(&m) || !r->postLoad()) {
            EXPECT_EQ(r->getRecordCount(), 0u) << "a failed load leaves the request empty";
            EXPECT_EQ(r->getSourceCount(), 0u);
            r->release();
            return nullptr;
        }
        return r;
    }
};

}  // namespace

TEST(SoundStreamRequest, KindZeroSourcesLoadWithTheRequestKindOneOnFirstUse) {
    Tree t;
    std::vector<StreamRecordDesc> records = {StreamRecordDesc(3, 0, 0), StreamRecordDesc(7, 1, 1),
                                             StreamRecordDesc(8, 1, 1)};
    // Records 7 and 8 both name source 1, but only record 7 gets load mode 2. The flags checked
    // further down therefore show which of the two was used.
    records[1].set(96, 2, 4);  // load mode 2
    records[0].set(68, 1500, 4).setF(36, -6.0f);
    rSoundStreamRequest* r = t.load(streamRequestBytes({ogg("bgm\\a"), ogg("bgm\\b")}, records));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getSourceCount(), 2u);
    const rSoundStreamRequest::Record* rec = r->findRecord(3);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->getFadeTime(), 1500u);
    EXPECT_FLOAT_EQ(rec->getVolumeDb(), -6.0f);
    EXPECT_EQ(r->findRecord(4), nullptr);
    // The u suffix selects the overload that takes an index; a plain 0 would convert equally well
    // to a null record pointer and be ambiguous.
    EXPECT_EQ(r->getSourceEntry(rec), r->getSourceEntry(0u));
    const rSoundStreamRequest::Source* a = r->getSourceEntry(0u);
    ASSERT_NE(a->mpResource, nullptr) << "kind 0: requested with the request";
    EXPECT_TRUE(a->mpResource->isLoaded());
    EXPECT_EQ(a->mLoadFlags, sResource::REQ_LOAD_NOW);
    EXPECT_EQ(a->mSamples, 1000u);

    // Kind 1 is not asked for until it plays; then with its load variant.
    const rSoundStreamRequest::Source* b = r->getSourceEntry(1u);
    EXPECT_EQ(b->mpResource, nullptr);
    EXPECT_EQ(b->mLoadFlags, 0x105u) << "the first record naming the source decides";
    // A lookup in the manager itself shows that the file was not loaded at all, not merely left
    // out of the request's entry. It has to come before getSource(1), which loads it.
    EXPECT_EQ(t.manager.getResource(&rSoundSourceOggVorbis::DTI, "bgm\\b", sResource::REQ_LOOKUP), nullptr);
    rSoundSource* got = r->getSource(1);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->isLoaded());
    EXPECT_EQ(got->getSamples(), 2000u);
    EXPECT_EQ(r->getSource(1), got) << "kept for later plays";
    r->release();
}

TEST(SoundStreamRequest, FilesThatCannotPlayAreRefused) {
    Tree t;
    // Used below with kind 1, whose file is not requested during load, so the refusal comes from
    // the length of the path and not from a missing file.
    const std::string longPath(259, 'x');
    StreamSourceDesc notSound = ogg("bgm\\a");
    // The id of a class that exists but is not a sound source, while the path still names a real
    // file, so only the class can be the reason for refusal.
    notSound.mClassId = rSoundStreamRequest::DTI.getId();
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"a source no record names", streamRequestBytes({ogg("bgm\\a"), ogg("bgm\\b")}, {StreamRecordDesc(1, 0)})},
        {"a record naming no source", streamRequestBytes({ogg("bgm\\a")}, {StreamRecordDesc(1, 2)})},
        {"a path of 259 characters", streamRequestBytes({ogg(longPath.c_str())}, {StreamRecordDesc(1, 0, 1)})},
        {"a kind-0 source that is missing", streamRequestBytes({ogg("bgm\\none")}, {StreamRecordDesc(1, 0)})},
        {"a kind-0 source of a class that is no sound", streamRequestBytes({notSound}, {StreamRecordDesc(1, 0)})},
        {"no sources", streamRequestBytes({}, {})},
        {"a shape index past table A", streamRequestBytes({ogg("bgm\\a")}, {StreamRecordDesc(1, 0).set(128, 0, 4)})},
    };
    for (const Case& c : cases) EXPECT_EQ(t.load(c.bytes), nullptr) << c.what;

    std::vector<u8> good = streamRequestBytes({ogg("bgm\\a")}, {StreamRecordDesc(1, 0)});
    // Cut 0 is an empty file, cut 4 ends just before the version byte changed below, and the last
    // one loses only the final three bytes.
    for (size_t cut : {size_t{0}, size_t{4}, size_t{55}, size_t{100}, good.size() - 3}) {
        std::vector<u8> shortFile(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(t.load(shortFile), nullptr) << cut;
    }
    std::vector<u8> version = good;
    version[4] = 3;
    EXPECT_EQ(t.load(version), nullptr);
    // Like the version case, this differs from good in a single byte, so nothing else can cause
    // the refusal.
    std::vector<u8> sourceTable = good;
    sourceTable[32] = 60;
    EXPECT_EQ(t.load(sourceTable), nullptr);

    // A kind-1 source whose file is missing loads, and does not start.
    rSoundStreamRequest* r = t.load(streamRequestBytes({ogg("bgm\\none")}, {StreamRecordDesc(1, 0, 1)}));
    ASSERT_NE(r, nullptr);
    // The deferred load happens in this call, so a missing file shows up here as null and anyone
    // starting a kind-1 source has to check for it.
    EXPECT_EQ(r->getSource(0), nullptr);
    r->release();
}

TEST(SoundStreamRequest, SaveWritesWhatLoadReads) {
    Tree t;
    Tables tables;
    // Each table gets at least one row. Record 2 points at row 0 of table A through offset 128,
    // while record 9 leaves that offset alone and so has no shape. The two rows of B differ in
    // their last field, 0 against 0xFFFFFFFF, to cover both a link and kNone.
    tables.d = {{5, 6}};
    tables.c = {{1, 2, 3, 0}};
    tables.b = {{1, 2, 3, 4, 5, 6, 0}, {7, 8, 9, 10, 11, 12, 0xFFFFFFFF}};
    tables.a = {{1, 2, 0}};
    std::vector<StreamRecordDesc> records = {StreamRecordDesc(2, 0).set(128, 0, 4), StreamRecordDesc(9, 1, 1)};
    rSoundStreamRequest* r = t.load(streamRequestBytes({ogg("bgm\\a"), ogg("bgm\\b")}, records, tables));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->getShape(r->findRecord(2)), nullptr);
    EXPECT_EQ(r->getShape(r->findRecord(2))->mCount, 2u);
    EXPECT_EQ(r->getShape(r->findRecord(9)), nullptr);

    std::vector<u8> saved(8192);
    VxMemoryStream out(saved.data(), static_cast<u32>(saved.size()), VxMemoryStream::FLAG_WRITE);
    ASSERT_TRUE(r->save(&out));
    // The stream wrote straight into this vector, so it is trimmed only after save, and the second
    // load sees just the bytes written.
    saved.resize(out.tell());
    rSoundStreamRequest* again = t.load(saved);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->getRecordCount(), 2u);
    // Comparing all 140 raw bytes also covers record fields that have no accessor in this test.
    for (u32 i = 0; i < 2; ++i)
        EXPECT_EQ(std::vector<u8>(again->getRecord(i)->mRaw, again->getRecord(i)->mRaw + 140),
                  std::vector<u8>(r->getRecord(i)->mRaw, r->getRecord(i)->mRaw + 140));
    EXPECT_EQ(again->getSourceEntry(1u)->mPath, "bgm\\b");
    EXPECT_EQ(again->getTables().mB[1].mC, rSoundStreamRequest::kNone);
    EXPECT_EQ(again->getTables().mD[0].mValue[1], 6u);
    r->release();
    again->release();
}

}  // namespace stream_request_test
