/*
 * Turns a text description of sound banks and music into archives and loose sound files for the
 * engine. parse reads the text into Archive records and makes sure each request number ends up
 * with a sound or loop. buildArchive then renders or fetches every sound, lays out the bank and
 * request bytes by hand, and passes them through the engine's own loaders and savers before they
 * are kept. The index tables filled by parse are used there without another check, so parse has to
 * succeed first. BuildOptions is shared by all builds: it names the cache folder and counts what
 * was made and what was taken from the cache.
 */
#include "tools/sound_content/SoundContent.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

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
#include "tools/sound_content/Speech.h"

namespace sound_content {

namespace {

// Longest path, in characters, that a line of the source may give; validPath applies it, and the
// bank's path is also tried with the _w of its wave bank.
constexpr u32 kMaxPath = 63;
// Written both as the wave's root key and as the key each request plays. The two have to agree for
// a sound to come out at its own pitch.
constexpr u32 kRootKey = 60;
// Upper limit for the numbers of one bank or music. It keeps request numbers and wave group
// numbers well inside the two bytes the records give them.
constexpr u32 kMaxCount = 4096;
// What the made sounds are kept under in the cache: whoever changes how a
// kind or a loop is made (Synth.cpp, Speech.cpp) changes it, so that
// nothing made the old way is taken.
constexpr const char* kCacheVersion = "sound-content 3";
// The steps of the scale the numbers without a line of their own play on.
constexpr f64 kOtherSteps[8] = {0, 2, 4, 5, 7, 9, 11, 12};
// Has to equal the length of kOtherSteps: it bounds the loop that indexes the steps and is the
// divisor that spreads numbers over them.
constexpr u32 kOthers = 8;

// Writes the low bytes of v at the offset, lowest byte first, and grows the buffer with zeros when
// it is too short. put(b, 0, 0x1234, 2) stores 34 12. With at most 4 bytes the shift stays within
// the 32 bits of v.
void put(std::vector<u8>& b, size_t at, u32 v, u32 bytes) {
    if (b.size() < at + bytes) b.resize(at + bytes);
    for (u32 i = 0; i < bytes; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
// Stores the float's bit pattern, copied with memcpy because reading it through a u32 pointer
// would break the aliasing rules.
void putF(std::vector<u8>& b, size_t at, f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    put(b, at, bits, 4);
}
// Writes at the current end, so a run of appends lays fields out in order without counting
// offsets.
void append(std::vector<u8>& b, u32 v, u32 bytes) { put(b, b.size(), v, bytes); }

// One wave group per sound, each of one wave playing its own source at its
// own pitch, full volume, every velocity and key.
std::vector<u8> waveBankBytes(const std::vector<std::string>& sources) {
    const u32 n = static_cast<u32>(sources.size());
    std::vector<u8> b = {'S', 'B', 'K', 'R'};
    append(b, 4, 4);  // version
    append(b, n, 4);  // groups
    append(b, n, 4);  // waves
    append(b, 0, 4);  // records
    for (u32 g = 0; g < n; ++g) {
        // Groups are numbered from 1 while waves count from 0. requestBytes adds 1 to the sound
        // index for this reason, so the order of sources must be the order of the bank's sounds.
        append(b, g + 1, 2);  // group g + 1: one wave, wave g
        append(b, 1u << 1, 2);
        append(b, g, 4);
        append(b, 0, 4);
    }
    // The offsets used on rec count from the start of an 84-byte record, but its first 8 bytes are
    // never written out. The source's name with its terminator and the 4-byte type id go in their
    // place, which makes each wave's size depend on its name.
    std::vector<u8> rec(84, 0);
    put(rec, 13, 127, 1);  // base volume
    put(rec, 28, 0, 1);  // velocities 0..127
    put(rec, 29, 127, 1);
    put(rec, 30, 127, 1);
    put(rec, 31, 127, 1);
    put(rec, 79, kRootKey, 1);
    put(rec, 80, 0, 1);  // keys 0..127
    put(rec, 81, 127, 1);
    for (const std::string& source : sources) {
        b.insert(b.end(), source.begin(), source.end());
        b.push_back(0);
        append(b, rSoundSourceMSADPCM::DTI.getId(), 4);
        b.insert(b.end(), rec.begin() + 8, rec.end());
    }
    return b;
}

// One play record of 132 bytes for the number: the wave group of its sound
// in bank name 0 at the root key, no reverb send, no LFE, centred.
std::vector<u8> requestRecord(u32 number, u32 group) {
    // Starts from zeros, so a field without a line here is 0. number and group are cut to 16 bits
    // by put, which the limit on a bank's count makes harmless.
    std::vector<u8> r(132, 0);
    put(r, 0, number, 2);
    put(r, 2, kRootKey, 1);
    put(r, 3, 127, 1);
    put(r, 8, 1, 4);  // play
    put(r, 14, 0xFFFF, 2);
    put(r, 16, 0xFFFF, 2);
    put(r, 18, 0xFFFF, 2);
    put(r, 20, 64, 1);
    put(r, 28, 0xFFFF, 2);  // no link
    put(r, 30, group, 2);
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

// Lays out a 52-byte header, one 132-byte record per number, a name table with one entry, and the
// wave bank's path, padded to a multiple of 16. Records are written in number order, so record n
// is request n.
std::vector<u8> requestBytes(const Bank& bank, const std::string& waveBank) {
    std::vector<u8> b = {'S', 'R', 'Q', 'R'};
    append(b, rSoundRequest::kVersion, 4);
    append(b, bank.mCount, 4);
    for (int i = 0; i < 5; ++i) append(b, 0, 4);  // tables A-D, reserved
    for (int i = 0; i < 5; ++i) append(b, 0xFFFFFFFF, 4);
    for (u32 n = 0; n < bank.mCount; ++n) {
        const std::vector<u8> r = requestRecord(n, bank.mSoundOf[n] + 1);
        b.insert(b.end(), r.begin(), r.end());
    }
    // Offset 32 was filled with 0xFFFFFFFF as a placeholder and gets the table's position now that
    // the records are in. With 2 records the table lies at 52 + 264 = 316.
    put(b, 32, static_cast<u32>(b.size()), 4);  // the name table
    const size_t table = b.size();
    append(b, 0, 4);
    // The table's single entry holds the position of the string right behind it, counted from the
    // start of the file: 320 when the table is at 316.
    put(b, table, static_cast<u32>(b.size()), 4);
    b.insert(b.end(), waveBank.begin(), waveBank.end());
    b.push_back(0);
    while (b.size() % 16) b.push_back(0);
    return b;
}

// Size of one stream record. streamRecord allocates exactly this much and every offset it writes
// lies below it.
constexpr u32 kStreamRecordBytes = 140;
// Size of one source entry: the name offset, six values, the type id and the format, nine fields
// of 4 bytes. The patching of name offsets steps by it, so a field added to the entry must be
// added here as well.
constexpr u32 kStreamSourceBytes = 36;

// One stream record of 140 bytes for the number: a start of its loop's
// source, loaded on its first use, at 0 dB, no send, no LFE.
std::vector<u8> streamRecord(u32 number, u32 source) {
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
    // The source is a plain index from 0 into the source table, without the 1 that wave groups are
    // shifted by.
    put(r, 92, source, 4);
    putF(r, 100, -96.0f);
    put(r, 104, 100, 4);
    put(r, 108, 0xFFFFFFFF, 4);
    put(r, 112, 0xFFFF, 2);
    put(r, 114, 0xFFFF, 2);
    put(r, 128, 0xFFFFFFFF, 4);
    return r;
}

std::vector<u8> streamRequestBytes(const Music& music, const std::vector<std::string>& sources) {
    // The file is a 56-byte header, the source entries, the records, padding to 16 and then the
    // names. Positions of later parts are not known while the earlier ones are written, so those
    // fields start as placeholders and are patched.
    const u32 s = static_cast<u32>(sources.size());
    std::vector<u8> b = {'S', 'T', 'Q', 'R'};
    append(b, rSoundStreamRequest::kVersion, 4);
    append(b, s, 4);  // sources
    append(b, music.mCount, 4);  // records
    for (int i = 0; i < 4; ++i) append(b, 0, 4);  // tables A-D
    // 56 is the length of this header itself: 36 bytes up to and including this field, then the
    // five words after it. A change to the header's fields has to change this number and the one
    // used to patch the names.
    append(b, 56, 4);  // the source table
    for (int i = 0; i < 5; ++i) append(b, 0xFFFFFFFF, 4);
    for (u32 j = 0; j < s; ++j) {
        append(b, 0, 4);  // the source's name, below
        const u32 values[6] = {0, 0, 2, 48000, 0xFFFFFFFF, 0xFFFFFFFF};
        for (u32 v : values) append(b, v, 4);
        append(b, rSoundSourceOggVorbis::DTI.getId(), 4);
        append(b, 3, 4);  // format
    }
    // Replaces the first of the five 0xFFFFFFFF words. With 2 sources the records start at 56 + 72
    // = 128.
    put(b, 36, static_cast<u32>(b.size()), 4);  // the records
    for (u32 n = 0; n < music.mCount; ++n) {
        const std::vector<u8> r = streamRecord(n, music.mLoopOf[n]);
        b.insert(b.end(), r.begin(), r.end());
    }
    while (b.size() % 16) b.push_back(0);
    for (u32 j = 0; j < s; ++j) {
        // Patches the name offset at the front of source entry j. For j = 1 that is byte 56 + 36 =
        // 92. The size is read before the name is inserted, so it points at the name's first
        // character.
        put(b, 56 + j * kStreamSourceBytes, static_cast<u32>(b.size()), 4);
        b.insert(b.end(), sources[j].begin(), sources[j].end());
        b.push_back(0);
    }
    return b;
}

// Loads the bytes with the resource's loader and gives back what its saver
// writes; false when the loader refuses them.
template <class T>
bool throughEngine(std::vector<u8>& bytes, std::vector<u8>* out) {
    // What reaches the archive is the engine's own saved form, not the bytes built above, so a
    // layout the loader rejects is caught at build time.
    T* resource = new T();
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    bool ok = resource->load(&in);
    if (ok) {
        VxMemoryStream saved;
        // A save that reports success but writes nothing counts as a failure. The bytes are copied
        // here because the stream ends with this block.
        ok = resource->save(&saved) && saved.tell() > 0;
        if (ok) out->assign(saved.getBuffer(), saved.getBuffer() + saved.tell());
    }
    // Reached whether loading and saving worked or not, so the resource is given up on both paths;
    // out is left as it was on failure.
    resource->release();
    return ok;
}

// Refuses the empty path as well as one above the limit; exactly 63 characters still pass.
bool validPath(const std::string& path) { return !path.empty() && path.size() <= kMaxPath; }

// Keeps the trailing backslash so that a file name can be added directly: "a\b\c" gives "a\b\",
// and a path without a backslash gives an empty folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ---- The source's words ----

// "5", "0,1,3", "30-48,441": each number below `count`, none twice in the
// list. False with what is wrong.
bool parseNumbers(const std::string& word, u32 count, std::vector<u32>* out, std::string* error) {
    std::stringstream items(word);
    std::string item;
    while (std::getline(items, item, ',')) {
        const size_t dash = item.find('-');
        // A single number becomes a range of itself, so "5" is handled as 5 to 5. Only the first
        // dash splits the item; in "1-2-3" the second half is "2-3" and fails the digit test.
        const std::string a = item.substr(0, dash), b = dash == std::string::npos ? a : item.substr(dash + 1);
        char* end = nullptr;
        // Six digits at most keep the value far from overflowing a u32, and the digit test rules
        // out signs and blanks that strtoul would accept.
        if (a.empty() || b.empty() || a.find_first_not_of("0123456789") != std::string::npos ||
            b.find_first_not_of("0123456789") != std::string::npos || a.size() > 6 || b.size() > 6) {
            *error = "\"" + word + "\" is not a list of request numbers (such as 5, 0,1,3 or 30-48)";
            return false;
        }
        const u32 from = static_cast<u32>(std::strtoul(a.c_str(), &end, 10));
        const u32 to = static_cast<u32>(std::strtoul(b.c_str(), &end, 10));
        if (from > to) {
            *error = "the range " + item + " runs backwards";
            return false;
        }
        // Testing the upper end is enough, since from is already known not to be above it.
        if (to >= count) {
            *error = "no request " + std::to_string(to) + ": the bank's numbers are 0 to " + std::to_string(count - 1);
            return false;
        }
        // The numbers are appended in the order they are written: "30-32,441" gives 30, 31, 32,
        // 441. The first of them later names the sound.
        for (u32 n = from; n <= to; ++n) out->push_back(n);
    }
    if (out->empty()) {
        *error = "no request numbers";
        return false;
    }
    return true;
}

// A pitch: Hz, or a note name.
bool parsePitch(const std::string& word, f64* hertz) {
    // Note names are tried first. What is left may hold just digits and dots, so forms such as
    // "1e3", "-5" or "inf" never reach strtod. The range is the caller's to check.
    if (noteHertz(word, hertz)) return true;
    if (word.empty() || word.find_first_not_of("0123456789.") != std::string::npos || word.size() > 8) return false;
    *hertz = std::strtod(word.c_str(), nullptr);
    return true;
}

// The rest of an effect line after its kind: size, direction, pitch.
bool parseEffect(EffectKind kind, std::istringstream& words, Effect* out, std::string* error) {
    // Win and wipe take a word of their own before the optional pitch, so it has to be read first:
    // "win 3 A4" is size 3 at A4, while "win A4" is refused for its missing size.
    out->mKind = kind;
    std::string word;
    if (kind == EffectKind::Win) {
        if (!(words >> word) || word.size() != 1 || word[0] < '1' || word[0] > '5') {
            *error = "a win names its size, 1 to 5, after the word win";
            return false;
        }
        out->mSize = static_cast<u32>(word[0] - '0');
    } else if (kind == EffectKind::Wipe) {
        if (!(words >> word) || (word != "up" && word != "down")) {
            *error = "a wipe names its direction, up or down, after the word wipe";
            return false;
        }
        out->mDown = word == "down";
    }
    // A line without a pitch leaves mHertz alone. A value that is not above 0 stands for the
    // kind's default, which describe and the others scale fill in.
    if (words >> word) {
        if (kind == EffectKind::Noise) {
            *error = "the noise takes no pitch";
            return false;
        }
        f64 hz = 0.0;
        if (!parsePitch(word, &hz)) {
            *error = "\"" + word + "\" is not a pitch (Hz, or a note such as A4 or C#5)";
            return false;
        }
        if (hz < 20.0 || hz > highestHertz(kind)) {
            *error = "the tone " + word + " is out of range: a " + effectWord(kind) + " is 20 to " +
                std::to_string(static_cast<u32>(highestHertz(kind))) + " Hz";
            return false;
        }
        out->mHertz = hz;
    }
    // Anything left over is an error, so a misplaced word does not vanish silently.
    if (words >> word) {
        *error = "more than the line can hold: \"" + word + "\"";
        return false;
    }
    return true;
}

// "loop <tempo> <melody> [/ <bass>]".
bool parseLoop(std::istringstream& words, Loop* out, std::string* error) {
    std::string word;
    // The digit and length tests come before stoi, which would throw on a word that is no number
    // or is too large.
    if (!(words >> word) || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 3 ||
        std::stoi(word) < 40 || std::stoi(word) > 240) {
        *error = "a loop gives its tempo, 40 to 240 beats a minute, after the word loop";
        return false;
    }
    out->mTempo = static_cast<u32>(std::stoi(word));
    bool bass = false;
    while (words >> word) {
        if (word == "/") {
            if (bass) {
                *error = "a loop has one bass line";
                return false;
            }
            bass = true;
            continue;
        }
        f64 hz = 0.0;
        // Both lines use one list of numbers per eighth: a pitch in Hz, 0.0 for a rest, -1.0 for a
        // hold. "loop 120 A4 - . / A2" gives a melody of A4's pitch, -1.0, 0.0 and a bass of one
        // note. Rests and holds leave the chain before the range test, which they would fail.
        if (word == ".") {
            hz = 0.0;
        } else if (word == "-" && !bass) {
            // A hold needs a note or rest before it in the melody. After the slash this branch is
            // not taken, and "-" is tried as a note name like any other word.
            if (out->mMelody.empty()) {
                *error = "a melody starts with a note or a rest, not a hold";
                return false;
            }
            hz = -1.0;
        } else if (!noteHertz(word, &hz)) {
            *error = "\"" + word + "\" is not a note (such as A4 or C#5), a hold (-) or a rest (.)";
            return false;
        } else if (hz < 20.0 || hz > 4200.0) {
            *error = "the tone " + word + " is out of range: a loop's notes are 20 to 4200 Hz";
            return false;
        }
        (bass ? out->mBass : out->mMelody).push_back(hz);
    }
    // An empty melody is possible here, as in "loop 120 / A2". The bass may be shorter than the
    // melody but not longer.
    if (out->mMelody.empty() || out->mMelody.size() > 256 || out->mBass.size() > out->mMelody.size()) {
        *error = "a loop has a melody of 1 to 256 eighths and a bass line of no more notes than that";
        return false;
    }
    return true;
}

// A sound's whole description, which the cache keeps it by.
std::string describe(const Sound& s) {
    // This text decides whether two sounds count as the same, both in the cache and when a
    // repeated bank is compared. Whatever changes how a sound comes out must therefore appear in
    // it. The sound's name and line number are left out on purpose of that rule: they do not alter
    // the samples.
    char buf[96];
    if (s.mSpeech) return "say " + s.mVoice + " " + s.mText;
    // The default pitch is written out, so an effect without a pitch and the same effect with its
    // default pitch given share one cache entry.
    const f64 hz = s.mEffect.mHertz > 0.0 ? s.mEffect.mHertz : defaultHertz(s.mEffect.mKind);
    std::snprintf(buf, sizeof buf, "%s %.3f %u %d", effectWord(s.mEffect.mKind), hz, s.mEffect.mSize,
                  s.mEffect.mDown ? 1 : 0);
    return buf;
}
// Rests appear as 0.000 and holds as -1.000. The slash is written even without a bass, so a note
// cannot move from one line to the other and leave the text unchanged.
std::string describe(const Loop& l) {
    std::string d = "loop " + std::to_string(l.mTempo);
    char buf[32];
    for (f64 f : l.mMelody) {
        std::snprintf(buf, sizeof buf, " %.3f", f);
        d += buf;
    }
    d += " /";
    for (f64 f : l.mBass) {
        std::snprintf(buf, sizeof buf, " %.3f", f);
        d += buf;
    }
    return d;
}

// Hashes the cache version, a newline and the description into 16 hex digits for the file name.
// Each step xors in one byte and multiplies, wrapping at 64 bits. The version is part of the name
// alone, so changing it makes older files go unfound rather than be compared and rejected.
std::string cacheKey(const std::string& description) {
    u64 h = 1469598103934665603ull;
    for (const char c : std::string(kCacheVersion) + "\n" + description) {
        // The cast to u8 keeps bytes above 0x7F from being sign-extended into the high bits, where
        // char is signed.
        h ^= static_cast<u8>(c);
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// The cached bytes of a description: a file holding the description's
// line, then the bytes; a file of another description (a hash shared) is
// not taken.
bool fromCache(const BuildOptions& o, const std::string& description, const char* ext, std::vector<u8>* out) {
    if (o.mCacheFolder.empty()) return false;
    std::ifstream in(o.mCacheFolder + "/" + cacheKey(description) + ext, std::ios::binary);
    if (!in) return false;
    std::string head;
    // The first line is compared with the full description, so a shared hash costs a rebuild and
    // not a wrong sound.
    if (!std::getline(in, head) || head != description) return false;
    // Stream buffer iterators copy the remaining bytes unchanged, including those that happen to
    // be spaces or newlines. A file with nothing after its head is treated as a miss.
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out->empty();
}

void toCache(const BuildOptions& o, const std::string& description, const char* ext, const std::vector<u8>& bytes) {
    // The head is read back as one line, so a description with a newline could never match and is
    // not stored.
    if (o.mCacheFolder.empty() || description.find('\n') != std::string::npos) return;
    std::error_code ec;
    std::filesystem::create_directories(o.mCacheFolder, ec);
    const std::string path = o.mCacheFolder + "/" + cacheKey(description) + ext;
    // The bytes go to a temporary name first and are renamed into place, so that another build
    // does not pick up a half-written file under the final name. The process id keeps two builds
    // from writing to the same temporary file.
    const std::string temp = path + ".part" + std::to_string(getpid());
    {
        // The surrounding block closes the stream before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << description << '\n';
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return;
    }
    // A failed rename is ignored, as are the other failures here. The sound is already in memory,
    // and a missing cache entry just means it is made again.
    std::filesystem::rename(temp, path, ec);
}

// Takes the loop from the cache or renders and encodes it. The made count and the cache are
// touched only after the encoder has succeeded, so a failed loop is neither counted nor kept.
bool buildLoop(const Loop& loop, BuildOptions* options, std::vector<u8>* out) {
    const std::string d = describe(loop);
    if (fromCache(*options, d, ".sngw", out)) {
        ++options->mCached;
        return true;
    }
    const std::vector<s16> pcm = renderLoop(loop);
    // The samples are interleaved in pairs, so 96000 samples are 48000 frames. The loop end in the
    // comments below is that frame count, which makes the whole render repeat.
    const u32 frames = static_cast<u32>(pcm.size() / 2);
    cSoundSngwWriter::Desc desc;
    desc.mComments = {"Ver=0001", "LoopStart=0", "LoopEnd=" + std::to_string(frames)};
    if (!cSoundSngwWriter::write(desc, pcm.data(), frames, out)) return false;
    ++options->mMade;
    toCache(*options, d, ".sngw", *out);
    return true;
}

// Builds the "file:line: " prefix of the error messages, such as "a.txt:12: ".
std::string at(const std::string& file, u32 line) { return file + ":" + std::to_string(line) + ": "; }

}  // namespace

// Used for the name stored inside the request and for the loose file's name. Both go through here
// so that the request points at the file that is written.
std::string waveBankPath(const Bank& bank) { return bank.mPath + "_w"; }
// Puts the sound beside its bank: with the bank at "a\b\c", the sound n5 is "a\b\n5".
std::string soundPath(const Bank& bank, const Sound& sound) { return folderOf(bank.mPath) + sound.mName; }
std::string loopPath(const Music& music, u32 loop) { return folderOf(music.mPath) + music.mLoopNames[loop]; }

// Reads the text line by line, keeping at most one bank or music open, and stops at the first
// error with its line. On false, out may hold the archives read up to that point.
bool parse(const std::string& text, const std::string& file, std::vector<Archive>* out, std::string* error) {
    out->clear();
    std::istringstream lines(text);
    std::string line;
    u32 number = 0;
    // A speaker line stays in force for the say lines after it, across banks and archives, until
    // another one replaces it.
    std::string voice = "en-us";
    // These point into vectors inside out. Appending an archive, bank or music may move those
    // elements, so close clears both pointers before any such append. At most one of them is set.
    Bank* bank = nullptr;
    Music* music = nullptr;
    // Per number of the bank or music being read: the line that gave it.
    std::vector<u32> given;
    // The others line of the bank or music being read: its kind (or loop).
    bool others = false;
    Sound othersSound;
    Loop othersLoop;
    u32 othersLine = 0;

    // Closes the bank or music being read: every number has a sound.
    auto close = [&]() {
        // Does nothing when neither is open, so it can be called before the first archive and
        // after a music has already been closed.
        if (!bank && !music) return true;
        const u32 count = bank ? bank->mCount : music->mCount;
        const u32 opened = bank ? bank->mLine : music->mLine;
        std::vector<u32> missing;
        for (u32 n = 0; n < count; ++n)
            if (!given[n]) missing.push_back(n);
        if (!missing.empty() && !others) {
            *error = at(file, opened) + "request " + std::to_string(missing[0]) +
                " has no sound (give each number a line, or the rest an others line)";
            return false;
        }
        if (bank) {
            u32 firstOther = static_cast<u32>(bank->mSounds.size());
            if (!missing.empty()) {
                // All eight steps are added even if fewer numbers are missing. From a base of 440
                // Hz, step 3 is 5 semitones up, 440 * 2^(5/12) = about 587.3 Hz, and step 7 is the
                // octave at 880 Hz.
                for (u32 k = 0; k < kOthers; ++k) {
                    Sound s = othersSound;
                    const f64 base = s.mEffect.mHertz > 0.0 ? s.mEffect.mHertz : defaultHertz(s.mEffect.mKind);
                    s.mEffect.mHertz = base * std::pow(2.0, kOtherSteps[k] / 12.0);
                    // The range was checked for the base tone alone, and the top step doubles it,
                    // so it is checked again here. Noise takes no pitch and is exempt.
                    if (s.mEffect.mKind != EffectKind::Noise && s.mEffect.mHertz > highestHertz(s.mEffect.mKind)) {
                        *error = at(file, othersLine) +
                            "the tone is out of range: the others' scale climbs an octave "
                            "above it, past the highest " +
                            effectWord(s.mEffect.mKind) + " of " +
                            std::to_string(static_cast<u32>(highestHertz(s.mEffect.mKind))) + " Hz";
                        return false;
                    }
                    s.mName = "o" + std::to_string(k);
                    bank->mSounds.push_back(s);
                }
            }
            // Spreads the missing numbers over the eight by their remainder. With 3 sounds already
            // listed, request 13 plays entry 3 + 13 % 8 = 8, the one named o5.
            for (u32 n : missing) bank->mSoundOf[n] = firstOther + n % kOthers;
            // A bank that more than one archive holds writes the same files
            // for each: it must say the same each time.
            for (const Archive& a : *out)
                for (const Bank& other : a.mBanks) {
                    // The open bank is itself in out, so it has to be skipped by address.
                    if (&other == bank || other.mPath != bank->mPath) continue;
                    // Counts and index tables are compared first. The loop below indexes both
                    // sound lists and relies on their sizes being equal.
                    bool same = other.mCount == bank->mCount && other.mSoundOf == bank->mSoundOf &&
                        other.mSounds.size() == bank->mSounds.size();
                    for (size_t i = 0; same && i < other.mSounds.size(); ++i)
                        same = describe(other.mSounds[i]) == describe(bank->mSounds[i]) &&
                            other.mSounds[i].mName == bank->mSounds[i].mName;
                    if (!same) {
                        *error = at(file, bank->mLine) + "the bank " + bank->mPath + " differs from itself on line " +
                            std::to_string(other.mLine) + " (a bank in two archives says the same in both)";
                        return false;
                    }
                }
        } else if (!missing.empty()) {
            // Unlike a bank, a music gets one shared loop for its missing numbers instead of a
            // scale. If none is missing, the others line adds nothing.
            const u32 loop = static_cast<u32>(music->mLoops.size());
            music->mLoops.push_back(othersLoop);
            music->mLoopLines.push_back(othersLine);
            music->mLoopNames.push_back("m_o");
            for (u32 n : missing) music->mLoopOf[n] = loop;
        }
        // Must happen before the caller appends to out. The held others sound and loop keep their
        // old values, which nothing reads while others is false.
        bank = nullptr;
        music = nullptr;
        others = false;
        return true;
    };

    while (std::getline(lines, line)) {
        ++number;
        // A '#' that starts a word outside a quoted text starts a comment
        // (within a word it is a sharp: C#5).
        bool quoted = false;
        // In "0 tone C#5 # high" the first # follows a letter and stays, while the second follows
        // a blank and cuts the line. Within quotes neither rule applies, so a spoken text may
        // contain one.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.resize(i);
                break;
            }
        }
        std::istringstream words(line);
        std::string word;
        // Blank and comment lines are skipped but have been counted, so messages match the text as
        // an editor shows it.
        if (!(words >> word)) continue;
        const std::string where = at(file, number);
        // The previous bank or music is finished here, before its pointer could go stale and while
        // its others line is still held.
        if (word == "archive" || word == "bank" || word == "music") {
            if (!close()) return false;
        }
        if (word == "archive") {
            Archive a;
            a.mFile = file;
            std::string flag, rest;
            // The second word may be absent, which leaves flag empty and the archive not loose. A
            // third word is refused.
            if (!(words >> a.mPath) || !validPath(a.mPath) || ((words >> flag) && flag != "loose") || (words >> rest)) {
                *error = where + "an archive line names one path of at most 63 characters, then \"loose\" or nothing";
                return false;
            }
            a.mLoose = flag == "loose";
            out->push_back(a);
        } else if (word == "bank" || word == "music") {
            std::string path, countWord, rest;
            if (out->empty()) {
                *error = where + "a " + word + " before any archive";
                return false;
            }
            // The digit and length tests run before stoul, so it gets a short number it cannot
            // throw on. The wave bank's longer path is tested as well.
            const bool good = (words >> path >> countWord) && !(words >> rest) &&
                countWord.find_first_not_of("0123456789") == std::string::npos && countWord.size() <= 5 &&
                std::stoul(countWord) >= 1 && std::stoul(countWord) <= kMaxCount && validPath(path) &&
                validPath(path + "_w") && folderOf(path).size() + 4 <= kMaxPath;
            if (!good) {
                *error = where + "a " + word + " line is: " + word +
                    " <path> <count 1-4096>, the path short enough for its wave bank (63 characters)";
                return false;
            }
            const u32 count = static_cast<u32>(std::stoul(countWord));
            // Starts a fresh record for the new bank or music, sized to its count, which lets
            // parsed numbers index it directly.
            given.assign(count, 0);
            if (word == "bank") {
                out->back().mBanks.push_back(Bank{path, count, number, {}, std::vector<u32>(count, 0)});
                bank = &out->back().mBanks.back();
            } else {
                Music m;
                m.mPath = path;
                m.mCount = count;
                m.mLine = number;
                m.mLoopOf.assign(count, 0);
                out->back().mMusic.push_back(m);
                music = &out->back().mMusic.back();
            }
        } else if (word == "speaker") {
            // A speaker line does not close an open bank, so the voice can change between two of
            // its say lines.
            std::string rest;
            if (!(words >> voice) || (words >> rest) ||
                voice.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+_") != std::string::npos) {
                *error = where + "a speaker line names one voice of the speech synthesizer (such as en-us)";
                return false;
            }
        } else if (bank || music) {
            // A line of the bank or music: its numbers, then what they play.
            const u32 count = bank ? bank->mCount : music->mCount;
            // Within an open bank or music, any word that is not a keyword is read as a number
            // list, so a misspelt keyword is reported as a bad list.
            std::vector<u32> numbers;
            const bool isOthers = word == "others";
            std::string what;
            if (isOthers) {
                if (others) {
                    *error = where + "a second others line (the first is line " + std::to_string(othersLine) + ")";
                    return false;
                }
            } else {
                std::string problem;
                if (!parseNumbers(word, count, &numbers, &problem)) {
                    *error = where + problem;
                    return false;
                }
                // Compares with earlier lines. given is filled in only after the rest of the line
                // has been accepted.
                for (u32 n : numbers)
                    if (given[n]) {
                        *error = where + "request " + std::to_string(n) + " already has a sound on line " +
                            std::to_string(given[n]);
                        return false;
                    }
            }
            if (!(words >> what)) {
                *error = where + "the numbers are followed by what they play";
                return false;
            }
            std::string problem;
            if (music) {
                Loop loop;
                if (what != "loop" || !parseLoop(words, &loop, &problem)) {
                    *error = where +
                        (what != "loop" ? "a music's numbers play a loop: <numbers> loop <tempo> ..." : problem);
                    return false;
                }
                if (isOthers) {
                    others = true;
                    othersLoop = loop;
                    othersLine = number;
                } else {
                    const u32 index = static_cast<u32>(music->mLoops.size());
                    music->mLoops.push_back(loop);
                    music->mLoopLines.push_back(number);
                    // The loop is named after the first number on its line. "0,1,3 loop ..." gives
                    // one loop m0, and entries 0, 1 and 3 of mLoopOf all point to it.
                    music->mLoopNames.push_back("m" + std::to_string(numbers[0]));
                    for (u32 n : numbers) {
                        music->mLoopOf[n] = index;
                        given[n] = number;
                    }
                }
                continue;
            }
            Sound sound;
            sound.mLine = number;
            EffectKind kind;
            if (what == "say") {
                if (isOthers) {
                    *error = where + "the others play an effect or a cue, not one text";
                    return false;
                }
                // The text is cut from the raw line, because reading it word by word would lose
                // its spacing. It ends at the next quote, so it cannot contain one. A carriage
                // return after it is allowed for files with CRLF line ends.
                const size_t open = line.find('"');
                const size_t shut = open == std::string::npos ? open : line.find('"', open + 1);
                if (shut == std::string::npos || line.find_first_not_of(" \t\r", shut + 1) != std::string::npos) {
                    *error = where + "a say line gives its text in double quotes: <numbers> say \"<text>\"";
                    return false;
                }
                sound.mSpeech = true;
                sound.mText = line.substr(open + 1, shut - open - 1);
                sound.mVoice = voice;
                bool printable = !sound.mText.empty();
                // The cast makes bytes of 0x80 and above count as large values, so UTF-8 text
                // passes while control characters such as tabs are refused.
                for (const char c : sound.mText)
                    if (static_cast<u8>(c) < 0x20) printable = false;
                if (!printable) {
                    *error = where + "a say line's text is one line of words";
                    return false;
                }
            } else if (!effectKindOf(what, &kind)) {
                *error = where + "\"" + what +
                    "\" is not a sound: say, or one of clink coin press bet win jackpot error alarm tick wipe "
                    "noise tone chime notice cue";
                return false;
            } else if (!parseEffect(kind, words, &sound.mEffect, &problem)) {
                *error = where + problem;
                return false;
            }
            // The others sound is only held back here. Which numbers it must fill is not known
            // until the bank is closed.
            if (isOthers) {
                others = true;
                othersSound = sound;
                othersLine = number;
            } else {
                // Named after the first number, like the loops: "0,1,3 clink" makes one sound n0
                // that three requests share.
                sound.mName = "n" + std::to_string(numbers[0]);
                const u32 index = static_cast<u32>(bank->mSounds.size());
                bank->mSounds.push_back(sound);
                for (u32 n : numbers) {
                    bank->mSoundOf[n] = index;
                    given[n] = number;
                }
            }
        } else {
            *error = where + "unknown word \"" + word + "\"";
            return false;
        }
    }
    // No further keyword follows the last bank or music, so the check for missing numbers has to
    // be made here.
    if (!close()) return false;
    if (out->empty()) {
        *error = file + ": no archive";
        return false;
    }
    return true;
}

// Gives the encoded bytes of one sound, from the cache if its description is there. Otherwise the
// sound is spoken and levelled, or synthesized, and then encoded. The error carries no line
// number, because buildArchive puts that in front.
bool buildSound(const Sound& sound, BuildOptions* options, std::vector<u8>* out, std::string* error) {
    const std::string d = describe(sound);
    if (fromCache(*options, d, ".xsew", out)) {
        ++options->mCached;
        return true;
    }
    std::vector<s16> pcm;
    if (sound.mSpeech) {
        Speech speech;
        if (!speak(options->mSpeechProgram, sound.mVoice, sound.mText, &speech, error)) return false;
        pcm = levelSpeech(speech.mSamples, speech.mRate);
    } else {
        pcm = renderEffect(sound.mEffect);
    }
    // Whole blocks of the encoder, the last one filled with silence.
    if (pcm.empty() ||
        !cSoundXsewWriter::write(cSoundXsewWriter::Desc{}, pcm.data(), static_cast<u32>(pcm.size()), out)) {
        *error = "cannot encode the sound";
        return false;
    }
    // Counted and cached after encoding has worked, so a later build cannot pick up a sound that
    // failed.
    ++options->mMade;
    toCache(*options, d, ".xsew", *out);
    return true;
}

// Fills out with the archive's bytes and appends the other files to loose. Requests go into the
// archive; sounds, loops and wave banks go to loose whatever the archive's flag says. On false,
// loose may already hold files from earlier steps.
bool buildArchive(const Archive& archive, BuildOptions* options, std::vector<u8>* out, std::vector<LooseFile>* loose,
                  std::string* error) {
    rArchiveWriter arc(rArchive::MAGIC_ARC);
    for (const Bank& bank : archive.mBanks) {
        std::vector<std::string> sources;
        for (const Sound& sound : bank.mSounds) {
            std::vector<u8> bytes;
            if (!buildSound(sound, options, &bytes, error)) {
                *error = at(archive.mFile, sound.mLine) + *error;
                return false;
            }
            // Collected in the order of mSounds, since waveBankBytes numbers its groups by
            // position and the request refers to those numbers.
            sources.push_back(soundPath(bank, sound));
            loose->push_back({sources.back() + ".xsew", bytes});
        }
        std::vector<u8> wave = waveBankBytes(sources), waveOut, request = requestBytes(bank, waveBankPath(bank)),
                        requestOut;
        // Both byte layouts must load and save before either is used, so a bank is not written
        // without a request that fits it.
        if (!throughEngine<rSoundBank>(wave, &waveOut) || !throughEngine<rSoundRequest>(request, &requestOut)) {
            *error = at(archive.mFile, bank.mLine) + "the engine refuses the banks of " + bank.mPath;
            return false;
        }
        if (!arc.add(&rSoundRequest::DTI, bank.mPath.c_str(), requestOut.data(), static_cast<u32>(requestOut.size()))) {
            *error = at(archive.mFile, bank.mLine) + "cannot add " + bank.mPath + " to " + archive.mPath;
            return false;
        }
        loose->push_back({waveBankPath(bank) + ".sbkr", waveOut});
        // A loose archive also gets its request as a separate file, holding the same bytes that
        // were added to the archive.
        if (archive.mLoose) loose->push_back({bank.mPath + ".srqr", requestOut});
    }
    for (const Music& music : archive.mMusic) {
        std::vector<std::string> sources;
        for (u32 i = 0; i < music.mLoops.size(); ++i) {
            std::vector<u8> bytes;
            if (!buildLoop(music.mLoops[i], options, &bytes)) {
                *error = at(archive.mFile, music.mLoopLines[i]) + "cannot encode the loop";
                return false;
            }
            // Same order as mLoops, because the stream records refer to a source by its index.
            sources.push_back(loopPath(music, i));
            loose->push_back({sources.back() + ".sngw", bytes});
        }
        std::vector<u8> request = streamRequestBytes(music, sources);
        std::vector<u8> checked;
        // The checked bytes, not the hand-built ones, are what is added and written below.
        if (!throughEngine<rSoundStreamRequest>(request, &checked)) {
            *error = at(archive.mFile, music.mLine) + "the engine refuses the stream request of " + music.mPath;
            return false;
        }
        if (!arc.add(&rSoundStreamRequest::DTI, music.mPath.c_str(), checked.data(),
                     static_cast<u32>(checked.size()))) {
            *error = at(archive.mFile, music.mLine) + "cannot add " + music.mPath + " to " + archive.mPath;
            return false;
        }
        if (archive.mLoose) loose->push_back({music.mPath + ".stqr", checked});
    }
    if (!arc.build(out)) {
        *error = archive.mFile + ": cannot build " + archive.mPath;
        return false;
    }
    return true;
}

}  // namespace sound_content
