/*
 * Keeps a material's parameter table and the animation that drives it. setParameters() copies the
 * records and their constant data, takes references on textures and objects, and can build an
 * index list per parameter kind, sorted by object index. The setters and getters find their
 * parameter through those lists, so on a table built without them the setters change nothing.
 * update() samples the playing sets and writes the results through the same setters, after which
 * bindParameters() puts the table's values and ids into a caller's binding table. Values replaced
 * or released go through dropObject(), which hands the material's recent use on to the object.
 */
#include "engine/render/material/Material.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"
#include <cmath>

#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/material/Animation.h"
#include "engine/render/material/CBuffer.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE_NAMED(nDraw::Material, "nDraw::Material", nDraw::Resource, 0);

namespace nDraw {

namespace {

// Gives null when memory runs out, so callers must test the result. The arrays are later freed as
// raw memory without running destructors, so T must be a type that needs none.
template <class T>
T* allocArray(u32 count) {
    auto* p = static_cast<T*>(vxObjectTryAlloc(&Material::DTI, sizeof(T) * count, 16));
    if (p)
        for (u32 i = 0; i < count; ++i) new (p + i) T();
    return p;
}

}  // namespace

// The states start as the shader system's default values, or 0 when there is no shader system or
// default table yet.
Material::Material() {
    mBlendState = defaultValue(kDefaultBlendIndex);
    mRasterizerState = defaultValue(kDefaultRasterizerIndex);
    mDepthStencilState = defaultValue(kDefaultDepthStencilIndex);
}

Material::~Material() {
    releaseParameters();
    if (mpAnimation) mpAnimation->release();
    if (mpAnimatedConstants) mpAnimatedConstants->release();
}

bool Material::hasAnimatedConstants() const {
    return mpAnimatedConstants && mpAnimatedConstants->getAnimated() &&
        mpAnimatedConstants->getAnimated()->getCount() > 0;
}

// Copies the constant data as it stands at the call, so it has to run after update() for the list
// to hold this step's animated values. Ids for which the material has no constant data are passed
// over.
void Material::storeAnimatedConstants() {
    if (!mpAnimation || !hasAnimatedConstants()) return;
    CBuffer* list = mpAnimatedConstants->getAnimated();
    for (const Slot& slot : mSlots) {
        if (slot.mSet < 0 || static_cast<u32>(slot.mSet) >= mpAnimation->getSetCount()) continue;
        for (u32 id : mpAnimation->getSet(static_cast<u32>(slot.mSet)).mListed) {
            u32 size = 0;
            const u8* data = getConstantData(id, &size);
            if (!data) continue;
            mpAnimatedConstants->markUsed();
            list->store(id, data, size);
        }
    }
}

// Passing the animation already set keeps its reference and constants but still restarts playback.
// When addRef() refuses, the material ends up with no animation.
void Material::setAnimation(Animation* animation) {
    if (animation != mpAnimation) {
        if (mpAnimation) mpAnimation->release();
        if (mpAnimatedConstants) mpAnimatedConstants->release();
        mpAnimatedConstants = nullptr;
        mpAnimation = animation && animation->addRef() ? animation : nullptr;
        // The constants are built from the animation's listed objects, so they exist just for an
        // animation that lists some, and must be replaced along with it.
        if (mpAnimation && mpAnimation->listsObjects()) {
            mpAnimatedConstants = new CBufferSystem();
            mpAnimatedConstants->build(mpAnimation);
        }
    }
    resetPlayback();
}

// Clears the slots, then gives the sets with flag bit 1 to the slots in set order until the slots
// run out. With that bit on sets 0 and 3, slot 0 plays set 0 and slot 1 plays set 3.
void Material::resetPlayback() {
    for (Slot& slot : mSlots) slot = Slot();
    if (!mpAnimation) return;
    u32 next = 0;
    for (u32 j = 0; j < mpAnimation->getSetCount() && next < kSlotNum; ++j)
        if (mpAnimation->getSet(j).mFlags & 2u) mSlots[next++].mSet = static_cast<s16>(j);
}

// Restarts the slot with the given set. A set number that does not fit in the signed 16-bit field
// is stored as -1, which leaves the slot idle; one past the animation's set count is stored but
// skipped when evaluating.
void Material::play(u32 slot, s32 set) {
    if (slot >= kSlotNum) return;
    mSlots[slot] = Slot();
    mSlots[slot].mSet = static_cast<s16>(set < 0 || set > 0x7FFF ? -1 : set);
}

void Material::update(f32 dt) {
    if (mpAnimation) evaluateAnimation(dt);
}

// Samples at the slot's present time and advances afterwards, so a freshly started set shows its
// starting pose on the first update whatever dt is. Slots run in order, so where two of them drive
// the same target the later one wins.
void Material::evaluateAnimation(f32 dt) {
    for (Slot& slot : mSlots) {
        if (slot.mSet < 0 || static_cast<u32>(slot.mSet) >= mpAnimation->getSetCount()) continue;
        const Animation::Set& set = mpAnimation->getSet(static_cast<u32>(slot.mSet));
        const f32 t = slot.mTime;
        const auto length = static_cast<f32>(set.mLength);
        for (const Animation::Track& track : set.mTracks) {
            const u32 n = track.keyCount();
            if (n == 0) continue;
            // Converting a float outside the u32 range is undefined, so the time is bounded first;
            // 4294967040 is the largest float below 2^32. A negative or NaN time fails the
            // comparisons and gives frame 0.
            const auto frame = t > 0.0f && t < 4294967040.0f ? static_cast<u32>(t) : 0u;
            // Finds the last key at or before the frame, for the kinds that step instead of
            // interpolating. With keys at 0, 10 and 20 and t = 12.7, frame is 12 and m is 1.
            // Before the first key, m stays 0.
            u32 m = 0;
            while (m + 1 < n && Animation::keyFrame(track, m + 1) <= frame) ++m;
            f32 v[5];
            switch (track.kind()) {
                case 0: setFloat(track.mTarget, track.mSelector, Animation::interpolate(track, 0, t, length)); break;
                case 1:
                    for (u32 c = 0; c < 4; ++c) v[c] = Animation::interpolate(track, c, t, length);
                    setVector(track.mTarget, track.mSelector, v);
                    break;
                case 2: {
                    // The key holds the integer's bit pattern in a float's place, so the bits are
                    // copied and not converted.
                    u32 w;
                    const f32 raw = Animation::keyValue(track, m, 0);
                    std::memcpy(&w, &raw, 4);
                    setInt(track.mTarget, track.mSelector, static_cast<s32>(w));
                    break;
                }
                // Runs on each update, but setTexture() returns early while the key's texture is
                // already bound, so reference counts change just when the key does.
                case 3: setTexture(track.mTarget, reinterpret_cast<Texture*>(track.mResolved[m])); break;
                case 5: setObject(track.mTarget, static_cast<u32>(track.mResolved[m])); break;
                case 4: {
                    const u32 entries = n < Animation::kMaxGenerators ? n : Animation::kMaxGenerators;
                    f32 o[4] = {};
                    for (u32 e = 0; e < entries; ++e) o[e] = Animation::generate(track, e, t);
                    // Row bits in the selector mean a matrix target: entries 0 and 1 become the
                    // offsets and 2 and 3 the scales, in the same layout as the UV transforms
                    // below. Entries the track lacks stay 0.
                    if (track.mSelector & 0x300u) {
                        const f32 rows[8] = {o[2], 0, 0, o[0], 0, o[3], 0, o[1]};
                        setMatrix(track.mTarget, track.mSelector, rows);
                    } else if (entries == 1) {
                        setFloat(track.mTarget, track.mSelector, o[0]);
                    } else {
                        setVector(track.mTarget, track.mSelector, o);
                    }
                    break;
                }
                default: {  // 6, 7: UV transforms
                    for (u32 c = 0; c < 5; ++c) v[c] = Animation::interpolate(track, c, t, length);
                    // a and b are the offsets, cs and d the scales, r the rotation in radians. The
                    // eight values are two rows of four, with the scales on the diagonal and the
                    // offsets in the last column.
                    const f32 a = v[0], b = v[1], cs = v[2], d = v[3], r = v[4];
                    f32 rows[8] = {cs, 0, 0, a, 0, d, 0, b};
                    if (r != 0.0f) {
                        const f32 C = std::cos(r), S = std::sin(r);
                        if (track.kind() == 6) {
                            // Scales first, then rotates about (0.5, 0.5), then adds the offset.
                            // The 0.5 terms are what is left of moving that centre to the origin
                            // and back.
                            const f32 six[8] = {cs * C, -d * S, 0, a + 0.5f - 0.5f * C + 0.5f * S,
                                                cs * S, d * C,  0, b + 0.5f - 0.5f * C - 0.5f * S};
                            std::memcpy(rows, six, sizeof rows);
                        } else {
                            // Rotates about the point (a, b) and then scales about the same point,
                            // which therefore maps to itself.
                            const f32 seven[8] = {cs * C, -cs * S, 0, a + cs * (b * S - a * C),
                                                  d * S,  d * C,   0, b - d * (b * C + a * S)};
                            std::memcpy(rows, seven, sizeof rows);
                        }
                    }
                    setMatrix(track.mTarget, track.mSelector, rows);
                    break;
                }
            }
        }
        // Advance; a set of length 0 or a step that is no number holds.
        const f32 step = mAnimationSpeed * dt;
        // Written as a negated comparison so that a NaN would also count as no length. An infinite
        // or NaN step would spoil the stored time for good, so the time is kept instead.
        if (!(length > 0.0f) || !std::isfinite(step)) {
            slot.mTime = length > 0.0f ? slot.mTime : 0.0f;
            continue;
        }
        f32 next = t + step;
        if (next >= length) {
            // With length 30, time 29 and step 2.5, a looping set (flag bit 0) goes on at 1.5,
            // while one that does not loop stops at 30.
            next = (set.mFlags & 1u) ? std::fmod(next, length) : length;
        } else if (next < 0.0f) {
            if (set.mFlags & 1u) {
                next = std::fmod(next, length) + length;
                // fmod() keeps the sign, so a time of exactly -30 with length 30 gives 0 + 30, and
                // a tiny negative one can round up to 30. Both must wrap to 0 to keep a looping
                // time below the length.
                if (next >= length) next = 0.0f;
            } else {
                next = 0.0f;
            }
        }
        slot.mTime = next;
    }
}

void Material::registerProperties(VxPropertyList* list) {
    Resource::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &Material::getID, &Material::setID>(this, "ID");
    list->addMember<VX_TYPE_F32>(this, "mAnimationSpeed", &mAnimationSpeed);
}

// The value is handed out without a reference; a caller that keeps it as a counted parameter has
// to call addRef() itself, as setObject() does.
uintptr_t Material::defaultValue(u32 index) {
    sShader2* shader = sShader2::getInstance();
    if (!shader || !shader->getDefaults() || index >= sShader2::kMaxObjects) return 0;
    return shader->getDefaults()[index].mValue;
}

u32 Material::defaultId(u32 index) {
    sShader2* shader = sShader2::getInstance();
    if (!shader || !shader->getDefaults() || index >= sShader2::kMaxObjects) return 0;
    return shader->getDefaults()[index].mKey;
}

// A material used in the current frame passes that use on to the object, which recorded commands
// may still name. The stamp comes before release(), since the object may be gone after it.
void Material::dropObject(Resource* object) {
    if (!object) return;
    if (getRefFrame() >= static_cast<s32>(sRender::getFrameNumber())) object->setRefFrame(sRender::getLastUseFrame());
    object->release();
}

// Leaves the material with an empty table, so it can be called again at any time. Generated
// textures are not released from mpGenerated: their reference belongs to the texture parameter
// appended for them and goes in this loop. Uncounted values are left alone because no reference
// was taken.
void Material::releaseParameters() {
    for (u32 i = 0; i < mParameterNum; ++i) {
        const Parameter& p = mpParameters[i];
        if ((p.kind() == PARAM_OBJECT || p.kind() == PARAM_TEXTURE) && p.mValue && !p.mUncounted)
            dropObject(reinterpret_cast<Resource*>(p.mValue));
    }
    if (mpParameters) vxObjectFree(&DTI, mpParameters);
    if (mpConstantData) vxObjectFree(&DTI, mpConstantData);
    if (mpListBlock) vxObjectFree(&DTI, mpListBlock);
    if (mpGenerated) vxObjectFree(&DTI, mpGenerated);
    mpGenerated = nullptr;
    mGeneratedNum = 0;
    // Bits 18-21 of mFlags2 hold the generated count and bits 0-8 the parameter count; they are
    // cleared together with the arrays they describe.
    mFlags2 &= ~(0xFu << 18);
    mpParameters = nullptr;
    mpConstantData = nullptr;
    mpListBlock = nullptr;
    mParameterNum = mConstantSize = 0;
    mFlags2 &= ~0x1FFu;
    for (u32 k = 0; k < kListNum; ++k) {
        mpLists[k] = nullptr;
        mListNum[k] = 0;
    }
}

// The old table is freed before anything is read, so records and data must not be this material's
// own arrays. Constant records are expected to point into data. After a false return the material
// must not be taken as complete, though it can still be destroyed or set again.
bool Material::setParameters(const Parameter* records, u32 count, const u8* data, u32 dataSize, bool buildLists) {
    releaseParameters();
    if (count > kMaxParameters || (count && !records)) return false;
    // Each generated record stays as a function parameter and adds a texture parameter, so 10
    // records with 2 generated ones need 12 entries. The limit is checked against that total.
    u32 generated = 0;
    for (u32 i = 0; i < count; ++i) generated += records[i].kind() == PARAM_GENERATED;
    if (count + generated > kMaxParameters) return false;
    if (count) {
        mpParameters = allocArray<Parameter>(count + generated);
        if (!mpParameters) return false;
    }
    if (generated) {
        mpGenerated = allocArray<Generated>(generated);
        if (!mpGenerated) return false;
    }
    // Has room for the most that can be made: expandGenerated() fails once either of the two
    // dimensions has reached its limit, before it writes to the texture entry.
    Parameter appended[2 * kMaxGeneratedPerDimension];
    u32 appendedNum = 0;
    u32 rows[2] = {};
    if (dataSize && data) {
        mpConstantData = static_cast<u8*>(vxObjectTryAlloc(&DTI, dataSize, 16));
        if (!mpConstantData) return false;
        std::memcpy(mpConstantData, data, dataSize);
        mConstantSize = dataSize;
    }
    const auto base = reinterpret_cast<uintptr_t>(data);
    for (u32 i = 0; i < count; ++i) {
        Parameter p = records[i];
        switch (p.kind()) {
            case PARAM_GENERATED:
                if (!expandGenerated(&p, rows, &appended[appendedNum])) {
                    // These textures are not in the table yet, so releaseParameters() would miss
                    // them and they are released here first.
                    for (u32 k = 0; k < appendedNum; ++k) reinterpret_cast<Texture*>(appended[k].mValue)->release();
                    releaseParameters();
                    return false;
                }
                ++appendedNum;
                break;
            case PARAM_CONSTANT:
                // Moves the pointer from the caller's block to the copy and cuts the size to what
                // lies behind it. With 256 bytes of data and a record 64 bytes in, room is 192: a
                // size of 0 or 300 becomes 192, and 48 stays.
                if (p.mValue >= base && p.mValue - base < dataSize && mpConstantData) {
                    const auto offset = static_cast<u32>(p.mValue - base);
                    p.mValue = reinterpret_cast<uintptr_t>(mpConstantData + offset);
                    const u32 room = dataSize - offset;
                    p.mDataSize = p.mDataSize && p.mDataSize < room ? p.mDataSize : room;
                } else {
                    // A pointer outside the block would dangle once the caller frees its data.
                    // With 0 here, getConstantData() gives null and the setters skip the
                    // parameter.
                    p.mValue = 0;
                    p.mDataSize = 0;
                }
                p.mId = 0;
                break;
            case PARAM_OBJECT:
            case PARAM_TEXTURE:
                // An object that refuses a reference is stored as null, so that the table never
                // releases a reference it does not hold.
                if (p.mValue && !p.mUncounted && !reinterpret_cast<Resource*>(p.mValue)->addRef()) p.mValue = 0;
                break;
            default: break;
        }
        // The count grows with each stored entry, so a failure further on releases exactly the
        // entries that were filled.
        mpParameters[mParameterNum++] = p;
    }
    // Added without addRef(): the reference that came with creating the texture passes to the
    // table.
    for (u32 i = 0; i < appendedNum; ++i) mpParameters[mParameterNum++] = appended[i];
    mFlags2 = (mFlags2 & ~0x1FFu) | mParameterNum;
    mFlags2 = (mFlags2 & ~(0xFu << 18)) | (mGeneratedNum & 0xFu) << 18;
    if (buildLists && mParameterNum) {
        // One block serves the lists of all kinds, laid end to end. A parameter has a single kind,
        // so the lists together never need more than mParameterNum indices.
        mpListBlock = static_cast<u32*>(vxObjectTryAlloc(&DTI, sizeof(u32) * mParameterNum, 16));
        if (!mpListBlock) return false;
        u32 at = 0;
        for (u32 k = 0; k < kListNum; ++k) {
            mpLists[k] = mpListBlock + at;
            for (u32 i = 0; i < mParameterNum; ++i)
                if (mpParameters[i].kind() == k) mpListBlock[at++] = i;
            mListNum[k] = static_cast<u32>(mpListBlock + at - mpLists[k]);
            // Shell sort by object index, gaps n/2, n/4, ..., 1.
            u32* list = mpLists[k];
            const u32 n = mListNum[k];
            // The order is required by the binary search in findParameter(). Indices are moved,
            // not the parameters, so the table keeps its own order.
            for (u32 gap = n / 2; gap > 0; gap /= 2)
                for (u32 i = gap; i < n; ++i) {
                    const u32 v = list[i];
                    u32 j = i;
                    for (; j >= gap && mpParameters[list[j - gap]].objectIndex() > mpParameters[v].objectIndex();
                         j -= gap)
                        list[j] = list[j - gap];
                    list[j] = v;
                }
        }
    }
    onParametersChanged();
    return true;
}

// Turns a generated record into a function parameter, creates the texture that the function will
// read, and fills in the texture parameter for it. The failing checks come before the texture is
// created, so a false return leaves nothing to undo.
bool Material::expandGenerated(Parameter* r, u32 rows[2], Parameter* texture) {
    // Function slots that generated textures of each dimension (row:
    // textures of that dimension so far, column: channels) and the
    // texture objects they read.
    static constexpr u32 kSlots[2][4][4] = {{{0xC559D426u, 0xAEBC442Au, 0x881F342Eu, 0x79776432u},
                                             {0xB650B427u, 0xDDB5242Bu, 0xFB16542Fu, 0x0A7E0433u},
                                             {0x234B1428u, 0x48AE842Cu, 0x6E0DF430u, 0x9F65A434u},
                                             {0x50427429u, 0x3BA7E42Du, 0x1D049431u, 0xEC6CC435u}},
                                            {{0xC2F4D436u, 0xA911443Au, 0x8FB2343Eu, 0x7EDA6442u},
                                             {0xB1FDB437u, 0xDA18243Bu, 0xFCBB543Fu, 0x0DD30443u},
                                             {0x24E61438u, 0x4F03843Cu, 0x69A0F440u, 0x98C8A444u},
                                             {0x57EF7439u, 0x3C0AE43Du, 0x1AA99441u, 0xEBC1C445u}}};
    static constexpr u32 kTextures[2][4] = {{0x85551323u, 0xF65C7324u, 0x6347D325u, 0x104EB326u},
                                            {0xEEB08327u, 0x9DB9E328u, 0x08A24329u, 0x7BAB232Au}};
    static constexpr u32 kChannels[4] = {0x75DD2447u, 0xA0E11448u, 0x13F50449u, 0x0A99744Au};
    static constexpr u32 kMaxSizeExponent = 14;

    const sShader2* shader = sShader2::getInstance();
    const rShader2* package = shader ? shader->getPackage() : nullptr;
    const u32 index = r->objectIndex();
    if (!package || shader->getObjectKind(index) != rShader2::KIND_FUNCTION) return false;
    const rShader2::Object object = package->getObject(index);
    const rShader2::Member d = object.functionRecord();
    // Keeps the side at 16384 or less; an exponent of 8 gives 256.
    if (d.sizeExponent() > kMaxSizeExponent) return false;
    const u32 size = 1u << d.sizeExponent();
    // The generator's first parameter tells its dimension.
    const rShader2::Member sub = object.parameterCount() ? object.parameter(0) : rShader2::Member();
    // A generator without parameters is taken as two-dimensional. Values other than 1 also end up
    // in the two-dimensional case below.
    const u32 dimension = sub ? (readLE32(sub.record() + 8) >> 4) & 0xFu : 2u;
    const u16 flag = sub ? static_cast<u16>((readLE32(sub.record() + 4) >> 8) & 1u) : 0;
    const u32 c = d.components(), t = d.baseType(), sgn = d.isSigned() ? 1u : 0u;
    const bool wide = d.isWide();
    // The sign picks the next format number, but not for wide types. Four narrow channels with t
    // == 2 give 2 unsigned and 3 signed, while wide ones give 2 either way. A channel count
    // outside 1-4 keeps 7.
    u32 format = 7;
    if (c == 1)
        format = t == 2 ? (wide ? 16 : 16 + sgn) : 14;
    else if (c == 2)
        format = t == 2 ? (wide ? 11 : 11 + sgn) : 5;
    else if (c == 3 || c == 4)
        format = t == 2 ? (wide ? 2 : 2 + sgn) : 1;
    const u32 dim = dimension == 1 ? 0 : 1;
    const u32 row = rows[dim];
    if (row >= kMaxGeneratedPerDimension) return false;
    auto* made = dim == 0 ? new Texture(size, 1, 1, format, 2, 0x80, nullptr, nullptr)
                          : new Texture(size, size, 1, 1, format, 2, 0x80, nullptr, nullptr);
    // Cannot run past the array, since setParameters() allocated one entry per generated record.
    Generated& g = mpGenerated[mGeneratedNum++];
    g.mpTexture = made;
    g.mFlag = flag;
    g.mCount = 4;
    const u32 bound = shader->getObjectId(r->mId & 0xFFFu);
    for (u32 m = 0; m < 4; ++m) {
        const u32 e = kChannels[m];
        // The channel function matching the component count is bound to the record's own function
        // and the other three to their defaults. With c = 3, entry 2 gets it.
        const u32 f = m + 1 == c ? bound : e;
        g.mBindings[m].mWord0 = (e & 0xFFFu) << 20 | PARAM_FUNCTION;
        g.mBindings[m].mValue = defaultValue(f & 0xFFFu);
        // The low 12 bits are the index of the bound function, the upper bits the two ids combined
        // by exclusive or, so they are 0 when a slot keeps its default. For 0x75DD2447 bound to
        // itself the result is 0x447.
        g.mBindings[m].mId = ((f ^ e) & ~0xFFFu) | (f & 0xFFFu);
    }
    const u32 column = c >= 1 && c <= 4 ? c - 1 : 3;
    const u32 slot = kSlots[dim][row][column];
    // Keeps the object index in the top 12 bits and replaces the kind below it, so lookups by the
    // same object now find a function parameter.
    r->mWord0 = (r->mWord0 & ~0xFFFFFu) | PARAM_FUNCTION;
    r->mValue = defaultValue(slot & 0xFFFu);
    r->mId = ((slot ^ shader->getObjectId(index)) & ~0xFFFu) | (slot & 0xFFFu);
    const u32 h = kTextures[dim][row];
    *texture = Parameter();
    texture->mWord0 = (h & 0xFFFu) << 20 | PARAM_TEXTURE;
    texture->mValue = reinterpret_cast<uintptr_t>(made);
    texture->mId = (h & ~0xFFFu) | made->mCRC;
    // The next generated texture of this dimension takes the next row, and with it a slot and
    // texture object of its own.
    ++rows[dim];
    return true;
}

// Returns null for a kind without a list. The short path also covers an empty list, for which n -
// 1 below would wrap around.
const Material::Parameter* Material::findParameter(u32 kind, u32 index) const {
    if (kind >= kListNum || !mpLists[kind]) return nullptr;
    const u32* list = mpLists[kind];
    const u32 n = mListNum[kind];
    if (n <= 2) {
        for (u32 i = 0; i < n; ++i)
            if (mpParameters[list[i]].objectIndex() == index) return &mpParameters[list[i]];
        return nullptr;
    }
    u32 lo = 0, hi = n - 1;
    while (lo <= hi) {
        const u32 mid = (lo + hi) / 2;
        const u32 key = mpParameters[list[mid]].objectIndex();
        if (key == index) return &mpParameters[list[mid]];
        // hi is unsigned, so stepping below 0 would wrap and the loop would read past the list;
        // mid == 0 ends the search instead. Looking for 5 in 7, 9, 12: 9 is too big, hi becomes 0,
        // 7 is too big at mid 0, and the result is null.
        if (key < index)
            lo = mid + 1;
        else if (mid == 0)
            return nullptr;
        else
            hi = mid - 1;
    }
    return nullptr;
}

Material::Parameter* Material::findByObject(u32 kind, u32 objectId) const {
    return const_cast<Parameter*>(findParameter(kind, objectId & 0xFFFu));
}

// size is left untouched when null is returned, so callers set it beforehand. The pointer leads
// into the material's own copy and is good until the parameters are released.
u8* Material::getConstantData(u32 objectId, u32* size) const {
    const Parameter* p = findByObject(PARAM_CONSTANT, objectId);
    if (!p || p->mValue < 16) return nullptr;
    if (size) *size = p->mDataSize;
    return reinterpret_cast<u8*>(p->mValue);
}

// Bits 12-21 of the selector are the offset in 32-bit words, bits 10-11 the columns less one, bits
// 8-9 the rows less one. Selector 0x4C00 means one row of four words from word 4, so the data must
// have at least 32 bytes. A write that would not fit gives null and is dropped by the setters.
u32* Material::constantWords(u32 objectId, u32 selector, u32 words) const {
    u32 size = 0;
    u8* data = getConstantData(objectId, &size);
    const u32 offset = (selector >> 12) & 0x3FFu;
    if (!data || u64{offset + words} * 4 > size) return nullptr;
    return reinterpret_cast<u32*>(data) + offset;
}

void Material::setInt(u32 objectId, u32 selector, s32 value) {
    if (u32* w = constantWords(objectId, selector, 1)) std::memcpy(w, &value, 4);
}

void Material::setFloat(u32 objectId, u32 selector, f32 value) {
    if (u32* w = constantWords(objectId, selector, 1)) std::memcpy(w, &value, 4);
}

void Material::setVector(u32 objectId, u32 selector, const void* words) {
    const u32 cols = ((selector >> 10) & 3u) + 1;
    if (u32* w = constantWords(objectId, selector, cols)) std::memcpy(w, words, cols * 4);
}

// Rows start four words apart in the constants but are packed in the source. A 3 by 3 matrix reads
// 9 words and spans 4 * 2 + 3 = 11, so the last row needs no padding behind it.
void Material::setMatrix(u32 objectId, u32 selector, const void* words) {
    const u32 cols = ((selector >> 10) & 3u) + 1;
    const u32 rows = ((selector >> 8) & 3u) + 1;
    u32* w = constantWords(objectId, selector, 4 * (rows - 1) + cols);
    if (!w) return;
    const auto* src = static_cast<const u8*>(words);
    for (u32 r = 0; r < rows; ++r) std::memcpy(w + 4 * r, src + 4 * cols * r, cols * 4);
}

// Binds the default value of another shader object. The new reference is taken before the old one
// is dropped, so a refusal leaves the parameter as it was.
bool Material::setObject(u32 objectId, u32 sourceId) {
    Parameter* p = findByObject(PARAM_OBJECT, objectId);
    if (!p) return false;
    const uintptr_t value = defaultValue(sourceId & 0xFFFu);
    if (value == p->mValue) return true;
    auto* fresh = reinterpret_cast<Resource*>(value);
    if (fresh && !fresh->addRef()) return false;
    if (!p->mUncounted) dropObject(reinterpret_cast<Resource*>(p->mValue));
    p->mValue = value;
    p->mUncounted = false;
    return true;
}

// False means there is no such parameter or the texture refused a reference; in both cases nothing
// has changed. A null texture unbinds.
bool Material::setTexture(u32 objectId, Texture* texture) {
    Parameter* p = findByObject(PARAM_TEXTURE, objectId);
    if (!p) return false;
    if (reinterpret_cast<uintptr_t>(texture) == p->mValue) return true;
    if (texture && !texture->addRef()) return false;
    if (!p->mUncounted) dropObject(reinterpret_cast<Resource*>(p->mValue));
    // From here on the table owns a counted reference, even if the replaced value was uncounted,
    // so releaseParameters() has to release it.
    p->mUncounted = false;
    if (texture) {
        p->mValue = reinterpret_cast<uintptr_t>(texture);
        p->mId = (objectId & ~0xFFFu) | texture->mCRC;
    } else {
        p->mValue = 0;
        p->mId = 0;
    }
    return true;
}

// The texture is returned without an added reference.
Texture* Material::getBaseTexture() const {
    const Parameter* p = findByObject(PARAM_TEXTURE, kBaseTextureId);
    return p ? reinterpret_cast<Texture*>(p->mValue) : nullptr;
}

void Material::setBaseColor(const f32 color[4]) {
    if (u32* w = constantWords(kMaterialConstantsId, 0, 4)) std::memcpy(w, color, 16);
}

// A material without these constants reads as opaque white.
void Material::getBaseColor(f32 out[4]) const {
    if (const u32* w = constantWords(kMaterialConstantsId, 0, 4)) {
        std::memcpy(out, w, 16);
        return;
    }
    for (u32 i = 0; i < 4; ++i) out[i] = 1.0f;
}

namespace {
// The UV transform: scale in words 8 and 13, offset in words 11 and 15.
constexpr u32 kUVWords = 16;
}  // namespace

// The whole 16-word block must be there, so constants shorter than 64 bytes read as a scale of 0,
// not 1.
void Material::getUVScale(f32 out[2]) const {
    const u32* w = constantWords(kMaterialConstantsId, 0, kUVWords);
    out[0] = out[1] = 0.0f;
    if (w) {
        std::memcpy(&out[0], w + 8, 4);
        std::memcpy(&out[1], w + 13, 4);
    }
}

void Material::setUVScale(const f32 uv[2]) {
    if (u32* w = constantWords(kMaterialConstantsId, 0, kUVWords)) {
        std::memcpy(w + 8, &uv[0], 4);
        std::memcpy(w + 13, &uv[1], 4);
    }
}

void Material::getUVOffset(f32 out[2]) const {
    const u32* w = constantWords(kMaterialConstantsId, 0, kUVWords);
    out[0] = out[1] = 0.0f;
    if (w) {
        std::memcpy(&out[0], w + 11, 4);
        std::memcpy(&out[1], w + 15, 4);
    }
}

void Material::setUVOffset(const f32 uv[2]) {
    if (u32* w = constantWords(kMaterialConstantsId, 0, kUVWords)) {
        std::memcpy(w + 11, &uv[0], 4);
        std::memcpy(w + 15, &uv[1], 4);
    }
}

// The id's low 12 bits hold the index of the bound function, from which the shader system gives
// the full id. The result is 0 when nothing is found.
u32 Material::getBoundFunction(u32 objectId) const {
    const Parameter* p = findByObject(PARAM_FUNCTION, objectId);
    sShader2* shader = sShader2::getInstance();
    return p && shader ? shader->getObjectId(p->mId & 0xFFFu) : 0;
}

// Textures come in object index order with unbound ones left out, and without added references. A
// table without lists gives none.
u32 Material::collectTextures(Texture** out, u32 max) const {
    u32 n = 0;
    for (u32 i = 0; i < mListNum[PARAM_TEXTURE] && n < max; ++i) {
        const uintptr_t v = mpParameters[mpLists[PARAM_TEXTURE][i]].mValue;
        if (v) out[n++] = reinterpret_cast<Texture*>(v);
    }
    return n;
}

// Entries are written in table order, so for a repeated object the last one stands. Objects the
// material does not name keep what the table held, and indices past its end are skipped. The key
// bits are set even for an empty table.
void Material::bindParameters(uintptr_t* values, u32* ids, u32 tableSize, u32* keyWord) const {
    for (u32 i = 0; i < mParameterNum; ++i) {
        const u32 index = mpParameters[i].objectIndex();
        if (index >= tableSize) continue;
        values[index] = mpParameters[i].mValue;
        ids[index] = mpParameters[i].mId;
    }
    if (keyWord) *keyWord |= 3u;
}

// factor must point to four floats. The full id is kept beside the value, since the lookup uses
// just its low 12 bits.
void Material::setBlendState(u32 objectId, const f32 factor[4]) {
    std::memcpy(mBlendFactor, factor, sizeof mBlendFactor);
    mBlendState = defaultValue(objectId & 0xFFFu);
    mBlendId = objectId;
}

void Material::setDepthStencilState(u32 objectId, u8 stencilRef) {
    setStencilRef(stencilRef);
    mDepthStencilState = defaultValue(objectId & 0xFFFu);
}

void Material::setRasterizerState(u32 objectId) { mRasterizerState = defaultValue(objectId & 0xFFFu); }

// The instance is made through the type information, so a derived material clones to its own
// class. Null means that it could not be made or its parameters could not be copied.
Material* Material::clone() const {
    VxObject* made = getDTI()->newInstance();
    if (!made) return nullptr;
    auto* m = static_cast<Material*>(made);
    // Bits 22 and 25 stay as the new instance has them. The counts in mFlags2 are not copied
    // either, as setParameters() writes them for the clone.
    constexpr u32 kFlags1Copied = ~((1u << 22) | (1u << 25));
    m->mFlags1 = (mFlags1 & kFlags1Copied) | (m->mFlags1 & ~kFlags1Copied);
    m->mFlags2 = (m->mFlags2 & ~(0x1FFu << 22)) | (mFlags2 & (0x1FFu << 22));
    m->mFlags3 = (m->mFlags3 & ~3u) | (mFlags3 & 3u);
    m->mAnimationSpeed = mAnimationSpeed;
    m->mBlendState = mBlendState;
    m->mBlendId = mBlendId;
    m->mRasterizerState = mRasterizerState;
    m->mDepthStencilState = mDepthStencilState;
    m->mNameKey = mNameKey;
    // The constant pointers lead into mpConstantData and are moved to the clone's own copy, so
    // later constant changes stay separate. Generated records were expanded already, so the clone
    // references the same textures and makes no new ones. Lists are built if this material has
    // them.
    if (mpParameters && !m->setParameters(mpParameters, mParameterNum, mpConstantData, mConstantSize, mpListBlock)) {
        m->release();
        return nullptr;
    }
    // The animation itself is shared by reference, but the clone's slots start afresh and do not
    // take over the current playback times.
    m->setAnimation(mpAnimation);
    return m;
}

}  // namespace nDraw
