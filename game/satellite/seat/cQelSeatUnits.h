#pragma once
// What the station modes share when they put units on a seat: the layer
// bits of the unit flag word (bits 16-29) become the unit's view mask, the
// unit joins a move line of the unit system with the seat's group mask,
// and a weak link reads a unit only while it is new or active. The
// station's parity picks the seat's values. Frame thread only.

#include "engine/base/VxTypes.h"
#include "game/common/uExtGUI.h"

class cUnit;
class uCamera;
class UnitLink;
class cQelDataSatellite;
class rGUI;
class uExtGUIInstantDisp;

class cQelSeatUnits {
public:
    static constexpr u32 kModeLayerEven = 0x200000;
    static constexpr u32 kModeLayerOdd = 0x8000000;

    // The station's seat data from the game flow (null without one or for
    // a negative station).
    static cQelDataSatellite* seatOf(s32 station);
    // Digit items "setnum" of the digit parts (ones first) take 10000 +
    // digit, those above the value's digits are hidden; a value with more
    // digits than parts leaves them all as they are.
    static void setDigitItems(uExtGUI* gui, const char* const* parts, u32 count, u32 value);

    static u32 modeLayer(s32 station) { return (station & 1) ? kModeLayerOdd : kModeLayerEven; }
    // The camera viewport of the seat's main screen: 5 even, 11 odd.
    static u32 modeViewport(s32 station) { return (station & 1) ? 11u : 5u; }

    // Gives the unit the layer bits and adds it to the line; false (and the
    // unit deleted) when there is no unit system to take it.
    static bool add(cUnit* unit, u32 line, u64 groups, u32 layerBits);
    // The linked unit while it is new or active, else null.
    static cUnit* get(const UnitLink& link);
    template <class T>
    static T* as(const UnitLink& link) {
        return dynamic_cast<T*>(get(link));
    }
    // Kills the linked unit (when alive) and empties the link.
    static void kill(UnitLink& link);
    // The camera of a viewport, when there is a camera system.
    static void setViewportCamera(u32 viewport, uCamera* camera);

    // An instant display over a layout loaded by path (a missing layout
    // ends the program), with the seat's layer bits, its parts, priority and
    // screen layer, on the line with the group mask. The display of `link`
    // is killed first and the link takes the new one.
    template <class T>
    static T* show(UnitLink& link, const char* path, u32 priority, u32 screenLayer, u32 line, u64 groups, u32 layerBits,
                   const char* part = "insanm") {
        kill(link);
        T* d = new T();
        if (!setUp(d, path, priority, screenLayer, part, layerBits)) return nullptr;
        if (!add(d, line, groups, layerBits)) return nullptr;
        assign(link, d);
        return d;
    }
    // "insanm" is a display's usual animation part; null sets none.
    static bool setUp(uExtGUI* gui, const char* path, u32 priority, u32 screenLayer, const char* part, u32 layerBits);
    static void assign(UnitLink& link, cUnit* unit);

    // Queries over a linked instant display: absent counts as closed/gone.
    static bool isOpen(const UnitLink& link);
    static bool isAbsentOrOpen(const UnitLink& link);
    // Absent or closed; a closed display is killed and the link emptied.
    static bool isGone(UnitLink& link);
    static void open(const UnitLink& link);
    static void close(const UnitLink& link);
    // Starts a timeline by path (a missing one ends the program) on the
    // line with the seat's groups; null when there is no unit system.
    static cUnit* startScheduler(const char* path, bool loop, u32 line, u64 groups, u32 layerBits);
    // The units a timeline has built so far join the seat's groups and
    // layer; a camera among them becomes the viewport's camera. Returns the
    // timeline's sound-cue unit, if it has built one.
    static cUnit* adoptSchedulerUnits(cUnit* scheduler, u64 groups, u32 layerBits, u32 viewport);

    // The cockpit's flying icons (won jackpot from the boss, won dice, a
    // premium chest's dice) come with the cockpit's effects: whoever
    // provides them installs the maker of each kind. Without one, no icon
    // flies and its waiters go on at once.
    enum eFlyingIcon : u32 { ICON_JP_FROM_BOSS, ICON_GET_DICE, ICON_GET_DICE_PREMIUM, ICON_KINDS };
    using IconMaker = cUnit* (*)(s32 station);
    static IconMaker setIconMaker(eFlyingIcon kind, IconMaker maker);
    static cUnit* makeIcon(eFlyingIcon kind, s32 station);

    // Number of decimal digits as the digit styles count them: 1 below 10,
    // 2 below 100, ... 5 up to 99999, 6 above.
    static s32 digitCount(u32 value);
};

// A layout whose parts the caller drives itself, started playing at once.
class uQelSeatLayout : public uExtGUI {
public:
    uQelSeatLayout() = default;
    void play(bool on) { startPlayback(on); }
};
