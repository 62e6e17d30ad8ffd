#include "tools/sound_content/SoundContent.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/sound/cSoundSngwWriter.h"
#include "engine/sound/cSoundXsewWriter.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSourceMSADPCM.h"
#include "engine/sound/rSoundSourceOggVorbis.h"
#include "engine/sound/rSoundStreamRequest.h"

namespace sound_content {

namespace {

constexpr u32 kRate = 48000;
constexpr u32 kToneFrames = 4800;  // 100 ms
constexpr u32 kMaxPath = 63;
constexpr u32 kRootKey = 60;

void put(std::vector<u8>& b, size_t at, u32 v, u32 bytes) {
    if (b.size() < at + bytes) b.resize(at + bytes);
    for (u32 i = 0; i < bytes; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
void putF(std::vector<u8>& b, size_t at, f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    put(b, at, bits, 4);
}
void append(std::vector<u8>& b, u32 v, u32 bytes) { put(b, b.size(), v, bytes); }

// One wave of group 1 playing the source at its own pitch, full volume,
// every velocity and key.
std::vector<u8> waveBankBytes(const std::string& source) {
    std::vector<u8> b = {'S', 'B', 'K', 'R'};
    append(b, 4, 4);  // version
    append(b, 1, 4);  // groups
    append(b, 1, 4);  // waves
    append(b, 0, 4);  // records
    append(b, 1, 2);  // group 1: one wave from wave 0
    append(b, 1u << 1, 2);
    append(b, 0, 4);
    append(b, 0, 4);
    std::vector<u8> rec(84, 0);
    put(rec, 13, 127, 1);  // base volume
    put(rec, 28, 0, 1);  // velocities 0..127
    put(rec, 29, 127, 1);
    put(rec, 30, 127, 1);
    put(rec, 31, 127, 1);
    put(rec, 79, kRootKey, 1);
    put(rec, 80, 0, 1);  // keys 0..127
    put(rec, 81, 127, 1);
    b.insert(b.end(), source.begin(), source.end());
    b.push_back(0);
    append(b, rSoundSourceMSADPCM::DTI.getId(), 4);
    b.insert(b.end(), rec.begin() + 8, rec.end());
    return b;
}

// The key a number plays its bank's tone at: number 0 at the root key (the
// bank's own pitch), the others a semitone or more away from it, cycling
// through the octave below and the octave above, so that a listener (and a
// test reading the rendered output) can tell the numbers apart.
u32 requestKey(u32 number) {
    if (number == 0) return kRootKey;
    const u32 step = (number - 1) % 24;
    return step < 12 ? kRootKey - 12 + step : kRootKey + step - 11;
}

// One play record of 132 bytes for the number: wave group 1 of bank name 0
// at the number's key, no reverb send, no LFE, centred.
std::vector<u8> requestRecord(u32 number) {
    std::vector<u8> r(132, 0);
    put(r, 0, number, 2);
    put(r, 2, requestKey(number), 1);
    put(r, 3, 127, 1);
    put(r, 8, 1, 4);  // play
    put(r, 14, 0xFFFF, 2);
    put(r, 16, 0xFFFF, 2);
    put(r, 18, 0xFFFF, 2);
    put(r, 20, 64, 1);
    put(r, 28, 0xFFFF, 2);  // no link
    put(r, 30, 1, 2);  // wave group 1
    put(r, 32, 64, 2);  // pan centre
    putF(r, 36, 0.0f);
    putF(r, 40, -96.0f);
    putF(r, 96, -96.0f);
    put(r, 56, 0xFFFFFFFF, 4);
    put(r, 60, 0xFFFFFFFF, 4);
    put(r, 64, 0xFFFFFFFF, 4);
    put(r, 84, 0, 4);  // bank name 0
    put(r, 100, 0xFFFFFFFF, 4);
    put(r, 104, 100, 4);
    put(r, 108, 0xFFFF, 2);
    put(r, 110, 0xFFFF, 2);
    put(r, 124, 0xFFFFFFFF, 4);
    return r;
}

std::vector<u8> requestBytes(u32 count, const std::string& bank) {
    std::vector<u8> b = {'S', 'R', 'Q', 'R'};
    append(b, rSoundRequest::kVersion, 4);
    append(b, count, 4);
    for (int i = 0; i < 5; ++i) append(b, 0, 4);  // tables A-D, reserved
    for (int i = 0; i < 5; ++i) append(b, 0xFFFFFFFF, 4);
    for (u32 n = 0; n < count; ++n) {
        const std::vector<u8> r = requestRecord(n);
        b.insert(b.end(), r.begin(), r.end());
    }
    put(b, 32, static_cast<u32>(b.size()), 4);  // the name table
    const size_t table = b.size();
    append(b, 0, 4);
    put(b, table, static_cast<u32>(b.size()), 4);
    b.insert(b.end(), bank.begin(), bank.end());
    b.push_back(0);
    while (b.size() % 16) b.push_back(0);
    return b;
}

constexpr u32 kMusicFrames = 96000;  // 2 s
constexpr u32 kStreamRecordBytes = 140;

// One stream record of 140 bytes for the number: a start of source 0,
// loaded on its first use, at 0 dB, no send, no LFE.
std::vector<u8> streamRecord(u32 number) {
    std::vector<u8> r(kStreamRecordBytes, 0);
    put(r, 0, number, 2);
    put(r, 4, 1, 4);  // music
    put(r, 8, 1, 4);  // start
    put(r, 12, 1, 4);  // source on first use
    put(r, 18, 0xFFFF, 2);
    put(r, 20, 0xFFFF, 2);
    put(r, 22, 0xFFFF, 2);
    put(r, 24, 64, 1);
    put(r, 32, 0xFFFF, 2);  // no link
    put(r, 34, 64, 2);  // pan centre
    putF(r, 36, 0.0f);
    putF(r, 40, -96.0f);
    put(r, 56, 0xFFFFFFFF, 4);
    put(r, 60, 0xFFFFFFFF, 4);
    put(r, 64, 0xFFFFFFFF, 4);
    put(r, 92, 0, 4);  // source 0
    putF(r, 100, -96.0f);
    put(r, 104, 100, 4);
    put(r, 108, 0xFFFFFFFF, 4);
    put(r, 112, 0xFFFF, 2);
    put(r, 114, 0xFFFF, 2);
    put(r, 128, 0xFFFFFFFF, 4);
    return r;
}

std::vector<u8> streamRequestBytes(u32 count, const std::string& source) {
    std::vector<u8> b = {'S', 'T', 'Q', 'R'};
    append(b, rSoundStreamRequest::kVersion, 4);
    append(b, 1, 4);  // sources
    append(b, count, 4);  // records
    for (int i = 0; i < 4; ++i) append(b, 0, 4);  // tables A-D
    append(b, 56, 4);  // the source table
    for (int i = 0; i < 5; ++i) append(b, 0xFFFFFFFF, 4);
    append(b, 0, 4);  // the source's name, below
    const u32 values[6] = {0, 0, 2, 48000, 0xFFFFFFFF, 0xFFFFFFFF};
    for (u32 v : values) append(b, v, 4);
    append(b, rSoundSourceOggVorbis::DTI.getId(), 4);
    append(b, 3, 4);  // format
    put(b, 36, static_cast<u32>(b.size()), 4);  // the records
    for (u32 n = 0; n < count; ++n) {
        const std::vector<u8> r = streamRecord(n);
        b.insert(b.end(), r.begin(), r.end());
    }
    while (b.size() % 16) b.push_back(0);
    put(b, 56, static_cast<u32>(b.size()), 4);
    b.insert(b.end(), source.begin(), source.end());
    b.push_back(0);
    return b;
}

// Loads the bytes with the resource's loader and gives back what its saver
// writes; false when the loader refuses them.
template <class T>
bool throughEngine(std::vector<u8>& bytes, std::vector<u8>* out) {
    T* resource = new T();
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    bool ok = resource->load(&in);
    if (ok) {
        VxMemoryStream saved;
        ok = resource->save(&saved) && saved.tell() > 0;
        if (ok) out->assign(saved.getBuffer(), saved.getBuffer() + saved.tell());
    }
    resource->release();
    return ok;
}

bool validPath(const std::string& path) { return !path.empty() && path.size() <= kMaxPath; }

}  // namespace

std::string sourcePath(const Bank& bank) { return bank.mPath + "_t"; }
std::string waveBankPath(const Bank& bank) { return bank.mPath + "_w"; }
std::string musicSourcePath(const Music& music) { return music.mPath + "_m"; }

bool parse(const std::string& text, std::vector<Archive>* out, std::string* error) {
    out->clear();
    std::istringstream lines(text);
    std::string line;
    u32 number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (word == "archive") {
            Archive a;
            std::string flag, rest;
            if (!(words >> a.mPath) || !validPath(a.mPath) || ((words >> flag) && flag != "loose") || (words >> rest)) {
                *error = where + "an archive line names one path of at most 63 characters, then \"loose\" or nothing";
                return false;
            }
            a.mLoose = flag == "loose";
            out->push_back(a);
        } else if (word == "bank") {
            Bank b;
            long long count = 0, hertz = 0;
            std::string rest;
            if (out->empty()) {
                *error = where + "a bank before any archive";
                return false;
            }
            if (!(words >> b.mPath >> count >> hertz) || (words >> rest) || count < 1 || count > 4096 || hertz < 20 ||
                hertz > 20000 || !validPath(b.mPath) || !validPath(waveBankPath(b)) || !validPath(sourcePath(b))) {
                *error = where +
                    "a bank line is: bank <path> <count 1-4096> <tone 20-20000 Hz>, the path short "
                    "enough for its tone and wave bank (63 characters)";
                return false;
            }
            b.mCount = static_cast<u32>(count);
            b.mHertz = static_cast<u32>(hertz);
            out->back().mBanks.push_back(b);
        } else if (word == "music") {
            Music m;
            long long count = 0, hertz = 0;
            std::string rest;
            if (out->empty()) {
                *error = where + "a music before any archive";
                return false;
            }
            if (!(words >> m.mPath >> count >> hertz) || (words >> rest) || count < 1 || count > 4096 || hertz < 20 ||
                hertz > 20000 || !validPath(m.mPath) || !validPath(musicSourcePath(m))) {
                *error = where +
                    "a music line is: music <path> <count 1-4096> <tone 20-20000 Hz>, the path short "
                    "enough for its source (63 characters)";
                return false;
            }
            m.mCount = static_cast<u32>(count);
            m.mHertz = static_cast<u32>(hertz);
            out->back().mMusic.push_back(m);
        } else {
            *error = where + "unknown word \"" + word + "\"";
            return false;
        }
    }
    if (out->empty()) {
        *error = "no archive";
        return false;
    }
    return true;
}

bool buildBank(const Bank& bank, BankFiles* out, std::string* error) {
    // A short tone with a soft start and end.
    std::vector<s16> pcm(kToneFrames);
    for (u32 i = 0; i < kToneFrames; ++i) {
        const f64 edge = std::fmin(1.0, std::fmin(i, kToneFrames - 1 - i) / 480.0);
        pcm[i] = static_cast<s16>(12000.0 * edge * std::sin(2.0 * M_PI * bank.mHertz * i / kRate));
    }
    std::vector<u8> source;
    if (!cSoundXsewWriter::write(cSoundXsewWriter::Desc{}, pcm.data(), kToneFrames, &source)) {
        *error = "cannot encode the tone of " + bank.mPath;
        return false;
    }
    out->mSource = source;
    std::vector<u8> wave = waveBankBytes(sourcePath(bank));
    std::vector<u8> request = requestBytes(bank.mCount, waveBankPath(bank));
    if (!throughEngine<rSoundBank>(wave, &out->mWaveBank) || !throughEngine<rSoundRequest>(request, &out->mRequest)) {
        *error = "the engine refuses the banks of " + bank.mPath;
        return false;
    }
    return true;
}

bool buildArchive(const Archive& archive, std::vector<u8>* out, std::vector<LooseFile>* loose, std::string* error) {
    rArchiveWriter arc(rArchive::MAGIC_ARC);
    for (const Bank& bank : archive.mBanks) {
        BankFiles files;
        if (!buildBank(bank, &files, error)) return false;
        if (!arc.add(&rSoundRequest::DTI, bank.mPath.c_str(), files.mRequest.data(),
                     static_cast<u32>(files.mRequest.size()))) {
            *error = "cannot add " + bank.mPath + " to " + archive.mPath;
            return false;
        }
        loose->push_back({sourcePath(bank) + ".xsew", files.mSource});
        loose->push_back({waveBankPath(bank) + ".sbkr", files.mWaveBank});
        if (archive.mLoose) loose->push_back({bank.mPath + ".srqr", files.mRequest});
    }
    for (const Music& music : archive.mMusic) {
        // A looping stereo tone, the right channel a fifth above the left.
        std::vector<s16> pcm(static_cast<size_t>(kMusicFrames) * 2);
        for (u32 i = 0; i < kMusicFrames; ++i) {
            pcm[2 * i] = static_cast<s16>(8000.0 * std::sin(2.0 * M_PI * music.mHertz * i / kRate));
            pcm[2 * i + 1] = static_cast<s16>(8000.0 * std::sin(2.0 * M_PI * music.mHertz * 1.5 * i / kRate));
        }
        cSoundSngwWriter::Desc desc;
        desc.mComments = {"Ver=0001", "LoopStart=0", "LoopEnd=" + std::to_string(kMusicFrames)};
        std::vector<u8> source;
        if (!cSoundSngwWriter::write(desc, pcm.data(), kMusicFrames, &source)) {
            *error = "cannot encode the music of " + music.mPath;
            return false;
        }
        std::vector<u8> request = streamRequestBytes(music.mCount, musicSourcePath(music));
        std::vector<u8> checked;
        if (!throughEngine<rSoundStreamRequest>(request, &checked)) {
            *error = "the engine refuses the stream request of " + music.mPath;
            return false;
        }
        if (!arc.add(&rSoundStreamRequest::DTI, music.mPath.c_str(), checked.data(),
                     static_cast<u32>(checked.size()))) {
            *error = "cannot add " + music.mPath + " to " + archive.mPath;
            return false;
        }
        loose->push_back({musicSourcePath(music) + ".sngw", source});
        if (archive.mLoose) loose->push_back({music.mPath + ".stqr", checked});
    }
    if (!arc.build(out)) {
        *error = "cannot build " + archive.mPath;
        return false;
    }
    return true;
}

}  // namespace sound_content
