#pragma once
// A job that can run apart from the unit that owns it: a list of input and
// a list of output buffer descriptors, a behaviour number, a local-store
// size, and the three steps begin, run and end. The buffers belong to the
// caller, who describes them before run; the job touches nothing else.
//
// Threads: a job runs on one thread at a time; its buffers must not change
// while it runs.

#include "engine/core/VxObject.h"

class CoprocessorObject : public VxObject {
    VX_DTI_DECLARE(CoprocessorObject)

public:
    static constexpr u32 kJobEntries = 63;
    static constexpr u32 kInputs = 8;
    static constexpr u32 kOutputs = 63;

    // One buffer: its address and two words the owner may use.
    struct Descriptor {
        void* mpAddress = nullptr;
        u32 mWord1 = 0;
        u32 mWord2 = 0;
        u8 mFlag = 0;
    };
    struct JobEntry {
        u32 mWord[4] = {};
    };

    CoprocessorObject() = default;
    // "mBehavior", then "mSizeLS".
    void registerProperties(VxPropertyList* list) override;

    virtual void begin() = 0;
    virtual void run() = 0;
    virtual void end() = 0;

    void* input(u32 index) const { return index < kInputs ? mInputs[index].mpAddress : nullptr; }
    void* output(u32 index) const { return index < kOutputs ? mOutputs[index].mpAddress : nullptr; }
    void setInput(u32 index, void* address) {
        if (index < kInputs) mInputs[index].mpAddress = address;
    }
    void setOutput(u32 index, void* address) {
        if (index < kOutputs) mOutputs[index].mpAddress = address;
    }
    void setBehavior(u32 behavior) { mBehavior = behavior; }

    JobEntry mJobs[kJobEntries];
    u32 mBehavior = 4;
    u32 mSizeLS = 0;
    Descriptor mInputs[kInputs];
    Descriptor mOutputs[kOutputs];
};
