/*
 * Loads, saves and plays from a bank of groups, waves and records. load parses the file into fresh
 * arrays, asks the resource manager for each wave's source and only then replaces the old
 * contents; postLoad afterwards makes the sources resident or lets them go. pickWaves relies on
 * the group ranges load has checked, and makes a weighted random choice that also consults the
 * sound system's recent picks. Each wave holds one reference to its source, which dropContents
 * gives back.
 */
#include "engine/sound/rSoundBank.h"

#include <cstring>
#include <new>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/sound/cSoundBytes.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/sSound.h"

VX_DTI_DEFINE(rSoundBank, cResource, 0);

namespace {

constexpr u8 kMagic[4] = {'S', 'B', 'K', 'R'};
// Magic, version and three counts, 4 bytes each.
constexpr u32 kHeaderBytes = 20;
constexpr u32 kGroupBytes = 12;
constexpr u32 kRecordBytes = 8;
// The least a wave takes in the file: an empty path and its 80 bytes.
constexpr u32 kWaveMinBytes = 1 + rSoundBank::kWaveBytes;

// The class identifier a saved wave names for its source: the source's own
// class, or its parent's for a resource that has another form.
u32 saveClassId(const rSoundSource* source) {
    // A source with ATTR_HAS_NATIVE is saved under its parent class; 0 is returned when there is
    // no parent.
    const VxDTI* dti = source->getDTI();
    if ((source->getAttr() & cResource::ATTR_HAS_NATIVE) != 0) {
        dti = dti->getParent();
        if (!dti) return 0;
    }
    return dti->getId();
}

}  // namespace

f32 rSoundBank::Wave::atF32(u32 offset) const {
    const u32 bits = at32(offset);
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
}

rSoundBank::rSoundBank() { mAttr = 16; }

rSoundBank::~rSoundBank() { dropContents(); }

void rSoundBank::unload() { dropContents(); }

// Sources are released while mWaveCount still describes the array. The counts are zeroed with the
// arrays, so lookups on an emptied bank find nothing and calling this twice is harmless.
void rSoundBank::dropContents() {
    for (u32 i = 0; i < mWaveCount; ++i) {
        if (mpWaves[i].mpSource) mpWaves[i].mpSource->release();
        mpWaves[i].mpSource = nullptr;
    }
    mpGroups.reset();
    mpWaves.reset();
    mpRecords.reset();
    mGroupCount = mWaveCount = mRecordCount = 0;
}

