#include "engine/render/scene/sScene.h"

#include <cstring>

#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(sScene, cSystem, 0);

std::atomic<sScene*> sScene::sInstance{nullptr};

namespace {

const sApp::EnumValue kDetailValues[] = {{"HIGHEST", 0}, {"HIGH", 1},   {"MEDIUM", 2},
                                         {"LOW", 3},     {"LOWEST", 4}, {nullptr, 0}};
const sApp::EnumValue kMipLimitValues[] = {{"1", 0},  {"2", 1},  {"4", 2},   {"8", 3},   {"16", 4},
                                           {"32", 5}, {"64", 6}, {"128", 7}, {"256", 8}, {nullptr, 0}};

}  // namespace

sScene::sScene() {
    sInstance.store(this, std::memory_order_release);
    registerOptions();
}

void sScene::registerOptions() {
    sApp* app = sApp::getInstance();
    if (!app) return;
    auto accessor = [this](const char* name, VxProperty::GetFn get, VxProperty::SetFn set) {
        VxProperty p{};
        p.initAccessor(this, VX_TYPE_U32, name, get, set, 0, nullptr, nullptr);
        return p;
    };
    app->addEnumOption(sApp::GROUP_GRAPHICS,
                       accessor(
                           "TextureDetail",
                           [](VxObject* o, void* scratch, u32) -> const void* {
                               *static_cast<u32*>(scratch) = static_cast<sScene*>(o)->getTextureDetail(nullptr);
                               return scratch;
                           },
                           [](VxObject* o, const void* v, u32) {
                               static_cast<sScene*>(o)->setTextureDetail(*static_cast<const u32*>(v));
                           }),
                       kDetailValues, nullptr, nullptr, 1);
    app->addEnumOption(sApp::GROUP_GRAPHICS,
                       accessor(
                           "TextureMipLimite",
                           [](VxObject* o, void* scratch, u32) -> const void* {
                               *static_cast<u32*>(scratch) = static_cast<sScene*>(o)->getTextureMipLimite(nullptr);
                               return scratch;
                           },
                           [](VxObject* o, const void* v, u32) {
                               static_cast<sScene*>(o)->setTextureMipLimite(*static_cast<const u32*>(v));
                           }),
                       kMipLimitValues, nullptr, nullptr, 1);
}

void sScene::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &sScene::getTextureDetailValue, &sScene::setTextureDetail>(this, "TextureDetail");
    list->addAccessor<VX_TYPE_U32, &sScene::getTextureMipLimiteValue, &sScene::setTextureMipLimite>(this,
                                                                                                    "TextureMipLimite");
}

u32 sScene::getTextureDetail(const char*) const { return mTextureDetail.load(std::memory_order_relaxed); }

u32 sScene::getTextureMipLimite(const char*) const { return mTextureMipLimite.load(std::memory_order_relaxed); }

sScene::~sScene() {
    sScene* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sScene::clearFrameMarks() { std::memset(mFrameMarks, 0, sizeof mFrameMarks); }

void sScene::beginPaletteFrame() {
    mPaletteFrameOpen = true;
    ++mPaletteFrames;
}

void sScene::endPaletteFrame() { mPaletteFrameOpen = false; }

void sScene::setupSceneParams(cDraw*) {}
