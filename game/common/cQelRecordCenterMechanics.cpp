/*
 * Packs the center machinery and test-mode right records into fixed-length big-endian images,
 * unpacks them again and lists their fields as properties. On/off states and small motor values
 * share a leading byte or word; where a kind has counters, they follow as whole 32-bit values. The
 * record base packs before a write, and may unpack a saved image and make the pending changes
 * again on top of it, so the two directions of a kind must agree bit for bit. The update flag is
 * in neither direction, so an arriving image leaves it as it was.
 */
#include "game/common/cQelRecordCenterMechanics.h"

#include "game/common/QelRecordProperties.h"

VX_DTI_DEFINE(cQelRecordCenterMechanicsCenterPocket, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordCenterMechanicsPocket, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordCenterMechanicsLifter, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordCenterMechanicsRoulette, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordCenterMechanicsStatus, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordRight, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordTestModeCenterPocketClear, cQelRecordRight, 0);
VX_DTI_DEFINE(cQelRecordTestModeClock, cQelRecordRight, 0);
VX_DTI_DEFINE(cQelRecordTestModeProjector, cQelRecordRight, 0);
VX_DTI_DEFINE(cQelRecordTestModeSpeaker, cQelRecordRight, 0);

using namespace qelPacked;

namespace {
// Non-zero counts as set: a field holding 2 packs the same as one holding 1 and comes back from
// bitOf as 1.
u32 flag(u8 v, u32 bit) { return v ? 1u << bit : 0u; }
u8 bitOf(u32 w, u32 bit) { return static_cast<u8>((w >> bit) & 1u); }
}  // namespace

void cQelRecordCenterMechanicsCenterPocket::pack(std::vector<u8>& out) const {
    u32 w = 0;
    // One nibble per pocket: motor in its bits 0-1, upper sensor in bit 2, lower in bit 3. Pocket
    // 1 with motor 2 and the upper sensor set gives (2 | 4) << 4 = 0x60. Without the mask a motor
    // value above 3 would run into the sensor bits.
    for (u32 k = 0; k < 4; ++k)
        w |= ((mPocket[k].mMotor & 3u) | flag(mPocket[k].mUpper, 2) | flag(mPocket[k].mLower, 3)) << (4 * k);
    putU16(out, w);
    for (const Pocket& p : mPocket) {
        putU32(out, p.mUpperCount);
        putU32(out, p.mLowerCount);
    }
}

void cQelRecordCenterMechanicsCenterPocket::unpack(const u8* p) {
    const u32 w = getU16(p);
    for (u32 k = 0; k < 4; ++k) {
        mPocket[k].mMotor = static_cast<u8>((w >> (4 * k)) & 3u);
        mPocket[k].mUpper = bitOf(w, 4 * k + 2);
        mPocket[k].mLower = bitOf(w, 4 * k + 3);
        // The two counts of pocket k start after the 2-byte state word, 8 bytes per pocket: pocket
        // 3 has them at 26 and 30, which ends the image at 34.
        mPocket[k].mUpperCount = getU32(p + 2 + 8 * k);
        mPocket[k].mLowerCount = getU32(p + 6 + 8 * k);
    }
}

void cQelRecordCenterMechanicsPocket::pack(std::vector<u8>& out) const {
    u32 w = 0;
    // Sensor i is bit i, and bits 21-31 stay 0. The word must be 32 bits wide here; 16 would drop
    // the last five sensors.
    for (u32 i = 0; i < 21; ++i) w |= flag(mSensor[i], i);
    putU32(out, w);
    for (u32 h : mHits) putU32(out, h);
}

void cQelRecordCenterMechanicsPocket::unpack(const u8* p) {
    const u32 w = getU32(p);
    for (u32 i = 0; i < 21; ++i) {
        mSensor[i] = bitOf(w, i);
        // Hit counts follow the 4-byte sensor word in sensor order; the last starts at 84 and ends
        // the image at 88.
        mHits[i] = getU32(p + 4 + 4 * i);
    }
}

void cQelRecordCenterMechanicsLifter::pack(std::vector<u8>& out) const {
    // The sensors start at bit 4; bits 1-3 and 7 are sent as 0 and ignored on the way in.
    putU8(out, flag(mMotor, 0) | flag(mRotation, 4) | flag(mStandby, 5) | flag(mDischarge, 6));
    putU32(out, mRotationCount);
    putU32(out, mStandbyCount);
    putU32(out, mDischargeCount);
}

void cQelRecordCenterMechanicsLifter::unpack(const u8* p) {
    mMotor = bitOf(p[0], 0);
    mRotation = bitOf(p[0], 4);
    mStandby = bitOf(p[0], 5);
    mDischarge = bitOf(p[0], 6);
    // The counts sit at odd offsets, which is fine because getU32 puts them together byte by byte
    // and needs no alignment.
    mRotationCount = getU32(p + 1);
    mStandbyCount = getU32(p + 5);
    mDischargeCount = getU32(p + 9);
}

