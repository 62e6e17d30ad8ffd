/*
 * Builds the mixing graph on the audio engine and plays the native voices through it. A source
 * voice feeds a group submix or the main mix, and a reverb path when its slot has one; groups and
 * reverbs meet in the main mix, which passes through the final mix to the mastering voice. Graph
 * changes hold mLock, which nested calls take again, so it has to be recursive. Equaliser settings
 * and filtering share mEqLock. Equalisers, native voices and reverb settings belong to the layer
 * and not to the graph, so shutdown and initialize can replace the engine around them.
 */
#include "engine/sound/sSoundNativeSystemXAudio2.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/sound/cSoundMultiBandEQ.h"
#include "engine/sound/cSoundPitchShifter.h"
#include "engine/sound/rSoundSourceMSADPCM.h"
#include "engine/sound/rSoundSourceOggVorbis.h"
#include "engine/sound/sSoundStreamNative.h"
#include "engine/sound/sSoundVoice.h"
#include "platform/audio/Engine.h"
#include "platform/audio/MsAdpcm.h"
#include "platform/audio/Sink.h"
#include "platform/sys/Thread.h"

VX_DTI_DEFINE_NAMED(sSound::NativeSystemXAudio2::WinProperty, "sSound::NativeSystemXAudio2::WinProperty", VxObject, 0);

using platform::audio::EffectSlot;

namespace {

// The master effect runs the master compressor and the clipping and gain
// stage; both are off from construction, so the signal passes unchanged.
class MasterEffect final : public platform::audio::Effect {
public:
    MasterEffect() : Effect(4) {}
    bool isIdle(bool) const override { return true; }

protected:
    void process(float*, uint32_t, uint32_t, bool, const void*) override {}
};

// The EQ effect of a submix, on its own equaliser: while the equaliser is
// active it filters the quantum (one band alone when only one is on). The
// equaliser's settings change under the same lock.
class EqEffect final : public platform::audio::Effect {
public:
    // Both pointers are borrowed. The equaliser and the lock belong to the layer, so the submix
    // running this effect has to be destroyed before they are; the layer's destructor sees to that
    // through shutdown.
    EqEffect(cSoundMultiBandEQ* eq, platform::RecursiveMutex* lock) : Effect(4), mpEq(eq), mpLock(lock) {}
    cSoundMultiBandEQ* getEq() const { return mpEq; }
    // An equaliser with no band on leaves the samples and its history alone.
    bool isIdle(bool) const override {
        platform::ScopedLock hold(*mpLock);
        return !mpEq->isActive();
    }

protected:
    void process(float* samples, uint32_t frames, uint32_t channels, bool, const void*) override {
        // Held for the whole quantum, so a request that changes several bands takes effect between
        // two quanta and not in the middle of one.
        platform::ScopedLock hold(*mpLock);
        // run is not told the channel count and relies on the one given to setChannelNum. A
        // quantum of another width is passed on unfiltered, as its samples would be read with the
        // wrong spacing.
        if (channels != mpEq->getChannelNum()) return;
        mpEq->run(samples, frames);
    }

private:
    cSoundMultiBandEQ* const mpEq;
    platform::RecursiveMutex* const mpLock;
};

// A native voice whose source voices belong to this layer's engine. An SE
// native voice keeps one MS-ADPCM source voice per channel count, made anew
// when a wave of another block layout comes.
class LayerNativeVoice final : public sSound::NativeVoice {
public:
    LayerNativeVoice(u32 kind, u32 number, sSound::NativeSystemXAudio2* layer) : NativeVoice(kind, number) {
        mpOwner = layer;
    }
    // The constructor sets mpOwner to a NativeSystemXAudio2, which is what makes this downcast
    // valid.
    sSound::NativeSystemXAudio2* layer() const { return static_cast<sSound::NativeSystemXAudio2*>(mpOwner); }
    // Needs the engine to be alive still, so shutdown calls it before dropping the engine. The
    // loop variable is a reference into mpSource: the slots themselves become null and a later
    // prepareWave makes new source voices.
    void releaseEffects() override {
        for (platform::audio::SourceVoice*& v : mpSource) {
            if (v) layer()->destroySourceVoice(v);
            v = nullptr;
        }
        mpInUse = nullptr;
    }

    // The order matters: pick or make the source voice, empty it, connect its outputs, then queue
    // the wave. Playback is not started here; play does that once levels and frequency can be set.
    bool prepareWave(const sSound::Voice& voice) override {
        auto* source = voice.mSource ? voice.mSource->as<rSoundSourceMSADPCM>() : nullptr;
        // The buffer queued below holds a pointer to the wave data, so the data has to be in
        // memory; a source of another type or without resident data is refused.
        if (!source || !source->isDataResident()) return false;
        const platform::audio::AdpcmFormat& format = source->getAdpcmFormat();
        // Mono uses slot 0, stereo slot 1. A channel count of 0 wraps to 4294967295, so the single
        // test below refuses it together with counts above 3.
        const u32 slot = format.channels - 1;
        if (slot >= kSourceSlots) return false;
        platform::audio::SourceVoice*& sv = mpSource[slot];
        if (sv && !sameLayout(*sv->adpcmFormat(), format)) {
            layer()->destroySourceVoice(sv);
            sv = nullptr;
        }
        if (!sv) sv = layer()->createSeSourceVoice(format);
        if (!sv) return false;
        // A reused source voice may still hold its previous wave. Without the flush the new wave
        // would queue up behind it.
        sv->stop();
        sv->flushBuffers();
        // The routing is remembered because applyMatrix sets levels per destination later and has
        // to name the same outputs that are connected here.
        mGroupMix = voice.mOutputSubmix;
        mReverbSend = voice.mReverbSubmix;
        mOutputBus = voice.mOutputBus;
        layer()->routeSourceVoice(sv, mGroupMix, mOutputBus, mReverbSend);
        const u8* data = nullptr;
        source->getData(&data, nullptr);
        platform::audio::Buffer b;
        b.data = data;
        b.bytes = source->getWaveBytes();
        // The loop end is the first position outside the loop: a start of 1000 and an end of 5000
        // give a length of 4000. A looping buffer repeats without end, so isFinished stays false
        // until stop flushes it.
        if (source->hasLoop()) {
            b.loopBegin = source->getLoopStart();
            b.loopLength = source->getLoopEnd() - source->getLoopStart();
            b.loopCount = platform::audio::kLoopInfinite;
        } else {
            b.flags = platform::audio::kEndOfStream;
        }
        if (!sv->submitBuffer(b)) return false;
        mpInUse = sv;
        mChannels = format.channels;
        return true;
    }

