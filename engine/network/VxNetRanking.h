#pragma once
// The ranking service of the local network. There is no ranking server on
// this network: every request is answered at once, reads with an empty score
// list, so that the engine's ranking object runs here unchanged.

#include "engine/network/VxNetService.h"
#include "engine/network/VxNetUniqueId.h"

class VxNetPlayerContextBase;
class VxNetRankingScoreList;

// What the owner of a ranking is told; sequences are those of the requests.
class VxNetRankingListener {
public:
    virtual ~VxNetRankingListener() = default;
    virtual void onServiceDestroyed() {}
    virtual void onServiceClosed() {}
    virtual void onServiceFailed(const VxNetFatal& record) { (void)record; }
    // Answers of 0x901.
    virtual void onDone(u32 sequence) { (void)sequence; }
    virtual void onDoneFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
    // Answers of 0x902 and 0x903.
    virtual void onScores(u32 sequence, const VxNetRankingScoreList* list) { (void)sequence, (void)list; }
    virtual void onScoresFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
    // Answers of 0x905.
    virtual void onUpdated(u32 sequence, u32 a, u32 b) { (void)sequence, (void)a, (void)b; }
    virtual void onUpdateFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
};

class VxNetRanking : public VxNetService {
    VX_DTI_DECLARE(VxNetRanking)

public:
    // One entry of a score list.
    class Score : public VxNetObject {
        VX_DTI_DECLARE(Score)

    public:
        static constexpr s32 kOptions = 8;
        static constexpr s32 kNameSize = 33;
        struct Option {
            u8 mKind;
            s64 mInt64;
        };

        Score() { clear(); }
        ~Score() override = default;
        // "UniqueId", "Rank", "Score", "OptionNum", then "mOption[i].mKind"
        // and "mOption[i].mInt64" for the eight options.
        void registerProperties(VxPropertyList* list) override;
        void clear();

        VxNetUniqueId UniqueId;
        char mName[kNameSize];
        s32 Rank;
        s64 mScore;
        s32 OptionNum;
        Option mOption[kOptions];
    };

    // Request codes.
    static constexpr s32 REQUEST_FIRST = 0x901;
    static constexpr s32 REQUEST_SECOND = 0x902;
    static constexpr s32 REQUEST_THIRD = 0x903;
    static constexpr s32 REQUEST_FOURTH = 0x905;
    // Error codes (facility 9).
    static constexpr s32 E_DESTROYED_BUSY = static_cast<s32>(0x80090016);
    static constexpr s32 E_NO_PARENT = static_cast<s32>(0x80090018);

    // Registers with the service-error collector and takes a child slot of
    // the parent.
    explicit VxNetRanking(VxNetPlayerContextBase* parent);
    // Without a parent: the first update records 0x80090018.
    VxNetRanking() : VxNetRanking(nullptr) {}
    // Waits for queued requests (recording 0x80090016 when any are left),
    // then tells the listener and leaves the parent.
    ~VxNetRanking() override;

    // "mScoreList", then the VxNetObject properties.
    void registerProperties(VxPropertyList* list) override;

    // Each queues its request with the answer flag; *outSequence is 0 when
    // nothing was queued. The values are carried but not read here.
    void requestFirst(u32* outSequence, uintptr_t a, uintptr_t b);
    void requestSecond(u32* outSequence, uintptr_t a, uintptr_t b, uintptr_t c);
    void requestThird(u32* outSequence, uintptr_t a, uintptr_t b, uintptr_t c);
    void requestFourth(u32* outSequence, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);

    void setListener(VxNetRankingListener* listener);
    void clearListener();

    // The common service update; once per frame from its owner.
    void update() override;
    void onParentGone() override;

    bool canStart(VxNetRequest* request) override;
    s32 begin(VxNetRequest* request) override;
    s32 run(VxNetRequest* request) override;
    void onFinished(VxNetRequest* request) override { (void)request; }
    void onFailed(VxNetRequest* request) override;

    VxNetPlayerContextBase* mpParent;
    VxNetRankingListener* mpListener = nullptr;
    VxNetRankingScoreList* mScoreList;

protected:
    void reportServiceFailed(const VxNetFatal& record) override;
    void reportServiceClosed() override;

private:
    static bool known(s32 code);
};

// A count word, three further words and 101 scores; no properties.
class VxNetRankingScoreList : public VxNetObject {
public:
    static constexpr s32 kScores = 101;
    VxNetRankingScoreList() = default;
    ~VxNetRankingScoreList() override = default;
    void registerProperties(VxPropertyList* list) override { (void)list; }

    u32 mWord[4] = {};  // mWord[0]: valid scores
    VxNetRanking::Score mScores[kScores];
};
