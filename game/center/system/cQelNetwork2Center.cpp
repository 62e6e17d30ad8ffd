#include "game/center/system/cQelNetwork2Center.h"

#include <cstring>
#include <utility>

#include "engine/network/Member.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/sNetwork.h"
#include "game/center/records/sQelBackup.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/system/sQelErrorSystem.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(cQelNetwork2Center, cQelNetwork2, 0);

using nNetwork::Session;
using nNetwork::SessionDatabase;
using namespace qelLink;

namespace {
constexpr u8 kNoPc = 0xFF;
constexpr u8 KIND_CLOCK = 0, KIND_OVERLAP = 1, KIND_LOST = 4;
constexpr u16 ROW_OVERLAP = 53;
// The disconnect row of a PC (ST1-2, ST3-4, ST5-6); 0 for no PC.
u16 lossRow(u8 pc) { return pc >= 1 && pc <= 3 ? static_cast<u16>(55 + pc) : 0; }
// The common block's game counter: one more at every start of a game.
constexpr u32 kGameCounter = 33;
}  // namespace

cQelNetwork2Center::cQelNetwork2Center(u8* common, u8* blocks, u8* words)
    : mpCommon(common), mpStationBlocks(blocks), mpStationWords(words) {
    for (Entry& e : mMembers) clearEntry(e);
}

cQelNetwork2Center::cQelNetwork2Center()
    : mpCommon(new u8[kCommonBlockSize]()), mpStationBlocks(new u8[kStations * kStationBlockSize]()),
      mpStationWords(new u8[kStations * kStationWordSize]()), mOwnsBlocks(true) {
    for (Entry& e : mMembers) clearEntry(e);
}

cQelNetwork2Center::~cQelNetwork2Center() {
    stop();
    if (!mOwnsBlocks) return;
    delete[] mpCommon;
    delete[] mpStationBlocks;
    delete[] mpStationWords;
}

void cQelNetwork2Center::setDataCenter(cQelDataCenter* data) {
    mpData = data;
    if (!mpData) return;
    for (u32 s = 0; s < kStations; ++s)
        if (mFirstSeen[s]) mpData->takeCounterBase(s, mFirstBlock[s]);
}

void cQelNetwork2Center::clearEntry(Entry& e) { e = Entry{0, 0, 0, 0, kNoPc, 0}; }

void cQelNetwork2Center::stopLink() { mFailed = 1; }

void cQelNetwork2Center::raiseError(u32 row) {
    mErrorRaised = 1;
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->raiseError(row);
}

void cQelNetwork2Center::reset() {
    u8* c = mpCommon;
    c[com::kMode] = 0xFF;
    std::memset(c + 1, 0, 15);
    std::memset(c + com::kEntryList, 0xFF, 10);
    wr16(c, com::kFlags, rd16(c, com::kFlags) & 0x8000u);
    std::memset(c + 28, 0, 11);
    wr32(c, 40, 0);
    for (u32 s = 0; s < kStations; ++s) {
        u8* w = getStationWord(s);
        w[word::kFlags] = static_cast<u8>(w[word::kFlags] & ~3u);
        wr16(w, word::kPremiumA, 0);
        w[word::kEmergency] = 0;
        w[word::kMinigamePayout] = 0x5A;
        wr16(w, word::kError, 0);
        resetStationBlock(getStationBlock(s));
    }
    std::memset(mSystemMessage, 0, sizeof mSystemMessage);
    mSystemMessage[4] = 0xFF;
    std::memset(c + 2, 2, kStations);
    std::memset(mListeners, 0, sizeof mListeners);
    std::memset(mBlockFrom, 0, sizeof mBlockFrom);
    std::memset(mFirstSeen, 0, sizeof mFirstSeen);
}

void cQelNetwork2Center::registerHandlers() {
    // The satellites send only station blocks; the others are taken and
    // dropped.
    auto nothing = [](cQelNetwork2*, s32, const u8*, u32) {};
    registerHandler(TAG_SYSTEM, nothing);
    registerHandler(TAG_SETTINGS, nothing);
    registerHandler(TAG_COMMON, nothing);
    registerHandler(TAG_STATION, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
        static_cast<cQelNetwork2Center*>(l)->onStationBlock(from, d, n);
    });
}

bool cQelNetwork2Center::sendTo(u32 target, u32 tag, const u8* data, u32 size) {
    Session* s = session();
    return s && s->send(data, size, target, SEND_FLAGS, tag);
}

