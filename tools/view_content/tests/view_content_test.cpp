// The built view archive loads through the resource manager, and every
// target comes back at its size as a render target.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"
#include "tools/view_content/ViewContent.h"

TEST(ViewContent, TheArchiveHoldsEveryTargetAtItsSize) {
    sResource resources;
    // The root is the directory holding the built file, and the archive's resource path is looked
    // up under it.
    resources.setRootDirectory(std::filesystem::path(QEL_VIEW_NATIVE).parent_path().c_str());
    cResource* arc = resources.getResource(&rArchive::DTI, "arch\\st\\view_ctrl", sResource::REQ_LOAD_NOW);
    ASSERT_NE(arc, nullptr);
    ASSERT_TRUE(arc->isLoaded());
    for (const view_content::Target& t : view_content::targets()) {
        SCOPED_TRACE(t.mPath);
        // Only a lookup: the target must already be there from loading the archive, which is why
        // the archive is requested first and held throughout the loop.
        cResource* r = resources.getResource(&rRenderTargetTexture::DTI, t.mPath, sResource::REQ_LOOKUP);
        ASSERT_NE(r, nullptr);
        // The cast relies on the lookup having been made with this class's DTI.
        auto* texture = static_cast<rRenderTargetTexture*>(r);
        EXPECT_TRUE(texture->isLoaded());
        EXPECT_EQ(texture->getWidth(), t.mWidth);
        EXPECT_EQ(texture->getHeight(), t.mHeight);
        resources.releaseResource(r);
    }
    resources.releaseResource(arc);
}
