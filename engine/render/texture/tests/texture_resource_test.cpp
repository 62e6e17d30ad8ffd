// Texture resources: the header checks of both file kinds.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/texture/rTexture.h"

namespace {

std::string header(const char* magic, u32 a, u32 c) {
    std::string s(magic, 4);
    for (u32 w : {a, 0u, c})
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(w >> (8 * i)));
    return s;
}

bool loads(cResource& r, std::string bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

TEST(TextureResource, HeadersAreChecked) {
    rTexture tex;
    EXPECT_STREQ(tex.getExtension(), "tex");
    EXPECT_TRUE(loads(tex, header("TEX\0", 0, 0)));
    EXPECT_FALSE(loads(tex, header("TEZ\0", 0, 0)));
    EXPECT_FALSE(loads(tex, std::string("TEX\0", 4)));
    EXPECT_EQ(tex.getTexture(), nullptr);

    rRenderTargetTexture rt;
    EXPECT_STREQ(rt.getExtension(), "rtex");
    EXPECT_TRUE(rt.isKindOf(&rTexture::DTI));
    EXPECT_TRUE(loads(rt, header("RTX\0", 158 | (2u << 28), 1u << 30)));
    EXPECT_FALSE(loads(rt, header("RTX\0", 157 | (2u << 28), 1u << 30)));
    EXPECT_FALSE(loads(rt, header("RTX\0", 158 | (2u << 28), 0)));
    EXPECT_FALSE(loads(rt, header("TEX\0", 158, 1u << 30)));
}

}  // namespace
