// Object files: saving and loading a graph of 65,536 objects as a binary
// and as an XML object file, each against writing and reading the same
// bytes raw through a memory stream; and the engine's Shift-JIS to UTF-8
// conversion against glibc's iconv ("CP932"), on the same text.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxString.h"
#include "engine/core/VxTextEncoding.h"
#include "engine/math/VxVector.h"

// One object of the graph: a few values of the common kinds and a back
// pointer to the object before it.
class BenchItem : public VxObject {
    VX_DTI_DECLARE(BenchItem)

public:
    // Binds each property to the address of this object's own field, so the list describes one
    // instance. The files hold the fields registered here, so a new field needs its own line to
    // take part in the benchmark.
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_S32>(this, "mId", &mId);
        list->addMember<VX_TYPE_U32>(this, "mFlags", &mFlags);
        list->addMember<VX_TYPE_F32>(this, "mWeight", &mWeight);
        list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
        list->addMember<VX_TYPE_STRING>(this, "mName", &mName);
        // ATTR_REFERENCE marks the pointer as a link to an object held elsewhere: the root's list
        // owns the items, and an item never deletes its predecessor.
        list->addMember<VX_TYPE_CLASSREF>(this, "mpPrev", &mpPrev, VxProperty::ATTR_REFERENCE);
    }
    s32 mId = 0;
    u32 mFlags = 0;
    f32 mWeight = 0;
    VxVector4 mPos{0, 0, 0, 0};
    VxString mName;
    BenchItem* mpPrev = nullptr;
};

// The root: owns its items.
class BenchRoot : public VxObject {
    VX_DTI_DECLARE(BenchRoot)

public:
    ~BenchRoot() override {
        // Each item is deleted once, because items don't delete mpPrev. Slots still null after a
        // resize are harmless here.
        for (BenchItem* item : mItems) delete item;
    }
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        // The array is reached through four accessors instead of a field address: get, set, count
        // and resize.
        list->addIndexedAccessor<VX_TYPE_CLASSREF, &BenchRoot::getItem, &BenchRoot::setItem, &BenchRoot::getItemCount,
                                 &BenchRoot::resizeItems>(this, "Items");
    }
    BenchItem* getItem(u32 i) const { return i < mItems.size() ? mItems[i] : nullptr; }
    // An index past the end is ignored, so the list has to be resized before it is filled. The
    // item that was in the slot is not deleted.
    void setItem(BenchItem* item, u32 i) {
        if (i < mItems.size()) mItems[i] = item;
    }
    u32 getItemCount() const { return static_cast<u32>(mItems.size()); }
    // New slots start as null, so getItem gives null for a slot that has not been set yet.
    void resizeItems(u32 n) { mItems.resize(n, nullptr); }
    std::vector<BenchItem*> mItems;
};

VX_DTI_DEFINE(BenchItem, VxObject, 0);
VX_DTI_DEFINE(BenchRoot, VxObject, 0);

namespace {

// Counts the root, so the root holds 65,535 items, numbered 0 to 65,534.
constexpr u32 kObjects = 65536;  // the root and its items
// Passed to both saveBinary and loadBinary; the two have to agree.
constexpr u16 kFormat = 0x0BE7;

BenchRoot* makeGraph() {
    auto* root = new BenchRoot;
    root->mItems.resize(kObjects - 1);
    BenchItem* prev = nullptr;
    for (u32 i = 0; i < kObjects - 1; ++i) {
        auto* item = new BenchItem;
        item->mId = static_cast<s32>(i);
        // The unsigned product wraps modulo 2^32, which spreads the values over the whole range:
        // item 1 gets 2654435761, item 2 gets 1013904226.
        item->mFlags = i * 2654435761u;
        // Multiples of a quarter up to 16383.5 are exact in a 32-bit float.
        item->mWeight = static_cast<f32>(i) * 0.25f;
        item->mPos = VxVector4{static_cast<f32>(i), 1.5f, -2.0f, 0};
        item->mName.format("item %u", i);
        // Null for item 0. Every later item points to the one before it, so the references form a
        // single chain through the whole graph.
        item->mpPrev = prev;
        root->mItems[i] = item;
        prev = item;
    }
    return root;
}

// The graph and its two saved forms. The order of the fields matters: members are initialized in
// the order of declaration, and save() reads mpGraph, so the graph has to come first.
struct Files {
    BenchRoot* mpGraph = makeGraph();
    std::vector<u8> mBinary = save(true);
    std::vector<u8> mXml = save(false);

