#pragma once
// The dice course is played one area at a time. A stage loader makes sure
// the area's archive list is loaded and then creates the area's stage. A
// stage builds the area's course, binds the piece and the camera
// controller to it, runs the area's scenery timeline and its decoration
// models, and shows or hides all of it. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"

class cQelArchive;
class cQelDiceCamera;
class cQelDiceCourse;
class cQelSoundDicegame;
class uQelDiceMobTobin;
class uQelDiceSchStage;
class uQelDiceStageObj;

class cQelDiceStage : public VxObject {
    VX_DTI_DECLARE(cQelDiceStage)

public:
    static constexpr u32 kObjects = 8;
    static constexpr u32 kSchedulerLine = 5;
    static constexpr u32 kObjectLine = 12;

    // What the loader hands a stage.
    struct Values {
        u32 mView;
        s32 mStation;
        s32 mPosition;
        const char* mSchedulerPath;
        const char* mCoursePath;
        const char* mNodePath;
        const char* mCameraPath;
        cQelDiceCamera* mpCamera;
        cQelSoundDicegame* mpSound;
        uQelDiceMobTobin* mpPiece;
    };

    // Builds the course, hands it and the stage to the piece, then the
    // stage's scheduler and its decoration objects (hidden).
    cQelDiceStage(const Values& v, const char* name);
    // Kills the scheduler and the objects, deletes the course; a piece that
    // still stands on this stage lets go of it.
    ~cQelDiceStage() override;
    void registerProperties(VxPropertyList* list) override;

    // Event 1 shows the decoration objects; event 0 starts the area-1
    // background prop's motion; other events do nothing.
    virtual void onEvent(s32 event);
    // Kills the scheduler and every object.
    virtual void release();

    bool isReady() const;
    void start(s32 position, bool resetTarget);
    void setVisible(bool on);
    cQelDiceCourse* getCourse() const { return mpCourse; }
    const char* getName() const { return mpName; }
    uQelDiceSchStage* getScheduler() const;
    uQelDiceStageObj* getObject(u32 i) const;
    u32 getObjectCount() const { return mObjectCount; }

protected:
    void addObject(uQelDiceStageObj* obj, const VxVector4& position, const VxVector4& angle);

    u32 mView;
    s32 mStation;
    UnitLink mScheduler;
    Values mValues;
    s32 mPosition;
    const char* mpName;
    cQelDiceCamera* mpCamera;
    UnitLink mPiece;
    cQelDiceCourse* mpCourse = nullptr;
    cQelSoundDicegame* mpSound;
    UnitLink mObjects[kObjects];
    u32 mObjectCount = 0;
};

class cQelDiceStage01 : public cQelDiceStage {
    VX_DTI_DECLARE(cQelDiceStage01)

public:
    explicit cQelDiceStage01(const Values& v);
};

class cQelDiceStage02 : public cQelDiceStage {
    VX_DTI_DECLARE(cQelDiceStage02)

public:
    explicit cQelDiceStage02(const Values& v);
};

class cQelDiceStage03 : public cQelDiceStage {
    VX_DTI_DECLARE(cQelDiceStage03)

public:
    explicit cQelDiceStage03(const Values& v);
};

class cQelDiceStage04 : public cQelDiceStage {
    VX_DTI_DECLARE(cQelDiceStage04)

public:
    explicit cQelDiceStage04(const Values& v);
};

class cQelDiceStageLoader : public VxObject {
    VX_DTI_DECLARE(cQelDiceStageLoader)

public:
    // The scheduler, course, node and camera-data paths of a stage id.
    static const char* const kPaths[4][4];

    // Keeps the given list; without one, requests the area's own (ids 0-3).
    explicit cQelDiceStageLoader(s32 stageId = -1, cQelArchive* archive = nullptr);
    // Deletes the stage, then the archive list.
    ~cQelDiceStageLoader() override;

    bool isArchiveLoaded() const;
    // The stage of the id (none for other ids).
    cQelDiceStage* createStage(u32 view, s32 station, s32 position, cQelDiceCamera* camera, cQelSoundDicegame* sound,
                               uQelDiceMobTobin* piece);
    cQelDiceStage* getStage() const { return mpStage; }
    cQelArchive* getArchive() const { return mpArchive; }
    s32 getStageId() const { return m_eStageId; }

private:
    s32 m_eStageId;
    u32 m_uiView = 0;
    s32 mStation = 0;
    s32 mPosition = 0;
    cQelDiceCamera* mpCamera = nullptr;
    cQelSoundDicegame* mpSound = nullptr;
    uQelDiceMobTobin* mpPiece = nullptr;
    cQelDiceStage* mpStage = nullptr;
    cQelArchive* mpArchive = nullptr;
};