bool cQelNetwork2Center::isPresent(s32 member) const {
    Session* s = session();
    const nNetwork::Member* m = s ? s->getDatabase()->getMember(member) : nullptr;
    return m && m->mValid;
}

bool cQelNetwork2Center::hasKey(s32 member) const {
    Session* s = session();
    const nNetwork::Member* m = s ? s->getDatabase()->getMember(member) : nullptr;
    return m && m->mValid && m->getFlag<nNetwork::Member::FLAG_ENTRY>();
}

// ---- Session ----

void cQelNetwork2Center::hostSession() {
    Session* s = session();
    if (!s) return;
    s->mDriver.mMaxMembers = kMembers;
    s->mDriver.mPrivateSlots = 0;
    VxNetSessionAttributes attribute = {};
    std::memcpy(attribute.mData, mSessionKey, kKeySize);
    attribute.mLength = kKeySize;
    s->setAttribute(attribute);
    s->host();
    char name[Session::kNameSize] = {};
    std::memcpy(name, mSessionKey, kKeySize);
    s->setSelfName(name);
}

void cQelNetwork2Center::markOwnEntry() {
    const s32 self = selfIndex();
    if (self < 0 || self >= static_cast<s32>(kMembers)) return;
    mMembers[self].inUse = 1;
    mMembers[self].pcNumber = 0;
}

void cQelNetwork2Center::pollMembers() {
    const s32 self = selfIndex();
    for (s32 i = 0; i < static_cast<s32>(kMembers); ++i) {
        if (i == self) continue;
        Entry& e = mMembers[i];
        if (isPresent(i)) {
            const u8* key = memberKey(i);
            if (key && hasKey(i)) {
                if (!e.inUse) {
                    e.inUse = 1;
                    e.pcNumber = key[12];
                    e.presence = key[23];
                }
            } else {
                mFrameCounter = 0;  // the time-out waits for the key
            }
        } else if (e.inUse) {
            clearEntry(e);
        }
    }
    if (mFrameCounter < getTimeoutFrames())
        for (const Entry& e : mMembers)
            if (!e.inUse) return;
    // One number per PC; a number outside 1-3 names no PC and counts as an
    // overlap too.
    bool overlap = false;
    bool held[4] = {};
    for (s32 i = 0; i < static_cast<s32>(kMembers); ++i) {
        const Entry& e = mMembers[i];
        if (!e.inUse || i == self || e.centerAnswers) continue;
        if (e.pcNumber < 1 || e.pcNumber > 3 || held[e.pcNumber]) overlap = true;
        if (e.pcNumber >= 1 && e.pcNumber <= 3) held[e.pcNumber] = true;
    }
    if (overlap) {
        raiseError(ROW_OVERLAP);
        stopLink();
        sendSystemMessage(KIND_OVERLAP, ROW_OVERLAP);
        return;
    }
    if (Session* s = session()) s->lock();
    mJoined = 1;
    for (const Entry& e : mMembers)
        if (e.inUse && e.pcNumber == 3 && (e.presence & 0x10)) mPc3Option = 1;
}

void cQelNetwork2Center::assignIds() {
    bool held[4] = {};
    for (const Entry& e : mMembers)
        if (e.inUse && e.pcNumber >= 1 && e.pcNumber <= 3) held[e.pcNumber] = true;
    for (Entry& e : mMembers) {
        if (e.inUse) continue;
        e.inUse = 1;
        e.centerAnswers = 1;
        for (u8 pc = 1; pc <= 3; ++pc) {
            if (held[pc]) continue;
            held[pc] = true;
            e.pcNumber = pc;
            break;
        }
    }
    mNumbered = 1;
}

void cQelNetwork2Center::onMemberLeft(s32 member) {
    if (member < 0 || member >= static_cast<s32>(kMembers) || member == selfIndex() || !mNumbered) return;
    Entry& e = mMembers[member];
    // A place without a PC of ours (a member never taken in left it), or a
    // PC already away: nothing of the game changes.
    if (e.centerAnswers || (e.lost && mBackAtGame[member] < 0)) return;
    e.lost = 1;
    mBackAtGame[member] = -1;
    const u16 row = lossRow(e.pcNumber);
    if (row) raiseError(row);
    if (!mVersionsRead && row) {
        stopLink();
        sendSystemMessage(KIND_LOST, row);
        return;
    }
    if (row) takeOverLostPc(e);
}

