// Grass-wind sources build into animations that the grass-wind resource
// loads as written; a source with a mistake is refused naming its line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxCrc.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/scene/rGrassWind.h"
#include "tools/scene_content/GrassWindSource.h"

namespace grass_wind_source_test {

// Feeds small grass-wind sources, written as string literals, to the builder and checks both
// outcomes. A sound source must give bytes that rGrassWind loads and reports back with the written
// values; a faulty one must make the build fail with a message that starts with the faulty line.
// The bytes pass from builder to reader through a memory stream, so no file is involved.
bool loaded(const std::vector<u8>& bytes, rGrassWind* out) {
    // The cast is there because the stream takes a mutable pointer; it is opened for reading.
    VxMemoryStream s(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return out->load(&s);
}

TEST(GrassWindSource, BuildsTheAnimationItDescribes) {
    const std::string text = "class uGrassWindPoint\n"
                             "frames 60   # a second\n"
                             "priority 100\n"
                             "loop on\n"
                             "death off\n"
                             "track mAmplification 0.25 2.0\n"
                             "key 0 0.0\n"
                             "key 30 1.0\n"
                             "track mAttenuation 2 6\n";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(grasswindsource::build(text, &bytes, &error)) << error;
    rGrassWind w;
    ASSERT_TRUE(loaded(bytes, &w));
    // The class is stored as a number: the CRC of its name, started from all ones, with the top
    // bit cleared.
    EXPECT_EQ(w.mDTI, crc32("uGrassWindPoint", 0xffffffffu) & 0x7FFFFFFFu);
    EXPECT_EQ(w.mMaxFrame, 60u);
    EXPECT_EQ(w.mPriority, 100u);
    EXPECT_TRUE(w.mLoop);
    EXPECT_FALSE(w.mAutoDeath);
    ASSERT_EQ(w.getParamSetNum(), 2u);
    const rGrassWind::cParamSet* a = w.getParamSet(0);
    EXPECT_STREQ(a->mName.getText(), "mAmplification");
    EXPECT_FLOAT_EQ(a->mMin, 0.25f);
    EXPECT_FLOAT_EQ(a->mMax, 2.0f);
    EXPECT_FLOAT_EQ(a->evaluate(0.0f), 0.0f);
    // Frame 15 is halfway between the keys at 0 and 30, so 0.0 and 1.0 blend to 0.5. The result is
    // the key's own value, not one scaled into the track's 0.25 to 2.0.
    EXPECT_FLOAT_EQ(a->evaluate(15.0f), 0.5f);
    EXPECT_FLOAT_EQ(a->evaluate(30.0f), 1.0f);
    // A track without key records is kept, with a count of zero.
    EXPECT_EQ(w.getParamSet(1)->mParamNum, 0u);
}

TEST(GrassWindSource, MistakesAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        const char* line;
    } cases[] = {
        {"frames 0\n", "line 1"},
        {"frames 60\npriority 256\n", "line 2"},
        {"loop maybe\n", "line 1"},
        {"key 0 0.5\n", "line 1"},  // a key before any track
        {"track mPower 0 1\nkey 10 0.5\nkey 10 0.7\n", "line 3"},  // frames must rise
        {"track mPower 0 1\nkey 0 1.5\n", "line 2"},
        {"track mPower 0 1\nkey 40000 0.5\n", "line 2"},
        {"track mPower 0\n", "line 1"},
        {"track mPower 0 nan\n", "line 1"},
        {"frames 60 61\n", "line 1"},
        {"\nwhirl 3\n", "line 2"},
        {"track " + std::string(256, 'a') + " 0 1\n", "line 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(grasswindsource::build(k.text, &bytes, &error));
        // Searching back from position 0 can match only at the start, so this demands that the
        // message begins with the line.
        EXPECT_EQ(error.rfind(k.line, 0), 0u) << error;
    }
}

}  // namespace grass_wind_source_test
