#pragma once
// The screen capture: records what the main display shows into files, a
// movie (AVI or WMV) or a numbered series of stills (BMP, TGA or JPG).
//
// It is an offline recorder. The "Start Capture" event starts it; while it
// runs it puts the main system into fixed frame steps, pauses the game
// between captured frames, and renders every captured frame as several
// sub-frames: jittered camera offsets (anti-aliasing and supersampled
// output) and decreasing camera blends (motion blur). Each rendered image is
// read back from the renderer's capture source and added into an
// accumulation image of four 16-bit sums per output pixel (in memory or in
// the temporary file "acctemp.bin"); after the last sub-frame of a frame the
// averaged picture goes to the writer of the chosen format.
//
// Frame thread only: the event comes from the property system during the
// frame, and the main system calls update last in the frame, after the
// frame has been presented.

#include <atomic>
#include <memory>

#include "engine/core/VxString.h"
#include "engine/core/cSystem.h"

class VxFile;
class VxStream;

namespace platform::media {
class MovieWriter;
}

class sCapture : public cSystem {
    VX_DTI_DECLARE(sCapture)

public:
    enum Format : u32 {
        FORMAT_AVI = 0,
        FORMAT_BMP = 1,
        FORMAT_TGA = 2,
        FORMAT_WMV = 3,
        FORMAT_JPG = 4,
    };
    static constexpr u32 kPathLength = 260;

    sCapture();
    // Frees the buffers and the accumulation; a running writer is not closed.
    ~sCapture() override;

    static sCapture* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // ---- cSystem ----
    void reset() override {}
    // The per-frame step of a running capture.
    void update() override;
    void buildDebugMenu(VxPropertyList*) override {}
    void shiftOrigin(const VxVector4&, u32) override {}

    // ---- The capture's own operations ----
    // At most 259 characters; one trailing separator removed; every folder
    // along the path is created.
    void setFilePath(const char* path);
    const char* getFilePath() const { return mFilePath.getText(); }
    // Stores the value; non-zero sets bit 0x800 of the renderer's scene
    // attribute word, zero clears it.
    void setAlpha(u32 value);
    u32 getAlpha() const { return mAlpha; }
    // False when the capture cannot start (the caller then stops it).
    bool startCapture();
    // Closes the writer and gives back what the start changed.
    bool stopCapture();
    // The "Start Capture" event: a start that fails is stopped at once.
    void startCaptureEvent();
    // The output name of the current frame (empty for an unknown format).
    void makeFileName(char* out, u32 size) const;

    // Writes the captured frame from the accumulation and clears the row marks.
    void writeFrame();

    s32 getCurrentFrame() const;
    void setCurrentFrame(s32 frame);

    bool isCapturing() const { return mCapturing; }
    s32 getSubFrameCounter() const { return mSubFrameCounter; }
    s32 getSubFrames() const { return mSubFrames; }
    s32 getTakeNumber() const { return mTakeNumber; }
    s32 getFrameNumber() const { return mFrameNumber; }
    u32 getOutputWidth() const { return mOutputWidth; }
    u32 getOutputHeight() const { return mOutputHeight; }

    // ---- Settings (properties) ----
    VxString mFilePath;
    VxString mFileName;
    u32 mTarget = 4;
    u32 mFormat = FORMAT_BMP;
    u32 mScaling = 0;
    u32 mAntiAliasing = 1;
    u32 mAlpha = 0;
    u32 mMotionBlur = 1;
    f32 mViewBlurPower = 0.0f;
    f32 mWorldBlurPower = 0.5f;
    f32 mFps = 60.0f;
    bool mUseTempFile = false;
    u32 mBGColor = 0;
    u32 mVideoFormat = 2;
    u32 mVbrQuality = 90;
    bool mUsePredictedFrame = false;
    u32 mJpegEncoderQuality = 90;
    s32 mCaptureFrame = 1;
    bool mFileOverWrite = false;

protected:
    // The image the capture reads: size and the renderer's format code.
    struct Source {
        u32 width = 0;
        u32 height = 0;
        u32 format = 0;
    };
    // The renderer's capture source (the colour texture its display output
    // shows); false without one.
    virtual bool getSource(Source* out);
    // Maps the source for reading; null when the map fails.
    virtual const u8* mapSource(u32* rowPitch);
    virtual void unmapSource();
    // The renderer's sRGB switch (false without a renderer).
    virtual bool isSRGBEnabled() const;

    // Adds one rendered image (rows at rowPitch bytes, top row first) into
    // the accumulation.
    void accumulate(const u8* pixels, u32 rowPitch, u32 format);

private:
    static std::atomic<sCapture*> sInstance;

    // Writers (open steps; frames; close in stopCapture).
    bool openAvi();
    bool openWmv();
    bool startJpeg();
    void writeAviFrame(u32 divisor);
    void writeWmvFrame(u32 divisor);
    void writeBmp(u32 divisor, const char* name);
    void writeTga(u32 divisor);
    void writeJpeg(u32 divisor);
    void closeWriter();
    // One 24-bit row (B, G, R, padded to 4 bytes) of accumulation row y.
    void buildRow24(u32 y, u32 divisor, u8* out);
    u32 getRowSize24() const { return (mOutputWidth * 24 + 31) / 32 * 4; }
    u32 getDivisor() const;
    // The folder of the output files without a trailing separator.
    void getFolder(char* out, u32 size) const;
    void releaseBuffers();

    bool mCapturing = false;
    s32 mSubFrameCounter = -2;
    s32 mSubFrames = 1;
    s32 mTakeNumber = 0;
    s32 mFrameNumber = 0;
    u32 mSourceWidth = 0;
    u32 mSourceHeight = 0;
    u32 mOutputWidth = 0;
    u32 mOutputHeight = 0;
    // What the start changed, given back by the stop.
    bool mSavedMain = false;
    bool mSavedFrameWait = false;
    bool mSavedPause = false;
    bool mSavedCamera = false;
    u32 mSavedBGColor = 0;
    bool mSavedRender = false;
    f32 mSavedMipBias = 0.0f;

    u8* mpRowBuffer = nullptr;
    u8* mpRowMarks = nullptr;
    u8* mpAccumulation = nullptr;
    VxStream* mpAccStream = nullptr;
    VxFile* mpAccFile = nullptr;
    char mTempFilePath[kPathLength] = {};

    std::unique_ptr<platform::media::MovieWriter> mpMovie;
    bool mJpegStarted = false;
};