    // mpInUse may be null when no wave has been prepared; applyVoiceMatrix then returns without
    // doing anything.
    void applyMatrix(const sSound::Voice& voice) override {
        layer()->applyVoiceMatrix(mpInUse, mGroupMix, mOutputBus, mReverbSend, voice);
    }

    // The ratio is recorded even when there is no source voice to give it to.
    void applyFrequency(const sSound::Voice& voice) override {
        mFreqRatio = voice.mFreqRatio;
        if (mpInUse) mpInUse->setFrequencyRatio(voice.mFreqRatio);
    }

    // A paused voice keeps its buffer in the queue and so does not count as finished; a stopped
    // one has been flushed and does.
    bool isFinished() const override { return !mpInUse || mpInUse->state().buffersQueued == 0; }

private:
    // The counts are compared first, so memcmp reads the same number of coefficient entries from
    // both. Entries beyond coefCount are left out and cannot make equal layouts look different.
    static bool sameLayout(const platform::audio::AdpcmFormat& a, const platform::audio::AdpcmFormat& b) {
        return a.channels == b.channels && a.blockAlign == b.blockAlign && a.coefCount == b.coefCount &&
            std::memcmp(a.coef, b.coef, sizeof a.coef[0] * a.coefCount) == 0;
    }
    // The reverb slot this voice sends to, taken over in prepareWave.
    u32 mOutputBus = 0;
};

// Wraps an existing equaliser in a new effect object. The effect goes with its submix while the
// equaliser stays, ready for the next graph.
EffectSlot eqSlot(cSoundMultiBandEQ* eq, platform::RecursiveMutex* lock) {
    return EffectSlot{std::make_shared<EqEffect>(eq, lock), true};
}

// Runs a pitch shifter over its submix's mono blocks. A quantum without
// input after one with it is written silent once and the shifter idles.
class PitchShiftEffect final : public platform::audio::Effect {
public:
    // Shares ownership of the shifter. After forgetPitchShifters drops the layer's reference, the
    // engine's thread can still run this effect on a live object.
    explicit PitchShiftEffect(std::shared_ptr<cSoundPitchShifter> shifter) : Effect(4), mpShifter(std::move(shifter)) {}
    bool isIdle(bool valid) const override { return !valid && !mActive; }
    // For quanta with input, input, none, none, the result is shifted, shifted, zeroed, idle. The
    // zeroed one is needed because the block would otherwise still hold old samples.
    void process(float* samples, uint32_t frames, uint32_t channels, bool valid, const void*) override {
        if (valid) {
            mpShifter->process(samples, frames, channels);
            mActive = true;
        } else if (mActive) {
            std::memset(samples, 0, sizeof(float) * frames * channels);
            mActive = false;
        }
    }

private:
    std::shared_ptr<cSoundPitchShifter> mpShifter;
    bool mActive = false;
};

}  // namespace

// ---- WinProperty ----

void sSound::NativeSystemXAudio2::WinProperty::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "Encryption", &mEncryption);
    list->addMember<VX_TYPE_U32>(this, "CipherKey", &mCipherKey);
}

// ---- Construction ----

sSound::NativeSystemXAudio2::NativeSystemXAudio2(sSound* system) : NativeSystem(system) {
    // Everything made here lasts as long as the layer. A restart replaces only the engine and its
    // graph, so NativeVoice pointers obtained through getNativeVoice stay valid across it.
    mpMainEq = std::make_unique<cSoundMultiBandEQ>();
    for (auto& eq : mpGroupEq) eq = std::make_unique<cSoundMultiBandEQ>();
    for (auto& slot : mpSendEq)
        for (auto& eq : slot) eq = std::make_unique<cSoundMultiBandEQ>();
    for (u32 s = 0; s < kReverbSlotNum; ++s) {
        mReverbParam[s] = platform::audio::ReverbI3DL2{};
        // Pan channels 2 and 3, centre and LFE, get no reverb return. setReverbReturn refuses to
        // change them, so they keep this 0.
        for (u32 c = 0; c < kPanChannelMax; ++c) mReverbReturn[s][c] = (c == 2 || c == 3) ? 0.0f : 1.0f;
    }
    mpMasterEffect = std::make_shared<MasterEffect>();
    // The number given to each voice equals its index in the vector, which is the slot
    // getNativeVoice looks up.
    for (u32 i = 0; i < kSeVoiceMax; ++i)
        mSeVoices.push_back(std::make_unique<LayerNativeVoice>(Voice::KIND_SE, i, this));
    for (u32 i = 0; i < kStreamVoiceMax; ++i) mStreamVoices.push_back(std::make_unique<StreamNativeVoice>(i, this));
    mpPcmInputVoice = std::make_unique<LayerNativeVoice>(Voice::KIND_PCM_INPUT, 0, this);
    mpWinProperty = std::make_unique<WinProperty>();
}

// The engine's thread uses the equalisers and effects owned by this object, so the engine has to
// be gone before the members are destroyed.
sSound::NativeSystemXAudio2::~NativeSystemXAudio2() { shutdown(); }

