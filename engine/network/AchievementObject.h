#pragma once
// The engine's achievement object: it listens to the net system's
// achievement service and forwards each of its events, with the arguments
// rearranged, to up to sixteen listeners; most events also mark the object
// as changed.

#include "engine/core/VxObject.h"
#include "engine/network/VxNetAchievementService.h"

namespace nNetwork::nAchievement {

// What the object's listeners are told; the words are the service's.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void onEvent1(uintptr_t a, uintptr_t b, uintptr_t c) { (void)a, (void)b, (void)c; }
    virtual void onEvent2(uintptr_t a) { (void)a; }
    virtual void onEvent3(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) { (void)a, (void)b, (void)c, (void)d; }
    virtual void onEvent4(uintptr_t a, uintptr_t b, uintptr_t c) { (void)a, (void)b, (void)c; }
    virtual void onEvent5(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) { (void)a, (void)b, (void)c, (void)d; }
    virtual void onEvent6(uintptr_t a) { (void)a; }
    virtual void onEvent7(uintptr_t a, uintptr_t b, uintptr_t c) { (void)a, (void)b, (void)c; }
    virtual void onEvent8(uintptr_t a) { (void)a; }
};

class Object : public VxObject {
    VX_DTI_DECLARE(Object)

public:
    static constexpr s32 kListeners = 16;

    // Listens to the achievement service and asks it to read its list.
    Object();
    // Stops listening.
    ~Object() override;

    bool addListener(Listener* listener);
    void removeListener(Listener* listener);

    Object* mpOwner = this;
    Listener* mListeners[kListeners] = {};
    bool mChanged = false;

private:
    class ServiceListener : public VxNetAchievementListener {
    public:
        explicit ServiceListener(Object& object) : mObject(object) {}
        void onEvent2(u32, uintptr_t a, uintptr_t b) override;
        void onEvent3(u32, uintptr_t a) override;
        void onEvent4(u32) override;
        void onEvent5(u32, uintptr_t a) override;
        void onEvent6(u32, uintptr_t a, uintptr_t b, uintptr_t c) override;
        void onEvent7(u32, uintptr_t a, uintptr_t b, uintptr_t c) override;
        void onEvent8(u32, uintptr_t a, uintptr_t b) override;
        void onEvent9(u32, uintptr_t a, uintptr_t b, uintptr_t c) override;
        void onEvent10(uintptr_t a, uintptr_t b, uintptr_t c) override;
        void onEvent11(uintptr_t a, uintptr_t b, uintptr_t c) override;
        void onEvent12(u32, uintptr_t a) override;
        void onEvent13(uintptr_t a, uintptr_t b) override;
        void onEvent14(uintptr_t a, uintptr_t b, uintptr_t c) override;
        void onEvent15(u32, uintptr_t a) override;

    private:
        Object& mObject;
    };

    // Calls f on every listener, in slot order, skipping empty slots.
    template <class F>
    void forward(bool changed, F f) {
        if (changed) mChanged = true;
        for (Listener* listener : mListeners)
            if (listener) f(listener);
    }

    ServiceListener mServiceListener{*this};
};

}  // namespace nNetwork::nAchievement