void cQelNetwork2Center::takeOverLostPc(Entry& e) {
    // What its stations last sent is nobody's state now: a station that is
    // out of service enters no game, and the answers the link writes for it
    // let every wait for all stations finish.
    e.blockSeen = 0;
    const u32 first = 2u * (e.pcNumber - 1u);
    resetStationBlock(getStationBlock(first));
    resetStationBlock(getStationBlock(first + 1));
}

void cQelNetwork2Center::syncSessionLock() {
    // Open while a PC is away, so that it can find the session and join it
    // again, and while a PC the link answers for has never come, so that it
    // can still join late; locked otherwise, as the numbering left it.
    bool away = false;
    for (u32 i = 0; i < kMembers; ++i) away = away || isAwayPlace(i);
    Session* s = session();
    SessionDatabase* db = s ? s->getDatabase() : nullptr;
    if (!db || s->getDriverState() != nNetwork::SessionDriver::STATE_IN_SESSION) return;
    const bool locked = (db->mSessionState & SessionDatabase::STATE_LOCKED) != 0;
    if (locked == away) s->lock(!away);
}

bool cQelNetwork2Center::isAwayPlace(u32 i) const {
    const Entry& e = mMembers[i];
    return e.inUse && ((e.lost && mBackAtGame[i] < 0) || e.centerAnswers);
}

void cQelNetwork2Center::takeBackMembers() {
    const s32 self = selfIndex();
    for (s32 j = 0; j < static_cast<s32>(kMembers); ++j) {
        if (j == self || !isPresent(j) || !hasKey(j)) continue;
        const Entry& here = mMembers[j];
        // A member already taken in, or one back and waiting for its game.
        if (here.inUse && !here.centerAnswers && (!here.lost || mBackAtGame[j] >= 0)) continue;
        const u8* key = memberKey(j);
        if (!key) continue;
        const u8 pc = key[12];
        s32 place = -1;
        for (s32 i = 0; i < static_cast<s32>(kMembers) && place < 0; ++i)
            if (isAwayPlace(static_cast<u32>(i)) && mMembers[i].pcNumber == pc) place = i;
        // Only a PC that was lost, or one that never came before the link
        // went on without it, is taken in; any other member is not.
        if (place < 0) continue;
        if (place != j) {
            std::swap(mMembers[place], mMembers[j]);
            std::swap(mBackAtGame[place], mBackAtGame[j]);
        }
        Entry& e = mMembers[j];
        // A late PC joins as a lost one comes back: the link answers for it
        // through the game that runs now.
        e.centerAnswers = 0;
        e.lost = 1;
        e.presence = key[23];
        e.blockSeen = 0;
        mBackAtGame[j] = mpCommon[kGameCounter];
        // Disconnected no more: the stations stop showing its loss, and a
        // later loss of it is raised again.
        sQelErrorSystem* errors = sQelErrorSystem::getInstance();
        if (errors && lossRow(pc)) errors->clearNetworkError(lossRow(pc));
        sendClock();
        sendSettings(j);
    }
}

bool cQelNetwork2Center::isPcLost(u32 pc) const {
    for (u32 i = 0; i < kMembers; ++i) {
        const Entry& e = mMembers[i];
        if (e.inUse && !e.centerAnswers && e.pcNumber == pc && pc >= 1 && pc <= 3) return e.lost && mBackAtGame[i] < 0;
    }
    return false;
}

bool cQelNetwork2Center::isAnsweredFor(u32 station) const {
    if (station >= kStations) return false;
    for (const Entry& e : mMembers)
        if (e.inUse && e.pcNumber == station / 2u + 1u) return e.centerAnswers || e.lost;
    return false;
}

// ---- Exchange ----

bool cQelNetwork2Center::isSharedMemoryIdle() const { return !getNode() || !getNode()->hasEvents(); }

void cQelNetwork2Center::loadRecords(u8* centerData) {
    if (!mStarted) mRecords.load(getNode(), centerData);
    mStarted = 1;
}

void cQelNetwork2Center::primeRecords(u8* centerData) {
    if (!mStarted) mRecords.prime(getNode(), centerData);
}

void cQelNetwork2Center::syncRecords(u8* centerData) {
    mRecords.sync(getNode(), centerData, platform::wallClockSeconds());
}

