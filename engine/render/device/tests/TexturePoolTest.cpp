// Pooled render targets in the shared-texture table, and device resets
// over the resume list.
#include <string>

#include "RenderFixture.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"

using namespace rendertest;

namespace {

class TexturePool : public RenderFixture {
protected:
    nDraw::Texture* pooled(const char* group, const char* name, u32 width = 64, u32 height = 32, u32 misc = 0) {
        return nDraw::Texture::createPooled(nDraw::Texture::PoolDesc{group, name, width, height, 1, 1, 7, 2, misc});
    }

    // A device reset as the render system runs it, at a new screen size.
    void resetTo(u32 width, u32 height) {
        render->releaseDeviceObjects();
        render->mScreenSize = {width, height};
        render->resume();
    }

    static TextureDesc descOf(const nDraw::Texture* t) {
        TextureDesc d;
        t->getHandle()->getDesc(&d);
        return d;
    }
};

}  // namespace

TEST_F(TexturePool, CompatibleTargetsOfTwoGroupsShareOneDeviceTexture) {
    nDraw::Texture* scene = pooled("scene", "colour");
    nDraw::Texture* filter = pooled("filter", "work");
    EXPECT_EQ(device->callCount(Call::CreateTexture2D), 1u);
    EXPECT_EQ(filter->getSource(), scene);
    EXPECT_EQ(filter->getHandle(), scene->getHandle());
    // Views of its own.
    ASSERT_EQ(filter->getViewCount(), 1u);
    EXPECT_NE(filter->getRenderTargetView(0), scene->getRenderTargetView(0));
    EXPECT_NE(filter->getRenderTargetView(0)->getHandle(), nullptr);
    EXPECT_EQ(render->getSharedTextureCount(), 2u);
    EXPECT_EQ(scene->getRefCount(), 3);  // its maker, the table and its sharer
    filter->release();
    scene->release();
    EXPECT_EQ(render->getSharedTextureCount(), 0u);
}

TEST_F(TexturePool, TargetsOfOneGroupNeverShareMemory) {
    nDraw::Texture* a = pooled("scene", "colour");
    nDraw::Texture* b = pooled("filter", "work");  // shares a
    nDraw::Texture* c = pooled("scene", "colour2");  // b uses a's memory: refused
    nDraw::Texture* again = pooled("scene", "colour");  // the same target: shared
    nDraw::Texture* other = pooled("filter", "other", 32, 32);  // not compatible
    EXPECT_EQ(b->getSource(), a);
    EXPECT_EQ(c->getSource(), nullptr);
    EXPECT_NE(c->getHandle(), a->getHandle());
    EXPECT_EQ(again->getSource(), a);
    EXPECT_EQ(other->getSource(), nullptr);
    EXPECT_EQ(device->callCount(Call::CreateTexture2D), 3u);
    // A third group takes the first compatible memory: nothing of it uses that yet.
    nDraw::Texture* d = pooled("post", "work");
    EXPECT_EQ(d->getSource(), a);
    for (nDraw::Texture* t : {d, other, again, c, b, a}) t->release();
    EXPECT_EQ(render->getSharedTextureCount(), 0u);
}

TEST_F(TexturePool, DroppingTheMakersReferenceLeavesTheTable) {
    runFrame();
    nDraw::Texture* t = pooled("scene", "colour");
    ASSERT_EQ(render->getSharedTextureCount(), 1u);
    EXPECT_EQ(t->getRefCount(), 2);
    t->release();
    EXPECT_EQ(render->getSharedTextureCount(), 0u);
    EXPECT_EQ(device->liveObjects(), 0u);  // never recorded: gone at once

    // One in use leaves the table now and goes after its frames.
    nDraw::Texture* used = pooled("scene", "colour");
    used->markUsed();
    used->release();
    EXPECT_EQ(render->getSharedTextureCount(), 0u);
    EXPECT_EQ(render->getDeferredCount(), 1u);
    EXPECT_GT(device->liveObjects(), 0u);
    runFrame();
    runFrame();
    EXPECT_EQ(render->getDeferredCount(), 0u);
    EXPECT_EQ(device->liveObjects(), 0u);
}