void cQelRecordCenterMechanicsRoulette::pack(std::vector<u8>& out) const {
    // One byte holds all the states: motor in bit 0, the two-bit stir motor in bits 2-3, sensors A
    // to C in bits 4-6 and the stir sensor in bit 7. Motor on, stir motor 2 and sensor B give 1 |
    // 8 | 0x20 = 0x29.
    putU8(out,
          flag(mMotor, 0) | (mStirMotor & 3u) << 2 | flag(mSensor[0], 4) | flag(mSensor[1], 5) | flag(mSensor[2], 6) |
              flag(mStirSensor, 7));
    for (u32 c : mSensorCount) putU32(out, c);
    putU32(out, mStirCount);
}

void cQelRecordCenterMechanicsRoulette::unpack(const u8* p) {
    mMotor = bitOf(p[0], 0);
    mStirMotor = static_cast<u8>((p[0] >> 2) & 3u);
    for (u32 i = 0; i < 3; ++i) {
        mSensor[i] = bitOf(p[0], 4 + i);
        // The three sensor counts are at 1, 5 and 9, so the stir count below starts at 13.
        mSensorCount[i] = getU32(p + 1 + 4 * i);
    }
    mStirSensor = bitOf(p[0], 7);
    mStirCount = getU32(p + 13);
}

void cQelRecordCenterMechanicsStatus::pack(std::vector<u8>& out) const {
    u32 w = 0;
    for (u32 i = 0; i < 6; ++i) w |= flag(mStationRight[i], i);
    // The word goes out high byte first, so the center right and the two COM states fill the first
    // byte and the six station rights the second.
    putU16(out, w | flag(mCenterRight, 8) | flag(mCom1, 12) | flag(mCom2, 13));
}

void cQelRecordCenterMechanicsStatus::unpack(const u8* p) {
    const u32 w = getU16(p);
    for (u32 i = 0; i < 6; ++i) mStationRight[i] = bitOf(w, i);
    mCenterRight = bitOf(w, 8);
    mCom1 = bitOf(w, 12);
    mCom2 = bitOf(w, 13);
}

// Derived kinds call this first, so the holder is in the low four bits of byte 0 in each of them
// and their own values start at byte 1.
void cQelRecordRight::pack(std::vector<u8>& out) const { putU8(out, holderBits(mHolder)); }
void cQelRecordRight::unpack(const u8* p) { mHolder = holderOf(p[0]); }

void cQelRecordTestModeCenterPocketClear::pack(std::vector<u8>& out) const {
    cQelRecordRight::pack(out);
    putU8(out, mClear ? 1 : 0);
}
void cQelRecordTestModeCenterPocketClear::unpack(const u8* p) {
    cQelRecordRight::unpack(p);
    mClear = bitOf(p[1], 0);
}

void cQelRecordTestModeClock::pack(std::vector<u8>& out) const {
    cQelRecordRight::pack(out);
    // The 64-bit time shrinks to 32 bits as an offset from the date base. A time of 0 stays 0 both
    // ways, so "no date" survives the trip.
    putU32(out, packDate(mTime));
}
void cQelRecordTestModeClock::unpack(const u8* p) {
    cQelRecordRight::unpack(p);
    mTime = unpackDate(getU32(p + 1));
}

void cQelRecordTestModeProjector::pack(std::vector<u8>& out) const {
    cQelRecordRight::pack(out);
    // The holder is sent a second time in the low nibble of this byte, below the three picture
    // flags in bits 4-6. Holder 2 with the color bar on gives 0x12.
    putU8(out, flag(mPosition, 6) | flag(mAllWhite, 5) | flag(mColorBar, 4) | holderBits(mHolder));
}
void cQelRecordTestModeProjector::unpack(const u8* p) {
    cQelRecordRight::unpack(p);
    // Replaces the holder just taken from byte 0. Pack writes the same holder into both bytes, so
    // they agree in an image made here; if they differ, this one wins.
    mHolder = holderOf(p[1]);
    mPosition = bitOf(p[1], 6);
    mAllWhite = bitOf(p[1], 5);
    mColorBar = bitOf(p[1], 4);
}

void cQelRecordTestModeSpeaker::pack(std::vector<u8>& out) const {
    cQelRecordRight::pack(out);
    // Same layout as the projector's second byte, with the noise in bit 4 and the tone in bit 5.
    putU8(out, flag(mTone, 5) | flag(mNoise, 4) | holderBits(mHolder));
}
void cQelRecordTestModeSpeaker::unpack(const u8* p) {
    cQelRecordRight::unpack(p);
    // As with the projector, the holder in the second byte has the last word.
    mHolder = holderOf(p[1]);
    mTone = bitOf(p[1], 5);
    mNoise = bitOf(p[1], 4);
}

// ---- property entries ----

using namespace qelRecordProperties;