void cQelNetwork2Center::startCycle() {
    if (!mStarted || !isSharedMemoryIdle()) return;
    sendClockAndSettings();
    mReady = 1;
}

void cQelNetwork2Center::sendSystemMessage(u8 kind, u16 code) {
    std::memset(mSystemMessage, 0, sizeof mSystemMessage);
    mSystemMessage[4] = kind;
    wr16(mSystemMessage, 6, code);
    sendTo(TARGET_OTHERS, TAG_SYSTEM, mSystemMessage, sizeof mSystemMessage);
}

void cQelNetwork2Center::sendClockAndSettings() {
    sendClock();
    for (s32 i = 0; i < static_cast<s32>(kMembers); ++i) sendSettings(i);
}

void cQelNetwork2Center::sendClock() {
    const s64 since = platform::wallClockSeconds() - kEpoch;
    std::memset(mSystemMessage, 0, sizeof mSystemMessage);
    wr32(mSystemMessage, 0, since > 0 ? static_cast<u32>(since) : 0u);
    mSystemMessage[4] = KIND_CLOCK;
    sendTo(TARGET_OTHERS, TAG_SYSTEM, mSystemMessage, sizeof mSystemMessage);
}

void cQelNetwork2Center::sendSettings(s32 member) {
    static_assert(sizeof mSettings == kInitialSettingsSize);
    if (member < 0 || member >= static_cast<s32>(kMembers) || member == selfIndex() || !isPresent(member)) return;
    const Entry& e = mMembers[member];
    if (!e.inUse || e.centerAnswers || e.pcNumber < 1 || e.pcNumber > 3) return;
    const u32 first = 2u * (e.pcNumber - 1u);
    if (mpData) {
        mpData->packInitialSettings(first, mSettings);
        mpData->packInitialSettings(first + 1, mSettings);
    }
    sendTo(static_cast<u32>(member), TAG_SETTINGS, mSettings, kInitialSettingsSize);
}

void cQelNetwork2Center::onStationBlock(s32 member, const u8* data, u32 size) {
    // Only a whole block from a satellite in use, for a station its PC serves.
    const bool known = data && size == kStationBlockSize && member >= 0 && member < static_cast<s32>(kMembers) &&
        member != selfIndex();
    const Entry* e = known ? &mMembers[member] : nullptr;
    const u8 s = known ? data[blk::kStation] : 0;
    // A lost PC's place takes blocks again once its PC is back.
    if (!e || !e->inUse || e->centerAnswers || (e->lost && mBackAtGame[member] < 0) || e->pcNumber < 1 ||
        e->pcNumber > 3 || s >= kStations || s / 2u != e->pcNumber - 1u) {
        ++mDropped;
        return;
    }
    std::memcpy(getStationBlock(s), data, kStationBlockSize);
    if (!mFirstSeen[s]) {
        mFirstSeen[s] = 1;
        std::memcpy(mFirstBlock[s], data, kStationBlockSize);
        if (mpData) mpData->takeCounterBase(s, mFirstBlock[s]);
    }
    notifyListeners(s);
    mMembers[member].blockSeen = 1;
    mBlockFrom[e->pcNumber] = 1;
    if (!mCommonSent) {
        bool open = false;
        const s32 host = selfIndex();
        for (s32 i = 0; i < static_cast<s32>(kMembers); ++i) {
            const Entry& x = mMembers[i];
            // A PC back from a loss does not hold the others' cycle up
            // until its first game.
            if (i != host && isPresent(i) && x.inUse && !x.centerAnswers && !x.lost && !x.blockSeen) open = true;
        }
        if (!open) {
            mCommonSent = 1;
            // Its reserved word tells what the backup memory holds for good
            // of each station's coins: the satellite echoes a coin batch
            // only then.
            u8 common[kCommonBlockSize];
            std::memcpy(common, mpCommon, kCommonBlockSize);
            const sQelBackup* backup = sQelBackup::getInstance();
            for (u32 st = 0; st < kStations; ++st) {
                setStoredCoinBatchCode(common, st,
                                       encodeBatchCode(backup ? backup->getStoredCoinBatch(st) : kBatchUnknown));
                // And of each station's credit and medals waiting for its
                // hopper: the satellite asks its hopper for the next medal
                // only then. A center that cannot tell answers from the
                // block it holds, as the station word does.
                const u8* block = getStationBlock(st);
                u32 credit = rd32(block, blk::kCredit);
                u32 pending = rd32(block, blk::kPayoutPending);
                if (backup) backup->getStoredSeat(st, &credit, &pending);
                setStoredSeatCode(common, st, encodeStoredSeatCode(credit, pending));
            }
            sendTo(TARGET_OTHERS, TAG_COMMON, common, kCommonBlockSize);
        }
    }
    // The answer also tells what the backup memory holds for good of the
    // station's medals (the code in the word's flags byte): the satellite
    // echoes a board batch only then.
    u8 answer[kStationWordSize];
    std::memcpy(answer, getStationWord(s), kStationWordSize);
    const sQelBackup* backup = sQelBackup::getInstance();
    setStoredBatchCode(answer, encodeBatchCode(backup ? backup->getStoredMedalBatch(s) : kBatchUnknown));
    // And whether it holds medals waiting for the station's hopper: the
    // satellite starts its hopper only once the store holds the payout, and
    // closes the board's payout only once the store has seen it end. A
    // center that cannot tell (no store, or one whose writes fail) answers
    // from the block it holds, so that payouts go on as without a store.
    u32 pending = rd32(data, blk::kPayoutPending);
    if (backup) backup->getStoredPayoutPending(s, &pending);
    answer[word::kFlags] = static_cast<u8>(pending != 0 ? answer[word::kFlags] | word::kStoredPayoutBit
                                                        : answer[word::kFlags] & ~word::kStoredPayoutBit);
    sendTo(static_cast<u32>(member), TAG_STATION, answer, kStationWordSize);
}