// The flag selects the thread: true here for the update thread, false in setLoadThreadPriority for
// the load thread.
void sSound::NativeSystemXAudio2::raiseUpdateThreadPriority() {
    mpSystem->setThreadPriority(true, platform::kPriorityAboveNormal);
}

void sSound::NativeSystemXAudio2::setLoadThreadPriority() {
    mpSystem->setThreadPriority(false, platform::kPriorityNormal);
}

// The sleep is not shortened by the time the tick takes: with the default 5 ms and a tick of 2 ms,
// a pass lasts about 7 ms.
void sSound::NativeSystemXAudio2::updatePass() {
    platform::sleepMs(mUpdateIntervalMs);
    mpSystem->tick();
}

void sSound::NativeSystemXAudio2::loadPass() {
    platform::sleepMs(mLoadIntervalMs);
    // Without an engine only the servicing is left out. The sleep above still happens, so the load
    // thread does not spin.
    if (isAvailable()) mpSystem->serviceStreamVoices();
}

// Decoded stream data is submitted before the voices are updated, so the update finds the stream
// queues already refilled. The PCM input voice comes last, under its own lock.
void sSound::NativeSystemXAudio2::tick() {
    mpSystem->drainRings();
    // The constructor puts StreamNativeVoice objects into this vector, so the downcast holds.
    for (auto& v : mStreamVoices) static_cast<StreamNativeVoice*>(v.get())->submitDecoded();
    mpSystem->updateVoices();
    PcmInputVoice* pcm = mpSystem->getPcmInputVoice();
    platform::ScopedLock hold(pcm->mLock);
    pcm->updateMatrix();
}

sSound::NativeVoice* sSound::NativeSystemXAudio2::getNativeVoice(u32 kind, u32 slot) {
    switch (kind) {
        case Voice::KIND_SE: return slot < mSeVoices.size() ? mSeVoices[slot].get() : nullptr;
        case Voice::KIND_STREAM: return slot < mStreamVoices.size() ? mStreamVoices[slot].get() : nullptr;
        case Voice::KIND_PCM_INPUT: return slot == 0 ? mpPcmInputVoice.get() : nullptr;
        default: return nullptr;
    }
}

// Sets the levels from one source voice to its dry and its reverb destination. The group, bus and
// send have to be those last given to routeSourceVoice, as a level can only be set towards a
// connected output.
void sSound::NativeSystemXAudio2::applyVoiceMatrix(platform::audio::Voice* sv, s32 group, u32 bus, s32 send,
                                                   const Voice& voice) {
    if (!sv) return;
    platform::audio::Voice* dry = getDryDestination(group);
    const u32 P = dry ? dry->channels() : 0;
    const u32 C = sv->channels();
    f32 levels[kPanChannelMax * 2] = {};
    const f32* row = voice.mMatrix[0];
    // Levels are stored as levels[destination * C + source]. For a stereo source and the row {0.8,
    // 0.6, 0.5, 0.3}, left reaches pan channel 0 at 0.8 (index 0), right reaches channel 1 at 0.6
    // (index 3), and both reach channel 3 at 0.3 (indexes 6 and 7); the 0.5 is not used. A mono
    // source takes the row as it is.
    for (u32 s = 0; s < P && s < kPanChannelMax; ++s) {
        if (C == 1) {
            levels[s] = row[s];
        } else if (C == 2) {
            if (s == 0) levels[0] = row[0];
            if (s == 1) levels[1 * 2 + 1] = row[1];
            if (s == 3) levels[3 * 2 + 0] = levels[3 * 2 + 1] = row[3];
        }
    }
    if (dry) sv->setOutputMatrix(dry, C, P, levels);
    platform::audio::Voice* sendTo = getSendDestination(bus, send);
    if (sendTo) {
        // One level serves the paths from source to reverb: a channel send of 0.5 and a slot level
        // of 0.8 give 0.4. The slot level acts here, not inside the reverb effect.
        const f32 level = voice.mChannelSend[0] * getReverbLevel(bus);
        f32 sends[kPanChannelMax * 2];
        for (f32& v : sends) v = level;
        sv->setOutputMatrix(sendTo, C, sendTo->channels(), sends);
    }
}

// ---- The graph ----

bool sSound::NativeSystemXAudio2::initialize() {
    platform::ScopedLock hold(mLock);
    // Calling this again while an engine exists builds nothing and reports the present state.
    if (mpEngine) return mIsAvailable;
    mpEngine = platform::audio::Engine::create(platform::audio::createSinkFromSettings());
    if (!mpEngine) return false;
    u32 device = 0;
    if (!mpEngine->getDeviceChannels(&device)) {
        mpEngine.reset();
        return false;
    }
    // Two channels below six; 6 for 6 and 7 (a seven-channel device has no
    // rule of its own and would get silence); 8 from eight on.
    mOutputChannels = device < 6 ? 2 : (device < 8 ? 6 : 8);
    const EffectSlot master{mpMasterEffect, true};
    mpMasteringVoice = mpEngine->createMasteringVoice(mOutputChannels, &master, 1);
    mIsAvailable = mpMasteringVoice != nullptr;
    // The engine is dropped on failure, so a later call starts from the beginning instead of
    // stopping at the test for an existing engine.
    if (!mIsAvailable) {
        mpEngine.reset();
        mOutputChannels = 0;
        return false;
    }

    const u32 c = mpSystem->getPanChannelNum();
    // The equalisers know their channel count before their voices exist:
    // the engine renders on its own thread from the first voice on.
    mpMainEq->setChannelNum(c);
    for (u32 g = 0; g < kGroupMixNum; ++g) mpGroupEq[g]->setChannelNum(c);
    // The graph is built from the output backwards, since setOutputVoices needs the receiving
    // voice to exist: final mix, main mix, groups, then reverb. The final mix gets its levels
    // towards the mastering voice at the end, in updateOutputMatrix.
    mpFinalMix = mpEngine->createSubmixVoice(c, kStageFinal);
    const EffectSlot mainEq = eqSlot(mpMainEq.get(), &mEqLock);
    mpMainMix = mpEngine->createSubmixVoice(c, kStageMain, &mainEq, 1);
    platform::audio::Voice* toFinal[] = {mpFinalMix};
    mpMainMix->setOutputVoices(toFinal, 1);
    platform::audio::Voice* toMain[] = {mpMainMix};
    for (u32 g = 0; g < kGroupMixNum; ++g) {
        const EffectSlot eq = eqSlot(mpGroupEq[g].get(), &mEqLock);
        mpGroupMix[g] = mpEngine->createSubmixVoice(c, kStageGroup, &eq, 1);
        mpGroupMix[g]->setOutputVoices(toMain, 1);
    }
    // Slot 0 is there from the start. The other slots are created when a reverb request first
    // names them, in setEffectParam.
    createReverbSlot(0);
    // Reverb settings begin at the defaults with every new graph. For slots without a submix
    // applyReverbParam does nothing; they take the stored values when createReverbSlot makes them.
    for (u32 s = 0; s < kReverbSlotNum; ++s) {
        mReverbParam[s] = platform::audio::ReverbI3DL2{};
        applyReverbParam(s);
    }
    updateOutputMatrix();
    return true;
}

