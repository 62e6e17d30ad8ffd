/*
 * Holds the network system object that the rest of the engine reaches through getInstance. The
 * constructor builds the interface and the achievement service, update drives both, and the
 * destructor removes them in a fixed order. The create methods check the requested platform or
 * network kind and answer null for one they do not serve.
 */
#include "engine/network/VxNetSystem.h"

#include <atomic>

#include "engine/network/VxNetAchievementService.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetLanPlayerContext.h"
#include "engine/network/VxNetLanSession.h"
#include "engine/network/VxNetNew.h"
#include "engine/network/VxNetPeerChannel.h"
#include "engine/network/VxNetRanking.h"
#include "engine/network/VxNetSocket.h"

namespace {

std::atomic<VxNetSystem*> sSystem{nullptr};

}  // namespace

VxNetSystem::VxNetSystem(const VxNetStartInfo* info) {
    // Published before the members are built, so getInstance already answers while their
    // constructors run.
    sSystem.store(this, std::memory_order_release);
    for (VxNetPlayerContextBase*& slot : mPlayerContexts) slot = nullptr;
    mpServiceError = vxNetNew<VxNetServiceError>();

    // Sockets need no library start here; the interface object always comes.
    Guard guard(*this);
    mpInterface = vxNetNew<VxNetInterface>();
    if (mpInterface && info) {
        mpInterface->setWindow(info->mWindow);
        mpInterface->setApplicationKey(info->mApplicationKey);
    }
    mpAchievement = vxNetNew<VxNetAchievementService>();
}

VxNetSystem::~VxNetSystem() {
    // First, while the system still steps it: its wait loop updates the
    // system.
    VxNetAchievementService* achievement = mpAchievement;
    // Deleting through a copy leaves mpAchievement set until the destructor returns, because
    // update steps the service through that member.
    delete achievement;
    mpAchievement = nullptr;
    {
        Guard guard(*this);
        delete mpInterface;
        mpInterface = nullptr;
    }
    {
        Guard guard(*this);
        // The slots are only emptied; the contexts themselves are not deleted here.
        for (VxNetPlayerContextBase*& slot : mPlayerContexts) slot = nullptr;
    }
    delete mpServiceError;
    mpServiceError = nullptr;
    VxNetSystem* self = this;
    // Clears the pointer only if it still names this object. If a second system was created since,
    // its entry stays.
    sSystem.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

VxNetSystem* VxNetSystem::getInstance() { return sSystem.load(std::memory_order_acquire); }

void VxNetSystem::update() {
    // The clock goes first so that the interface and the service work with this step's time.
    VxNetClock::getInstance().updateMilliseconds();
    if (mpInterface) {
        mpInterface->update();
        // Copies the interface's failure up only while none is recorded here, so the first one is
        // kept.
        if (mpInterface->isFatal() && !isFatal()) {
            VxNetFatal record;
            mpInterface->getFatal(&record);
            setFatal(&record);
        }
    }
    if (mpAchievement) mpAchievement->step();
}

void VxNetSystem::clearFailures() {
    // Both records have to go: if the interface kept its failure, the next update would copy it
    // back.
    if (mpInterface) mpInterface->clearFatal();
    clearFatal();
}

VxNetPlayerContextBase* VxNetSystem::createPlayerContext(s32 userIndex, s32 platformKind) {
    if (!offersPlatform(platformKind)) return nullptr;
    return vxNetNew<VxNetLanPlayerContext>(userIndex);
}

VxNetSessionServiceBase* VxNetSystem::createSessionService(VxNetPlayerContextBase* context, s32 platformKind) {
    if (platformKind != PLATFORM_LAN) return nullptr;
    return vxNetNew<VxNetLanSession>(context, NET_KIND_IPV4);
}

VxNetPeerChannelBase* VxNetSystem::createPeerChannel(VxNetPlayerContextBase* context, s32 platformKind) {
    if (platformKind != PLATFORM_LAN) return nullptr;
    return vxNetNew<VxNetPeerChannel>(context);
}

VxNetRanking* VxNetSystem::createRanking(VxNetPlayerContextBase* context, s32 platformKind) {
    if (platformKind != PLATFORM_LAN) return nullptr;
    return vxNetNew<VxNetRanking>(context);
}

VxNetSocket* VxNetSystem::createSocket(s32 netKind, s32 socketKind, u32 flags) {
    if (netKind != NET_KIND_IPV4) return nullptr;
    return vxNetNew<VxNetSocket>(socketKind, flags);
}

void VxNetSystem::addPlayerContext(VxNetPlayerContextBase* context) {
    if (!context) return;
    Guard guard(*this);
    // Takes the first empty slot, so after a removal the order no longer shows which context came
    // first.
    for (VxNetPlayerContextBase*& slot : mPlayerContexts) {
        if (!slot) {
            slot = context;
            return;
        }
    }
}

void VxNetSystem::removePlayerContext(VxNetPlayerContextBase* context) {
    if (!context) return;
    Guard guard(*this);
    // Runs through all slots without stopping, so a context that was added twice is removed
    // completely.
    for (VxNetPlayerContextBase*& slot : mPlayerContexts)
        if (slot == context) slot = nullptr;
}