void cQelNetwork2Center::runCycle() {
    if (mCommonSent) {
        mCommonSent = 0;
        for (Entry& e : mMembers) e.blockSeen = 0;
    }
    takeBackMembers();
    // Before the versions are read a lost PC stops the link; a place of a
    // PC that never came is open from the numbering on.
    syncSessionLock();
    for (u32 i = 0; i < kMembers; ++i) {
        Entry& e = mMembers[i];
        // A PC back from a loss answers for itself from the first game
        // started after its return.
        if (e.lost && mBackAtGame[i] >= 0 && mBackAtGame[i] != mpCommon[kGameCounter]) {
            e.lost = 0;
            mBackAtGame[i] = -1;
            // The link's last answers are not the PC's: only what its
            // stations send from now on counts.
            if (e.pcNumber >= 1 && e.pcNumber <= 3) {
                getStationBlock(2u * (e.pcNumber - 1u))[blk::kPhase] = 0;
                getStationBlock(2u * (e.pcNumber - 1u) + 1u)[blk::kPhase] = 0;
            }
            continue;
        }
        if (!e.inUse || !(e.centerAnswers || e.lost) || e.pcNumber < 1 || e.pcNumber > 3) continue;
        answerForStation(2u * (e.pcNumber - 1u));
        answerForStation(2u * (e.pcNumber - 1u) + 1u);
    }
}

void cQelNetwork2Center::answerForStation(u32 s) {
    if (s >= kStations) return;
    u8* b = getStationBlock(s);
    const u8 command = mpCommon[2 + s];
    // The station's ball count follows the center's on every frame, as that
    // of a station sitting the game out does: a place taken over in the
    // middle of a game (its PC lost, or back and waiting for the next game)
    // has no count of its own, and the next ball waits for every station to
    // have seen the last one.
    b[blk::kSubCode] = mpCommon[com::kEntryCount];
    // The phase a station answers to each command byte of the common block:
    // commands 1 to 10 are echoed (3 to 5 with the ball count 0, 6 with its
    // count cleared), 12 answers 11, and 13, 14, 16 to 25 and 33 to 77
    // answer the command before. Others are not answered.
    if ((command >= 1 && command <= 5) || (command >= 7 && command <= 10)) {
        b[blk::kPhase] = command;
        if (command >= 3 && command <= 5) b[blk::kSubCode] = 0;
    } else if (command == 6) {
        b[blk::kPhase] = 6;
        wr16(b, 0x90, 0);
    } else if (command == 12) {
        b[blk::kPhase] = 11;
    } else if (command == 13 || command == 14 || (command >= 16 && command <= 25) || (command >= 33 && command <= 77)) {
        b[blk::kPhase] = static_cast<u8>(command - 1);
    }
}