// Makes one reverb path: a row of send submixes, each with its own equaliser, feeding a reverb
// submix that feeds the main mix. The main mix has to exist already.
bool sSound::NativeSystemXAudio2::createReverbSlot(u32 slot) {
    platform::ScopedLock hold(mLock);
    if (!mIsAvailable || slot >= kReverbSlotNum || mpReverbMix[slot]) return mpReverbMix[slot] != nullptr;
    const u32 r = mpSystem->getReverbChannelNum();
    // The effect starts from the stored settings, so a slot created late needs no separate
    // applyReverbParam call to pick them up.
    const EffectSlot reverb{std::make_shared<platform::audio::Reverb>(mReverbParam[slot]), true};
    mpReverbMix[slot] = mpEngine->createSubmixVoice(r, kStageGroup, &reverb, 1);
    if (!mpReverbMix[slot]) return false;
    platform::audio::Voice* toMain[] = {mpMainMix};
    mpReverbMix[slot]->setOutputVoices(toMain, 1);
    // Comes after setOutputVoices because the matrix is set for the connection to the main mix.
    rebuildReturnMatrix(slot);
    platform::audio::Voice* toReverb[] = {mpReverbMix[slot]};
    for (u32 k = 0; k < kReverbSendNum; ++k) {
        // As for the main and group equalisers: the channel count is set
        // before the voice exists, since the engine's thread runs its effect
        // from then on.
        mpSendEq[slot][k]->setChannelNum(r);
        const EffectSlot eq = eqSlot(mpSendEq[slot][k].get(), &mEqLock);
        mpReverbSend[slot][k] = mpEngine->createSubmixVoice(r, kStageReverbSend, &eq, 1);
        mpReverbSend[slot][k]->setOutputVoices(toReverb, 1);
    }
    // Set last, so the slot is reported as created only when its sends exist as well.
    mReverbState[slot] = 0;
    return true;
}

// Spreads the reverb channels over the pan channels in turn and applies the on/off switches. With
// r = 2 and c = 6, pan channel 0 takes reverb channel 0 (index 0), channel 1 takes 1 (index 3),
// channel 4 takes 0 (index 8) and channel 5 takes 1 (index 11). The array has room for two reverb
// channels. Eight pan channels use their own return level.
void sSound::NativeSystemXAudio2::rebuildReturnMatrix(u32 slot) {
    platform::ScopedLock hold(mLock);
    if (!mpReverbMix[slot] || !mpMainMix) return;
    const u32 r = mpSystem->getReverbChannelNum();
    const u32 c = mpSystem->getPanChannelNum();
    const f32 b = c == 8 ? kReverbReturnLevel8 : 1.0f;
    f32 levels[kPanChannelMax * 2] = {};
    for (u32 i = 0; i < c; ++i) levels[i * r + (i % r)] = mReverbReturn[slot][i] * b;
    mpReverbMix[slot]->setOutputMatrix(mpMainMix, r, c, levels);
}

void sSound::NativeSystemXAudio2::applyReverbParam(u32 slot) {
    platform::ScopedLock hold(mLock);
    if (!mIsAvailable || slot >= kReverbSlotNum || !mpReverbMix[slot]) return;
    // The index 0 is the position in the submix's effect chain, where the reverb is the sole
    // entry.
    mpReverbMix[slot]->setEffectParameters(0, &mReverbParam[slot], sizeof mReverbParam[slot]);
}