TEST_F(TexturePool, ScreenRelativeTargetsFollowTheScreenThroughAReset) {
    ASSERT_EQ(render->mScreenSize.w, 1280u);
    nDraw::Texture* a = pooled("scene", "half", 640, 360, nDraw::Texture::MISC_SCREEN_RELATIVE);
    nDraw::Texture* b = pooled("filter", "half", 640, 360, nDraw::Texture::MISC_SCREEN_RELATIVE);
    nDraw::Texture* fixed = new nDraw::Texture(640, 360, 1, 1, 7, 2, 0, nullptr, nullptr);
    ASSERT_EQ(b->getSource(), a);
    EXPECT_FLOAT_EQ(a->getWidthRate(), 0.5f);

    resetTo(1920, 1080);
    EXPECT_EQ(a->getWidth(), 960u);
    EXPECT_EQ(a->getHeight(), 540u);
    EXPECT_EQ(descOf(a).width, 960u);
    EXPECT_EQ(descOf(a).height, 540u);
    // Its sharer follows it onto the new device texture.
    EXPECT_EQ(b->getWidth(), 960u);
    EXPECT_EQ(b->getHandle(), a->getHandle());
    ASSERT_NE(b->getRenderTargetView(0), nullptr);
    EXPECT_EQ(b->getRenderTargetView(0)->getWidth(), 960u);
    EXPECT_EQ(b->getRenderTargetView(0)->getHeight(), 540u);
    EXPECT_FALSE(a->isResumePending());
    EXPECT_FALSE(b->isResumePending());
    // A target of fixed size is re-made as it was.
    EXPECT_EQ(descOf(fixed).width, 640u);
    EXPECT_NE(fixed->getRenderTargetView(0)->getHandle(), nullptr);

    resetTo(1280, 720);
    EXPECT_EQ(descOf(b).width, 640u);
    for (nDraw::Texture* t : {fixed, b, a}) t->release();
}

TEST_F(TexturePool, ASharerMadeBeforeItsSourceOnTheListStillFollowsIt) {
    // A plain texture sharing a pooled one; the pooled one is re-made first
    // whatever the order of the list.
    nDraw::Texture* early = new nDraw::Texture(64, 32, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* source = pooled("scene", "colour");
    nDraw::Texture* sharer = new nDraw::Texture(64, 32, 1, 1, 7, 2, 0, source, nullptr);
    ASSERT_EQ(sharer->getSource(), source);
    // Move the sharer ahead of its source on the list.
    early->release();
    render->removeResumeBuffer(source);
    ASSERT_TRUE(render->addResumeBuffer(source));
    ASSERT_EQ(render->getResumeBuffer(0), sharer);

    resetTo(1280, 720);
    EXPECT_NE(source->getHandle(), nullptr);
    EXPECT_EQ(sharer->getHandle(), source->getHandle());
    sharer->release();
    source->release();
}

TEST_F(TexturePool, AFullTableRefusesTheTargetWhichIsMadeOnItsOwn) {
    std::vector<nDraw::Texture*> made;
    std::vector<std::string> names;
    for (u32 i = 0; i < sRender::kSharedTextureTableSize; ++i) names.push_back("t" + std::to_string(i));
    for (const std::string& n : names) made.push_back(pooled("scene", n.c_str(), 4, 4));
    ASSERT_EQ(render->getSharedTextureCount(), sRender::kSharedTextureTableSize);
    device->clearLog();

    nDraw::Texture* extra = pooled("filter", "work", 4, 4);
    EXPECT_FALSE(extra->isPooled());
    EXPECT_EQ(extra->getSource(), nullptr);
    EXPECT_EQ(extra->getRefCount(), 1);
    EXPECT_EQ(device->callCount(Call::CreateTexture2D), 1u);
    EXPECT_EQ(render->getSharedTextureCount(), sRender::kSharedTextureTableSize);
    extra->release();

    // A place comes free when a target leaves.
    made.back()->release();
    made.pop_back();
    nDraw::Texture* next = pooled("filter", "work", 4, 4);
    EXPECT_TRUE(next->isPooled());
    EXPECT_EQ(next->getSource(), made.front());
    next->release();
    for (nDraw::Texture* t : made) t->release();
    EXPECT_EQ(render->getSharedTextureCount(), 0u);
}

TEST_F(TexturePool, AFullResumeListRefusesTheObject) {
    std::vector<nDraw::Buffer*> held;
    for (u32 i = 0; i < sRender::kResumeListSize; ++i) held.push_back(new nDraw::Buffer(nDraw::Buffer::USAGE_DYNAMIC));
    ASSERT_TRUE(held.back()->isResumeRegistered());
    nDraw::Buffer* refused = new nDraw::Buffer(nDraw::Buffer::USAGE_DEPTH_STENCIL);
    EXPECT_FALSE(refused->isResumeRegistered());
    EXPECT_EQ(render->getResumeCount(), sRender::kResumeListSize);
    // Its end takes nothing else off the list.
    refused->release();
    EXPECT_EQ(render->getResumeCount(), sRender::kResumeListSize);
    held.front()->release();
    nDraw::Buffer* later = new nDraw::Buffer(nDraw::Buffer::USAGE_RENDER_TARGET);
    EXPECT_TRUE(later->isResumeRegistered());
    later->release();
    for (size_t i = 1; i < held.size(); ++i) held[i]->release();
    EXPECT_EQ(render->getResumeCount(), 0u);
}
