// The joint-matrix palette: three float textures of 768 x 64 texels
// (current, previous, spare), a row of 256 matrices in 32 blocks of 8.
// The current one is mapped from frame begin to frame end; the frame's
// final rows are also copied into frame memory, where the constant-data
// runs bound for the frame's draws point, so that they stay readable until
// the frame's list has run.

#include <cstring>

#include "engine/app/sMain.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"

namespace {

constexpr u32 kFormatRGBA32F = 1;
constexpr u32 kMapWrite = 3;
constexpr u32 kPaletteHeight = 64;

struct Run {
    u32 row, first, count;
};

// A handle's run, false for none or one that would reach past the palette.
bool decode(u32 handle, Run* run) {
    if (handle == sScene::kPaletteNone) return false;
    run->row = handle & 0xFFFu;
    run->first = (handle >> 12) & 0xFFFu;
    run->count = handle >> 24;
    return run->row < sScene::kPaletteRows && run->first < 32 && run->count <= 32 && run->first + run->count <= 32;
}

bool framePaused() {
    const sMain* main = sMain::getInstance();
    const auto cameraPaused = nRenderHooks::cameras().paused;
    return (main && main->isFramePaused()) || (cameraPaused && cameraPaused());
}

}  // namespace

void sScene::createPalette() {
    for (nDraw::Texture*& t : mpPalette)
        t = new nDraw::Texture(kPaletteWidth, kPaletteHeight, 1, 1, kFormatRGBA32F, nDraw::Buffer::USAGE_READBACK, 0,
                               nullptr, nullptr);
}

void sScene::releasePalette() {
    if (mpPaletteMapped && mpPalette[0]) mpPalette[0]->unmap(0);
    mpPaletteMapped = nullptr;
    for (nDraw::Texture*& t : mpPalette) {
        if (t) t->release();
        t = nullptr;
    }
}

void sScene::beginPaletteFrame() {
    if (mpPaletteMapped) return;
    mPaletteFrameOpen = true;
    ++mPaletteFrames;
    if (framePaused()) {
        std::swap(mpPalette[0], mpPalette[2]);
    } else {
        nDraw::Texture* spare = mpPalette[2];
        mpPalette[2] = mpPalette[1];
        mpPalette[1] = mpPalette[0];
        mpPalette[0] = spare;
    }
    u32 rows = 0;
    for (u32 r = 0; r < kPaletteRows; ++r)
        if (mPaletteMasks[r]) rows = r + 1;
    mPaletteRows = 0;
    if (rows > 0 && mpPalette[0]) {
        const nDraw::Texture::Box box{0, 0, kPaletteWidth, rows};
        const nDraw::Texture::Mapped m = mpPalette[0]->map(0, kMapWrite, &box);
        mpPaletteMapped = static_cast<u8*>(m.data);
        mPalettePitch = m.data ? m.rowPitch : 0;
        if (mpPaletteMapped) mPaletteRows = rows;
    } else {
        mpPaletteMapped = nullptr;
        mPalettePitch = 0;
    }
    // This frame's copies in frame memory: the rows the frame writes, and
    // the last frame's final rows (still in the other parity's memory,
    // which only the frame after this one reuses) for the previous-frame
    // runs.
    sRender* render = sRender::getInstance();
    const bool lastFrame =
        render && render->getFrameCounter() == mPaletteCopyFrame + 1 && render->isFrameMemory(mpPaletteFrameCopy);
    const u8* last = lastFrame ? mpPaletteFrameCopy : nullptr;
    const u32 lastRows = mPaletteFrameCopyRows;
    mpPaletteFrameCopy = mpPalettePreviousCopy = nullptr;
    mPaletteFrameCopyRows = mPalettePreviousRows = 0;
    if (render) mPaletteCopyFrame = render->getFrameCounter();
    if (render && mpPaletteMapped) {
        mpPaletteFrameCopy = static_cast<u8*>(render->allocFrameMemory(mPaletteRows * kPaletteRowBytes));
        if (mpPaletteFrameCopy) mPaletteFrameCopyRows = mPaletteRows;
        if (last && lastRows) {
            mpPalettePreviousCopy = static_cast<u8*>(render->allocFrameMemory(lastRows * kPaletteRowBytes));
            if (mpPalettePreviousCopy) {
                std::memcpy(mpPalettePreviousCopy, last, static_cast<size_t>(lastRows) * kPaletteRowBytes);
                mPalettePreviousRows = lastRows;
            }
        }
    }
    clearFrameMarks();
}