// Fits the pan layout of 6 or 8 channels to the device's 2, 6 or 8. Gains are read anew on each
// call, so a changed output gain is heard only after this has run again.
void sSound::NativeSystemXAudio2::updateOutputMatrix() {
    platform::ScopedLock hold(mLock);
    if (!mpFinalMix || !mpMasteringVoice) return;
    const u32 p = mpSystem->getPanChannelNum();
    const u32 d = mOutputChannels;
    const f32 C = mpSystem->getOutputGain(GAIN_CENTER);
    const f32 L = mpSystem->getOutputGain(GAIN_LFE);
    const f32 S1 = mpSystem->getOutputGain(GAIN_SURROUND_1);
    const f32 S2 = mpSystem->getOutputGain(GAIN_SURROUND_2);
    const f32 E1 = mpSystem->getOutputGain(GAIN_ENHANCE_1);
    const f32 E2 = mpSystem->getOutputGain(GAIN_ENHANCE_2);
    f32 m[kPanChannelMax * kPanChannelMax] = {};
    // Rows are device channels and columns are pan channels: with p = 6, at(1, 2, C) writes m[8].
    auto at = [&](u32 device, u32 pan, f32 v) { m[device * p + pan] = v; };
    if (p == 6 && d == 2) {
        // Left keeps its own channel and adds centre, LFE and its surround, each by its gain. With
        // C = 0.7 a centre sample of 1.0 adds 0.7 to the left here and to the right in the next
        // row.
        at(0, 0, 1), at(0, 2, C), at(0, 3, L), at(0, 4, S1);
        at(1, 1, 1), at(1, 2, C), at(1, 3, L), at(1, 5, S2);
    } else if (p == 6 && d == 6) {
        for (u32 i = 0; i < 6; ++i) at(i, i, 1);
    } else if (p == 6 && d == 8) {
        for (u32 i = 0; i < 4; ++i) at(i, i, 1);
        // The single surround pair feeds both device pairs: channels 4 and 5 by the enhance gains,
        // 6 and 7 by the surround gains.
        at(4, 4, E1), at(5, 5, E2), at(6, 4, S1), at(7, 5, S2);
    } else if (p == 8 && d == 2) {
        at(0, 0, 1), at(0, 2, C), at(0, 3, L), at(0, 4, E1), at(0, 6, S1);
        at(1, 1, 1), at(1, 2, C), at(1, 3, L), at(1, 5, E2), at(1, 7, S2);
    } else if (p == 8 && d == 6) {
        for (u32 i = 0; i < 4; ++i) at(i, i, 1);
        // Two pan pairs share one device pair, so device channel 4 is the sum of pan channel 4 by
        // E1 and pan channel 6 by S1.
        at(4, 4, E1), at(4, 6, S1), at(5, 5, E2), at(5, 7, S2);
    } else if (p == 8 && d == 8) {
        for (u32 i = 0; i < 4; ++i) at(i, i, 1);
        // The two pairs change places: pan channels 4 and 5 leave through device channels 6 and 7,
        // and 6 and 7 through 4 and 5. No gain is applied.
        at(4, 6, 1), at(5, 7, 1), at(6, 4, 1), at(7, 5, 1);
    }
    mpFinalMix->setOutputMatrix(mpMasteringVoice, p, d, m);
}

// Works from the inputs towards the output, so no submix is destroyed while another still sends to
// it. It needs a live engine, and the source voices have to be released beforehand.
void sSound::NativeSystemXAudio2::destroyGraph() {
    auto destroy = [&](platform::audio::SubmixVoice*& v) {
        if (v) mpEngine->destroyVoice(v);
        v = nullptr;
    };
    destroyPitchShiftMixes();
    // Claims end with the submixes. If they were kept, shifters claimed before a restart would
    // stay unavailable after it.
    for (bool& taken : mPitchShiftTaken) taken = false;
    for (auto& slot : mpReverbSend)
        for (auto*& v : slot) destroy(v);
    for (auto*& v : mpReverbMix) destroy(v);
    for (auto*& v : mpGroupMix) destroy(v);
    destroy(mpMainMix);
    destroy(mpFinalMix);
    if (mpMasteringVoice) mpEngine->destroyVoice(mpMasteringVoice);
    mpMasteringVoice = nullptr;
}

void sSound::NativeSystemXAudio2::shutdown() {
    platform::ScopedLock hold(mLock);
    if (mpEngine) {
        // Rendering stops first, then source voices, submixes and the engine go in that order.
        // Releasing source voices calls destroySourceVoice, which needs mpEngine to be set. A
        // second call finds no engine and only resets the state below.
        mpEngine->stop();
        for (auto& v : mSeVoices) v->releaseEffects();
        for (auto& v : mStreamVoices) v->releaseEffects();
        mpPcmInputVoice->releaseEffects();
        destroyGraph();
        mpEngine.reset();
    }
    for (s32& state : mReverbState) state = -1;
    mIsAvailable = false;
    mOutputChannels = 0;
}

void sSound::NativeSystemXAudio2::restart() {
    // The voices have to stop while their source voices still exist, as shutdown destroys those.
    // The result of initialize is not returned; mIsAvailable holds it.
    mpSystem->stopVoicesForRestart();
    shutdown();
    initialize();
}

// ---- Source voices ----

platform::audio::SourceVoice*
sSound::NativeSystemXAudio2::createStreamSourceVoice(u32 channels, platform::audio::VoiceCallback* callback,
                                                     const platform::audio::EffectSlot* effects, u32 effectCount) {
    // Streams may have 1, 2 or 6 channels and are played as 16-bit samples. Callers have to expect
    // null, which also comes back while no engine is available.
    if (channels != 1 && channels != 2 && channels != 6) return nullptr;
    platform::ScopedLock hold(mLock);
    if (!mIsAvailable) return nullptr;
    platform::audio::Format f;
    f.channels = channels;
    f.bitsPerSample = 16;
    // In XAudio2 the highest frequency ratio is fixed when a source voice is created, so the
    // largest is asked for and later pitch changes have the full range.
    return mpEngine->createSourceVoice(f, platform::audio::kMaxFrequencyRatio, callback, effects, effectCount);
}

platform::audio::SourceVoice* sSound::NativeSystemXAudio2::createPcmInputSourceVoice(u32 bitsPerSample, u32 channels) {
    platform::ScopedLock hold(mLock);
    if (!mIsAvailable) return nullptr;
    platform::audio::Format f;
    f.channels = channels;
    f.bitsPerSample = bitsPerSample;
    return mpEngine->createSourceVoice(f, platform::audio::kMaxFrequencyRatio);
}

platform::audio::SourceVoice*
sSound::NativeSystemXAudio2::createSeSourceVoice(const platform::audio::AdpcmFormat& format) {
    platform::ScopedLock hold(mLock);
    if (!mIsAvailable) return nullptr;
    return mpEngine->createAdpcmSourceVoice(format, platform::audio::kMaxFrequencyRatio);
}

