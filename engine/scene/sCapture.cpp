/*
 * Runs a capture from one counter that update raises once per call. startCapture fixes the sizes
 * and the sub-frame count, saves the settings it changes and creates the accumulation. update sets
 * the camera for one sub-frame and reads that image back two calls later, and accumulate adds it
 * to the sums. After the last sub-frame of a frame, writeFrame stores the averaged picture and
 * clears the row marks, which makes accumulate start the next frame from zero. stopCapture undoes
 * a start and has to follow one that failed halfway.
 */
#include "engine/scene/sCapture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/scene/sCamera.h"
#include "platform/media/MovieWriter.h"

VX_DTI_DEFINE(sCapture, cSystem, 0);

std::atomic<sCapture*> sCapture::sInstance{nullptr};

namespace {

constexpr u32 kConfig = VxProperty::ATTR_CONFIG;
constexpr u32 kSceneAttributeAlpha = 0x800;
constexpr size_t kAlign = 16;

// Null means failure only, as 0 bytes become 1. The block has to go back through release, whose
// aligned delete matches this aligned new.
u8* allocate(size_t bytes) {
    return static_cast<u8*>(::operator new(bytes ? bytes : 1, std::align_val_t(kAlign), std::nothrow));
}
void release(u8* p) {
    if (p) ::operator delete(p, std::align_val_t(kAlign));
}

// The supersampling factor per side of a scaling (1 when none).
u32 superFactor(u32 scaling) {
    switch (scaling) {
        case 3: return 2;
        case 4: return 4;
        case 5: return 8;
        case 6: return 16;
        default: return 1;
    }
}

// An unsigned float of 5 exponent bits and `mantissaBits` (the parts of
// the 16-bit and packed 11-11-10 formats).
f32 smallFloat(u32 exponent, u32 mantissa, u32 mantissaBits) {
    const f32 m = static_cast<f32>(mantissa) / static_cast<f32>(1u << mantissaBits);
    // Exponent 0 has no implied leading 1. In the normal case below, exponent 14 with mantissa 512
    // of 10 bits gives 1.5 * 2^-1 = 0.75.
    if (exponent == 0) return std::ldexp(m, -14);
    if (exponent == 31) return mantissa ? NAN : INFINITY;
    return std::ldexp(1.0f + m, static_cast<int>(exponent) - 15);
}

f32 halfToFloat(u16 h) {
    const f32 v = smallFloat((h >> 10) & 0x1F, h & 0x3FF, 10);
    return (h & 0x8000) ? -v : v;
}

// A float 0-1 scaled to a byte; outside 0-255 (and not a number) counts as 255.
u32 floatByte(f32 v) {
    const f32 s = v * 255.0f;
    // Written as a negated range so that not-a-number, which fails such comparisons, ends here
    // too. The cast below drops the fraction: 0.5 gives 127.
    if (!(s >= 0.0f && s < 256.0f)) return 255;
    return static_cast<u32>(s);
}

// A pixel's sums are red, green, blue and alpha, 16 bits each with the low byte first, as
// buildRow24 and writeTga read them. Each has room for 257 samples of 255.
void sumAdd(u8* at, u32 r, u32 g, u32 b, u32 a) {
    const u32 add[4] = {r, g, b, a};
    for (u32 c = 0; c < 4; ++c) {
        const u16 v = static_cast<u16>(readLE16(at + c * 2) + add[c]);  // 16-bit sums wrap
        at[c * 2] = static_cast<u8>(v);
        at[c * 2 + 1] = static_cast<u8>(v >> 8);
    }
}

}  // namespace

// ---- Construction ----

sCapture::sCapture() {
    sResource* resource = sResource::getInstance();
    mFilePath = resource && resource->getResourcePath()[0] ? resource->getResourcePath() : "resource";
    mFileName = "capture";
    if (sMain* main = sMain::getInstance()) mFps = main->mFps;
    sInstance.store(this, std::memory_order_release);
}

