#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/rMaterial.h"

namespace {

bool loadInto(rMaterial* r, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&s) && r->postLoad();
}

}  // namespace

TEST(MaterialFile, FindsMaterialsByNameElseTheDefault) {
    rMaterialWriter w;
    w.add("skin", 3);
    w.add("cloth", 200);
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    rMaterial r;
    ASSERT_TRUE(loadInto(&r, bytes));
    EXPECT_EQ(r.getMaterialCount(), 2u);
    nDraw::Material* cloth = r.findMaterial("cloth");
    ASSERT_EQ(cloth, r.getMaterial(1));
    EXPECT_EQ(cloth->ID, 200u);
    EXPECT_EQ(r.findMaterial("skin")->ID, 3u);
    EXPECT_EQ(r.findMaterial("Skin"), rMaterial::getDefaultMaterial());
    EXPECT_EQ(r.findMaterial(nullptr), rMaterial::getDefaultMaterial());
    r.unload();
    EXPECT_EQ(r.findMaterial("skin"), rMaterial::getDefaultMaterial());
    EXPECT_EQ(r.getMaterial(0), nullptr);
    EXPECT_FALSE(w.build(&bytes) && (w.add("x", 256), w.build(&bytes)));
}

TEST(MaterialFile, RefusesDamagedFiles) {
    rMaterialWriter w;
    w.add("skin");
    std::vector<u8> good;
    ASSERT_TRUE(w.build(&good));
    const struct {
        const char* what;
        size_t at;
        u32 value;
    } cases[] = {
        {"magic", 0, 0x58585858u}, {"version", 4, 33}, {"material count", 8, 1000}, {"texture table", 12, 1000}};
    for (auto c : cases) {
        std::vector<u8> f = good;
        std::memcpy(f.data() + c.at, &c.value, 4);
        rMaterial r;
        EXPECT_FALSE(loadInto(&r, f)) << c.what;
        EXPECT_EQ(r.getMaterialCount(), 0u) << c.what;
    }
    rMaterial r;
    EXPECT_FALSE(loadInto(&r, std::vector<u8>(good.begin(), good.begin() + 20)));
}