// A group of -1, one out of range or one not yet created falls back to the main mix, which is
// itself null before initialize.
platform::audio::Voice* sSound::NativeSystemXAudio2::getDryDestination(s32 group) const {
    if (group >= 0 && static_cast<u32>(group) < kGroupMixNum && mpGroupMix[group]) return mpGroupMix[group];
    return mpMainMix;
}

// A valid send number goes through that send's equaliser; any other, such as -1, enters the reverb
// submix directly. Null means there is no reverb path and the voice plays dry.
platform::audio::Voice* sSound::NativeSystemXAudio2::getSendDestination(u32 slot, s32 send) const {
    if (slot >= kReverbSlotNum) return nullptr;
    if (send >= 0 && static_cast<u32>(send) < kReverbSendNum) return mpReverbSend[slot][send];
    return mpReverbMix[slot];
}

// Connects the dry output first and the reverb second, if there is one. Connecting outputs
// replaces the previous list, so levels have to be set afterwards with applyVoiceMatrix.
void sSound::NativeSystemXAudio2::routeSourceVoice(platform::audio::Voice* voice, s32 group, u32 slot, s32 send) {
    platform::ScopedLock hold(mLock);
    if (!voice) return;
    platform::audio::Voice* outputs[2] = {getDryDestination(group), getSendDestination(slot, send)};
    const u32 n = outputs[1] ? 2u : 1u;
    if (outputs[0]) voice->setOutputVoices(outputs, n);
}

// Does nothing once the engine is gone. The caller's pointer is passed by value and is not
// cleared, so callers set their own copy to null.
void sSound::NativeSystemXAudio2::destroySourceVoice(platform::audio::SourceVoice* voice) {
    platform::ScopedLock hold(mLock);
    if (mpEngine && voice) mpEngine->destroyVoice(voice);
}

// ---- Effect parameters ----

cSoundMultiBandEQ* sSound::NativeSystemXAudio2::getEq(u32 target) const {
    // One number names an equaliser: groups first, then 4 to 7 for the sends of reverb slot 0,
    // then 8 for the main mix. Target 5 is send 1. The subtraction relies on kGroupMixNum being at
    // least 4.
    if (target < kGroupMixNum) return mpGroupEq[target].get();
    if (target < 8) return mpSendEq[0][target - 4].get();
    return target == 8 ? mpMainEq.get() : nullptr;
}

cSoundMultiBandEQ* sSound::NativeSystemXAudio2::getSendEq(u32 slot, u32 send) const {
    return slot < kReverbSlotNum && send < kReverbSendNum ? mpSendEq[slot][send].get() : nullptr;
}

void sSound::NativeSystemXAudio2::setEffectParam(const sSoundEffectRequest& request) {
    const u32* w = request.mWord;
    if (w[0] == sSoundEffectRequest::KIND_EQ) {
        const u32 target = w[1];
        // A send target is applied to that send in every reverb slot, including slots not created
        // yet, as their equalisers exist from construction. getEq can therefore answer for all of
        // them from slot 0. An unknown target leaves count at 0 and changes nothing.
        cSoundMultiBandEQ* eqs[kReverbSlotNum] = {};
        u32 count = 0;
        if (target < kGroupMixNum || target == 8) {
            eqs[count++] = getEq(target);
        } else if (target < 8) {
            for (u32 s = 0; s < kReverbSlotNum; ++s) eqs[count++] = mpSendEq[s][target - 4].get();
        }
        // Each bit switches one band: 5 turns on the low and mid-high bands. Words 3 and 4 hold
        // the low and high band types, and words 5 to 16 hold frequency, gain and Q for the four
        // bands in turn.
        const u32 on = w[2];
        auto f = [&](u32 i) { return request.getFloat(i); };
        platform::ScopedLock hold(mLock);
        // Where both locks are needed mLock is taken first; the opposite order in other code could
        // deadlock. The equaliser effects take mEqLock alone.
        platform::ScopedLock holdEq(mEqLock);
        for (u32 i = 0; i < count; ++i) {
            cSoundMultiBandEQ* eq = eqs[i];
            eq->setEnable(on != 0);
            eq->setLowBand((on & 1) != 0, w[3], f(5), f(6), f(7));
            eq->setMidLowBand((on & 2) != 0, f(8), f(9), f(10));
            eq->setMidHighBand((on & 4) != 0, f(11), f(12), f(13));
            eq->setHighBand((on & 8) != 0, w[4], f(14), f(15), f(16));
        }
    } else if (w[0] == sSoundEffectRequest::KIND_REVERB) {
        const u32 slot = w[1];
        if (slot >= kReverbSlotNum) return;
        platform::ScopedLock hold(mLock);
        // The first request for a slot creates it. Without an engine the request is dropped and
        // its values are not stored.
        if (!mpReverbMix[slot] && mIsAvailable) createReverbSlot(slot);
        if (!mpReverbMix[slot]) return;
        platform::audio::ReverbI3DL2& p = mReverbParam[slot];
        // The level is no parameter of the reverb effect. applyVoiceMatrix multiplies it into the
        // send levels, so a change is heard when a voice's matrix is next applied.
        mReverbLevel[slot] = request.getFloat(3);
        p.room = request.getFloat(4);
        p.roomHF = request.getFloat(5);
        p.decayTime = request.getFloat(6);
        p.decayHFRatio = request.getFloat(7);
        p.reflections = request.getFloat(8);
        p.reflectionsDelay = request.getFloat(9);
        p.reverb = request.getFloat(10);
        p.reverbDelay = request.getFloat(11);
        p.diffusion = request.getFloat(12);
        p.density = request.getFloat(13);
        p.hfReference = request.getFloat(14);
        applyReverbParam(slot);
    }
}

