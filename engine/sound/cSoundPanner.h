#pragma once
// The positional panner: turns the position of a sound into gains on the
// speakers of the output layout. It keeps the matrices of the four listener
// slots and seven speaker directions (front pair, centre, surround pair,
// enhance pair) at angles the sound system sets, finds the direction of a
// sound as a listener hears it, picks the two speakers of the layout that
// enclose that direction and splits the sound between them by pairwise
// vector-based amplitude panning; the two gains always add up to 1.
//
// Angles are in radians, positive to the right (+x) of straight ahead (+z).
// Every operation runs under the panner's own lock: the update thread pans
// while the frame thread moves listeners and speakers.

#include <mutex>

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cSoundPanner {
public:
    static constexpr u32 kListenerNum = 4;
    static constexpr u32 kSpeakerNum = 7;
    static constexpr f32 kSpeakerDistance = 100.0f;

    // Speaker indexes.
    enum Speaker : u32 {
        SPEAKER_FRONT_POSITIVE = 0,
        SPEAKER_FRONT_NEGATIVE = 1,
        SPEAKER_CENTRE = 2,
        SPEAKER_SURROUND_POSITIVE = 3,
        SPEAKER_SURROUND_NEGATIVE = 4,
        SPEAKER_ENHANCE_POSITIVE = 5,
        SPEAKER_ENHANCE_NEGATIVE = 6,
    };

    cSoundPanner();
    virtual ~cSoundPanner();
    cSoundPanner(const cSoundPanner&) = delete;
    cSoundPanner& operator=(const cSoundPanner&) = delete;

    // Slot 0-3 (another slot: false). Stores the matrix and its inverse (the
    // identity for a matrix whose determinant is 0); a matrix equal to the
    // stored one changes nothing.
    bool setListenerMatrix(u32 slot, const VxMatrix& matrix);
    VxMatrix getListenerMatrix(u32 slot) const;
    VxMatrix getListenerInverse(u32 slot) const;

    // Gains of `channelCount` outputs for a world position heard by listener
    // `slot`, the listener's orientation included. outAzimuth (may be null)
    // gets the azimuth used. yaw turns the direction about the vertical axis
    // first. False when outGains is null or slot > 3. Channel counts other
    // than 2, 4, 6 and 8 give zeros.
    bool calcGain(u32 slot, const VxVector4& position, u32 channelCount, f32* outAzimuth, f32* outGains, f32 yaw);
    // The same with only the listener's position counting (the offset from
    // the listener, unrotated).
    bool calcGainByPosition(u32 slot, const VxVector4& position, u32 channelCount, f32* outAzimuth, f32* outGains,
                            f32 yaw);
    // Gains for a direction given as an azimuth. False when outGains is null.
    bool calcGainByAngle(u32 channelCount, f32 azimuth, f32* outGains);

    // The six movable speakers (the centre stays at 0). A value equal to the
    // stored one changes nothing; any other is stored and the speaker
    // directions are computed anew.
    void setFrontPositiveAngle(f32 radians) { setAngle(SPEAKER_FRONT_POSITIVE, radians); }
    void setFrontNegativeAngle(f32 radians) { setAngle(SPEAKER_FRONT_NEGATIVE, radians); }
    void setSurroundPositiveAngle(f32 radians) { setAngle(SPEAKER_SURROUND_POSITIVE, radians); }
    void setSurroundNegativeAngle(f32 radians) { setAngle(SPEAKER_SURROUND_NEGATIVE, radians); }
    void setEnhancePositiveAngle(f32 radians) { setAngle(SPEAKER_ENHANCE_POSITIVE, radians); }
    void setEnhanceNegativeAngle(f32 radians) { setAngle(SPEAKER_ENHANCE_NEGATIVE, radians); }
    f32 getSpeakerAngle(u32 speaker) const;
    VxVector4 getSpeakerVector(u32 speaker) const;

private:
    void setAngle(u32 speaker, f32 radians);
    void computeSpeakerVectors();
    // Direction -> azimuth -> gains; the caller holds the lock.
    void gainsForDirection(VxVector4 d, u32 channelCount, f32* outAzimuth, f32* outGains, f32 yaw) const;
    void splitPair(const VxVector4& d, u32 speakerA, u32 speakerB, f32* gainA, f32* gainB) const;

    mutable std::mutex mLock;
    VxMatrix mListenerMatrix[kListenerNum];
    VxMatrix mListenerInverse[kListenerNum];
    VxVector4 mSpeakerVector[kSpeakerNum];
    f32 mSpeakerDistance = kSpeakerDistance;
    f32 mSpeakerAngle[kSpeakerNum];
};