void cQelRecordCenterMechanicsCenterPocket::addRecordProperties(VxPropertyList* l) {
    static constexpr const char* kPocket[5] = {"ポケットモーター出力", "ポケット上センサー", "ポケット下センサー",
                                               "ポケット上センサーカウント数", "ポケット下センサーカウント数"};
    static constexpr const char* kCover[5] = {"カバーモーター出力", "カバー上センサー", "カバー下センサー",
                                              "カバー上センサーカウント数", "カバー下センサーカウント数"};
    for (u32 k = 0; k < 4; ++k) {
        // Index 3 is the cover and takes its own labels. The three pockets share one set, so just
        // their order in the list tells them apart.
        const char* const* labels = k < 3 ? kPocket : kCover;
        Pocket& p = mPocket[k];
        field<VX_TYPE_U8>(l, this, labels[0], &p.mMotor, kMotorAttr);
        field<VX_TYPE_BOOL>(l, this, labels[1], &p.mUpper);
        field<VX_TYPE_BOOL>(l, this, labels[2], &p.mLower);
        field<VX_TYPE_U32>(l, this, labels[3], &p.mUpperCount);
        field<VX_TYPE_U32>(l, this, labels[4], &p.mLowerCount);
    }
}

void cQelRecordCenterMechanicsPocket::addRecordProperties(VxPropertyList* l) {
    fields<VX_TYPE_BOOL>(l, this, "センサー状態", mSensor);
    fields<VX_TYPE_U32>(l, this, "入賞数", mHits);
}

void cQelRecordCenterMechanicsLifter::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_BOOL>(l, this, "モーター出力", &mMotor, kMotorAttr);
    field<VX_TYPE_BOOL>(l, this, "回転センサー", &mRotation);
    field<VX_TYPE_U32>(l, this, "回転センサーカウント数", &mRotationCount);
    field<VX_TYPE_BOOL>(l, this, "待機センサー", &mStandby);
    field<VX_TYPE_U32>(l, this, "待機センサーカウント数", &mStandbyCount);
    field<VX_TYPE_BOOL>(l, this, "排出センサー", &mDischarge);
    field<VX_TYPE_U32>(l, this, "排出センサーカウント数", &mDischargeCount);
}

void cQelRecordCenterMechanicsRoulette::addRecordProperties(VxPropertyList* l) {
    static constexpr const char* kSensor[3][2] = {{"位置センサーＡ", "位置センサーＡカウント数"},
                                                  {"位置センサーＢ", "位置センサーＢカウント数"},
                                                  {"位置センサーＣ", "位置センサーＣカウント数"}};
    field<VX_TYPE_BOOL>(l, this, "抽選機モーター出力", &mMotor, kMotorAttr);
    // Each sensor's state is followed by its count, unlike the packed form, where the states come
    // together first. The list order has no effect on the image.
    for (u32 i = 0; i < 3; ++i) {
        field<VX_TYPE_BOOL>(l, this, kSensor[i][0], &mSensor[i]);
        field<VX_TYPE_U32>(l, this, kSensor[i][1], &mSensorCount[i]);
    }
    field<VX_TYPE_U8>(l, this, "かくはんモーター出力", &mStirMotor, kMotorAttr);
    field<VX_TYPE_BOOL>(l, this, "かくはんモーターセンサー", &mStirSensor);
    field<VX_TYPE_U32>(l, this, "かくはんセンサーカウント数", &mStirCount);
}

void cQelRecordCenterMechanicsStatus::addRecordProperties(VxPropertyList* l) {
    fields<VX_TYPE_BOOL>(l, this, "抽選機権利(サテライト)", mStationRight);
    field<VX_TYPE_BOOL>(l, this, "抽選機権利(センター)", &mCenterRight);
    field<VX_TYPE_BOOL>(l, this, "センターCOM1通信状態", &mCom1);
    field<VX_TYPE_BOOL>(l, this, "センターCOM2通信状態", &mCom2);
}

void cQelRecordRight::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S32>(l, this, "権利取得サテライトNo", &mHolder);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordTestModeCenterPocketClear::addRecordProperties(VxPropertyList* l) {
    // The kind's own value is listed before the holder and update flag that the parent adds; the
    // other test-mode kinds keep the same order.
    field<VX_TYPE_BOOL>(l, this, "クリア要求", &mClear);
    cQelRecordRight::addRecordProperties(l);
}

void cQelRecordTestModeClock::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S64>(l, this, "変更日時", &mTime);
    cQelRecordRight::addRecordProperties(l);
}

void cQelRecordTestModeProjector::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_BOOL>(l, this, "カラーバー表示", &mColorBar);
    field<VX_TYPE_BOOL>(l, this, "オールホワイト表示", &mAllWhite);
    field<VX_TYPE_BOOL>(l, this, "位置調整表示", &mPosition);
    cQelRecordRight::addRecordProperties(l);
}

void cQelRecordTestModeSpeaker::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_BOOL>(l, this, "センターノイズ再生", &mNoise);
    field<VX_TYPE_BOOL>(l, this, "センタートーン再生", &mTone);
    cQelRecordRight::addRecordProperties(l);
}
