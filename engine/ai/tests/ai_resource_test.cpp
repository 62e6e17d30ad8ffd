/*
 * Round-trips a small AI resource through the object writer and load(), then feeds load() damaged
 * copies of the same bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ai/rAI.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

namespace {

// An "ais" file made by the engine's object writer from a filled resource.
std::vector<u8> aisFile() {
    // Only slot 1 of the two is filled, so the file also carries an empty slot. The record and its
    // level are handed over to their owners and not deleted here.
    rAI source;
    source.mTaskPerformanceIndicator = 0.5f;
    source.resizeInfos(2);
    auto* info = new rAI::TaskPerformanceInfo();
    info->mDTIName = "cAIAStar";
    info->mAllowTime = 0.002f;
    info->resizeLODs(1);
    auto* lod = new rAI::TaskPerformanceInfo::LOD();
    lod->mOverloadManageType = 3;
    info->setLOD(lod, 0);
    source.setInfo(info, 1);
    VxMemoryStream stream;
    VxSerializer s;
    EXPECT_TRUE(s.setObjectCapacity(0x10000).saveBinary(&stream, rAI::kFormatId, &source, VxSerializer::MODE_ALL));
    const u8* data = stream.getBuffer();
    // The bytes are copied out because the buffer belongs to the local stream.
    return std::vector<u8>(data, data + stream.tell());
}

bool load(rAI& r, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&stream);
}

}  // namespace

TEST(AIResource, LoadsRecordsAndLevels) {
    rAI r;
    EXPECT_STREQ(r.getExtension(), "ais");
    ASSERT_TRUE(load(r, aisFile()));
    EXPECT_EQ(r.mTaskPerformanceIndicator, 0.5f);
    ASSERT_EQ(r.getInfoCount(), 2u);
    // The empty slot comes back as null rather than as a default record.
    EXPECT_EQ(r.getInfo(0), nullptr);
    auto* info = static_cast<rAI::TaskPerformanceInfo*>(r.getInfo(1));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->mDTIName.getText(), "cAIAStar");
    EXPECT_EQ(info->mAllowTime, 0.002f);
    ASSERT_EQ(info->getLODCount(), 1u);
    EXPECT_EQ(static_cast<rAI::TaskPerformanceInfo::LOD*>(info->getLOD(0))->mOverloadManageType, 3u);
    EXPECT_EQ(info->getLOD(1), nullptr);
    EXPECT_EQ(r.getInfo(2), nullptr);
    // Resizing to 0 deletes the old records and succeeds.
    EXPECT_TRUE(info->resizeLODs(0));
    EXPECT_EQ(info->getLODCount(), 0u);
    EXPECT_FALSE(r.save(nullptr));
    // info points to a record held by r, so it must not be used from here on.
    r.unload();
    EXPECT_EQ(r.getInfoCount(), 0u);
}

TEST(AIResource, BrokenFilesFailToLoad) {
    const std::vector<u8> good = aisFile();
    std::vector<std::vector<u8>> broken;
    broken.push_back({});
    broken.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<u8> magic = good;
    magic[0] ^= 0xFF;
    broken.push_back(magic);
    // Every single byte flipped in turn: no crash, no runaway allocation.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<u8> b = good;
        b[i] ^= 0xA5;
        rAI r;
        // The result is not checked: a flip inside a stored value, such as the indicator, can
        // still leave a well-formed file.
        load(r, b);
    }
    for (const auto& b : broken) {
        rAI r;
        // An empty file, one cut in half and one with a changed first byte must all be refused.
        EXPECT_FALSE(load(r, b));
    }
    rAI r;
    // The limit itself is already too many, and a refused resize leaves the array empty.
    EXPECT_FALSE(r.resizeInfos(rAI::kMaxElements));
    EXPECT_EQ(r.getInfoCount(), 0u);
}
