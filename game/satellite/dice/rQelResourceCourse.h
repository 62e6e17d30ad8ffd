#pragma once
// The three board files of the dice game, one fixed container each: a
// four-byte magic ("CSE", "NOD" or "CAD" and a NUL), the version 1 and one
// data block of 100 squares, all little-endian.
// - rQelResourceCourse ("cse", 832 bytes): the total square count, the
//   square counts of the four areas, three reserved words, then the kind
//   and the event code of every square.
// - rQelResourceNode ("nod", 2400 bytes): the position of every square
//   (x, y, z, w), its facing angle while moving and on arrival (degrees).
// - rQelResourceCamera ("cad", 3200 bytes): a camera position and a target
//   position per square.
// Loading is all or nothing: another magic or version, or a file that ends
// before its block does, is refused and the resource keeps its defaults.
// Unloading puts the defaults back. Saving writes the same form, which is
// also how the content and the tests build these files. A loaded resource
// is read-only and may be read from any thread.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rQelResourceCourse : public cResource {
    VX_DTI_DECLARE(rQelResourceCourse)

public:
    static constexpr u32 kMagic = 0x00455343;  // "CSE"
    static constexpr u32 kVersion = 1;
    static constexpr u32 kSquares = 100;
    static constexpr u32 kAreas = 4;
    static constexpr u32 kBlockSize = 832;

    // The course data as the game copies it.
    struct Data {
        u32 mTotal;
        u32 mArea[kAreas];
        u32 mReserved[3];
        struct MapPanelData {
            s32 aePanelId[kSquares];
            s32 aePanelEv[kSquares];
        } m_sMapPanelData;
    };

    rQelResourceCourse();
    ~rQelResourceCourse() override = default;

    const char* getExtension() const override { return "cse"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override { setDefaults(); }
    void registerProperties(VxPropertyList* list) override;

    void setDefaults();

    // The capacity, whatever the file stores.
    u32 getTotalSquares() const { return kSquares; }
    u32 getStoredTotal() const { return mData.mTotal; }
    u32 getArea1Squares() const { return mData.mArea[0]; }
    u32 getArea2Squares() const { return mData.mArea[1]; }
    u32 getArea3Squares() const { return mData.mArea[2]; }
    u32 getArea4Squares() const { return mData.mArea[3]; }
    // Entry i; 0 outside the course.
    s32 getPanelId(u32 i) const { return i < kSquares ? mData.m_sMapPanelData.aePanelId[i] : 0; }
    s32 getPanelEvent(u32 i) const { return i < kSquares ? mData.m_sMapPanelData.aePanelEv[i] : 0; }
    const Data& getData() const { return mData; }

    // For the content and the tests.
    Data& editData() { return mData; }

private:
    Data mData;
};

class rQelResourceNode : public cResource {
    VX_DTI_DECLARE(rQelResourceNode)

public:
    static constexpr u32 kMagic = 0x00444f4e;  // "NOD"
    static constexpr u32 kVersion = 1;
    static constexpr u32 kSquares = 100;
    static constexpr u32 kBlockSize = 2400;

    rQelResourceNode();
    ~rQelResourceNode() override = default;

    const char* getExtension() const override { return "nod"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override { setDefaults(); }
    void registerProperties(VxPropertyList* list) override;

    void setDefaults();

    // Square i's values (w = 0); zero outside the course.
    VxVector4 getPosition(u32 i) const;
    f32 getMoveAngle(u32 i) const { return i < kSquares ? mMoveAngle[i] : 0.0f; }
    f32 getArriveAngle(u32 i) const { return i < kSquares ? mArriveAngle[i] : 0.0f; }

    // For the content and the tests; nothing outside the course.
    void setSquare(u32 i, const VxVector4& position, f32 moveAngle, f32 arriveAngle);

private:
    VxVector4 mPosition[kSquares];
    f32 mMoveAngle[kSquares];
    f32 mArriveAngle[kSquares];
};

class rQelResourceCamera : public cResource {
    VX_DTI_DECLARE(rQelResourceCamera)

public:
    static constexpr u32 kMagic = 0x00444143;  // "CAD"
    static constexpr u32 kVersion = 1;
    static constexpr u32 kSquares = 100;
    static constexpr u32 kBlockSize = 3200;

    rQelResourceCamera();
    ~rQelResourceCamera() override = default;

    const char* getExtension() const override { return "cad"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override { setDefaults(); }
    void registerProperties(VxPropertyList* list) override;

    void setDefaults();

    // Square i's values (w = 0); zero outside the course.
    VxVector4 getCameraPosition(u32 i) const;
    VxVector4 getTargetPosition(u32 i) const;
    void setSquare(u32 i, const VxVector4& camera, const VxVector4& target);

private:
    VxVector4 mCamera[kSquares];
    VxVector4 mTarget[kSquares];
};