// The caller fills in word 0 for the kind and word 1 for the target or slot before the call. The
// request stays unchanged for an unknown kind or target, or a slot without a submix.
void sSound::NativeSystemXAudio2::getEffectParam(sSoundEffectRequest* request) {
    if (!request) return;
    u32* w = request->mWord;
    platform::ScopedLock hold(mLock);
    if (w[0] == sSoundEffectRequest::KIND_EQ) {
        const cSoundMultiBandEQ* eq = getEq(w[1]);
        if (!eq) return;
        w[2] = eq->getEnable() ? 1u : 0u;
        w[3] = eq->getLowType();
        w[4] = eq->getHighType();
        // Band b starts at word 5 + 3 * b, the places setEffectParam reads from: the gain of band
        // 2 is in word 12.
        for (u32 b = 0; b < cSoundMultiBandEQ::kBandNum; ++b) {
            request->setFloat(5 + 3 * b, eq->getFreq(b));
            request->setFloat(6 + 3 * b, eq->getGain(b));
            request->setFloat(7 + 3 * b, eq->getQ(b));
        }
    } else if (w[0] == sSoundEffectRequest::KIND_REVERB) {
        const u32 slot = w[1];
        if (slot >= kReverbSlotNum || !mpReverbMix[slot]) return;
        const platform::audio::ReverbI3DL2& p = mReverbParam[slot];
        const f32 values[] = {mReverbLevel[slot],
                              p.room,
                              p.roomHF,
                              p.decayTime,
                              p.decayHFRatio,
                              p.reflections,
                              p.reflectionsDelay,
                              p.reverb,
                              p.reverbDelay,
                              p.diffusion,
                              p.density,
                              p.hfReference,
                              100.0f,
                              20000.0f,
                              -400.0f};
        // The fifteen values fill words 3 to 17, the end of the block; another one would be
        // dropped by setFloat. The last three are constants, and setEffectParam does not read
        // their words.
        for (u32 i = 0; i < sizeof values / sizeof values[0]; ++i) request->setFloat(3 + i, values[i]);
    }
}

s32 sSound::NativeSystemXAudio2::getReverbState(u32 slot) const {
    return slot < kReverbSlotNum ? mReverbState[slot] : -1;
}

// The switch is stored even when the slot has no submix. rebuildReturnMatrix then returns early,
// and createReverbSlot applies the stored value later.
void sSound::NativeSystemXAudio2::setReverbReturn(u32 slot, u32 channel, bool on) {
    if (slot >= kReverbSlotNum || channel >= kPanChannelMax || channel == 2 || channel == 3) return;
    platform::ScopedLock hold(mLock);
    mReverbReturn[slot][channel] = on ? 1.0f : 0.0f;
    rebuildReturnMatrix(slot);
}

bool sSound::NativeSystemXAudio2::getReverbReturn(u32 slot, u32 channel) const {
    return slot < kReverbSlotNum && channel < kPanChannelMax && mReverbReturn[slot][channel] != 0.0f;
}

// The threshold is stored as a linear gain and converted to and from dB in this pair of methods.
f32 sSound::NativeSystemXAudio2::getStreamSilentDetectThreshold() const {
    return gainToDb(mStreamSilentDetectThreshold);
}

void sSound::NativeSystemXAudio2::setStreamSilentDetectThreshold(f32 db) {
    // NaN and both infinities are ignored, so minus infinity does not mean silence. Values at or
    // below kSilenceDb are stored as 0; above that, -20 dB becomes 0.1.
    if (!std::isfinite(db)) return;
    mStreamSilentDetectThreshold = db <= kSilenceDb ? 0.0f : static_cast<f32>(std::pow(10.0, db / 20.0));
}

// ---- Accessors ----

platform::audio::SubmixVoice* sSound::NativeSystemXAudio2::getGroupMix(u32 group) const {
    // Null as well while there is no graph. The pointer is good until shutdown, so it should not
    // be kept across a restart.
    return group < kGroupMixNum ? mpGroupMix[group] : nullptr;
}

platform::audio::SubmixVoice* sSound::NativeSystemXAudio2::getReverbMix(u32 slot) const {
    return slot < kReverbSlotNum ? mpReverbMix[slot] : nullptr;
}

platform::audio::SubmixVoice* sSound::NativeSystemXAudio2::getReverbSend(u32 slot, u32 send) const {
    return slot < kReverbSlotNum && send < kReverbSendNum ? mpReverbSend[slot][send] : nullptr;
}

platform::audio::ReverbI3DL2 sSound::NativeSystemXAudio2::getReverbParam(u32 slot) const {
    // The settings are copied under the lock that setEffectParam holds while writing, so the
    // caller gets one consistent set. An invalid slot gives the defaults.
    platform::ScopedLock hold(mLock);
    return slot < kReverbSlotNum ? mReverbParam[slot] : platform::audio::ReverbI3DL2{};
}

f32 sSound::NativeSystemXAudio2::getReverbLevel(u32 slot) const {
    platform::ScopedLock hold(mLock);
    return slot < kReverbSlotNum ? mReverbLevel[slot] : 0.0f;
}

// ---- Pitch shifting of streams ----

void sSound::NativeSystemXAudio2::createPitchShifters(u32 mode) {
    platform::ScopedLock hold(mLock);
    // The mode is kept even when there is no engine yet, so that attachPitchShift can repeat this
    // call with it later.
    mPitchShiftMode = mode;
    if (!mpEngine || !mpMasteringVoice) return;
    for (u32 i = 0; i < kPitchShifterNum; ++i) {
        // A shifter is missing on the first call and again after forgetPitchShifters. Existing
        // ones are kept, and calling this with everything in place changes nothing.
        if (!mpPitchShifter[i]) mpPitchShifter[i] = std::make_shared<cSoundPitchShifter>();
        // A submix whose effect still runs a forgotten processor is made anew.
        if (mpPitchShiftMix[i] && mpPitchShiftMixRuns[i] == mpPitchShifter[i].get()) continue;
        if (mpPitchShiftMix[i]) mpEngine->destroyVoice(mpPitchShiftMix[i]);
        const EffectSlot effect{std::make_shared<PitchShiftEffect>(mpPitchShifter[i]), true};
        mpPitchShiftMix[i] = mpEngine->createSubmixVoice(1, 0, &effect, 1);
        // Records which shifter the submix runs, for the comparison on the next call. If creation
        // failed both entries are null and attachPitchShift passes this number over.
        mpPitchShiftMixRuns[i] = mpPitchShiftMix[i] ? mpPitchShifter[i].get() : nullptr;
    }
}