bool rSoundBank::load(VxStream* stream) {
    std::vector<u8> bytes;
    if (!readWholeSoundStream(stream, &bytes)) return false;
    cSoundByteReader in(bytes.data(), bytes.size());
    if (!checkSoundFileHeader(in, "sound bank", getPath(), "SBKR", kVersion)) return false;
    const u32 G = in.u32v();
    const u32 W = in.u32v();
    const u32 R = in.u32v();
    // Counts against what the file can hold.
    const u64 least = kHeaderBytes + static_cast<u64>(G) * kGroupBytes + static_cast<u64>(W) * kWaveMinBytes +
        static_cast<u64>(R) * kRecordBytes;
    // Tested before allocating, so a damaged count cannot ask for huge arrays. 2 groups, 3 waves
    // and 1 record need at least 20 + 24 + 243 + 8 = 295 bytes.
    if (!in.ok() || least > bytes.size()) return false;

    std::unique_ptr<Group[]> groups(new (std::nothrow) Group[G ? G : 1]);
    std::unique_ptr<Wave[]> waves(new (std::nothrow) Wave[W ? W : 1]);
    std::unique_ptr<Record[]> records(new (std::nothrow) Record[R ? R : 1]);
    if (!groups || !waves || !records) return false;
    for (u32 i = 0; i < G; ++i) {
        Group& g = groups[i];
        g.mNumber = in.u16v();
        g.mBits = in.u16v();
        g.mFirstWave = in.u32v();
        g.mWeightAndKey = in.u32v();
        // pickWaves indexes a group's waves without further checks and depends on this one. The
        // sum is 64-bit so that it cannot wrap.
        if (static_cast<u64>(g.mFirstWave) + g.getWaveCount() > W) return false;
    }
    for (u32 i = 0; i < W; ++i) {
        Wave& w = waves[i];
        if (!in.string(w.mPath, sizeof w.mPath) || !in.bytes(w.mRaw, kWaveBytes)) return false;
    }
    for (u32 i = 0; i < R; ++i) {
        records[i].mVolume = in.f32v();
        records[i].mKey = in.u8v();
        records[i].mUnused = in.u8v();
        records[i].mPitch = in.s16v();
    }
    if (!in.ok()) return false;

    // The file is whole: its sources are asked for, and it replaces the old
    // contents.
    sResource* manager = sResource::getInstance();
    for (u32 i = 0; i < W; ++i) {
        Wave& w = waves[i];
        if (!w.mPath[0] || !manager) continue;
        const VxDTI* dti = VxDTI::findById(w.getClassId());
        // The cast below is valid only for classes derived from rSoundSource. A wave of another
        // class stays without a source but keeps its path.
        if (!dti || !dti->isKindOf(&rSoundSource::DTI)) continue;
        w.mpSource = static_cast<rSoundSource*>(manager->getResource(dti, w.mPath, sResource::REQ_LOAD_NOW));
    }
    // The old sources are released only after the new ones are acquired, so a source used by both
    // never loses its last reference in between.
    dropContents();
    mpGroups = std::move(groups);
    mpWaves = std::move(waves);
    mpRecords = std::move(records);
    mGroupCount = G;
    mWaveCount = W;
    mRecordCount = R;
    return true;
}

bool rSoundBank::postLoad() {
    for (u32 i = 0; i < mWaveCount; ++i) {
        Wave& w = mpWaves[i];
        if (!w.mpSource) continue;
        if (w.mpSource->isLoaded()) {
            if (!w.mpSource->loadToMemory()) {
                // One refusal empties the whole bank, which also releases the sources already made
                // resident.
                dropContents();
                return false;
            }
        } else {
            w.mpSource->release();
            // mPath and the class in mRaw remain, so save can still write the wave.
            w.mpSource = nullptr;
        }
    }
    return true;
}

bool rSoundBank::save(VxStream* stream) {
    cSoundByteWriter out;
    out.bytes(kMagic, 4);
    out.u32v(kVersion);
    out.u32v(mGroupCount);
    out.u32v(mWaveCount);
    out.u32v(mRecordCount);
    for (u32 i = 0; i < mGroupCount; ++i) {
        const Group& g = mpGroups[i];
        out.u16v(g.mNumber);
        out.u16v(g.mBits);
        out.u32v(g.mFirstWave);
        out.u32v(g.mWeightAndKey);
    }
    for (u32 i = 0; i < mWaveCount; ++i) {
        const Wave& w = mpWaves[i];
        // A wave whose source did not resolve keeps the path and class it
        // was loaded with.
        out.string(w.mpSource ? w.mpSource->getPath() : w.mPath);
        out.u32v(w.mpSource ? saveClassId(w.mpSource) : w.getClassId());
        // The first 4 raw bytes are the class identifier, just written by itself.
        out.bytes(w.mRaw + 4, kWaveBytes - 4);
    }
    for (u32 i = 0; i < mRecordCount; ++i) {
        out.f32v(mpRecords[i].mVolume);
        out.u8v(mpRecords[i].mKey);
        out.u8v(mpRecords[i].mUnused);
        out.u16v(static_cast<u16>(mpRecords[i].mPitch));
    }
    return writeWholeSoundStream(stream, out.mBytes);
}

// Linear search; with duplicate numbers the first group wins.
const rSoundBank::Group* rSoundBank::findGroup(u32 number) const {
    for (u32 i = 0; i < mGroupCount; ++i)
        if (mpGroups[i].mNumber == number) return &mpGroups[i];
    return nullptr;
}