void sScene::endPaletteFrame() {
    mPaletteFrameOpen = false;
    if (!mpPaletteMapped) {
        // No rows this frame: nothing for the next frame's previous runs.
        mpPaletteFrameCopy = nullptr;
        mPaletteFrameCopyRows = 0;
        return;
    }
    const auto prevFrameBlend = nRenderHooks::cameras().prevFrameBlend;
    const f32 f = prevFrameBlend ? prevFrameBlend() : 0.0f;
    if (f > 0.0f && mpPalette[1]) {
        const nDraw::Texture::Mapped previous = mpPalette[1]->map(0, kMapWrite, nullptr);
        if (previous.data) {
            for (u32 r = 0; r < mPaletteRows; ++r) {
                if (!mPaletteMasks[r]) continue;
                auto* cur = reinterpret_cast<f32*>(mpPaletteMapped + r * mPalettePitch);
                const auto* prev =
                    reinterpret_cast<const f32*>(static_cast<const u8*>(previous.data) + r * previous.rowPitch);
                for (u32 k = 0; k < kPaletteWidth * 4; ++k) cur[k] = prev[k] * f + cur[k] * (1.0f - f);
            }
            mpPalette[1]->unmap(0);
        }
    }
    // The final rows for the frame's constant-data runs and the next frame.
    for (u32 r = 0; mpPaletteFrameCopy && r < mPaletteFrameCopyRows; ++r)
        std::memcpy(mpPaletteFrameCopy + static_cast<size_t>(r) * kPaletteRowBytes,
                    mpPaletteMapped + static_cast<size_t>(r) * mPalettePitch, kPaletteRowBytes);
    mpPalette[0]->unmap(0);
    mpPaletteMapped = nullptr;
    mPalettePitch = 0;
}

f32* sScene::getPaletteAddress(u32 handle) const {
    Run run;
    if (!mpPaletteMapped || !decode(handle, &run) || run.row >= mPaletteRows) return nullptr;
    return reinterpret_cast<f32*>(mpPaletteMapped + static_cast<size_t>(run.row) * mPalettePitch +
                                  run.first * kPaletteBlockBytes);
}

void sScene::bindPalette(cDraw* draw, u32 handle) const {
    Run run;
    if (!draw || !decode(handle, &run)) return;
    draw->bindTexture(OBJ_PALETTE, mpPalette[0]);
    draw->bindTexture(OBJ_PALETTE_PREVIOUS, mpPalette[1]);
    if (f32* block = draw->writeConstantBlock(OBJ_PALETTE_COORD)) {
        block[0] = 0.00390625f;
        block[1] = static_cast<f32>(run.first * 8) * 0.00390625f;
        block[2] = static_cast<f32>(run.row) * 0.015625f;
    }
    if (run.count > 10) return;
    const uintptr_t n = (24u * run.count + 15u) >> 4;
    auto bindRun = [draw, n](u32 index, const u8* rows, const Run& r) {
        const uintptr_t value = reinterpret_cast<uintptr_t>(rows + static_cast<size_t>(r.row) * kPaletteRowBytes +
                                                            r.first * kPaletteBlockBytes) |
            n;
        const cDraw::Binding& b = draw->getBinding(index);
        if ((b.mValue & ~static_cast<uintptr_t>(15)) == (value & ~static_cast<uintptr_t>(15))) return;
        draw->setBoundValue(index, value);
    };
    if (mpPaletteMapped && mpPaletteFrameCopy && run.row < mPaletteRows) {
        bindRun(OBJ_PALETTE_RUN, mpPaletteFrameCopy, run);
        bindRun(OBJ_PALETTE_RUN_SECOND, mpPaletteFrameCopy, run);
    }
    if (mpPalettePreviousCopy && run.row < mPalettePreviousRows)
        bindRun(OBJ_PALETTE_PREVIOUS_RUN, mpPalettePreviousCopy, run);
}
