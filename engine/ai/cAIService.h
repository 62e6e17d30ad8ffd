#pragma once
// A named service that the AI system updates once per frame on the calling
// thread, in the order of its service list. Services are owned by the system.

#include <memory>

#include "engine/ai/cAIObject.h"
#include "engine/core/VxString.h"
#include "engine/core/VxSystemLock.h"

struct VxVector4;

class cAIService : public cAIObject {
    VX_DTI_DECLARE(cAIService)

public:
    static constexpr u32 FLAG_DISABLED = 0x1;
    static constexpr u32 FLAG_HOLD_ON_PAUSE = 0x2;

    cAIService();
    ~cAIService() override;
    cAIService(const cAIService&) = delete;
    cAIService& operator=(const cAIService&) = delete;

    // mName, mDTI (the class name, read only), mID.
    void registerProperties(VxPropertyList* list) override;

    virtual void reset() {}
    virtual void update() {}
    virtual void userHook() {}
    virtual void shiftOrigin(const VxVector4& offset, u32 extra) {
        (void)offset;
        (void)extra;
    }

    const char* getClassName() const;

    VxString mName;
    u32 mID = 0;
    u32 mFlags = 0;
    std::unique_ptr<VxSystemLock> mpLock;
    cAIService* mpPrev = nullptr;
    cAIService* mpNext = nullptr;
};