s32 rSoundBank::getWaveIndex(const Wave* wave) const {
    // The empty bank is ruled out before mpWaves is indexed, as the array may be null then.
    if (!wave || mWaveCount == 0 || wave < &mpWaves[0] || wave >= &mpWaves[0] + mWaveCount) return -1;
    return static_cast<s32>(wave - &mpWaves[0]);
}

const rSoundBank::Record* rSoundBank::findRecord(u32 key) const {
    for (u32 i = 0; i < mRecordCount; ++i)
        if (mpRecords[i].mKey == key) return &mpRecords[i];
    return nullptr;
}

// Waves own slices of the range 0 to total - 1. Barred waves are taken out of the total before the
// draw, and the walk adds their weights back to r to skip their slices. With slices 0-9, 10-29 and
// 30-59 and the second barred, the total is 40; a draw of 15 misses the first, becomes 35 at the
// second and picks the third. Returns the number of waves fn accepted.
u32 rSoundBank::pickWaves(PickFunction fn, void* context, u32 groupNumber, u32 key, u32 velocity) {
    const Group* g = findGroup(groupNumber);
    if (!g || !fn) return 0;
    const Wave* first = &mpWaves[g->mFirstWave];
    const u32 count = g->getWaveCount();
    // Weights are subtracted without ever going below 0, however the file's
    // total and its waves' weights disagree.
    auto less = [](u32 total, u32 weight) { return weight < total ? total - weight : 0u; };

    u32 total = g->getTotalWeight();
    const Wave* excluded = nullptr;
    u32 r = 0;
    if (total != 0) {
        if (key != kKeyAny)
            for (u32 i = 0; i < count; ++i)
                if (first[i].excludesKey(key)) total = less(total, first[i].getWeight());
        sSound* sound = sSound::getInstance();
        // Read before the picks are forgotten below. The value is an index into the whole bank,
        // not into the group.
        const s32 last = sound ? sound->findRecentPick(this, static_cast<s16>(groupNumber)) : -1;
        if (last >= 0) {
            sound->forgetRecentPicks(this, static_cast<s16>(groupNumber));
            const Wave* w = getWave(static_cast<u32>(last));
            if (w && ((w->getFlags() & WAVE_NO_REPEAT) || g->isNoRepeat()) && !w->excludesKey(key)) {
                total = less(total, w->getWeight());
                excluded = w;
            }
        }
        // A total of 0 would make the modulo divide by zero.
        r = total ? gRandom.next() % total : 0;
    }

    u32 n = 0;
    for (u32 i = 0; i < count; ++i) {
        const Wave& w = first[i];
        if (w.getFlags2() & WAVE_LINKED_ONLY) continue;
        // When barring the last pick leaves no weight, it may play again, so a group with a single
        // wave is not silenced.
        if ((&w == excluded && total != 0) || w.excludesKey(key)) {
            r += w.getWeight();
            continue;
        }
        // Such a wave keeps its share of the total, so a draw that lands on it can start nothing.
        if (velocity < w.getVelocityLow() || velocity > w.getVelocityHigh()) continue;
        // Both ends are inclusive. A wave of weight 0 ignores the draw and plays whenever key and
        // velocity fit.
        if (w.getWeight() != 0 && (r < w.getRandomLow() || r > w.getRandomHigh())) continue;
        if (!fn(&w, context, n)) return n;
        ++n;
        const u8 link = w.getLinkGroup();
        if (link == 0) continue;
        // Linked-only waves start here, once for each picked wave with their link number, without
        // tests of key, velocity or draw.
        for (u32 j = 0; j < count; ++j) {
            const Wave& l = first[j];
            if (!(l.getFlags2() & WAVE_LINKED_ONLY) || l.getLinkGroup() != link) continue;
            if (!fn(&l, context, n)) return n;
            ++n;
        }
    }
    return n;
}
