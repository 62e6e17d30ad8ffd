// The sound content: the source's rules, and the built archives loaded the
// way the programs load them, with every request bank finding its waves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tools/sound_content/SoundContent.h"

using namespace sound_content;

TEST(SoundContent, SourceLinesAreCheckedAndNamed) {
    struct Case {
        const char* text;
        const char* error;  // part of the message, or null for a good source
    };
    const Case cases[] = {
        {"archive a\\b\nbank s\\x 3 440\n", nullptr},
        {"# only a comment\n", "no archive"},
        {"bank s\\x 3 440\n", "line 1: a bank before any archive"},
        {"archive a\nbank s\\x 0 440\n", "line 2"},
        {"archive a\nbank s\\x 3 10\n", "line 2"},
        {"archive a\nbank s\\x 3\n", "line 2"},
        {"archive a\nbank s\\x 3 440 extra\n", "line 2"},
        {"archive a b\n", "line 1"},
        {"archive a loose b\n", "line 1"},
        {"archive a\nbank sound\\a_path_that_leaves_no_room_for_its_tone_and_wave_bank_xy 3 440\n", "line 2"},
        {"archive a\nsong x\n", "unknown word \"song\""},
        {"music s\\m 2 220\n", "line 1: a music before any archive"},
        {"archive a\nmusic s\\m 0 220\n", "line 2"},
        {"archive a\nmusic s\\m 2 220 extra\n", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Archive> archives;
        std::string error;
        const bool ok = parse(c.text, &archives, &error);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    std::vector<Archive> archives;
    std::string error;
    ASSERT_TRUE(parse("archive a\\b # the first\nbank s\\x 3 440\nbank s\\y 1 880\narchive c\n", &archives, &error));
    ASSERT_EQ(archives.size(), 2u);
    EXPECT_EQ(archives[0].mPath, "a\\b");
    ASSERT_EQ(archives[0].mBanks.size(), 2u);
    EXPECT_EQ(archives[0].mBanks[1].mCount, 1u);
    EXPECT_EQ(archives[0].mBanks[1].mHertz, 880u);
    EXPECT_TRUE(archives[1].mBanks.empty());
}

TEST(SoundContent, MusicLinesBelongToTheirArchiveAndALooseArchiveWritesItsRequestsToo) {
    std::vector<Archive> archives;
    std::string error;
    ASSERT_TRUE(parse("archive a loose\nbank s\\x 3 440\nmusic s\\m 2 220\n", &archives, &error)) << error;
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_TRUE(archives[0].mLoose);
    ASSERT_EQ(archives[0].mMusic.size(), 1u);
    EXPECT_EQ(archives[0].mMusic[0].mCount, 2u);
    EXPECT_EQ(archives[0].mMusic[0].mHertz, 220u);
}

class BuiltSoundContent : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltSoundContent, EveryRequestLoadsFromItsArchiveWithItsWavesAndMusic) {
    std::ifstream in(GetParam());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Archive> archives;
    std::string error;
    ASSERT_TRUE(parse(text.str(), &archives, &error)) << error;

    sResource resources;
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    for (const Archive& a : archives) {
        SCOPED_TRACE(a.mPath);
        if (a.mLoose) {
            // Without the archive, each request loads from its own file.
            for (const Bank& b : a.mBanks) {
                cResource* r = resources.getResource(&rSoundRequest::DTI, b.mPath.c_str(), sResource::REQ_LOAD_NOW);
                ASSERT_NE(r, nullptr) << b.mPath;
                EXPECT_EQ(static_cast<rSoundRequest*>(r)->getRecordCount(), b.mCount);
                resources.releaseResource(r);
            }
            for (const Music& m : a.mMusic) {
                cResource* r =
                    resources.getResource(&rSoundStreamRequest::DTI, m.mPath.c_str(), sResource::REQ_LOAD_NOW);
                ASSERT_NE(r, nullptr) << m.mPath;
                EXPECT_EQ(static_cast<rSoundStreamRequest*>(r)->getRecordCount(), m.mCount);
                resources.releaseResource(r);
            }
        }
        cResource* arc = resources.getResource(&rArchive::DTI, a.mPath.c_str(), sResource::REQ_LOAD_NOW);
        ASSERT_NE(arc, nullptr);
        EXPECT_TRUE(arc->isLoaded());
        for (const Bank& b : a.mBanks) {
            SCOPED_TRACE(b.mPath);
            cResource* found = resources.getResource(&rSoundRequest::DTI, b.mPath.c_str(), sResource::REQ_LOOKUP);
            ASSERT_NE(found, nullptr);
            auto* request = static_cast<rSoundRequest*>(found);
            ASSERT_EQ(request->getRecordCount(), b.mCount);
            for (u32 n : {0u, b.mCount - 1}) {
                const rSoundRequest::Record* r = request->findRecord(n);
                ASSERT_NE(r, nullptr);
                rSoundBank* bank = request->getBank(r);
                ASSERT_NE(bank, nullptr);
                EXPECT_EQ(bank->getWaveCount(), 1u);
            }
            EXPECT_EQ(request->findRecord(b.mCount), nullptr);
            // Number 0 sounds the bank's own pitch, every other number a
            // key of its own within the next 24 numbers, so each effect
            // can be told apart from its neighbours by ear.
            EXPECT_EQ(request->findRecord(0)->getKey(), 60u);
            for (u32 n = 1; n < b.mCount; ++n) {
                const u32 key = request->findRecord(n)->getKey();
                EXPECT_NE(key, 60u) << n;
                EXPECT_GE(key, 48u) << n;
                EXPECT_LE(key, 72u) << n;
                if (n > 24) {
                    EXPECT_EQ(key, request->findRecord(n - 24)->getKey()) << n;
                }
                for (u32 m = n > 23 ? n - 23 : 1; m < n; ++m) {
                    EXPECT_NE(key, request->findRecord(m)->getKey()) << n << " and " << m;
                }
            }
            resources.releaseResource(found);
        }
        for (const Music& m : a.mMusic) {
            SCOPED_TRACE(m.mPath);
            cResource* found = resources.getResource(&rSoundStreamRequest::DTI, m.mPath.c_str(), sResource::REQ_LOOKUP);
            ASSERT_NE(found, nullptr);
            auto* request = static_cast<rSoundStreamRequest*>(found);
            ASSERT_EQ(request->getRecordCount(), m.mCount);
            ASSERT_NE(request->findRecord(m.mCount - 1), nullptr);
            EXPECT_EQ(request->findRecord(m.mCount), nullptr);
            ASSERT_NE(request->getSource(0), nullptr) << "the music's source loads on first use";
            EXPECT_TRUE(request->getSource(0)->isLoaded());
            resources.releaseResource(found);
        }
        resources.releaseResource(arc);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, BuiltSoundContent, ::testing::Values(QEL_SOUND_SOURCE, QEL_SOUND_CENTER_SOURCE));
