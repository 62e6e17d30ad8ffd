/*
 * Compiles the text description of a particle effect into two byte buffers, an animation and an
 * effect list. build() drives one EffectSource through a fixed order: read() collects the
 * generators, writeAnim() makes the animation from the first one, and writeList() turns each
 * generator into four binary blocks and an entry that points at them. Values are range-checked
 * while reading, so the block functions store them without further tests. The first failure stops
 * the chain and leaves its message in the caller's error string.
 */
#include "tools/scene_content/EffectContent.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectListWriter.h"

namespace effectcontent {

namespace {

// Entry kinds of the generators a source names.
constexpr u32 kBillboard = 0, kStrip = 19, kSized = 20;
// Size of a path field with its terminating zero, so a path has at most 63 characters. The fields
// cover bytes 112 to 175 and 304 to 367 and do not touch their neighbours.
constexpr u32 kPathBytes = 64;
// Particle block offsets of the texture path and the pattern table path.
constexpr u32 kTexturePath = 112, kAnimPath = 304;
constexpr u32 kParticleBytes = 0x240;

// One generator with the values it has when the source gives no record for them. The texture alone
// has no usable default, and read() refuses a generator without one.
struct Generator {
    u32 mKind = kBillboard;
    std::string mTexture;
    u32 mWidth = 0, mHeight = 0;
    u32 mCapacity = 16;
    u32 mCount = 1, mRun = 0, mRuns = 0;
    u32 mFadeIn = 0, mHold = 30, mFadeOut = 10;
    u32 mColour[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    f32 mSize[2] = {1.0f, 0.0f};
    f32 mSpeed[2] = {0.0f, 0.0f};
    f32 mSpread[2] = {0.0f, 0.0f};
    f32 mDamping = 1.0f;
    f32 mGravity = 0.0f;
    f32 mSpin[2] = {0.0f, 0.0f};
    f32 mSphere = 0.0f;
    u32 mBlend = 1;
    u32 mPoints = 4, mFadeKind = 0, mSubSteps = 0;
    // Strip end colours. They count only once mEndGiven is set; until then the start colours are
    // used for the end as well.
    u32 mEnd[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    bool mEndGiven = false;
    f32 mExtent[2] = {1.0f, 1.0f};
};

using Bytes = std::vector<u8>;

void putF(Bytes& b, u32 at, f32 v) { writeLEF32(b.data() + at, v); }
void put32(Bytes& b, u32 at, u32 v) { writeLE32(b.data() + at, v); }
// Keeps the low 16 bits. The limits in record() hold the values at 65535 or below, so nothing is
// cut off.
void put16(Bytes& b, u32 at, u32 v) { writeLE16(b.data() + at, static_cast<u16>(v)); }
// Copies no terminator and does not check the length. The zero-filled block supplies the end of
// the string, provided the text is shorter than kPathBytes.
void putText(Bytes& b, u32 at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }
// Packs a block offset into the upper 24 bits and a small kind or index into the low byte: offset
// 0x200 with kind 19 gives 0x00020013.
u32 word(u32 offset, u32 low) { return offset << 8 | low; }

Bytes emitterBlock(const Generator& g) {
    Bytes e(192, 0);
    put32(e, 0, ~0u);
    put32(e, 4, ~0u);
    put16(e, 0x0C, g.mCapacity);
    e[15] = 1;
    put32(e, 16, 7);  // the seed
    putF(e, 0x40, 1.0f);  // emitter scale
    // The source order is count, run, runs, but runs is stored before run.
    put16(e, 0x48, g.mCount);
    put16(e, 0x4C, g.mRuns);
    put16(e, 0x50, g.mRun);
    // With a sphere of zero or less the block keeps its zeros here. Otherwise the same value goes
    // into the first half of three eight-byte pairs.
    if (g.mSphere > 0.0f) {
        e[0x78] = 7;
        for (u32 k = 0; k < 3; ++k) putF(e, 0x60 + 8 * k, g.mSphere);
    }
    for (u32 at : {0x88u, 0x90u, 0x98u}) putF(e, at, 1.0f);  // shape scale
    return e;
}

Bytes particleBlock(const Generator& g, const std::string& animPath) {
    Bytes p(kParticleBytes, 0);
    p[3] = static_cast<u8>(g.mBlend);
    put32(p, 4, 1);  // a depth key per quad
    put32(p, 0x0C, 0);
    putF(p, 0x20, 1.0f);  // vertex value
    putF(p, 0x28, g.mSize[0]);
    putF(p, 0x2C, g.mSize[1]);
    put32(p, 0x48, g.mColour[0]);
    put32(p, 0x4C, g.mColour[1]);
    // A random colour between the two start colours when they differ.
    p[0x40] = g.mColour[0] != g.mColour[1] ? 1 : 0;
    putText(p, kTexturePath, g.mTexture);
    putText(p, kAnimPath, animPath);
    putF(p, 0x178, g.mSpin[0]);
    putF(p, 0x17C, g.mSpin[1]);
    putF(p, 0x190, 1.0f);  // no spin damping
    if (g.mKind == kSized) {
        putF(p, 0x180, g.mExtent[0]);
        putF(p, 0x190, g.mExtent[1]);
        putF(p, 0x1A0, 0.5f);  // the pivot at the centre
        putF(p, 0x1A4, 0.5f);
    } else {
        putF(p, 0x180, 1.0f);  // the extra shader value
    }
    // Only strips use points, fade kind, end colours and substeps. record() accepts them for any
    // kind, but on the others they have no effect.
    if (g.mKind == kStrip) {
        p[0x1A1] = static_cast<u8>(g.mPoints);
        put16(p, 0x1A2, g.mFadeKind);
        put32(p, 0x1A8, g.mEndGiven ? g.mEnd[0] : g.mColour[0]);
        put32(p, 0x1AC, g.mEndGiven ? g.mEnd[1] : g.mColour[1]);
        p[0x1B0] = static_cast<u8>(g.mSubSteps);
    }
    return p;
}

// Three 16-bit durations, each at the start of a four-byte slot. The defaults 0, 30 and 10 apply
// when the source has no life record.
Bytes appearBlock(const Generator& g) {
    Bytes c(20, 0);
    put16(c, 0, g.mFadeIn);
    put16(c, 4, g.mHold);
    put16(c, 8, g.mFadeOut);
    return c;
}

Bytes motionBlock(const Generator& g) {
    Bytes d(0x50, 0);
    put32(d, 4, 2u << 4);  // the direction +Y
    // A spread is given as a half width and stored as a start and a range: 0.5 becomes -0.5 and
    // 1.0, which covers -0.5 to 0.5.
    putF(d, 0x10, -g.mSpread[0]);
    putF(d, 0x14, 2.0f * g.mSpread[0]);
    putF(d, 0x20, -g.mSpread[1]);
    putF(d, 0x24, 2.0f * g.mSpread[1]);
    putF(d, 0x28, g.mSpeed[0]);
    putF(d, 0x2C, g.mSpeed[1]);
    putF(d, 0x30, g.mGravity);
    putF(d, 0x40, g.mDamping);
    return d;
}

// A colour written AARRGGBB, as the engine packs vertex colours: alpha in
// the high byte, red in the low one.
bool colour(const std::string& s, u32* out) {
    // Checked in full before the conversion, so std::stoul cannot throw and a sign or "0x" is
    // refused.
    if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    // Alpha and green stay in place while red and blue change sides: FF112233 becomes FF332211.
    const u32 argb = static_cast<u32>(std::stoul(s, nullptr, 16));
    *out = (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
    return true;
}

// Reads an effect source record by record into its generators, then writes
// the animation and the effect list they make.
class EffectSource {
public:
    explicit EffectSource(std::string* error) : mpError(error) {}

    bool fail(const std::string& why) {
        *mpError = "line " + std::to_string(mLineNo) + ": " + why;
        return false;
    }
    bool read(const std::string& text);
    bool writeAnim(Output* out);
    bool writeList(f32 rate, const std::string& animPath, Output* out);

private:
    // One record of the generator last begun, its words after the key.
    bool record(const std::string& key, std::vector<std::string>& w, Generator& g);

    // Belongs to the caller, must not be null and has to outlive this object.
    std::string* mpError;
    u32 mLineNo = 0;
    std::vector<Generator> mGens;
};

bool EffectSource::read(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++mLineNo;
        // Cuts off a comment; without a '#' the whole line is kept. Splitting at white space also
        // drops a carriage return, and it means that a texture path cannot contain a space or a
        // '#'.
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string key;
        if (!(ls >> key)) continue;
        std::vector<std::string> w;
        for (std::string s; ls >> s;) w.push_back(s);
        if (key == "generator") {
            if (w.size() != 1) return fail("generator <billboard | strip | sized>");
            Generator g;
            if (w[0] == "billboard")
                g.mKind = kBillboard;
            else if (w[0] == "strip")
                g.mKind = kStrip;
            else if (w[0] == "sized")
                g.mKind = kSized;
            else
                return fail("generator <billboard | strip | sized>");
            if (mGens.size() >= 64) return fail("more than 64 generators");
            mGens.push_back(g);
            continue;
        }
        // Records apply to the generator begun last, so back() needs at least one to exist.
        if (mGens.empty()) return fail("a generator record comes first");
        if (!record(key, w, mGens.back())) return false;
    }
    // These two conditions can only be judged at the end, as a texture may come anywhere among its
    // generator's records.
    if (mGens.empty()) return fail("no generator");
    for (const Generator& g : mGens)
        if (g.mTexture.empty()) return fail("a generator without a texture");
    return true;
}

// Handles one key: the helper checks the number and range of the words and leaves them in u or f,
// then the values are stored. A record that is refused changes nothing in the generator, and a
// repeated one replaces the earlier values.
bool EffectSource::record(const std::string& key, std::vector<std::string>& w, Generator& g) {
    // Numbers of the record: unsigned ones up to a limit, or floats.
    std::vector<u32> u;
    std::vector<f32> f;
    auto unsignedArgs = [&](size_t lo, size_t hi, u32 limit) {
        if (w.size() < lo || w.size() > hi) return false;
        u.clear();
        for (const std::string& s : w) {
            // Nine digits at most keep the value at 999999999 or below, which fits a u32 and
            // cannot make std::stoul throw. Signs are refused as well.
            if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
            const u32 v = static_cast<u32>(std::stoul(s));
            if (v > limit) return false;
            u.push_back(v);
        }
        return true;
    };
    auto floatArgs = [&](size_t lo, size_t hi) {
        if (w.size() < lo || w.size() > hi) return false;
        f.clear();
        for (const std::string& s : w) {
            std::istringstream vs(s);
            f32 v;
            // The end of the word must have been reached, so "1.5x" is refused and not read as
            // 1.5.
            if (!(vs >> v) || !vs.eof() || !std::isfinite(v)) return false;
            f.push_back(v);
        }
        return true;
    };
    if (key == "texture") {
        if (w.size() != 3 || w[0].size() >= kPathBytes || w[0].empty()) return fail("texture <path> <width> <height>");
        const std::string path = w[0];
        // With the path taken out, the remaining words are plain numbers that unsignedArgs() can
        // check. This is why w is passed as changeable; the copy in path is needed because the
        // erase shifts the words.
        w.erase(w.begin());
        if (!unsignedArgs(2, 2, 1023) || !u[0] || !u[1]) return fail("texture <path> <width 1-1023> <height 1-1023>");
        g.mTexture = path;
        g.mWidth = u[0];
        g.mHeight = u[1];
    } else if (key == "capacity") {
        if (!unsignedArgs(1, 1, 1024) || !u[0]) return fail("capacity <1-1024>");
        g.mCapacity = u[0];
    } else if (key == "emit") {
        if (!unsignedArgs(3, 3, 65535) || !u[0]) return fail("emit <count 1-65535> <run> <runs>");
        g.mCount = u[0];
        g.mRun = u[1];
        g.mRuns = u[2];
    } else if (key == "life") {
        if (!unsignedArgs(3, 3, 65535)) return fail("life <fade in> <hold> <fade out>, each 0-65535");
        g.mFadeIn = u[0];
        g.mHold = u[1];
        g.mFadeOut = u[2];
    } else if (key == "colours" || key == "ends") {
        u32 c[2];
        // With one colour given, w[0] and w.back() are the same word, so both ends of the range
        // become equal.
        if (w.empty() || w.size() > 2 || !colour(w[0], &c[0]) || !colour(w.back(), &c[1]))
            return fail(key + " <ARGB> [<ARGB>], eight hexadecimal digits each");
        u32* to = key == "colours" ? g.mColour : g.mEnd;
        to[0] = c[0];
        to[1] = c[1];
        if (key == "ends") g.mEndGiven = true;
    } else if (key == "size" || key == "speed" || key == "spin") {
        if (!floatArgs(1, 2)) return fail(key + " <base> [<extra>]");
        f32* to = key == "size" ? g.mSize : key == "speed" ? g.mSpeed : g.mSpin;
        to[0] = f[0];
        // A missing extra is set to 0 and does not keep its old value, so a record always replaces
        // the pair.
        to[1] = f.size() > 1 ? f[1] : 0.0f;
    } else if (key == "spread" || key == "width") {
        if (!floatArgs(2, 2)) return fail(key + " <x> <y>");
        f32* to = key == "spread" ? g.mSpread : g.mExtent;
        to[0] = f[0];
        to[1] = f[1];
    } else if (key == "damping" || key == "gravity" || key == "sphere") {
        if (!floatArgs(1, 1)) return fail(key + " <value>");
        (key == "damping" ? g.mDamping : key == "gravity" ? g.mGravity : g.mSphere) = f[0];
    } else if (key == "blend") {
        if (!unsignedArgs(1, 1, 16)) return fail("blend <0-16>");
        g.mBlend = u[0];
    } else if (key == "points") {
        // The shared limit of 64 suits the count; the fade kind needs the tighter test for 5 on
        // top.
        if (!unsignedArgs(1, 2, 64) || !u[0] || (u.size() > 1 && u[1] > 5))
            return fail("points <count 1-64> [<fade kind 0-5>]");
        g.mPoints = u[0];
        g.mFadeKind = u.size() > 1 ? u[1] : 0;
    } else if (key == "substeps") {
        if (!unsignedArgs(1, 1, 8)) return fail("substeps <0-8>");
        g.mSubSteps = u[0];
    } else {
        return fail("unknown record " + key);
    }
    return true;
}

bool EffectSource::writeAnim(Output* out) {
    // The animation: one pattern row of one frame covering the texture.
    const Generator& first = mGens.front();
    rEffectAnim anim;
    // A 32-byte row table followed by one 24-byte frame. The first word, 32, is the offset of that
    // frame, and the count after it is 1.
    if (!anim.allocData(32 + 24)) return fail("the animation cannot be made");
    u8* a = anim.getData();
    writeLE32(a, 32);
    writeLE16(a + 4, 1);
    // The frame takes its size from the first generator. That is enough because writeList()
    // refuses a list whose textures differ in size.
    writeLE16(a + 32 + 4, static_cast<u16>(first.mWidth));
    writeLE16(a + 32 + 6, static_cast<u16>(first.mHeight));
    writeLEF32(a + 32 + 16, 1.0f);
    writeLEF32(a + 32 + 20, 1.0f);
    // Starts at 256 bytes and may grow. tell() after the save gives the number of bytes written,
    // which is all that is copied out.
    VxMemoryStream s(0x100, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    if (!anim.save(&s)) return fail("the animation does not save");
    out->mAnim.assign(s.getBuffer(), s.getBuffer() + s.tell());

    return true;
}

bool EffectSource::writeList(f32 rate, const std::string& animPath, Output* out) {
    const Generator& first = mGens.front();
    // The blocks' offsets depend only on the tables and the blocks before
    // them: a first writer with as many entries finds them, the second
    // writes the entries that name them.
    std::vector<Bytes> blocks;
    for (const Generator& g : mGens) {
        if (g.mWidth != first.mWidth || g.mHeight != first.mHeight)
            return fail("the generators of one list draw textures of one size");
        // Four blocks per generator, in the order emitter, particle, appear, motion. The entry
        // words further down count on this order.
        blocks.push_back(emitterBlock(g));
        blocks.push_back(particleBlock(g, animPath));
        blocks.push_back(appearBlock(g));
        blocks.push_back(motionBlock(g));
    }
    // One joint of unit scale (its three scale pairs (1, 0)) at the effect.
    Bytes joint(112, 0);
    for (u32 at : {8u, 16u, 24u}) putF(joint, at, 1.0f);
    rEffectListWriter layout;
    if (!layout.addJoint(joint)) return fail("the effect list has no joint");
    // Empty entries only take up the room of the real ones. Their number must match the final
    // list, or the offsets found here would be wrong.
    for (size_t i = 0; i < mGens.size(); ++i)
        if (!layout.addEntry({})) return fail("too many entries");
    std::vector<u32> at;
    for (const Bytes& b : blocks) {
        at.push_back(layout.addBlock(b));
        // An offset of 0 is the writer's sign that the block was not taken.
        if (!at.back()) return fail("the effect list's blocks do not fit");
    }
    rEffectListWriter list;
    list.mBaseFps = rate;
    // From here on the joint, the entries and the blocks are added exactly as in the layout pass.
    // A different order or number would make the entries point at the wrong bytes.
    list.addJoint(joint);
    for (size_t i = 0; i < mGens.size(); ++i) {
        rEffectListWriter::Entry e;
        // Generator i owns at[4 * i] to at[4 * i + 3]; for the second generator these are at[4] to
        // at[7].
        e.mWords[0] = word(at[4 * i], 0);  // joint 0
        e.mWords[1] = word(at[4 * i + 1], mGens[i].mKind);
        e.mWords[2] = word(at[4 * i + 2], 1u << 4);  // appear kind 1: fade in, hold, fade out
        e.mWords[3] = word(at[4 * i + 3], 2);  // motion kind 2: damped flight
        list.addEntry(e);
    }
    for (const Bytes& b : blocks) list.addBlock(b);
    if (!list.build(&out->mList)) return fail("the effect list does not build");
    return true;
}

}  // namespace

bool build(const std::string& text, f32 rate, const std::string& animPath, Output* out, std::string* error) {
    *out = Output{};
    // The output was emptied just above, but a failure in writeList() can still leave the
    // animation filled in. The result is usable only when true is returned.
    EffectSource source(error);
    if (animPath.empty() || animPath.size() >= kPathBytes)
        return source.fail("the animation path must be 1-63 characters");
    // The order matters: both writers take the first generator without a test, and only a
    // successful read() ensures that there is one.
    return source.read(text) && source.writeAnim(out) && source.writeList(rate, animPath, out);
}

}  // namespace effectcontent
