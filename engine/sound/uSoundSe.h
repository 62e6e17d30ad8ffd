#pragma once
// The simplest sound unit: plays one numbered request of a sound request
// resource when its call flag rises (at a position, on a model or joint, or
// without position) and sends its volume and pitch to that request's voices
// every frame. It owns no voice: every action is a request to the sound
// system, and its sounds play on after the unit is gone.

#include <type_traits>

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
class uModel;

class uSoundSe : public cUnit {
    VX_DTI_DECLARE(uSoundSe)

public:
    enum CallMode : u32 { MODE_POSITION = 0, MODE_MODEL = 1, MODE_JOINT_ONCE = 2, MODE_JOINT = 3, MODE_NONE = 4 };

    uSoundSe();
    ~uSoundSe() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // The sound system's side; each does nothing without a sound system.
    virtual u32 findVoice(cResource* request, s32 number, intptr_t owner);
    virtual bool isPaused() { return false; }
    virtual bool canRequest() { return true; }
    virtual void afterRequest() {}
    virtual void setVolume(cResource* request, s32 number, intptr_t owner, f32 db);
    virtual void setPitch(cResource* request, s32 number, intptr_t owner, f32 value);
    virtual void stop(cResource* request, s32 number, intptr_t owner);
    virtual void playOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint);
    virtual void playAtPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& position);
    virtual void play(cResource* request, s32 number, intptr_t owner);

    u32 mSeCallMode = MODE_NONE;
    intptr_t mThisID;
    cUnit* mpTgtModel = nullptr;
    s32 mJointId = 0;
    cResource* mpSe = nullptr;  // counted
    u32 mSeId = 0;
    f32 mSeVolume = 0.0f;
    VxVector4 mSePos{0.0f, 0.0f, 0.0f, 0.0f};
    u8 mRequestState = 0;
    f32 mSePitch = 0.0f;
    bool mSeCallFlag = false;
    bool mIsUseThisID = true;
    u8 mPrevCallFlag = 0;
    // Kept and saved with the object; nothing here reads them.
    bool mConditionalFlag = false;
    s32 mConditionalNo = -1;
    u8 mEndReqMode = 0;
    cResource* mpEndRequest = nullptr;  // counted
    u32 mEndRequestId = 0;

private:
    cResource* getSeProperty() const { return mpSe; }
    void setSeProperty(cResource* const* r);
    cResource* getEndRequestProperty() const { return mpEndRequest; }
    void setEndRequestProperty(cResource* const* r);
};

// What the sound units share: holding a counted resource reference and a
// joint's place.
namespace nSoundUnit {
void hold(cResource** field, cResource* next);
// The same for a field of a resource class.
template <class T>
void hold(T** field, std::type_identity_t<T>* next) {
    cResource* held = *field;
    hold(&held, next);
    *field = static_cast<T*>(held);
}
// The translation of joint `joint` of a model now; false when the unit is
// no model or has no such joint.
bool jointPosition(cUnit* model, u32 joint, VxVector4* out);
// The five words of a play position: x, y, z and two zero words.
void positionWords(const VxVector4& p, u32 out[5]);
}  // namespace nSoundUnit
