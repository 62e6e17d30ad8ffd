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
        {"archive a\nbank sound\\a_path_that_leaves_no_room_for_its_tone_and_wave_bank_x 3 440\n", "line 2"},
        {"archive a\nsong x\n", "unknown word \"song\""},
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

TEST(SoundContent, EveryBuiltRequestBankLoadsFromItsArchiveWithItsWaves) {
    std::ifstream in(QEL_SOUND_SOURCE);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Archive> archives;
    std::string error;
    ASSERT_TRUE(parse(text.str(), &archives, &error)) << error;

    sResource resources;
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    for (const Archive& a : archives) {
        SCOPED_TRACE(a.mPath);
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
            resources.releaseResource(found);
        }
        resources.releaseResource(arc);
    }
}