    std::vector<u8> save(bool binary) const {
        VxMemoryStream stream;
        VxSerializer s;
        // 0x10000 is 65,536, exactly the number of objects in the graph. Raising kObjects means
        // raising this here and in saveFile and loadFile.
        s.setObjectCapacity(0x10000);
        if (binary)
            s.saveBinary(&stream, kFormat, mpGraph, VxSerializer::MODE_ALL);
        else
            s.saveXml(&stream, VxSerializer::kSceneHeader, mpGraph, VxSerializer::MODE_SCENE);
        // Copies out the bytes up to the write position, since the stream and its buffer end with
        // this function.
        return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
    }
};

const Files& files() {
    // Built on the first call and shared by all the file benchmarks. They call it before their
    // timed loops, so building the graph is never measured.
    static const Files f;
    return f;
}

void saveFile(benchmark::State& state, bool binary) {
    const Files& f = files();
    const size_t size = binary ? f.mBinary.size() : f.mXml.size();
    // Created once with twice the room a save needs, which keeps buffer growth out of the timed
    // loop.
    VxMemoryStream stream(static_cast<u32>(size) * 2, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    for (auto _ : state) {
        // Each pass overwrites the last one; without the rewind tell() would keep adding up and
        // the size check below would fail.
        stream.seek(0, VxStream::ORIGIN_BEGIN);
        VxSerializer s;
        s.setObjectCapacity(0x10000);
        // The format, header and modes must match those in Files::save, because the result is
        // compared with the size saved there.
        const bool ok = binary ? s.saveBinary(&stream, kFormat, f.mpGraph, VxSerializer::MODE_ALL)
                               : s.saveXml(&stream, VxSerializer::kSceneHeader, f.mpGraph, VxSerializer::MODE_SCENE);
        if (!ok || stream.tell() != size) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void loadFile(benchmark::State& state, bool binary) {
    const Files& f = files();
    // A private copy, made outside the loop, leaves the shared files untouched.
    std::vector<u8> bytes = binary ? f.mBinary : f.mXml;
    for (auto _ : state) {
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        VxSerializer s;
        s.setObjectCapacity(0x10000);
        VxObject* root = binary ? s.loadBinary(&stream, kFormat)
                                : s.loadXml(&stream, VxSerializer::kSceneHeader, nullptr, VxSerializer::MODE_SCENE);
        // Checking the result and destroying 65,536 objects are kept out of the load time.
        state.PauseTiming();
        if (!root || static_cast<BenchRoot*>(root)->getItemCount() != kObjects - 1) state.SkipWithError("load failed");
        delete root;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The reference: the same bytes written to and read from a memory stream.
void writeRaw(benchmark::State& state, bool binary) {
    const std::vector<u8>& bytes = binary ? files().mBinary : files().mXml;
    // Exactly as large as the data and without FLAG_GROW, so the rewind in each pass is what makes
    // the next write fit.
    VxMemoryStream stream(static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_WRITE);
    for (auto _ : state) {
        stream.seek(0, VxStream::ORIGIN_BEGIN);
        stream.write(bytes.data(), static_cast<u32>(bytes.size()));
        // Makes the compiler treat the written memory as used, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void readRaw(benchmark::State& state, bool binary) {
    std::vector<u8> bytes = binary ? files().mBinary : files().mXml;
    std::vector<u8> out(bytes.size());
    for (auto _ : state) {
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        stream.read(out.data(), static_cast<u32>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_SaveBinary(benchmark::State& state) { saveFile(state, true); }
void BM_WriteRawBinary(benchmark::State& state) { writeRaw(state, true); }
void BM_LoadBinary(benchmark::State& state) { loadFile(state, true); }
void BM_ReadRawBinary(benchmark::State& state) { readRaw(state, true); }
void BM_SaveXml(benchmark::State& state) { saveFile(state, false); }
void BM_WriteRawXml(benchmark::State& state) { writeRaw(state, false); }
void BM_LoadXml(benchmark::State& state) { loadFile(state, false); }
void BM_ReadRawXml(benchmark::State& state) { readRaw(state, false); }

BENCHMARK(BM_SaveBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRawBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRawBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRawXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRawXml)->Unit(benchmark::kMillisecond);

// ---- Shift-JIS to UTF-8 ----

// 3500 bytes of Japanese text with some ASCII, as the XML writer converts
// it block by block: hiragana, katakana, kanji, half-width katakana.
std::vector<char> sjisBlock() {
    std::vector<char> text;
    const unsigned char pieces[][2] = {{0x82, 0xA0}, {0x82, 0xE6}, {0x83, 0x4A}, {0x83, 0x8B}, {0x88, 0xA0},
                                       {0x8C, 0xEA}, {0x93, 0xFA}, {0x96, 0x7B}, {0x8E, 0x9A}, {0x97, 0x70}};
    // Each pass adds two bytes, so the loop ends after 1750 passes with exactly 3500 bytes and
    // never cuts a character in half.
    for (u32 i = 0; text.size() + 2 <= 3500; ++i) {
        // Every seventh pass adds one ASCII letter and one single-byte katakana: i = 6 gives 'g'
        // and 0xB7. The second byte stays within 0xB1 to 0xD8, inside the half-width range.
        if (i % 7 == 6) {
            text.push_back(static_cast<char>('a' + i % 26));
            text.push_back(static_cast<char>(0xB1 + i % 40));  // half-width katakana
        } else {
            const unsigned char* p = pieces[i % 10];
            text.push_back(static_cast<char>(p[0]));
            // Shifts the trail byte by 0 to 2 to vary the characters: the first piece gives 0x82A0
            // at i = 0 and 0x82A1 at i = 10. The highest result, 0xFC, is still a valid trail
            // byte.
            text.push_back(static_cast<char>(p[1] + (i / 10) % 3));
        }
    }
    return text;
}

// The text converted by iconv, without the engine's terminating NUL; empty
// when iconv cannot convert it.
std::vector<char> iconvUtf8(std::vector<char> text) {
    // Three output bytes per input byte is the worst case, reached by half-width katakana; a
    // two-byte character also becomes three. The extra byte matches the room the engine needs for
    // its NUL.
    std::vector<char> out(text.size() * 3 + 1);
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char* in = text.data();
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    // iconv advances both pointers and lowers both counts as it goes, so dst ends one past the
    // last byte written and gives the length below.
    const bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return {};
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

void BM_SjisToUtf8Engine(benchmark::State& state) {
    const std::vector<char> text = sjisBlock();
    std::vector<char> out(text.size() * 3 + 1);
    // Only a conversion with iconv's bytes is timed.
    const std::vector<char> expected = iconvUtf8(text);
    const int made = sjisToUtf8(text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
    // The engine's count includes its NUL: 5500 bytes from iconv have to appear as 5501 here. The
    // sizes are compared first, so memcmp stays inside both buffers. An empty reference also ends
    // the benchmark, as there is nothing to compare with.
    if (expected.empty() || made != static_cast<int>(expected.size()) + 1 ||
        std::memcmp(out.data(), expected.data(), expected.size()) != 0) {
        state.SkipWithError("the conversion differs from iconv's");
        return;
    }
    for (auto _ : state) {
        const int n = sjisToUtf8(text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
        if (n < 0) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts Shift-JIS input bytes, as the iconv benchmark does, so the two rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SjisToUtf8Iconv(benchmark::State& state) {
    std::vector<char> text = sjisBlock();
    std::vector<char> out(text.size() * 3 + 1);
    // Opened once, so the cost of finding the converter is not part of the timed loop.
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("no CP932 in iconv");
        return;
    }
    for (auto _ : state) {
        // Set again in every pass, because the previous call left the pointers at the ends and the
        // input count at zero.
        char* in = text.data();
        size_t inLeft = text.size();
        char* dst = out.data();
        size_t outLeft = out.size();
        // Returns the descriptor to its initial state, so each pass starts alike.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_SjisToUtf8Engine);
BENCHMARK(BM_SjisToUtf8Iconv);

}  // namespace

BENCHMARK_MAIN();