void sSound::NativeSystemXAudio2::forgetPitchShifters() {
    platform::ScopedLock hold(mLock);
    // Only the layer's references go; the submixes and their effects remain for now. The next
    // createPitchShifters sees that they run other shifters and replaces them.
    for (auto& p : mpPitchShifter) p.reset();
    mPitchShiftMode = 0;
}

bool sSound::NativeSystemXAudio2::isSourceReady(const rSoundSource* source) {
    // Null counts as ready, as there is nothing to wait for.
    return !source || (source->isLoaded() && (source->isDataResident() || source->isFileStreamed()));
}

void sSound::NativeSystemXAudio2::destroyPitchShiftMixes() {
    // Removes the submixes but keeps the shifters, so createPitchShifters can put new submixes
    // around them after a restart.
    platform::ScopedLock hold(mLock);
    for (u32 i = 0; i < kPitchShifterNum; ++i) {
        if (mpPitchShiftMix[i] && mpEngine) mpEngine->destroyVoice(mpPitchShiftMix[i]);
        mpPitchShiftMix[i] = nullptr;
        mpPitchShiftMixRuns[i] = nullptr;
    }
}

void sSound::NativeSystemXAudio2::resetPitchShifter(s32 i) {
    if (cSoundPitchShifter* p = getPitchShifter(i)) p->reset();
}

// Claims a free shifter for the caller and returns its number, or -1 for a request of 0 or when
// none is free. With number 0 taken and 1 free it returns 1. The claim lasts until
// detachPitchShift or destroyGraph.
s32 sSound::NativeSystemXAudio2::attachPitchShift(u32 request) {
    if (request == 0) return -1;
    // Missing submixes are made first, because the search below skips numbers without one.
    createPitchShifters(mPitchShiftMode);
    platform::ScopedLock hold(mLock);
    for (u32 i = 0; i < kPitchShifterNum; ++i) {
        if (mPitchShiftTaken[i] || !mpPitchShiftMix[i]) continue;
        mPitchShiftTaken[i] = true;
        return static_cast<s32>(i);
    }
    return -1;
}

void sSound::NativeSystemXAudio2::detachPitchShift(s32 i) {
    platform::ScopedLock hold(mLock);
    // A result of -1 from attachPitchShift may be passed here unchecked and is ignored.
    if (i >= 0 && static_cast<u32>(i) < kPitchShifterNum) mPitchShiftTaken[i] = false;
}

bool sSound::NativeSystemXAudio2::configurePitchShifter(s32 i, const rSoundSource* source, u32 startFrame, s32 cents) {
    cSoundPitchShifter* p = getPitchShifter(i);
    // getPitchShifter has range-checked the number, so a negative one gives null and never reaches
    // the cast. The shifter also has to be claimed already.
    if (!p || !mPitchShiftTaken[static_cast<u32>(i)]) return false;
    std::vector<cSoundPitchShifter::PeriodEntry> table;
    bool loop = false;
    u32 loopStart = 0, loopEnd = 0;
    // Periods and loop points are read from Ogg Vorbis sources. Any other source, or none, leaves
    // the table empty and the loop off.
    const auto* ogg = source && source->isKindOf(&rSoundSourceOggVorbis::DTI)
        ? static_cast<const rSoundSourceOggVorbis*>(source)
        : nullptr;
    if (ogg) {
        const rSoundSourceOggVorbis::Period* periods = ogg->getPeriods();
        for (u32 k = 0; periods && k < ogg->getPeriodNum(); ++k) {
            // Entries with a negative position or without a positive period are left out. The
            // casts below would turn -1 into 4294967295.
            if (periods[k].mPos < 0 || periods[k].mPeriod <= 0) continue;
            table.push_back({static_cast<u32>(periods[k].mPos), static_cast<u32>(periods[k].mPeriod)});
        }
        if (ogg->hasLoop()) {
            loop = true;
            loopStart = ogg->getLoopStart();
            loopEnd = ogg->getLoopEnd();
        }
    }
    // All settings are replaced, empty ones too, so nothing of the shifter's previous stream
    // remains.
    p->setPeriodTable(std::move(table));
    p->setLoop(loop, loopStart, loopEnd);
    p->setPosition(startFrame);
    p->setPitch(cents);
    p->reset();
    return true;
}

// Pitch is in cents, 1200 to the octave. Without a shifter of that number the call does nothing.
void sSound::NativeSystemXAudio2::setPitchShift(s32 i, s32 cents) {
    if (cSoundPitchShifter* p = getPitchShifter(i)) p->setPitch(cents);
}

cSoundPitchShifter* sSound::NativeSystemXAudio2::getPitchShifter(s32 i) const {
    // Also null after forgetPitchShifters until the shifters are made again, so callers have to
    // test the result even for a number they have claimed.
    return i >= 0 && static_cast<u32>(i) < kPitchShifterNum ? mpPitchShifter[i].get() : nullptr;
}

platform::audio::SubmixVoice* sSound::NativeSystemXAudio2::getPitchShiftMix(s32 i) const {
    return i >= 0 && static_cast<u32>(i) < kPitchShifterNum ? mpPitchShiftMix[i] : nullptr;
}
