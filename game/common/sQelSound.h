#pragma once
// The game's sound system: the request banks the game plays from, by seat
// and slot, turned into requests of the engine's sound system. On the
// satellite each of the two seats has nine bank slots and its own output
// routing (32 seat 0, 96 seat 1), passed with every play; the center has one
// set of six slots, routes every play to 96 and holds two music streams,
// routed to 32. The program's own request object (the satellite's seat
// sound, the center's sound) is owned here. Frame thread only.

#include "engine/core/cSystem.h"

class cQelSound;
class cResource;

class sQelSound : public cSystem {
    VX_DTI_DECLARE(sQelSound)

public:
    static constexpr u32 kSeats = 2;
    static constexpr u32 kSlots = 9;
    static constexpr u32 kCenterSlots = 6;
    static constexpr u32 kCenterStreams = 2;

    // The layout follows the program's build (the center's when the build
    // is the center's).
    sQelSound();
    explicit sQelSound(bool center);
    ~sQelSound() override;

    static sQelSound* getInstance() { return sInstance; }

    void update() override {}
    void registerProperties(VxPropertyList* list) override { (void)list; }

    bool isCenter() const { return mCenter; }
    u32 getSlotCount() const { return mCenter ? kCenterSlots : kSlots; }
    // The output routing value of the seat (station & 1).
    u32 getRouting(u32 seat) const { return mCenter ? 96u : ((seat & 1) ? 96u : 32u); }

    // Releases the slot's bank; with a path, takes the bank from the
    // resource cache (the center loads one that is not resident). A bank
    // that cannot be had ends the program.
    void loadBank(u32 seat, u32 slot, const char* path);
    cResource* getBank(u32 seat, u32 slot) const;

    // Queues the start of the request with the seat's routing and the
    // volume (1.0 full). Nothing for an empty slot.
    void play(u32 seat, u32 slot, s32 number, f32 volume, s32 owner);
    // Queues a stop of the matching requests (-1: every number or owner).
    void stop(u32 seat, u32 slot, s32 number, s32 owner);
    void stopAll(u32 seat, u32 slot);
    // The volume of the matching requests of the slot's bank.
    void setVolume(u32 seat, u32 slot, s32 number, s32 owner, f32 volume);

    // The center's music: two stream slots, each holding one stream request
    // taken like the center's banks. A null path only releases.
    void loadStream(u32 slot, const char* path);
    void releaseStream(u32 slot) { loadStream(slot, nullptr); }
    cResource* getStream(u32 slot) const { return slot < kCenterStreams ? mpStream[slot] : nullptr; }
    void playStream(u32 slot, s32 number, f32 volume, s32 owner);
    void setStreamVolume(u32 slot, s32 number, s32 owner, f32 volume);
    void stopStream(u32 slot, s32 number, s32 owner);
    // Fades the matching music out over `ms` milliseconds and stops it.
    void fadeStream(u32 slot, s32 number, s32 owner, u32 ms);
    // No request of the slot's bank with that number and owner sounds (on
    // the center, none waits to start either).
    bool isFinished(u32 seat, u32 slot, s32 number, s32 owner) const;

    // The center's forms over its one set of slots (no seats): effects and
    // voices of a bank slot, the whole bank, and whether a sound is done.
    void playSe(u32 slot, s32 number, f32 volume, s32 owner) { play(0, slot, number, volume, owner); }
    void setSeVolume(u32 slot, s32 number, f32 volume, s32 owner) { setVolume(0, slot, number, owner, volume); }
    void stopSe(u32 slot, s32 number, s32 owner) { stop(0, slot, number, owner); }
    void stopBank(u32 slot) { stopAll(0, slot); }
    bool isDone(u32 slot, s32 number, s32 owner) const { return isFinished(0, slot, number, owner); }
    // The center's sound object, made and owned here; defined with that
    // object in the center's own layer (only the center calls it).
    void createSoundCenter();

    // The program's request object; owned, deleted with the system.
    void adoptSeatSound(cQelSound* sound);
    cQelSound* getSeatSound() const { return mpSeatSound; }

private:
    cResource*& slotRef(u32 seat, u32 slot);
    cResource* mpBank[kSeats][kSlots] = {};
    cResource* mpStream[kCenterStreams] = {};
    bool mCenter = false;
    cQelSound* mpSeatSound = nullptr;
    static sQelSound* sInstance;
};
