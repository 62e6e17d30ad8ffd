#pragma once
// A list of authored camera cuts, loaded from an "lcm" file. Each cut is a
// timed path of the eye, the target, an orientation (whose rotated Y axis is
// the up vector) and the field of view, stored as motion tracks. The file
// stays in memory as one block exactly as read; its offsets count from the
// start of the block and are resolved by the views below, after the load
// has checked that everything a view reaches lies inside the block. A file
// that fails any check is refused whole. Loading runs on one thread; a
// loaded list is read-only and may be read from any thread.

#include "engine/core/cResource.h"
#include "engine/core/nMotion.h"

class rCameraList : public cResource {
    VX_DTI_DECLARE(rCameraList)

public:
    static constexpr u32 kMagic = 0x004D434C;  // "LCM"
    static constexpr u16 kVersion = 5;
    static constexpr u32 kHeaderSize = 8;

    // A cut record as stored (172 bytes).
    struct CutRecord {
        u8 mUnused[32];
        u32 mFrameCount;
        u32 mFovType;  // 0: the field of view is vertical, else horizontal
        u32 mUnused2;
        nMotion::Track mEye;
        nMotion::Track mTarget;
        nMotion::Track mOrientation;
        nMotion::ScalarTrack mFov;
    };
    static_assert(sizeof(CutRecord) == 172);

    // A checked view of one cut; empty for a cut that is absent.
    class Cut {
    public:
        Cut() = default;
        explicit operator bool() const { return mpRecord != nullptr; }
        u32 getFrameCount() const { return mpRecord ? mpRecord->mFrameCount : 0; }
        u32 getFovType() const { return mpRecord ? mpRecord->mFovType : 0; }
        const CutRecord* getRecord() const { return mpRecord; }
        // Cursors on the cut's four tracks (null tracks for an empty view).
        void initCursors(nMotion::Cursor* eye, nMotion::Cursor* target, nMotion::Cursor* orientation,
                         nMotion::ScalarCursor* fov) const;
        // The eye and the target at the frame, through fresh cursors.
        VxVector4 getPosition(f32 frame) const;
        VxVector4 getTarget(f32 frame) const;

    private:
        friend class rCameraList;
        Cut(const u8* base, const CutRecord* record) : mpBase(base), mpRecord(record) {}
        VxVector4 evaluate(const nMotion::Track& track, f32 frame) const;

        const u8* mpBase = nullptr;
        const CutRecord* mpRecord = nullptr;
    };

    rCameraList();
    ~rCameraList() override;

    const char* getExtension() const override { return "lcm"; }
    bool load(VxStream* stream) override;
    // Camera lists are never written.
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getCutCount() const;
    // Cut n; empty when nothing is loaded, n is not below the cut count, the
    // cut is absent or its frame count is 0.
    Cut getCut(u32 n) const;

    const u8* getBlock() const { return mpBlock; }
    u32 getBlockSize() const { return mBlockSize; }

private:
    bool validate() const;
    bool validateCut(const CutRecord& cut) const;
    u32 cutOffset(u32 n) const;

    u8* mpBlock = nullptr;
    u32 mBlockSize = 0;
};
