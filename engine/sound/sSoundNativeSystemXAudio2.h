#pragma once
// The output layer over the audio graph (platform/audio): the engine with
// the sink platform.ini chooses, a mastering voice with the master effect,
// and a fixed graph of submix voices:
//   final mix   pan-layout channels, stage 4, to the mastering voice through
//               the output matrix (pan layout -> device layout)
//   main mix    stage 3, main EQ, to the final mix
//   group mix   x4, stage 2, own EQ each, to the main mix
//   reverb mix  x4 slots made on demand, "mReverbChannelNum" channels,
//               stage 2, the reverb, to the main mix through the return
//               matrix
//   reverb send x4 per slot, stage 1, own EQ each, to the slot's reverb mix
// It keeps the reverb slots' I3DL2 values, the EQ settings and the output
// matrix, and owns the native voices (128 SE, 8 stream, 1 PCM input).
//
// Without an engine or a device it is not available: it makes no voice and
// every operation that needs the graph does nothing.

#include <memory>
#include <vector>

#include "engine/core/VxObject.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "platform/audio/Reverb.h"

class cSoundMultiBandEQ;
class cSoundPitchShifter;
class rSoundSource;

namespace platform::audio {
struct AdpcmFormat;
class Voice;
class Engine;
class Effect;
struct EffectSlot;
class MasteringVoice;
class SubmixVoice;
class VoiceCallback;
struct Format;
}  // namespace platform::audio

class sSound::NativeSystemXAudio2 final : public NativeSystem {
public:
    class WinProperty;

    static constexpr u32 kGroupMixNum = 4;
    static constexpr u32 kReverbSlotNum = 4;
    static constexpr u32 kReverbSendNum = 4;
    static constexpr u32 kPanChannelMax = 8;
    static constexpr u32 kPitchShifterNum = 4;
    static constexpr u32 kStageReverbSend = 1, kStageGroup = 2, kStageMain = 3, kStageFinal = 4;
    // Return level of the reverb into an eight-channel pan layout.
    static constexpr f32 kReverbReturnLevel8 = 0.8164966f;

    explicit NativeSystemXAudio2(sSound* system);
    ~NativeSystemXAudio2() override;

    void raiseUpdateThreadPriority() override;
    void setLoadThreadPriority() override;
    void updatePass() override;
    void loadPass() override;
    void tick() override;
    bool initialize() override;
    void shutdown() override;
    void setEffectParam(const sSoundEffectRequest& request) override;
    void getEffectParam(sSoundEffectRequest* request) override;
    s32 getReverbState(u32 slot) const override;
    u32 getKind() const override { return KIND_XAUDIO2; }
    void setReverbReturn(u32 slot, u32 channel, bool on) override;
    bool getReverbReturn(u32 slot, u32 channel) const override;
    void updateOutputMatrix() override;
    u32 getOutputChannels() const override { return mOutputChannels; }
    void restart() override;
    f32 getStreamSilentDetectThreshold() const override;
    void setStreamSilentDetectThreshold(f32 db) override;
    bool isAvailable() const override { return mIsAvailable; }
    NativeVoice* getNativeVoice(u32 kind, u32 slot) override;

    // Source voices (under the layer's lock; null without an engine):
    // 16-bit PCM at 48 kHz of 1, 2 or 6 channels for a stream native voice,
    // the client's format for the PCM input voice.
    platform::audio::SourceVoice* createStreamSourceVoice(u32 channels, platform::audio::VoiceCallback* callback,
                                                          const platform::audio::EffectSlot* effects = nullptr,
                                                          u32 effectCount = 0);
    platform::audio::SourceVoice* createPcmInputSourceVoice(u32 bitsPerSample, u32 channels);
    // An MS-ADPCM source voice of the wave's own format, for SE voices.
    platform::audio::SourceVoice* createSeSourceVoice(const platform::audio::AdpcmFormat& format);
    // Routes a source voice: the dry output to group mix `group` (the main
    // mix for -1), the reverb send to the send submix of (slot, send), or
    // the slot's reverb mix when send is -1 (none when it does not exist).
    void routeSourceVoice(platform::audio::Voice* voice, s32 group, u32 slot, s32 send);
    // The dry and send destinations a routed source voice has.
    platform::audio::Voice* getDryDestination(s32 group) const;
    platform::audio::Voice* getSendDestination(u32 slot, s32 send) const;
    void destroySourceVoice(platform::audio::SourceVoice* voice);
    // A voice's speaker levels towards the dry destination of `group`, and
    // its send level towards (bus, send); mono and stereo sources.
    void applyVoiceMatrix(platform::audio::Voice* sv, s32 group, u32 bus, s32 send, const Voice& voice);

