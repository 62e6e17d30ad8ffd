/*
 * Turns a sound's position or azimuth into one gain per output channel by panning between the two
 * speakers on either side of its direction. The three calcGain functions differ only in how they
 * obtain the direction; gainsForDirection then picks the speaker pair and splitPair divides the
 * sound between them. Listener matrices are kept with their inverses, and speaker angles with the
 * vectors derived from them, so that panning inverts no matrix. One mutex guards all of this, and
 * the private helpers rely on their caller to hold it.
 */
#include "engine/sound/cSoundPanner.h"

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/math/VxShapeOps.h"

namespace {

// Radians: 30, -30, 0, 110, -110, 150 and -150 degrees. Zero points along +z and positive angles
// turn towards +x.
constexpr f32 kDefaultAngle[cSoundPanner::kSpeakerNum] = {0.5235988f,  -0.5235988f, 0.0f,       1.9198623f,
                                                          -1.9198623f, 2.6179938f,  -2.6179938f};

// Compares exactly, without a tolerance, so even the smallest listener movement counts as a
// change.
bool equalMatrix(const VxMatrix& a, const VxMatrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

}  // namespace

cSoundPanner::cSoundPanner() {
    for (u32 i = 0; i < kListenerNum; ++i) {
        // Undefined until the sound system sets them; start from the identity.
        mListenerMatrix[i] = vxIdentity();
        mListenerInverse[i] = vxIdentity();
    }
    for (u32 i = 0; i < kSpeakerNum; ++i) mSpeakerAngle[i] = kDefaultAngle[i];
    // The vectors depend on the angles, so this must follow the loop that sets them.
    computeSpeakerVectors();
}

cSoundPanner::~cSoundPanner() = default;

bool cSoundPanner::setListenerMatrix(u32 slot, const VxMatrix& matrix) {
    if (slot >= kListenerNum) return false;
    std::lock_guard<std::mutex> lock(mLock);
    // An unchanged matrix skips the inversion; the stored inverse already belongs to it.
    if (equalMatrix(matrix, mListenerMatrix[slot])) return true;
    mListenerMatrix[slot] = matrix;
    vxInverseOrIdentity(matrix, &mListenerInverse[slot]);
    return true;
}

VxMatrix cSoundPanner::getListenerMatrix(u32 slot) const {
    std::lock_guard<std::mutex> lock(mLock);
    return slot < kListenerNum ? mListenerMatrix[slot] : vxIdentity();
}

VxMatrix cSoundPanner::getListenerInverse(u32 slot) const {
    std::lock_guard<std::mutex> lock(mLock);
    return slot < kListenerNum ? mListenerInverse[slot] : vxIdentity();
}

f32 cSoundPanner::getSpeakerAngle(u32 speaker) const {
    std::lock_guard<std::mutex> lock(mLock);
    return speaker < kSpeakerNum ? mSpeakerAngle[speaker] : 0.0f;
}

VxVector4 cSoundPanner::getSpeakerVector(u32 speaker) const {
    std::lock_guard<std::mutex> lock(mLock);
    return speaker < kSpeakerNum ? mSpeakerVector[speaker] : VxVector4{0, 0, 0, 0};
}

// speaker indexes the arrays directly and must be below kSpeakerNum.
void cSoundPanner::setAngle(u32 speaker, f32 radians) {
    std::lock_guard<std::mutex> lock(mLock);
    if (mSpeakerAngle[speaker] == radians) return;
    mSpeakerAngle[speaker] = radians;
    computeSpeakerVectors();
}

// Takes no lock: setAngle already holds mLock, and std::mutex cannot be locked twice by one
// thread. At 30 degrees the vector is (0.5, 0, 0.866) times the distance.
void cSoundPanner::computeSpeakerVectors() {
    for (u32 i = 0; i < kSpeakerNum; ++i)
        mSpeakerVector[i] = {std::sin(mSpeakerAngle[i]) * mSpeakerDistance, 0.0f,
                             std::cos(mSpeakerAngle[i]) * mSpeakerDistance, 0.0f};
}

// The inverse listener matrix brings the position into the listener's own space, so the result
// follows both where the listener is and which way it faces. outGains needs room for channelCount
// values; outAzimuth may be null.
bool cSoundPanner::calcGain(u32 slot, const VxVector4& position, u32 channelCount, f32* outAzimuth, f32* outGains,
                            f32 yaw) {
    if (!outGains || slot >= kListenerNum) return false;
    std::lock_guard<std::mutex> lock(mLock);
    gainsForDirection(vxTransformPoint(position, mListenerInverse[slot]), channelCount, outAzimuth, outGains, yaw);
    return true;
}

bool cSoundPanner::calcGainByPosition(u32 slot, const VxVector4& position, u32 channelCount, f32* outAzimuth,
                                      f32* outGains, f32 yaw) {
    if (!outGains || slot >= kListenerNum) return false;
    std::lock_guard<std::mutex> lock(mLock);
    const VxVector4 origin = vxRow(mListenerMatrix[slot], 3);
    // Removes only the listener's translation. The direction stays in world axes, so turning the
    // listener does not change the gains here; yaw is the way to add a rotation.
    const VxVector4 d{position.x - origin.x, position.y - origin.y, position.z - origin.z, 0.0f};
    gainsForDirection(d, channelCount, outAzimuth, outGains, yaw);
    return true;
}

bool cSoundPanner::calcGainByAngle(u32 channelCount, f32 azimuth, f32* outGains) {
    if (!outGains) return false;
    std::lock_guard<std::mutex> lock(mLock);
    // The length of 100 has no effect on the gains, since splitPair normalises its weights.
    const VxVector4 d{std::sin(azimuth) * 100.0f, 0.0f, std::cos(azimuth) * 100.0f, 0.0f};
    gainsForDirection(d, channelCount, nullptr, outGains, 0.0f);
    return true;
}

// Solves d = ga * a + gb * b in the x-z plane and returns the squared, normalised weights, so the
// two gains add up to 1. With speakers at 30 and -30 degrees, a sound straight ahead gets 0.5 and
// 0.5, and one at 15 degrees about 0.88 and 0.12. The speaker distance cancels out.
void cSoundPanner::splitPair(const VxVector4& d, u32 speakerA, u32 speakerB, f32* gainA, f32* gainB) const {
    const VxVector4& a = mSpeakerVector[speakerA];
    const VxVector4& b = mSpeakerVector[speakerB];
    const f32 det = a.x * b.z - a.z * b.x;
    // Speakers in the same or exactly opposite directions span no plane; both gains keep the 0
    // that gainsForDirection wrote.
    if (det == 0.0f) return;
    const f32 ga = (d.x * b.z - d.z * b.x) / det;
    const f32 gb = (a.x * d.z - a.z * d.x) / det;
    if (ga == 0.0f && gb == 0.0f) return;
    const f32 n = 1.0f / std::sqrt(ga * ga + gb * gb);
    const f32 na = std::fabs(ga) * n;
    const f32 nb = std::fabs(gb) * n;
    *gainA = na * na;
    *gainB = nb * nb;
}

void cSoundPanner::gainsForDirection(VxVector4 d, u32 channelCount, f32* outAzimuth, f32* outGains, f32 yaw) const {
    // Clears every channel first, because the branches below write only the speakers they use. A
    // channelCount the switch does not list therefore yields silence.
    for (u32 i = 0; i < channelCount; ++i) outGains[i] = 0.0f;
    // Straight above or below pans as straight ahead.
    if (d.x == 0.0f && d.z == 0.0f) d = {0.0f, 0.0f, 100.0f, 0.0f};
    // A positive yaw adds to the azimuth: straight ahead, (0, 1) in x and z, becomes (sin yaw, cos
    // yaw).
    if (yaw != 0.0f) {
        const f32 c = std::cos(yaw), s = std::sin(yaw);
        d = {d.x * c + d.z * s, d.y, -d.x * s + d.z * c, 0.0f};
    }
    // atan covers only the front half, so directions with negative z are moved by pi. For x = 1, z
    // = -1 it gives -45 degrees, corrected to 135. With z at 0 the quotient is infinite and the
    // result is a quarter turn.
    f32 a = std::atan(d.x / d.z);
    if (d.z < 0.0f) a += d.x >= 0.0f ? kVxPi : -kVxPi;
    // Stored before the stereo case mirrors the angle, so the caller also learns that a sound is
    // behind.
    if (outAzimuth) *outAzimuth = a;

    const f32 len = vxLength3(d);
    if (len >= kVxEpsilon) d = {d.x / len, d.y / len, d.z / len, 0.0f};
    const f32* ang = mSpeakerAngle;
    const f32 frontP = ang[SPEAKER_FRONT_POSITIVE], frontN = ang[SPEAKER_FRONT_NEGATIVE];
    const f32 centre = ang[SPEAKER_CENTRE];
    const f32 surroundP = ang[SPEAKER_SURROUND_POSITIVE], surroundN = ang[SPEAKER_SURROUND_NEGATIVE];
    const f32 enhanceP = ang[SPEAKER_ENHANCE_POSITIVE], enhanceN = ang[SPEAKER_ENHANCE_NEGATIVE];
    f32* g = outGains;

    // The tests expect the angles in their default order, from the negative side through the
    // centre to the positive side. The last branch of the 4, 6 and 8 channel cases takes the rear
    // arc, where the azimuth jumps from pi to -pi and no single range test would fit.
    switch (channelCount) {
        case 2:
            // Behind the listener: mirrored to the front.
            if (a > kVxPi / 2 || a < -kVxPi / 2) {
                // Direction and angle are mirrored together, since the tests use a and splitPair
                // uses d: 135 degrees becomes 45, and -135 becomes -45.
                d.z = -d.z;
                a = a > 0.0f ? kVxPi - a : -kVxPi - a;
            }
            // Outside the front pair the nearer speaker takes everything; with the defaults, a
            // sound at 45 degrees gives gains of 1 and 0.
            if (a > frontP)
                g[0] = 1.0f;
            else if (a >= frontN)
                splitPair(d, SPEAKER_FRONT_POSITIVE, SPEAKER_FRONT_NEGATIVE, &g[0], &g[1]);
            else
                g[1] = 1.0f;
            break;
        case 4:
            if (frontN < a && a < frontP)
                splitPair(d, SPEAKER_FRONT_POSITIVE, SPEAKER_FRONT_NEGATIVE, &g[0], &g[1]);
            else if (frontP <= a && a < surroundP)
                splitPair(d, SPEAKER_FRONT_POSITIVE, SPEAKER_SURROUND_POSITIVE, &g[0], &g[2]);
            else if (surroundN < a && a <= frontN)
                splitPair(d, SPEAKER_FRONT_NEGATIVE, SPEAKER_SURROUND_NEGATIVE, &g[1], &g[3]);
            else
                splitPair(d, SPEAKER_SURROUND_POSITIVE, SPEAKER_SURROUND_NEGATIVE, &g[2], &g[3]);
            break;
        // g[3] is not written here or in the 8 channel case and stays 0. With the defaults, 70
        // degrees lies midway between 30 and 110 and gives g[0] and g[4] 0.5 each.
        case 6:
            if (centre < a && a < frontP)
                splitPair(d, SPEAKER_FRONT_POSITIVE, SPEAKER_CENTRE, &g[0], &g[2]);
            else if (frontP <= a && a < surroundP)
                splitPair(d, SPEAKER_FRONT_POSITIVE, SPEAKER_SURROUND_POSITIVE, &g[0], &g[4]);
            else if (frontN < a && a <= centre)
                splitPair(d, SPEAKER_CENTRE, SPEAKER_FRONT_NEGATIVE, &g[2], &g[1]);
            else if (surroundN < a && a <= frontN)
                splitPair(d, SPEAKER_FRONT_NEGATIVE, SPEAKER_SURROUND_NEGATIVE, &g[1], &g[5]);
            else
                splitPair(d, SPEAKER_SURROUND_POSITIVE, SPEAKER_SURROUND_NEGATIVE, &g[4], &g[5]);
            break;
        // The extra pair divides the rear: with the defaults, 130 degrees shares equally between
        // g[4] and g[6], and 180 degrees between g[6] and g[7].
        case 8:
            if (centre < a && a < frontP)
                splitPair(d, SPEAKER_FRONT_POSITIVE, SPEAKER_CENTRE, &g[0], &g[2]);
            else if (frontP <= a && a < surroundP)
                splitPair(d, SPEAKER_FRONT_POSITIVE, SPEAKER_SURROUND_POSITIVE, &g[0], &g[4]);
            else if (surroundP <= a && a < enhanceP)
                splitPair(d, SPEAKER_SURROUND_POSITIVE, SPEAKER_ENHANCE_POSITIVE, &g[4], &g[6]);
            else if (frontN < a && a <= centre)
                splitPair(d, SPEAKER_CENTRE, SPEAKER_FRONT_NEGATIVE, &g[2], &g[1]);
            else if (surroundN < a && a <= frontN)
                splitPair(d, SPEAKER_FRONT_NEGATIVE, SPEAKER_SURROUND_NEGATIVE, &g[1], &g[5]);
            else if (enhanceN < a && a <= surroundN)
                splitPair(d, SPEAKER_SURROUND_NEGATIVE, SPEAKER_ENHANCE_NEGATIVE, &g[5], &g[7]);
            else
                splitPair(d, SPEAKER_ENHANCE_POSITIVE, SPEAKER_ENHANCE_NEGATIVE, &g[6], &g[7]);
            break;
        default: break;
    }
}