sCapture::~sCapture() {
    if (mpAccStream) {
        mpAccStream->close();
        delete mpAccStream;
    }
    mpAccStream = nullptr;
    delete mpAccFile;
    mpAccFile = nullptr;
    releaseBuffers();
    // Clears the pointer only while it still names this object, so a newer instance stays
    // registered.
    sCapture* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sCapture::releaseBuffers() {
    release(mpRowMarks);
    release(mpRowBuffer);
    release(mpAccumulation);
    mpRowMarks = mpRowBuffer = mpAccumulation = nullptr;
}

void sCapture::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addAccessor<VX_TYPE_STRING, &sCapture::getFilePath, &sCapture::setFilePath>(this, "mFilePath", kConfig);
    list->addMember<VX_TYPE_STRING>(this, "mFileName", &mFileName, kConfig);
    list->addMember<VX_TYPE_U32>(this, "mTarget", &mTarget, kConfig);
    list->addMember<VX_TYPE_U32>(this, "mFormat", &mFormat, kConfig);
    list->addMember<VX_TYPE_U32>(this, "mScaling", &mScaling, kConfig);
    list->addMember<VX_TYPE_U32>(this, "mAntiAliasing", &mAntiAliasing, kConfig);
    list->addAccessor<VX_TYPE_U32, &sCapture::getAlpha, &sCapture::setAlpha>(this, "mAlpha", kConfig);
    list->addMember<VX_TYPE_U32>(this, "mMotionBlur", &mMotionBlur, kConfig);
    list->addMember<VX_TYPE_F32>(this, "mViewBlurPower", &mViewBlurPower, kConfig);
    list->addMember<VX_TYPE_F32>(this, "mWorldBlurPower", &mWorldBlurPower, kConfig);
    list->addMember<VX_TYPE_F32>(this, "mFps", &mFps, kConfig);
    list->addMember<VX_TYPE_BOOL>(this, "mUseTempFile", &mUseTempFile, kConfig);
    list->addMember<VX_TYPE_COLOR>(this, "mBGColor", &mBGColor, kConfig);
    list->addMember<VX_TYPE_U32>(this, "VideoFormat", &mVideoFormat, kConfig);
    list->addMember<VX_TYPE_U32>(this, "mVbrQuality", &mVbrQuality, kConfig);
    list->addMember<VX_TYPE_BOOL>(this, "mUsePredictedFrame", &mUsePredictedFrame, kConfig);
    list->addMember<VX_TYPE_U32>(this, "mJpegEncoderQuality", &mJpegEncoderQuality, kConfig);
    list->addAccessor<VX_TYPE_U32, &sCapture::getCurrentFrame, &sCapture::setCurrentFrame>(this, "mCurrentFrame",
                                                                                           VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_S32>(this, "mCaptureFrame", &mCaptureFrame);
    list->addEvent<&sCapture::startCaptureEvent>(this, "Start Capture");
    list->addMember<VX_TYPE_BOOL>(this, "mFileOverWrite", &mFileOverWrite);
}

// ---- Settings ----

void sCapture::setFilePath(const char* path) {
    char text[kPathLength] = {};
    if (path) std::snprintf(text, sizeof text, "%s", path);
    const size_t n = std::strlen(text);
    if (n && (text[n - 1] == '\\' || text[n - 1] == '/')) text[n - 1] = '\0';
    char probe[kPathLength + 8];
    // The made-up file name makes the last part of the path count as a folder too; probe has room
    // for it after a path of 259 characters.
    std::snprintf(probe, sizeof probe, "%s\\d.tmp", text);
    VxFile::createFolders(probe);
    mFilePath = text;
}

void sCapture::setAlpha(u32 value) {
    mAlpha = value;
    if (sRender* render = sRender::getInstance()) {
        const u32 word = render->getSceneAttribute();
        render->setSceneAttribute(value ? (word | kSceneAttributeAlpha) : (word & ~kSceneAttributeAlpha));
    }
}

// With 4 sub-frames per frame, counter 5 is frame 1, and the start value -2 rounds toward zero to
// 0.
s32 sCapture::getCurrentFrame() const { return mSubFrames ? mSubFrameCounter / mSubFrames : 0; }
void sCapture::setCurrentFrame(s32 frame) { mSubFrameCounter = frame * mSubFrames; }

// ---- The renderer's side ----

bool sCapture::getSource(Source* out) {
    sRender* render = sRender::getInstance();
    nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
    // The resolve image comes first, the set's texture only without one. sourceTexture has to make
    // the same choice, or the size and format returned here would describe another image than the
    // one mapped.
    nDraw::Texture* image = scene ? scene->getSetResolve(24) : nullptr;
    if (!image && scene) image = scene->getSetTexture(24, 0);
    if (!image) return false;
    out->width = image->getWidth();
    out->height = image->getHeight();
    out->format = image->getFormat();
    return true;
}

namespace {
nDraw::Texture* sourceTexture() {
    sRender* render = sRender::getInstance();
    nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
    nDraw::Texture* image = scene ? scene->getSetResolve(24) : nullptr;
    if (!image && scene) image = scene->getSetTexture(24, 0);
    return image;
}
}  // namespace

const u8* sCapture::mapSource(u32* rowPitch) {
    nDraw::Texture* image = sourceTexture();
    if (!image) return nullptr;
    const nDraw::Texture::Mapped m = image->map(0, 0, nullptr);
    *rowPitch = m.rowPitch;
    return static_cast<const u8*>(m.data);
}

void sCapture::unmapSource() {
    // Looks the image up again, so the scene's choice must not change between mapSource and this
    // call.
    if (nDraw::Texture* image = sourceTexture()) image->unmap(0);
}

bool sCapture::isSRGBEnabled() const {
    const sRender* render = sRender::getInstance();
    return render && render->mSRGBEnable;
}

// ---- Start and stop ----

void sCapture::startCaptureEvent() {
    if (mCapturing) return;  // one capture at a time
    // A start can fail after changing the camera, the pause and the buffers; the mSaved flags tell
    // stopCapture what to give back.
    if (!startCapture()) stopCapture();
}

bool sCapture::startCapture() {
    Source source;
    if (!getSource(&source)) return false;
    mSourceWidth = source.width;
    mSourceHeight = source.height;
    // A count of 0 would leave no sub-frame to divide by: at least 1.
    if (mAntiAliasing == 0) mAntiAliasing = 1;
    if (mMotionBlur == 0) mMotionBlur = 1;
    const u32 super = superFactor(mScaling);
    // Each combination of jitter sample, blur step and supersampling cell is one rendered image:
    // factor 4 with 4 samples and 2 blur steps makes 2 * 4 * 4 * 4 = 128.
    mSubFrames = static_cast<s32>(mMotionBlur * mAntiAliasing * super * super);
    switch (mScaling) {
        case 1:
            mOutputWidth = mSourceWidth / 2;
            mOutputHeight = mSourceHeight / 2;
            break;
        case 2:
            mOutputWidth = mSourceWidth / 4;
            mOutputHeight = mSourceHeight / 4;
            break;
        default:
            mOutputWidth = mSourceWidth * super;
            mOutputHeight = mSourceHeight * super;
            break;
    }

    mBGColor |= 0xFF000000u;
    if (sCamera* camera = sCamera::getInstance()) {
        mSavedBGColor = camera->mBGColor;
        mSavedCamera = true;
        camera->mBGColor = mBGColor;
        camera->mCaptureOffsetX = camera->mCaptureOffsetY = camera->mPrevFrameBlend = camera->mCaptureValue = 0.0f;
    }

    // Two updates pass before the first sub-frame is set up.
    mSubFrameCounter = -2;
    mCapturing = true;
    sMain* main = sMain::getInstance();
    if (main) {
        mSavedPause = main->isFramePaused();
        mSavedFrameWait = main->getFrameWait();
        mSavedMain = true;
    }

    mTakeNumber = 0;
    mFrameNumber = 0;
    // In the order of Format and with the names makeFileName builds without overwriting; both have
    // to agree. Stills are tested by frame 0: an existing cap0000-00000.bmp moves the capture on
    // to take 1.
    static const char* const kProbe[] = {"%s\\%s%04d.avi", "%s\\%s%04d-00000.bmp", "%s\\%s%04d-00000.tga",
                                         "%s\\%s%04d.wmv", "%s\\%s%04d-00000.jpg"};
    if (mFormat <= FORMAT_JPG) {
        char folder[kPathLength];
        getFolder(folder, sizeof folder);
        for (;; ++mTakeNumber) {
            char probe[kPathLength];
            std::snprintf(probe, sizeof probe, kProbe[mFormat], folder, mFileName.getText(), mTakeNumber);
            if (!VxFile::exists(probe)) break;
        }
    }

    if (main) {
        main->setFrameWait(true);
        main->mPause = true;
    }

    mpRowBuffer = allocate(static_cast<size_t>(mOutputWidth) * 8);
    mpRowMarks = allocate((static_cast<size_t>(mOutputHeight) + 7) / 8);
    if (!mpRowBuffer || !mpRowMarks) return false;
    std::memset(mpRowMarks, 0, (static_cast<size_t>(mOutputHeight) + 7) / 8);

    // The accumulation; the stream counts in 32 bits, so a larger one is
    // not made (the capture then runs without writing).
    const u64 accBytes = static_cast<u64>(mOutputWidth) * mOutputHeight * 8;
    // Computed in 64 bits, so a large size shows up here instead of wrapping. 1920 x 1080 at
    // factor 16 needs 30720 * 17280 * 8 = 4246732800 bytes and still fits.
    if (accBytes <= 0xFFFFFFFFull) {
        if (mUseTempFile) {
            sResource* resource = sResource::getInstance();
            const char* folder = resource && resource->getResourcePath()[0] ? resource->getResourcePath() : "resource";
            std::snprintf(mTempFilePath, sizeof mTempFilePath, "%s\\acctemp.bin", folder);
            mpAccFile = new VxFile();
            mpAccFile->open(mTempFilePath, VxFile::MODE_READ_WRITE_CREATE);
            mpAccStream = new VxFileStream(mpAccFile);
        } else if ((mpAccumulation = allocate(static_cast<size_t>(accBytes))) != nullptr) {
            // Without memory there is no stream, and the start still goes on: frames are counted
            // but not written.
            mpAccStream = new VxMemoryStream(mpAccumulation, static_cast<u32>(accBytes),
                                             VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_WRITE);
        }
    }

    bool opened = true;
    if (mFormat == FORMAT_AVI)
        opened = openAvi();
    else if (mFormat == FORMAT_WMV)
        opened = openWmv();
    else if (mFormat == FORMAT_JPG)
        opened = startJpeg();
    if (!opened) return false;

    if (sRender* render = sRender::getInstance()) {
        mSavedMipBias = render->mMipLODBias;
        mSavedRender = true;
        // Indexed by mScaling: 0 for the two shrinking ones, else -1 and one lower for each
        // doubling of the factor, down to -5 at 16.
        static const f32 kBias[] = {-1.0f, 0.0f, 0.0f, -2.0f, -3.0f, -4.0f, -5.0f};
        render->mMipLODBias = mScaling < 7 ? kBias[mScaling] : 0.0f;
    }
    return true;
}

bool sCapture::stopCapture() {
    closeWriter();
    mCapturing = false;
    sMain* main = sMain::getInstance();
    if (mSavedMain && main) main->setFrameWait(mSavedFrameWait);
    if (sCamera* camera = sCamera::getInstance()) {
        camera->mCaptureOffsetX = camera->mCaptureOffsetY = camera->mPrevFrameBlend = camera->mCaptureValue = 0.0f;
        if (mSavedCamera) camera->mBGColor = mSavedBGColor;
    }
    if (mSavedMain && main) main->mPause = mSavedPause;
    if (mSavedRender) {
        if (sRender* render = sRender::getInstance()) render->mMipLODBias = mSavedMipBias;
    }
    mSavedMain = mSavedCamera = mSavedRender = false;
    releaseBuffers();
    // The stream is closed before the file it uses, and the temporary file is deleted after both
    // are closed.
    if (mpAccStream) {
        mpAccStream->close();
        delete mpAccStream;
        mpAccStream = nullptr;
    }
    if (mpAccFile) {
        mpAccFile->close();
        delete mpAccFile;
        mpAccFile = nullptr;
        VxFile::deleteFile(mTempFilePath);
    }
    return true;
}

// ---- The per-frame step ----

void sCapture::update() {
    if (!mCapturing) return;
    if (mSubFrameCounter < 0) {
        ++mSubFrameCounter;
        return;
    }
    const s32 sub = mSubFrames;
    // The image read now was set up two counts ago. With 4 sub-frames, counts 2 to 5 add the
    // images set up at 0 to 3, and count 5 writes the frame. Without a source nothing is added,
    // but counting goes on.
    if (mSubFrameCounter - 2 >= 0) {
        Source source;
        u32 pitch = 0;
        if (getSource(&source)) {
            if (const u8* pixels = mapSource(&pitch)) {
                accumulate(pixels, pitch, source.format);
                unmapSource();
            }
        }
        if ((mSubFrameCounter - 2) % sub == sub - 1) writeFrame();
    }

    // This sub-frame's sample, blur step and phase.
    const u32 s = static_cast<u32>(mSubFrameCounter % sub);
    const u32 aa = mAntiAliasing, mb = mMotionBlur;
    // a changes fastest, then b, then p; accumulate finds p by the same division and relies on
    // this order. With aa 4 and mb 2, s 13 gives a 1, b 1 and p 1.
    const u32 a = s % aa;
    const u32 b = (s / aa) % mb;
    const u32 p = s / (aa * mb);
    const u32 k = superFactor(mScaling);
    f32 offsetX = 0.0f, offsetY = 0.0f, cell = 1.0f;
    if (k > 1) {
        cell = 1.0f / static_cast<f32>(k);
        offsetX = static_cast<f32>(p % k) / static_cast<f32>(k);
        offsetY = static_cast<f32>(p / k) / static_cast<f32>(k);
    }
    if (aa > 1) {
        // The samples lie in n columns, each at a random place in its square: aa 4 gives n 2, and
        // sample 3 falls in the last quarter of the cell.
        const u32 n = static_cast<u32>(std::sqrt(static_cast<f64>(aa)));
        const f32 r1 = static_cast<f32>(static_cast<f64>(gRandom.next()) / 4294967296.0);
        const f32 r2 = static_cast<f32>(static_cast<f64>(gRandom.next()) / 4294967296.0);
        offsetX += (r1 + static_cast<f32>(a % n)) / static_cast<f32>(n) * cell;
        offsetY += (r2 + static_cast<f32>(a / n)) / static_cast<f32>(n) * cell;
    }
    if (sCamera* camera = sCamera::getInstance()) {
        // Falls to 0 at the last blur step: 4 steps give 0.75, 0.5, 0.25 and 0, a single step 0.
        const f32 fade = 1.0f - static_cast<f32>(b + 1) / static_cast<f32>(mb);
        camera->mCaptureOffsetX = 1.0f - offsetX;
        camera->mCaptureOffsetY = offsetY;
        camera->mPrevFrameBlend = fade * mViewBlurPower;
        camera->mCaptureValue = fade * mWorldBlurPower;
    }
    sMain* main = sMain::getInstance();
    // The pause is lifted for one update per captured frame, so its sub-frames show one moment:
    // with 4, at counts 4, 8 and so on, not at 0.
    if (main) main->mPause = !(mSubFrameCounter != 0 && mSubFrameCounter % sub == 0);

    ++mSubFrameCounter;
    const s64 total = static_cast<s64>(mCaptureFrame) * sub;
    if (mSubFrameCounter >= total + 1 && main && mSavedMain) main->mPause = mSavedPause;
    // The last image is read two counts after its setup: 1 frame of 4 sub-frames is written at
    // count 5, and the capture stops when the counter reaches 6. The saved pause state returns one
    // update earlier.
    if (mSubFrameCounter >= total + 2) stopCapture();
}

// ---- Accumulation ----

void sCapture::accumulate(const u8* pixels, u32 rowPitch, u32 format) {
    if (!mpAccStream || !mpRowBuffer || !mpRowMarks || !pixels || mSourceWidth == 0 || mSourceHeight == 0) return;
    // Output pixels per source pixel with 8 fraction bits: 1920 to 960 gives 128, so two source
    // pixels share a column; 1920 to 3840 gives 512, so one image fills every second column and
    // the phase below picks which.
    const u32 xStep = mOutputWidth * 256 / mSourceWidth;
    const u32 yStep = mOutputHeight * 256 / mSourceHeight;
    u32 x0 = 0, y = 0;
    const u32 k = superFactor(mScaling);
    if (k > 1) {
        const u32 phase = static_cast<u32>((mSubFrameCounter - 2) % mSubFrames) / (mAntiAliasing * mMotionBlur);
        x0 = (phase % k) * 256;
        y = (phase / k) * 256;
    }
    const bool srgb = isSRGBEnabled();
    // Used by format 45 alone. With sRGB on, values are raised to 1 / 2.2, so 64 becomes 136.
    u8 table[256];
    for (u32 i = 0; i < 256; ++i)
        table[i] =
            srgb ? static_cast<u8>(std::pow(static_cast<f64>(i) / 255.0, 1.0 / 2.2) * 255.0) : static_cast<u8>(i);
    const size_t rowBytes = static_cast<size_t>(mOutputWidth) * 8;

    for (u32 sy = 0; sy < mSourceHeight; ++sy, y += yStep) {
        const u32 row = y >> 8;
        if (row >= mOutputHeight) break;
        const u32 at = row * mOutputWidth * 8;
        mpAccStream->seek(at, VxStream::ORIGIN_BEGIN);
        u8& mark = mpRowMarks[row >> 3];
        const u8 bit = static_cast<u8>(1u << (row & 7));
        // A marked row holds sums of this frame and is read back; an unmarked one may hold the
        // frame before and starts from zero, which saves clearing the whole accumulation.
        if (mark & bit) {
            mpAccStream->read(mpRowBuffer, static_cast<u32>(rowBytes));
        } else {
            mark = static_cast<u8>(mark | bit);
            std::memset(mpRowBuffer, 0, rowBytes);
        }
        const u8* src = pixels + static_cast<size_t>(rowPitch) * sy;
        u32 x = x0;
        for (u32 sx = 0; sx < mSourceWidth; ++sx, x += xStep) {
            const u32 col = x >> 8;
            if (col >= mOutputWidth) break;
            u8* sum = mpRowBuffer + static_cast<size_t>(col) * 8;
            switch (format) {
                case 2: {
                    const u8* p = src + sx * 8;
                    sumAdd(sum, floatByte(halfToFloat(readLE16(p))), floatByte(halfToFloat(readLE16(p + 2))),
                           floatByte(halfToFloat(readLE16(p + 4))), floatByte(halfToFloat(readLE16(p + 6))));
                    break;
                }
                case 6:
                case 46: {
                    // Three 10-bit channels from the lowest bit up, then 2 bits of alpha, whose 0
                    // to 3 become 0, 85, 170 and 255.
                    const u32 v = readLE32(src + sx * 4);
                    u32 c[3];
                    for (u32 i = 0; i < 3; ++i) {
                        const f64 n = static_cast<f64>((v >> (10 * i)) & 0x3FF) / 1023.0;
                        c[i] = static_cast<u32>((srgb ? std::pow(n, 1.0 / 2.2) : n) * 255.0);
                    }
                    sumAdd(sum, c[0], c[1], c[2], (v >> 30) * 255 / 3);
                    break;
                }
                case 7:
                case 9: {
                    const u8* p = src + sx * 4;
                    sumAdd(sum, p[0], p[1], p[2], p[3]);
                    break;
                }
                case 39:
                case 40: {
                    const u8* p = src + sx * 4;
                    sumAdd(sum, p[2], p[1], p[0], p[3]);
                    break;
                }
                case 45: {
                    const u8* p = src + sx * 4;
                    sumAdd(sum, table[p[1]], table[p[2]], table[p[3]], p[0]);
                    break;
                }
                case 38: {
                    const u32 v = readLE32(src + sx * 4);
                    // Each channel is a 5-bit exponent above its mantissa, unsigned; with no alpha
                    // bits left, alpha counts as 255.
                    const f32 r = smallFloat((v >> 6) & 0x1F, v & 0x3F, 6);
                    const f32 g = smallFloat((v >> 17) & 0x1F, (v >> 11) & 0x3F, 6);
                    const f32 bl = smallFloat((v >> 27) & 0x1F, (v >> 22) & 0x1F, 5);
                    sumAdd(sum, floatByte(r), floatByte(g), floatByte(bl), 255);
                    break;
                }
                // An unknown format adds nothing, yet the row is still marked and stored.
                default: break;
            }
        }
        // The read above may have moved the stream, so the row's position is set again.
        mpAccStream->seek(at, VxStream::ORIGIN_BEGIN);
        mpAccStream->write(mpRowBuffer, static_cast<u32>(rowBytes));
    }
}
