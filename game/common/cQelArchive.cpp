/*
 * Keeps a list of archive names and turns it into numbered requests to the archive manager. Fixed
 * tables give each list class its names and priorities; a macro builds one class per table, and
 * createArchiveList makes one by its class name. load runs the class's makeList, which goes
 * through add, then stores the manager's number in each entry; isLoaded and unload work from those
 * numbers. A list therefore has to be loaded before its isLoaded answer tells anything, since one
 * still empty already counts as loaded.
 */
#include "game/common/cQelArchive.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/core/VxDTI.h"
#include "game/common/sExtArchiveManager.h"

// The base has pure virtual methods and cannot be instantiated, so it is registered as abstract;
// the list classes below are registered with 0.
VX_DTI_DEFINE(cQelArchive, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(cQelArchive::cQelArchiveData, "cQelArchive::cQelArchiveData", VxObject, 0);

// The entries are made with new in add and no code here deletes them one by one, so the array has
// to own them.
cQelArchive::cQelArchive() { mList.mAutoDelete = true; }

// Destroying a list also gives back its requests. unload uses none of the list class's own
// methods, which matters because that part of the object is already gone when this destructor
// runs.
cQelArchive::~cQelArchive() { unload(); }

// Only fills an entry; its request number stays 0 until load asks the manager. A refused name
// leaves the list as it was, and the caller gets no result to test.
void cQelArchive::add(const char* name, u32 priority) {
    // The null test must come first, as the other two read the text. kNameSize counts the
    // terminator: 63 characters plus one fill the 64 bytes exactly, while 64 characters would
    // overrun the buffer.
    if (!name || !name[0] || std::strlen(name) >= kNameSize) {
        // The message gives the list's class and not the refused name, which may be null.
        std::fprintf(stderr, "cQelArchive: %s: an archive name must have 1 to %u characters\n", getDTI()->getName(),
                     kNameSize - 1);
        return;
    }
    auto* data = new cQelArchiveData;
    // The text is copied with its terminator, so the caller's string need not outlive the call.
    std::memcpy(data->mName, name, std::strlen(name) + 1);
    data->mPriority = priority;
    mList.push(data);
}

const cQelArchive::cQelArchiveData* cQelArchive::getEntry(u32 index) const {
    VxObject* object = mList.get(index);
    return object ? static_cast<const cQelArchiveData*>(object) : nullptr;
}

// Entries are made even without a manager; they then keep number 0, and a later load with a
// manager requests them together with the ones it appends.
void cQelArchive::load() {
    // Room for the entries already held plus the ones makeList is about to append. For the System
    // list of two archives this is 2 on the first load and 4 on a second one without an unload
    // between.
    mList.reserve(mList.getLength() + getCount());
    makeList();
    sExtArchiveManager* manager = sExtArchiveManager::getInstance();
    if (!manager) return;
    for (u32 i = 0; i < mList.getLength(); ++i) {
        auto* data = static_cast<cQelArchiveData*>(mList.get(i));
        // Entries that already have a number are skipped, or their first number would be
        // overwritten and never released. On a second load of the System list entries 0 and 1 keep
        // theirs, and only 2 and 3 are requested.
        if (data->mRequestNo == 0) data->mRequestNo = manager->request(data->mName, data->mPriority);
    }
}

// Meant to be polled: it starts nothing, and stops at the first request the manager does not
// report as loaded.
bool cQelArchive::isLoaded() const {
    const sExtArchiveManager* manager = sExtArchiveManager::getInstance();
    if (!manager) return true;
    for (u32 i = 0; i < mList.getLength(); ++i)
        if (!manager->isLoaded(getEntry(i)->mRequestNo)) return false;
    return true;
}

// Calling it again is harmless, because the emptied list has nothing left to release. Without a
// manager the entries are just dropped.
void cQelArchive::unload() {
    if (sExtArchiveManager* manager = sExtArchiveManager::getInstance())
        for (u32 i = 0; i < mList.getLength(); ++i) manager->release(getEntry(i)->mRequestNo);
    // Must come after the releases, since the request numbers are stored in the entries dropped
    // here.
    mList.resize(0);
}

// The new list is still empty and belongs to the caller: requestArchiveList loads it and keeps it,
// and releaseArchiveLists deletes it.
cQelArchive* createArchiveList(const char* className) {
    const VxDTI* dti = className ? VxDTI::findByName(className) : nullptr;
    // The kind test is what makes the cast below valid, as any registered class can be found by
    // name.
    if (!dti || !dti->isKindOf(&cQelArchive::DTI)) return nullptr;
    VxObject* object = dti->newInstance();
    return object ? static_cast<cQelArchive*>(object) : nullptr;
}

bool areArchiveListsLoaded(const VxArray& lists) {
    for (u32 i = 0; i < lists.getLength(); ++i) {
        const VxObject* list = lists.get(i);
        // The array may hold null places and other objects, so both tests must come before the
        // cast. An array without any archive list gives true.
        if (list && list->isKindOf(&cQelArchive::DTI) && !static_cast<const cQelArchive*>(list)->isLoaded())
            return false;
    }
    return true;
}

// ---- The lists ----

namespace {

// One table row. The name points to a string literal, and add makes the entry's own copy.
struct ArchiveEntry {
    const char* mName;
    u32 mPriority;
};

constexpr u32 kFirst = cQelArchive::kFirstPriority;
constexpr u32 kRest = cQelArchive::kDefaultPriority;

// Taking the table by reference lets the compiler deduce its length N, so no count is kept by
// hand. Rows are added in table order.
template <size_t N>
void addAll(cQelArchive& list, const ArchiveEntry (&entries)[N]) {
    for (const ArchiveEntry& entry : entries) list.add(entry.mName, entry.mPriority);
}

// The satellite's lists.
constexpr ArchiveEntry kSystem[] = {{"arch\\st\\system", kFirst}, {"arch\\st\\view_ctrl", kFirst}};
// Fourteen archives, of which the first three have the higher priority. The doubled backslashes
// stand for single ones in the stored name.
constexpr ArchiveEntry kSatellite[] = {
    {"arch\\st\\error", kFirst},      {"arch\\st\\wipe", kFirst},         {"arch\\st\\game_control", kFirst},
    {"arch\\st\\cmn_cockpit", kRest}, {"arch\\st\\cmn_notice", kRest},    {"arch\\st\\cmn_timer", kRest},
    {"arch\\st\\mini_select", kRest}, {"arch\\st\\cmn_attendant", kRest}, {"arch\\st\\payout", kRest},
    {"arch\\st\\sound_cmn", kRest},   {"arch\\st\\testmode", kRest},      {"arch\\st\\cmn_drask", kRest},
    {"arch\\st\\cmn_close", kRest},   {"arch\\st\\emergency", kRest}};
// Each game's list is complete in itself, so chr_pc and mini_cmn appear again in the tables that
// follow. Lists loaded together each make their own request for a shared archive, and unloading
// one releases only its own number.
constexpr ArchiveEntry kMiniGame1[] = {{"arch\\st\\chr_pc", kRest},
                                       {"arch\\st\\mini_cmn", kRest},
                                       {"arch\\st\\minigame1", kRest},
                                       {"arch\\st\\sound_minigame1", kRest}};
constexpr ArchiveEntry kMiniGame2[] = {{"arch\\st\\chr_pc", kRest},
                                       {"arch\\st\\mini_cmn", kRest},
                                       {"arch\\st\\minigame2", kRest},
                                       {"arch\\st\\sound_minigame2", kRest}};
constexpr ArchiveEntry kMiniGame3[] = {{"arch\\st\\chr_pc", kRest},
                                       {"arch\\st\\mini_cmn", kRest},
                                       {"arch\\st\\minigame3", kRest},
                                       {"arch\\st\\sound_minigame3", kRest}};
constexpr ArchiveEntry kMiniGame4[] = {{"arch\\st\\chr_pc", kRest},
                                       {"arch\\st\\mini_cmn", kRest},
                                       {"arch\\st\\minigame4", kRest},
                                       {"arch\\st\\sound_minigame4", kRest}};
constexpr ArchiveEntry kMiniGame5[] = {{"arch\\st\\chr_pc", kRest},
                                       {"arch\\st\\mini_cmn", kRest},
                                       {"arch\\st\\minigame5", kRest},
                                       {"arch\\st\\sound_minigame5", kRest}};
constexpr ArchiveEntry kMiniGame6[] = {{"arch\\st\\chr_pc", kRest},
                                       {"arch\\st\\mini_cmn", kRest},
                                       {"arch\\st\\minigame6", kRest},
                                       {"arch\\st\\sound_minigame6", kRest}};
constexpr ArchiveEntry kCash1[] = {{"arch\\st\\chr_pc", kRest},
                                   {"arch\\st\\mini_cmn", kRest},
                                   {"arch\\st\\cash1", kRest},
                                   {"arch\\st\\sound_cash1", kRest}};
constexpr ArchiveEntry kDiceCommon[] = {{"arch\\st\\chr_pc", kRest},
                                        {"arch\\st\\dice_cmn", kRest},
                                        {"arch\\st\\dice_fortress", kRest},
                                        {"arch\\st\\sound_dice", kRest}};
// The area tables name chr_pc again although the common dice table has it, so an area list holds
// its own request for it whether or not the common list is loaded.
constexpr ArchiveEntry kDiceMap1Area1[] = {{"arch\\st\\chr_pc", kRest}, {"arch\\st\\dice_map1_area1", kRest}};
constexpr ArchiveEntry kDiceMap1Area2[] = {{"arch\\st\\chr_pc", kRest}, {"arch\\st\\dice_map1_area2", kRest}};
constexpr ArchiveEntry kDiceMap1Area3[] = {{"arch\\st\\chr_pc", kRest}, {"arch\\st\\dice_map1_area3", kRest}};
constexpr ArchiveEntry kDiceMap1Area4[] = {{"arch\\st\\chr_pc", kRest}, {"arch\\st\\dice_map1_area4", kRest}};
constexpr ArchiveEntry kDiceMap1Area5[] = {{"arch\\st\\chr_pc", kRest}, {"arch\\st\\dice_map1_area5", kRest}};
constexpr ArchiveEntry kBoss[] = {{"arch\\st\\boss", kRest}, {"arch\\st\\sound_boss", kRest}};
constexpr ArchiveEntry kJp[] = {{"arch\\st\\jp", kRest}, {"arch\\st\\sound_jp", kRest}};
constexpr ArchiveEntry kJpWait[] = {{"arch\\st\\jp_wait", kRest}, {"arch\\st\\sound_jp_wait", kRest}};
constexpr ArchiveEntry kPremium[] = {{"arch\\st\\premium", kRest}, {"arch\\st\\sound_premium", kRest}};
constexpr ArchiveEntry kLucky[] = {{"arch\\st\\chr_pc", kRest},
                                   {"arch\\st\\lucky_cmn", kRest},
                                   {"arch\\st\\lucky", kRest},
                                   {"arch\\st\\sound_lucky", kRest}};

// The center's lists. The lucky challenge uses the emergency archive with
// a sound archive of its own.
constexpr ArchiveEntry kSystemCenter[] = {{"arch\\ct\\system", kFirst}};
constexpr ArchiveEntry kCenter[] = {{"arch\\ct\\wipe", kFirst},      {"arch\\ct\\game_control", kFirst},
                                    {"arch\\ct\\chr_pc", kRest},     {"arch\\ct\\cmn_timer", kRest},
                                    {"arch\\ct\\cmn_notice", kRest}, {"arch\\ct\\payout", kRest},
                                    {"arch\\ct\\sound_cmn", kRest}};
constexpr ArchiveEntry kBossCenter[] = {
    {"arch\\ct\\chr_pc", kRest}, {"arch\\ct\\boss", kRest}, {"arch\\ct\\sound_boss", kRest}};
constexpr ArchiveEntry kEmergencyCenter[] = {
    {"arch\\ct\\chr_pc", kRest}, {"arch\\ct\\emergency", kRest}, {"arch\\ct\\sound_emergency", kRest}};
constexpr ArchiveEntry kJpCenter[] = {
    {"arch\\ct\\chr_pc", kRest}, {"arch\\ct\\jp", kRest}, {"arch\\ct\\sound_jp", kRest}};
constexpr ArchiveEntry kLuckyCenter[] = {
    {"arch\\ct\\chr_pc", kRest}, {"arch\\ct\\emergency", kRest}, {"arch\\ct\\sound_lucky", kRest}};
// Shares the roulette archive with the one-entry roulette table below; each list requests it for
// itself.
constexpr ArchiveEntry kNormalCenter[] = {
    {"arch\\ct\\cmn_timer", kRest}, {"arch\\ct\\normal", kRest}, {"arch\\ct\\roulette", kRest}};
constexpr ArchiveEntry kPremiumCenter[] = {
    {"arch\\ct\\chr_pc", kRest}, {"arch\\ct\\premium", kRest}, {"arch\\ct\\sound_premium", kRest}};
constexpr ArchiveEntry kRouletteCenter[] = {{"arch\\ct\\roulette", kRest}};

}  // namespace

// One class a list, each on its own line (the class registrations are
// numbered by line).
#define QEL_ARCHIVE_LIST(Name)                                                                                         \
    class cQelArchive##Name final : public cQelArchive {                                                               \
        VX_DTI_DECLARE(cQelArchive##Name)                                                                              \
    public:                                                                                                            \
        void makeList() override { addAll(*this, k##Name); }                                                           \
        u32 getCount() const override { return static_cast<u32>(std::size(k##Name)); }                                 \
    };                                                                                                                 \
    VX_DTI_DEFINE(cQelArchive##Name, cQelArchive, 0)

// The argument is pasted into both names: System makes the class cQelArchiveSystem, which reads
// the table kSystem, so a table and its class must be renamed together. getCount takes its number
// from the same table that makeList adds, so a row added to a table needs no other change.
QEL_ARCHIVE_LIST(System);
QEL_ARCHIVE_LIST(Satellite);
QEL_ARCHIVE_LIST(MiniGame1);
QEL_ARCHIVE_LIST(MiniGame2);
QEL_ARCHIVE_LIST(MiniGame3);
QEL_ARCHIVE_LIST(MiniGame4);
QEL_ARCHIVE_LIST(MiniGame5);
QEL_ARCHIVE_LIST(MiniGame6);
QEL_ARCHIVE_LIST(Cash1);
QEL_ARCHIVE_LIST(DiceCommon);
QEL_ARCHIVE_LIST(DiceMap1Area1);
QEL_ARCHIVE_LIST(DiceMap1Area2);
QEL_ARCHIVE_LIST(DiceMap1Area3);
QEL_ARCHIVE_LIST(DiceMap1Area4);
QEL_ARCHIVE_LIST(DiceMap1Area5);
QEL_ARCHIVE_LIST(Boss);
QEL_ARCHIVE_LIST(Jp);
QEL_ARCHIVE_LIST(JpWait);
QEL_ARCHIVE_LIST(Premium);
QEL_ARCHIVE_LIST(Lucky);
// From here the classes read the center's tables. cQelArchiveBoss asks for the st archives and
// cQelArchiveBossCenter for the ct ones, so the class name passed to createArchiveList decides
// which set is loaded.
QEL_ARCHIVE_LIST(SystemCenter);
QEL_ARCHIVE_LIST(Center);
QEL_ARCHIVE_LIST(BossCenter);
QEL_ARCHIVE_LIST(EmergencyCenter);
QEL_ARCHIVE_LIST(JpCenter);
QEL_ARCHIVE_LIST(LuckyCenter);
QEL_ARCHIVE_LIST(NormalCenter);
QEL_ARCHIVE_LIST(PremiumCenter);
QEL_ARCHIVE_LIST(RouletteCenter);
#undef QEL_ARCHIVE_LIST
