#pragma once
// Units for the scene tests: they log their calls and can run a hook from
// their move operations.

#include <atomic>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCoord.h"

// One call of a unit operation: the unit's id and the operation's letter
// (S startup, M move, C movePassC, B movePassB, D draw, O shiftOrigin).
struct UnitCall {
    int id;
    char op;
    bool operator==(const UnitCall& o) const { return id == o.id && op == o.op; }
};

inline std::ostream& operator<<(std::ostream& out, const UnitCall& c) { return out << c.id << c.op; }

class ProbeUnit : public cUnit {
public:
    ProbeUnit(int id, std::vector<UnitCall>* log, bool* deleted = nullptr) : mId(id), mpLog(log), mpDeleted(deleted) {}
    ~ProbeUnit() override {
        if (mpDeleted) *mpDeleted = true;
    }

    void startup() override { note('S'); }
    u64 getDefaultGroups() override { return mDefaultGroups; }
    u64 getClassGroups() override { return mClassGroups; }
    void move() override {
        note('M');
        if (mOnMove) mOnMove(this);
    }
    void movePassB() override { note('B'); }
    void movePassC() override {
        note('C');
        if (mOnPassC) mOnPassC(this);
    }
    void draw(cDraw* d) override {
        mDraws.fetch_add(1);
        mpDrawnInto = d;
        if (const sMain* main = sMain::getInstance()) mDrawThread = main->getJobThreadIndex();
        d->record(static_cast<u32>(mId));
        if (!sMain::getInstance()) note('D');
    }
    void shiftOrigin(const VxVector4&, const VxVector4&) override { note('O'); }

    // Calls of one operation in the log.
    int count(char op) const {
        int n = 0;
        if (mpLog)
            for (const UnitCall& c : *mpLog) n += c.id == mId && c.op == op;
        return n;
    }

    int mId;
    u64 mDefaultGroups = 0;
    u64 mClassGroups = 0;
    std::function<void(ProbeUnit*)> mOnMove;
    std::function<void(ProbeUnit*)> mOnPassC;
    std::atomic<int> mDraws{0};
    cDraw* mpDrawnInto = nullptr;
    s32 mDrawThread = -2;

private:
    void note(char op) {
        if (mpLog) mpLog->push_back({mId, op});
    }

    std::vector<UnitCall>* mpLog;
    bool* mpDeleted;
};

// A unit that moves at a fixed velocity and spins: every pass changes it
// in a way that depends only on its own state and time step.
class MoverUnit : public uCoord {
public:
    explicit MoverUnit(u32 seed) : mId(seed) {
        mVelocity = VxVector4{0.01f * static_cast<f32>(seed % 97), -0.02f * static_cast<f32>(seed % 13), 0.5f, 0.0f};
        mSpin = 0.001f * static_cast<f32>(seed % 31);
        mPos = VxVector4{static_cast<f32>(seed), 0.0f, -static_cast<f32>(seed % 7), 0.0f};
    }

    void move() override {
        // Which job thread takes a run depends on timing; that the run is
        // a parallel batch does not.
        if (isParallelSection()) sParallelMoves.fetch_add(1);
        // Units that have travelled far enough end themselves.
        if (mPos.z > 2.0f && (mId % 5) == 0) kill();
        mPos.x += mVelocity.x * mDeltaTime;
        mPos.y += mVelocity.y * mDeltaTime;
        mPos.z += mVelocity.z * mDeltaTime;
        mAngle += mSpin * mDeltaTime;
        setAngle(VxVector4{0.0f, mAngle, 0.5f * mAngle, 0.0f});
        updateLocalMatrix();
        updateWorldMatrix();
    }
    void movePassC() override { mPassC += 1; }
    void movePassB() override {
        mTrail = mTrail * 0.5f + mPos.x;
        updateWorldMatrix();
    }

    static inline std::atomic<u32> sParallelMoves{0};  // moves run in a parallel batch

    u32 mId;
    VxVector4 mVelocity;
    f32 mSpin = 0.0f;
    f32 mAngle = 0.0f;
    f32 mTrail = 0.0f;
    u32 mPassC = 0;
};