    // ---- Pitch shifting of streams ----
    // Four processors, each running in the effect of a mono submix of its
    // own that a stream's source voice sends to instead of its group mix.
    // Makes the missing processors and their submixes; stores the mode.
    void createPitchShifters(u32 mode);
    // Drops the layer's references to the four processors and the mode; a
    // processor still in a submix's effect lives on until that submix goes,
    // and the next createPitchShifters gives such a submix a new one.
    void forgetPitchShifters();
    // Destroys the four submixes; the streams that sent to them are cut off
    // until they are bound again.
    void destroyPitchShiftMixes();
    // Starts processor i over (silent for its first blocks).
    void resetPitchShifter(s32 i);
    // A free processor for a stream (made on demand), or -1 when the
    // request is 0, the layer has no graph or all four are taken.
    s32 attachPitchShift(u32 request);
    // Frees processor i for another stream.
    void detachPitchShift(s32 i);
    // Gives processor i the source's pitch periods and loop, the start
    // position and the pitch, then resets it; false when i is not taken.
    bool configurePitchShifter(s32 i, const rSoundSource* source, u32 startFrame, s32 cents);
    void setPitchShift(s32 i, s32 cents);
    cSoundPitchShifter* getPitchShifter(s32 i) const;
    // Whether a source can feed a processor now: no source is ready; a
    // source is once it is loaded and its data is at hand (in memory or
    // open to stream from its file).
    static bool isSourceReady(const rSoundSource* source);
    platform::audio::SubmixVoice* getPitchShiftMix(s32 i) const;
    u32 getPitchShiftMode() const { return mPitchShiftMode; }

    // The graph (null where it does not exist).
    platform::audio::Engine* getEngine() const { return mpEngine.get(); }
    platform::audio::MasteringVoice* getMasteringVoice() const { return mpMasteringVoice; }
    platform::audio::SubmixVoice* getFinalMix() const { return mpFinalMix; }
    platform::audio::SubmixVoice* getMainMix() const { return mpMainMix; }
    platform::audio::SubmixVoice* getGroupMix(u32 group) const;
    platform::audio::SubmixVoice* getReverbMix(u32 slot) const;
    platform::audio::SubmixVoice* getReverbSend(u32 slot, u32 send) const;
    // The stored I3DL2 values and send level of a slot (0..3).
    platform::audio::ReverbI3DL2 getReverbParam(u32 slot) const;
    f32 getReverbLevel(u32 slot) const;
    // The EQs: target 0..3 group, 4..7 send (slot 0), 8 main; send EQs by
    // slot and send.
    cSoundMultiBandEQ* getEq(u32 target) const;
    cSoundMultiBandEQ* getSendEq(u32 slot, u32 send) const;
    WinProperty* getWinProperty() const { return mpWinProperty.get(); }

private:
    bool createReverbSlot(u32 slot);
    void applyReverbParam(u32 slot);
    void rebuildReturnMatrix(u32 slot);
    void destroyGraph();

    std::unique_ptr<platform::audio::Engine> mpEngine;
    platform::audio::MasteringVoice* mpMasteringVoice = nullptr;
    platform::audio::SubmixVoice* mpFinalMix = nullptr;
    platform::audio::SubmixVoice* mpMainMix = nullptr;
    platform::audio::SubmixVoice* mpGroupMix[kGroupMixNum] = {};
    platform::audio::SubmixVoice* mpReverbMix[kReverbSlotNum] = {};
    platform::audio::SubmixVoice* mpReverbSend[kReverbSlotNum][kReverbSendNum] = {};
    u32 mOutputChannels = 0;
    platform::audio::ReverbI3DL2 mReverbParam[kReverbSlotNum];
    f32 mReverbLevel[kReverbSlotNum] = {1.0f, 1.0f, 1.0f, 1.0f};
    f32 mReverbReturn[kReverbSlotNum][kPanChannelMax];
    s32 mReverbState[kReverbSlotNum] = {-1, -1, -1, -1};
    std::unique_ptr<cSoundMultiBandEQ> mpMainEq;
    std::unique_ptr<cSoundMultiBandEQ> mpGroupEq[kGroupMixNum];
    std::unique_ptr<cSoundMultiBandEQ> mpSendEq[kReverbSlotNum][kReverbSendNum];
    std::shared_ptr<platform::audio::Effect> mpMasterEffect;
    std::shared_ptr<cSoundPitchShifter> mpPitchShifter[kPitchShifterNum];  // shared with their effects
    platform::audio::SubmixVoice* mpPitchShiftMix[kPitchShifterNum] = {};
    // The processor each submix's effect runs (null: no submix).
    cSoundPitchShifter* mpPitchShiftMixRuns[kPitchShifterNum] = {};
    bool mPitchShiftTaken[kPitchShifterNum] = {};
    u32 mPitchShiftMode = 0;
    std::vector<std::unique_ptr<NativeVoice>> mSeVoices;
    std::vector<std::unique_ptr<NativeVoice>> mStreamVoices;
    std::unique_ptr<NativeVoice> mpPcmInputVoice;
    bool mIsAvailable = false;
    f32 mStreamSilentDetectThreshold = 0.0f;
    std::unique_ptr<WinProperty> mpWinProperty;
    mutable platform::RecursiveMutex mLock;
    // Serialises the EQs' settings with their effects' processing (taken
    // inside mLock, and by the effects inside the engine's own lock).
    platform::RecursiveMutex mEqLock;
};

// The layer's two registered settings, stored only.
class sSound::NativeSystemXAudio2::WinProperty : public VxObject {
    VX_DTI_DECLARE(WinProperty)

public:
    WinProperty() = default;
    void registerProperties(VxPropertyList* list) override;

    bool mEncryption = false;
    u32 mCipherKey = 0;
};
