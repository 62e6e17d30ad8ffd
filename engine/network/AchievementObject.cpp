/*
 * Relays service events to registered listeners. The constructor hooks a private listener into the
 * service; its callbacks reorder their words and pass them through forward to the filled slots.
 * The slot array is shared between registration and forwarding. It holds raw pointers, so a
 * listener must be removed before it is destroyed.
 */
#include "engine/network/AchievementObject.h"

namespace nNetwork::nAchievement {

VX_DTI_DEFINE_NAMED(Object, "nNetwork::nAchievement::Object", VxObject, 0);

Object::Object() {
    if (VxNetAchievementService* service = VxNetAchievementService::getInstance()) {
        // Set before the list is requested, so that the listener is in place for whatever the read
        // reports.
        service->setListener(&mServiceListener);
        service->readList(nullptr);
    }
}

Object::~Object() {
    VxNetAchievementService* service = VxNetAchievementService::getInstance();
    // Cleared only while the service still points at this object's listener, so one installed
    // since by other code stays in place.
    if (service && service->mpListener == &mServiceListener) service->clearListener();
}

bool Object::addListener(Listener* listener) {
    if (!listener) return false;
    // The whole array is searched for a duplicate before a free slot is taken: removal leaves
    // holes, so with slots {empty, X} a single pass would store X twice.
    for (Listener* slot : mListeners)
        if (slot == listener) return true;
    for (Listener*& slot : mListeners) {
        if (!slot) {
            slot = listener;
            return true;
        }
    }
    return false;
}

void Object::removeListener(Listener* listener) {
    for (Listener*& slot : mListeners)
        if (slot == listener) slot = nullptr;
}

// ---- The service's events ----

void Object::ServiceListener::onEvent2(u32, uintptr_t a, uintptr_t b) {
    mObject.forward(false, [&](Listener* l) { l->onEvent1(a, b, 0); });
}
void Object::ServiceListener::onEvent3(u32, uintptr_t a) {
    // The word arrives third, the place that onEvent2 above fills with 0.
    mObject.forward(false, [&](Listener* l) { l->onEvent1(0, 0, a); });
}
void Object::ServiceListener::onEvent4(u32) {
    mObject.forward(true, [&](Listener* l) { l->onEvent2(0); });
}
void Object::ServiceListener::onEvent5(u32, uintptr_t a) {
    mObject.forward(false, [&](Listener* l) { l->onEvent2(a); });
}
void Object::ServiceListener::onEvent6(u32, uintptr_t a, uintptr_t b, uintptr_t c) {
    mObject.forward(true, [&](Listener* l) { l->onEvent3(a, b, c, 0); });
}
// Shares the listeners' onEvent3 with event 6, but its first word moves to the end: (5, 1, 2)
// arrives as (1, 2, 0, 5).
void Object::ServiceListener::onEvent7(u32, uintptr_t a, uintptr_t b, uintptr_t c) {
    mObject.forward(true, [&](Listener* l) { l->onEvent3(b, c, 0, a); });
}
void Object::ServiceListener::onEvent8(u32, uintptr_t a, uintptr_t b) {
    mObject.forward(true, [&](Listener* l) { l->onEvent4(a, b, 0); });
}
void Object::ServiceListener::onEvent9(u32, uintptr_t a, uintptr_t b, uintptr_t c) {
    mObject.forward(true, [&](Listener* l) { l->onEvent4(b, c, a); });
}
void Object::ServiceListener::onEvent10(uintptr_t a, uintptr_t b, uintptr_t c) {
    mObject.forward(true, [&](Listener* l) { l->onEvent5(a, b, c, 0); });
}
void Object::ServiceListener::onEvent11(uintptr_t a, uintptr_t b, uintptr_t c) {
    mObject.forward(true, [&](Listener* l) { l->onEvent5(b, c, 0, a); });
}
void Object::ServiceListener::onEvent12(u32, uintptr_t a) {
    mObject.forward(true, [&](Listener* l) { l->onEvent6(a); });
}
void Object::ServiceListener::onEvent13(uintptr_t a, uintptr_t b) {
    mObject.forward(true, [&](Listener* l) { l->onEvent7(a, b, 0); });
}
void Object::ServiceListener::onEvent14(uintptr_t a, uintptr_t b, uintptr_t c) {
    mObject.forward(true, [&](Listener* l) { l->onEvent7(b, c, a); });
}
void Object::ServiceListener::onEvent15(u32, uintptr_t a) {
    mObject.forward(true, [&](Listener* l) { l->onEvent8(a); });
}

}  // namespace nNetwork::nAchievement
