#include "tools/guibuild/GuiBuild.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>

#include "engine/core/VxCrc.h"
#include "engine/core/VxDTI.h"
#include "engine/gui/rGUIWriter.h"

namespace guibuild {

namespace {

// The layouts' font as the GUI's font is built from it (32 pixels), its
// advances read once.
class MeasureFont {
public:
    MeasureFont() {
        if (FT_Init_FreeType(&mLibrary) != 0) return;
        if (FT_New_Face(mLibrary, QEL_GUI_FONT, 0, &mFace) != 0 || FT_Set_Pixel_Sizes(mFace, 0, kPixels) != 0) {
            if (mFace) FT_Done_Face(mFace);
            mFace = nullptr;
        }
    }
    ~MeasureFont() {
        if (mFace) FT_Done_Face(mFace);
        if (mLibrary) FT_Done_FreeType(mLibrary);
    }
    MeasureFont(const MeasureFont&) = delete;
    MeasureFont& operator=(const MeasureFont&) = delete;
    // The glyph's advance at 32 pixels, rounded as the font's builder
    // rounds it; -1 without the font or the glyph.
    long advance(u32 code) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mFace) return -1;
        auto at = mAdvances.find(code);
        if (at != mAdvances.end()) return at->second;
        long a = -1;
        if (FT_Get_Char_Index(mFace, code) != 0 && FT_Load_Char(mFace, code, FT_LOAD_DEFAULT) == 0)
            a = static_cast<long>((mFace->glyph->advance.x + 32) >> 6);
        mAdvances.emplace(code, a);
        return a;
    }
    static constexpr long kPixels = 32;

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    std::map<u32, long> mAdvances;
    std::mutex mMutex;
};

MeasureFont& measureFont() {
    static MeasureFont font;
    return font;
}

// The next code point of a UTF-8 text (a stray byte as itself).
u32 nextCode(const std::string& s, size_t* i) {
    const auto b = static_cast<u8>(s[(*i)++]);
    const u32 extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    u32 code = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : extra == 1 ? b & 0x1Fu : b;
    for (u32 k = 0; k < extra && *i < s.size() && (static_cast<u8>(s[*i]) & 0xC0) == 0x80; ++k)
        code = (code << 6) | (static_cast<u8>(s[(*i)++]) & 0x3Fu);
    return code;
}

constexpr u32 N = rGUI::kNone;

struct Record {
    std::string word;
    std::map<std::string, std::string> f;
    u32 line = 0;
    std::string get(const char* k, const char* d = "") const {
        auto it = f.find(k);
        return it == f.end() ? d : it->second;
    }
    u32 num(const char* k, u32 d = 0) const {
        auto it = f.find(k);
        if (it == f.end() || it->second == "-") return it == f.end() ? d : N;
        return static_cast<u32>(std::strtoll(it->second.c_str(), nullptr, 0));
    }
    bool has(const char* k) const { return f.count(k) != 0; }
};

class Builder {
public:
    bool run(const std::string& source, std::vector<u8>* out);
    std::string mError;
    std::string mMessagePath;
    std::string mMessages;  // "LABEL TEXT" lines of the texts
    std::string mLayoutPath;  // refuses texts that only repeat it (empty: none refused)

private:
    bool fail(const Record& r, const std::string& why) {
        mError = "line " + std::to_string(r.line) + ": " + why;
        return false;
    }
    static u32 classId(const std::string& name) {
        const VxDTI* dti = VxDTI::findByName(name.c_str());
        return dti ? dti->getId() : (crc32Constexpr(name.c_str(), 0xFFFFFFFFu) & 0x7FFFFFFFu);
    }
    static u8 typeCode(const std::string& t) {
        static const std::map<std::string, u8> kTypes = {{"int", 1},  {"float", 2}, {"bool", 3},  {"vec", 4},
                                                         {"text", 6}, {"word", 7},  {"event", 15}};
        auto it = kTypes.find(t);
        return it == kTypes.end() ? 0 : it->second;
    }
    static u8 keyKind(const std::string& k) {
        static const std::map<std::string, u8> kKinds = {{"step", 0},   {"ramp", 1},   {"trigger", 2}, {"linear", 3},
                                                         {"smooth", 5}, {"easein", 6}, {"easeout", 7}};
        auto it = kKinds.find(k);
        return it == kKinds.end() ? static_cast<u8>(std::atoi(k.c_str())) : it->second;
    }
    // Values of one element each into the pool of the type; the pool offset.
    bool values(const Record& r, u8 type, const std::vector<std::string>& v, u32* out);
    bool param(const Record& r, u32* index);
    bool track(const Record& r, u32 instanceId, u32* index);
    bool steps();
    bool instances();
    bool animations();
    // Turns the screen records (part, box, text) into the records above.
    bool expandScreens();
    // One box or text of a part: its object, parameters and sequences.
    bool expandObject(const Record& r, const std::vector<u32>& partSequences, u32* objectId, u32* texts,
                      std::vector<Record>* add);

    rGUIWriter w;
    std::vector<Record> mRecords;
    std::vector<const Record*> by(const char* word) const {
        std::vector<const Record*> out;
        for (const Record& r : mRecords)
            if (r.word == word) out.push_back(&r);
        return out;
    }
    std::map<std::string, u32> mInstanceIds;
    std::map<std::string, u32> mStepIndex;
    std::map<std::string, u32> mSequenceIndex;
    std::map<std::string, u32> mVariableIds;
    std::map<std::string, u32> mAnimationIds;
    // The null object a part's objects stand under (null= of its record).
    std::map<std::string, std::string> mPartNull;
};

std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == c) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

// A text and a path alike: letters of either case, '_', '\\' and '/' read as
// spaces, runs of spaces as one; also with the spaces left out.
std::string nameKey(const std::string& text, bool spaces) {
    std::string out;
    for (char c : text) {
        char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (k == '_' || k == '\\' || k == '/' || k == '\t') k = ' ';
        if (k == ' ' && (!spaces || out.empty() || out.back() == ' ')) continue;
        out += k;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool Builder::values(const Record& r, u8 type, const std::vector<std::string>& v, u32* out) {
    std::vector<u32> words;
    std::vector<f32> floats;
    std::vector<u8> bytes;
    for (const std::string& s : v) {
        switch (type) {
            case 1:
            case 7: words.push_back(static_cast<u32>(std::strtoll(s.c_str(), nullptr, 0))); break;
            case 2: floats.push_back(std::strtof(s.c_str(), nullptr)); break;
            case 3: bytes.push_back(s == "1" || s == "true" ? 1 : 0); break;
            case 4: {
                std::vector<std::string> c = split(s, '|');
                if (c.size() != 4) return fail(r, "a vec value has four parts");
                for (const std::string& x : c) floats.push_back(std::strtof(x.c_str(), nullptr));
                break;
            }
            case 6: words.push_back(w.string(s.c_str())); break;
            case 15: break;
            default: return fail(r, "unknown value type");
        }
    }
    if (type == 2) *out = w.floats(floats);
    if (type == 4) *out = w.vectors(floats);
    if (type == 3) *out = w.bytes(bytes);
    if (type == 1 || type == 6 || type == 7) *out = w.words(words);
    if (type == 15) *out = 0;
    return true;
}

bool Builder::param(const Record& r, u32* index) {
    const u8 type = typeCode(r.get("type"));
    u32 value = 0;
    if (!values(r, type, {r.get("value")}, &value)) return false;
    *index = w.param(type, r.get("name").c_str(), value);
    return true;
}

bool Builder::track(const Record& r, u32 instanceId, u32* index) {
    const u8 type = r.word == "execute" ? 3 : typeCode(r.get("type"));
    std::vector<std::string> keys = split(r.get("keys"), ',');
    if (keys.size() > 255 || keys.empty() || keys[0].empty()) return fail(r, "a track has 1 to 255 keys");
    std::vector<std::string> vals;
    u32 first = N;
    u32 last = 0;
    for (const std::string& k : keys) {
        std::vector<std::string> p = split(k, ':');
        if (p.size() != 3) return fail(r, "a key is frame:kind:value");
        const u32 frame = static_cast<u32>(std::strtoul(p[0].c_str(), nullptr, 0));
        if (first != N && frame < last) return fail(r, "keys out of frame order");
        last = frame;
        const u32 ki = w.key(frame, keyKind(p[1]), 0);
        if (first == N) first = ki;
        vals.push_back(p[2]);
    }
    u32 pool = 0;
    if (!values(r, type, vals, &pool)) return false;
    const std::string name = r.word == "execute" ? "Execute" : r.get("name");
    *index = w.track(type, static_cast<u8>(keys.size()), instanceId, name.c_str(), first, pool);
    return true;
}

bool Builder::instances() {
    std::vector<const Record*> list = by("instance");
    std::map<std::string, u32> index;
    for (u32 i = 0; i < list.size(); ++i) {
        index[list[i]->get("name")] = i;
        mInstanceIds[list[i]->get("name")] = list[i]->num("id", 100 + i);
    }
    // First child and next sibling from the parents, in file order.
    std::vector<u32> child(list.size(), N), next(list.size(), N), lastChild(list.size(), N);
    u32 top = N;
    u32 lastTop = N;
    for (u32 i = 0; i < list.size(); ++i) {
        const std::string parent = list[i]->get("parent", "-");
        if (parent == "-") {
            if (top == N)
                top = i;
            else
                next[lastTop] = i;
            lastTop = i;
            continue;
        }
        auto it = index.find(parent);
        if (it == index.end()) return fail(*list[i], "unknown parent " + parent);
        const u32 p = it->second;
        if (child[p] == N)
            child[p] = i;
        else
            next[lastChild[p]] = i;
        lastChild[p] = i;
    }
    if (!list.empty()) w.setTopInstance(top);
    std::vector<const Record*> params = by("param");
    for (u32 i = 0; i < list.size(); ++i) {
        const Record& r = *list[i];
        const VxDTI* dti = VxDTI::findByName(r.get("class").c_str());
        if (!dti) return fail(r, "unknown instance class " + r.get("class"));
        u32 first = 0;
        u32 n = 0;
        for (const Record* p : params) {
            if (p->get("target") != r.get("name")) continue;
            u32 at;
            if (!param(*p, &at)) return false;
            if (n++ == 0) first = at;
        }
        w.instance(mInstanceIds[r.get("name")], next[i], child[i], n, r.get("name").c_str(), dti->getId(), first, N);
    }
    return true;
}

bool Builder::steps() {
    std::vector<const Record*> stepList = by("step");
    std::vector<const Record*> seqs = by("sequence");
    for (u32 i = 0; i < stepList.size(); ++i) mStepIndex[stepList[i]->get("name")] = i;
    for (u32 i = 0; i < seqs.size(); ++i) mSequenceIndex[seqs[i]->get("name")] = i;
    auto stepRef = [&](const Record& r, const char* key, u32* out) {
        const std::string name = r.get(key, "-");
        if (name == "-") {
            *out = N;
            return true;
        }
        auto it = mStepIndex.find(name);
        if (it == mStepIndex.end()) return fail(r, "unknown step " + name);
        *out = it->second;
        return true;
    };
    std::vector<const Record*> conds = by("cond");
    for (u32 i = 0; i < stepList.size(); ++i) {
        const Record& r = *stepList[i];
        const std::string kind = r.get("kind");
        u32 link = N;
        u32 k = 0;
        if (kind == "jump") {
            if (!stepRef(r, "to", &link)) return false;
        } else if (kind == "return") {
            k = 1;
            link = 0;
        } else if (kind == "play") {
            k = 2;
            auto it = mSequenceIndex.find(r.get("sequence"));
            if (it == mSequenceIndex.end()) return fail(r, "unknown sequence " + r.get("sequence"));
            link = it->second;
        } else if (kind == "choice") {
            k = 3;
        } else if (kind == "branch") {
            k = 4;
            u32 first = N;
            u32 n = 0;
            for (const Record* c : conds) {
                if (c->get("step") != r.get("name")) continue;
                u32 target = N;
                if (!stepRef(*c, "target", &target)) return false;
                u32 firstItem = N;
                u32 items = 0;
                const std::string text = c->get("items");
                for (const std::string& item : text.empty() ? std::vector<std::string>{} : split(text, ';')) {
                    std::vector<std::string> p = split(item, '/');
                    if (p.size() != 3) return fail(*c, "an item is id/value/compare");
                    u32 id = static_cast<u32>(std::strtoll(p[0].c_str(), nullptr, 0));
                    if (mVariableIds.count(p[0])) id = mVariableIds[p[0]];
                    if (mInstanceIds.count(p[0])) id = mInstanceIds[p[0]];
                    const u32 at = w.conditionItem(static_cast<s32>(std::strtol(p[1].c_str(), nullptr, 0)),
                                                   static_cast<u32>(std::strtoul(p[2].c_str(), nullptr, 0)), id);
                    if (items++ == 0) firstItem = at;
                }
                const u32 set = w.conditionSet(c->num("kind"), items, target, firstItem);
                if (n++ == 0) first = set;
            }
            link = w.branch(n, n ? first : 0);
        } else if (kind == "call") {
            k = 5;
            u32 called = N, back = N;
            if (!stepRef(r, "call", &called) || !stepRef(r, "return", &back)) return false;
            link = w.call(called, back);
        } else {
            return fail(r, "unknown step kind " + kind);
        }
        w.flowStep(r.num("id", i), k, r.get("name").c_str(), link);
    }
    if (!stepList.empty()) w.setStartStep(0);

    std::vector<const Record*> tracks = by("track");
    std::vector<const Record*> assigns = by("assign");
    for (const Record* s : seqs) {
        u32 firstTrack = 0, nt = 0, firstAssign = 0, na = 0;
        for (const Record* t : tracks) {
            if (t->get("sequence") != s->get("name")) continue;
            auto it = mInstanceIds.find(t->get("target"));
            u32 at;
            if (!track(*t, it == mInstanceIds.end() ? t->num("target") : it->second, &at)) return false;
            if (nt++ == 0) firstTrack = at;
        }
        for (const Record* a : assigns) {
            if (a->get("sequence") != s->get("name")) continue;
            u32 id = a->num("id");
            if (mVariableIds.count(a->get("id"))) id = mVariableIds[a->get("id")];
            if (mInstanceIds.count(a->get("id"))) id = mInstanceIds[a->get("id")];
            const std::string name = a->get("name");
            const u32 at = w.assignment(a->num("kind"), id, a->num("arg"), name.empty() ? nullptr : name.c_str());
            if (na++ == 0) firstAssign = at;
        }
        u32 next = N;
        if (!stepRef(*s, "next", &next)) return false;
        u32 operand = s->num("operand", N);
        if (mVariableIds.count(s->get("operand"))) operand = mVariableIds[s->get("operand")];
        if (mInstanceIds.count(s->get("operand"))) operand = mInstanceIds[s->get("operand")];
        w.flowSequence(s->num("arg"), nt, firstTrack, na, s->num("end", 2), operand, next, firstAssign);
    }
    u32 firstExec = 0;
    u32 ne = 0;
    for (const Record* e : by("execute")) {
        auto it = mInstanceIds.find(e->get("target"));
        if (it == mInstanceIds.end()) return fail(*e, "unknown instance " + e->get("target"));
        u32 at;
        if (!track(*e, it->second, &at)) return false;
        if (ne++ == 0) firstExec = at;
    }
    w.setExecuteTracks(firstExec, ne);
    return true;
}

bool Builder::animations() {
    std::vector<const Record*> objects = by("object");
    std::vector<const Record*> oseqs = by("oseq");
    std::vector<const Record*> oparams = by("oparam");
    std::vector<const Record*> otracks = by("otrack");
    u32 largestNested = 0;
    for (const Record* a : by("animation")) mAnimationIds[a->get("name")] = a->num("id");
    for (const Record* o : objects)
        if (o->has("child") && mAnimationIds.count(o->get("child")))
            largestNested = std::max(largestNested, mAnimationIds[o->get("child")] + 1);
    // The reader takes a nested root's animation id for an offset into the
    // extension block as well: the block reaches past the largest one.
    if (largestNested) w.extension(std::vector<u8>(largestNested, 0));
    for (const Record* a : by("animation")) {
        std::vector<const Record*> seqs;
        for (const Record* s : by("aseq"))
            if (s->get("animation") == a->get("name")) seqs.push_back(s);
        std::vector<const Record*> objs;
        for (const Record* o : objects)
            if (o->get("animation") == a->get("name")) objs.push_back(o);
        // Depth-first order, parents first.
        std::vector<const Record*> order;
        std::vector<std::string> stack{"-"};
        std::map<std::string, std::vector<const Record*>> kids;
        for (const Record* o : objs) kids[o->get("parent", "-")].push_back(o);
        std::vector<const Record*> todo(kids["-"].rbegin(), kids["-"].rend());
        while (!todo.empty()) {
            const Record* o = todo.back();
            todo.pop_back();
            order.push_back(o);
            auto& k = kids[o->get("name")];
            todo.insert(todo.end(), k.rbegin(), k.rend());
        }
        if (order.size() != objs.size()) return fail(*a, "objects whose parents are not in the animation");
        std::map<const Record*, u32> pos;
        for (u32 i = 0; i < order.size(); ++i) pos[order[i]] = i;
        // An object's records name it, and its animation where objects of
        // several animations share a name (the digit items of a number).
        const auto of = [&](const Record* r, const Record& o) {
            return r->get("object") == o.get("name") && (!r->has("animation") || r->get("animation") == a->get("name"));
        };
        const u32 firstSeq = w.count(rGUI::T_SEQUENCE);
        for (const Record* s : seqs) w.sequence(s->num("number"), s->get("name").c_str(), s->num("frames", 0));
        const u32 firstObject = w.count(rGUI::T_OBJECT);
        u32 slots = 0;
        for (u32 i = 0; i < order.size(); ++i) {
            const Record& o = *order[i];
            u32 next = N, child = N;
            const auto& siblings = kids[o.get("parent", "-")];
            for (u32 k = 0; k + 1 < siblings.size(); ++k)
                if (siblings[k] == &o) next = firstObject + pos[siblings[k + 1]];
            if (!kids[o.get("name")].empty()) child = firstObject + pos[kids[o.get("name")][0]];
            u32 firstParam = 0, np = 0;
            for (const Record* p : oparams) {
                if (!of(p, o) || p->get("sequence", "-") != "-") continue;
                u32 at;
                if (!param(*p, &at)) return false;
                if (np++ == 0) firstParam = at;
            }
            const u32 firstOseq = w.count(rGUI::T_OBJECT_SEQUENCE);
            u32 maxTracks = 0;
            for (const Record* s : seqs) {
                const Record* os = nullptr;
                for (const Record* x : oseqs)
                    if (of(x, o) && x->num("sequence") == s->num("number")) os = x;
                u32 fp = 0, sp = 0, ft = 0, st = 0;
                for (const Record* p : oparams) {
                    if (!of(p, o) || p->get("sequence", "-") != s->get("number")) continue;
                    u32 at;
                    if (!param(*p, &at)) return false;
                    if (sp++ == 0) fp = at;
                }
                for (const Record* t : otracks) {
                    if (!of(t, o) || t->get("sequence") != s->get("number")) continue;
                    u32 at;
                    if (!track(*t, 0, &at)) return false;
                    if (st++ == 0) ft = at;
                }
                maxTracks = st > maxTracks ? st : maxTracks;
                w.objectSequence(static_cast<u8>(os ? os->num("flags") : 0), static_cast<u8>(sp), static_cast<u8>(st),
                                 static_cast<u16>(os ? os->num("loop") : 0), static_cast<u16>(os ? os->num("last") : 0),
                                 fp, ft);
            }
            slots += maxTracks;
            // A nested animation root names the animation it shows.
            u32 nested = N;
            if (o.has("child")) {
                auto it = mAnimationIds.find(o.get("child"));
                if (it == mAnimationIds.end()) return fail(o, "unknown animation " + o.get("child"));
                nested = it->second;
            }
            w.object(o.num("id", i), static_cast<u8>(np), static_cast<u8>(maxTracks), next, child,
                     o.get("name").c_str(), classId(o.get("class", "cGUIObjNull")), firstParam, firstOseq, nested);
        }
        w.animation(a->num("id"), static_cast<u16>(order.size()), static_cast<u16>(seqs.size()), 0,
                    static_cast<u16>(slots), firstObject, a->get("name").c_str(), firstSeq);
    }
    return true;
}

const std::set<std::string> kWords = {"layout", "texture",   "font", "message", "child",    "resource", "instance",
                                      "param",  "variable",  "step", "cond",    "sequence", "track",    "execute",
                                      "assign", "animation", "aseq", "object",  "oseq",     "oparam",   "otrack",
                                      "part",   "box",       "text", "item",    "digits",   "looks",    "shown"};

// A colour "r,g,b" or "r,g,b,a" (0-255 each) as a vec value.
bool colourValue(const std::string& text, std::string* out) {
    std::vector<std::string> c = split(text, ',');
    if (c.size() == 3) c.push_back("255");
    if (c.size() != 4) return false;
    for (const std::string& x : c) {
        char* end = nullptr;
        const long v = std::strtol(x.c_str(), &end, 10);
        if (x.empty() || *end || v < 0 || v > 255) return false;
    }
    *out = c[0] + "|" + c[1] + "|" + c[2] + "|" + c[3];
    return true;
}

// A record the expansion makes, standing at the line of the one it came from.
void addRecord(std::vector<Record>* add, const Record& from, const char* word, std::map<std::string, std::string> f) {
    Record r;
    r.word = word;
    r.line = from.line;
    r.f = std::move(f);
    add->push_back(r);
}

bool Builder::expandObject(const Record& r, const std::vector<u32>& partSequences, u32* objectId, u32* texts,
                           std::vector<Record>* add) {
    const std::string part = r.get("part");
    auto record = [&](const Record& from, const char* word, std::map<std::string, std::string> f) {
        addRecord(add, from, word, std::move(f));
    };
    const std::string name = r.get("name", (r.word + std::to_string(*objectId)).c_str());
    const bool isText = r.word == "text";
    const bool isItem = r.word == "item";
    std::string label;
    record(r, "object",
           {{"animation", part},
            {"name", name},
            {"id", std::to_string((*objectId)++)},
            {"class",
             isText       ? "cGUIObjMessage"
                 : isItem ? "cGUIObjChildAnimationRoot"
                          : "cGUIObjPolygon"},
            {"parent", mPartNull.count(part) ? mPartNull[part] : part + "/root"}});
    if (isItem) {
        if (!r.has("digits") && !r.has("looks")) return fail(r, "an item has digits= or looks= (what it shows)");
        add->back().f["child"] = r.get("digits", r.get("looks").c_str());
    }
    auto param = [&](const char* n, const char* type, const std::string& value) {
        record(
            r, "oparam",
            {{"object", name}, {"animation", part}, {"sequence", "-"}, {"name", n}, {"type", type}, {"value", value}});
    };
    // An object of a nested animation shows nothing until a sequence of it
    // plays (its root starts in none).
    if (r.has("hidden")) param("Visible", "bool", "0");
    const f32 x = std::strtof(r.get("x", "0").c_str(), nullptr);
    const std::string align = r.get("align", "left");
    // A text lines up from x (left), about x (center) or up to x
    // (right), by the font's mean advance.
    const f32 width =
        isText ? 0.62f * static_cast<f32>(r.num("size", 32)) * static_cast<f32>(r.get("text").size()) : 0.0f;
    const f32 left = align == "center" ? x - width / 2.0f : align == "right" ? x - width : x;
    param("PosX", "float", std::to_string(left));
    param("PosY", "float", r.get("y", "0"));
    // Later records draw over earlier ones.
    param("Priority", "int", std::to_string(*objectId));
    std::string colour;
    if (!colourValue(r.get("color", "255,255,255"), &colour)) return fail(r, "a colour is r,g,b or r,g,b,a (0-255)");
    if (isItem) {
        // Blank (or the given look) until its widget gives it a sequence,
        // and again whenever its part starts a sequence: the widgets set
        // their items after they play the part.
        const std::string blank = r.get("blank", r.has("digits") ? "10010" : "");
        if (!blank.empty()) param("ChildSequenceId", "int", blank);
    } else if (isText) {
        if (!r.has("text") || r.get("text").empty()) return fail(r, "a text has text=");
        if (!mLayoutPath.empty() && textIsLayoutName(r.get("text"), mLayoutPath))
            return fail(r,
                        "the text \"" + r.get("text") + "\" is the layout's own name (" + mLayoutPath +
                            "): give it what a player reads there, or text=- for none");
        const u32 size = r.num("size", 32);
        if (align != "left" && align != "center" && align != "right") return fail(r, "align is left, center or right");
        if (!r.has("ownlabels")) {
            label = "t" + std::to_string(++*texts);
            mMessages += label + " " + r.get("text") + "\n";
        }
        param("Font", "int", "1");
        param("MessageId", "int", "1");
        param("Color", "vec", colour);
        param("FontSize", "vec", std::to_string(size) + "|" + std::to_string(size) + "|0|0");
    } else {
        if (!r.has("w") || !r.has("h")) return fail(r, "a box has w= and h=");
        param("Size", "vec", r.get("w") + "|" + r.get("h") + "|0|0");
        param("VertexColor", "vec", colour);
    }
    std::vector<u32> shownIn;
    if (r.has("seqs"))
        for (const std::string& n : split(r.get("seqs"), ','))
            shownIn.push_back(static_cast<u32>(std::strtoul(n.c_str(), nullptr, 10)));
    for (u32 n : partSequences) {
        const bool loop = n == 1 || n > 10013;
        record(r, "oseq",
               {{"object", name},
                {"animation", part},
                {"sequence", std::to_string(n)},
                {"flags", loop ? "1" : "0"},
                {"loop", "0"},
                {"last", loop ? "59" : "9"}});
        {
            // Every sequence says whether the object shows: what one sets
            // stays through the next.
            const bool shown =
                n != 0 && (shownIn.empty() || std::find(shownIn.begin(), shownIn.end(), n) != shownIn.end());
            record(r, "oparam",
                   {{"object", name},
                    {"animation", part},
                    {"sequence", std::to_string(n)},
                    {"name", "Visible"},
                    {"type", "bool"},
                    {"value", shown ? "1" : "0"}});
            // A text takes its label (and the GUI's text records for it)
            // once a sequence shows it: a part that never shows costs none.
            if (shown && !label.empty())
                record(r, "oparam",
                       {{"object", name},
                        {"animation", part},
                        {"sequence", std::to_string(n)},
                        {"name", "MessageIndex"},
                        {"type", "text"},
                        {"value", label}});
        }
    }
    return true;
}

bool Builder::expandScreens() {
    std::vector<const Record*> parts = by("part");
    if (parts.empty()) {
        for (const char* word : {"box", "text", "item", "digits", "looks"})
            if (!by(word).empty())
                return fail(*by(word)[0], std::string("a ") + word + " record belongs to a part, and there is none");
        return true;
    }
    std::vector<Record> add;
    auto record = [&](const Record& from, const char* word, std::map<std::string, std::string> f) {
        addRecord(&add, from, word, std::move(f));
    };
    // The top instance, made when the source gives none.
    std::string top;
    for (const Record* i : by("instance"))
        if (i->get("parent", "-") == "-" && top.empty()) top = i->get("name");
    if (top.empty()) {
        top = "screen";
        record(*parts[0], "instance", {{"name", top}, {"id", "10"}, {"class", "cGUIInstRoot"}, {"parent", "-"}});
    }
    u32 animationId = 1;
    for (const Record* a : by("animation")) animationId = std::max(animationId, a->num("id") + 1);
    // Every part plays the display's sequences: shown (1, looping), opening
    // (2), closing (3), replay (10013), and the extra ones it names.
    std::map<std::string, std::vector<u32>> partSequences;
    for (const Record* p : parts) {
        const std::string name = p->get("name");
        if (name.empty()) return fail(*p, "a part has a name");
        if (partSequences.count(name)) return fail(*p, "the part " + name + " is given twice");
        const std::string id = std::to_string(animationId++);
        record(*p, "instance",
               {{"name", name},
                {"class", p->get("class", "cGUIInstAnimation")},
                {"parent", p->get("parent", top.c_str())}});
        if (p->has("id")) add.back().f["id"] = p->get("id");
        record(*p, "param", {{"target", name}, {"name", "AnimationId"}, {"type", "int"}, {"value", id}});
        // A part starts in its sequence 0, where none of its objects shows,
        // until its caller plays it: an animation before its first sequence
        // draws its objects as they are made (white squares at the corner).
        record(*p, "param", {{"target", name}, {"name", "SequenceId"}, {"type", "int"}, {"value", "0"}});
        for (const char* axis : {"x", "y"})
            if (p->has(axis))
                record(*p, "param",
                       {{"target", name},
                        {"name", axis[0] == 'x' ? "PosX" : "PosY"},
                        {"type", "float"},
                        {"value", p->get(axis)}});
        record(*p, "animation", {{"name", name}, {"id", id}});
        std::vector<u32>& seqs = partSequences[name];
        seqs = {1, 2, 3, 10013, 0};
        if (p->has("seq"))
            for (const std::string& n : split(p->get("seq"), ',')) {
                const u32 number = static_cast<u32>(std::strtoul(n.c_str(), nullptr, 10));
                if (std::find(seqs.begin(), seqs.end(), number) != seqs.end())
                    return fail(*p, "sequence " + n + " is given twice (0, 1, 2, 3 and 10013 come with every part)");
                seqs.push_back(number);
            }
        // A part's sequences end as they start, unless length= gives one a
        // length in frames (a flash whose end its caller waits for).
        std::map<u32, std::string> lengths;
        if (p->has("length"))
            for (const std::string& item : split(p->get("length"), ',')) {
                const size_t colon = item.find(':');
                // The number's text stays alive for the look at where it ended.
                const std::string number = item.substr(0, colon);
                char* end = nullptr;
                const unsigned long n = std::strtoul(number.c_str(), &end, 10);
                const bool numbered = colon != std::string::npos && colon > 0 && *end == '\0';
                char* frameEnd = nullptr;
                const std::string frames = numbered ? item.substr(colon + 1) : std::string();
                const unsigned long f = std::strtoul(frames.c_str(), &frameEnd, 10);
                if (!numbered || frames.empty() || *frameEnd || f < 1 || f > 100000 ||
                    std::find(seqs.begin(), seqs.end(), static_cast<u32>(n)) == seqs.end())
                    return fail(*p, "a length is sequence:frames, the sequence one of the part's");
                lengths[static_cast<u32>(n)] = std::to_string(f);
            }
        for (u32 n : seqs) {
            record(*p, "aseq", {{"animation", name}, {"number", std::to_string(n)}, {"name", "s" + std::to_string(n)}});
            if (lengths.count(n)) add.back().f["frames"] = lengths[n];
        }
        record(*p, "object",
               {{"animation", name}, {"name", name + "/root"}, {"id", "0"}, {"class", "cGUIObjRoot"}, {"parent", "-"}});
        if (p->has("null")) {
            const std::string null = p->get("null");
            if (null.empty() || null.find('/') != std::string::npos)
                return fail(*p, "null= names the object the part's objects stand under");
            mPartNull[name] = null;
        }
    }
    // Digits: an animation of their own whose sequence 10000 + n shows the
    // digit n and 10010 none, for the items that show them.
    u32 texts = 0;
    u32 objectId = 1;
    // A part's null object: what turns or moves it turns or moves all its
    // objects about the part's origin.
    for (const Record* p : parts)
        if (mPartNull.count(p->get("name")))
            record(*p, "object",
                   {{"animation", p->get("name")},
                    {"name", mPartNull[p->get("name")]},
                    {"id", std::to_string(objectId++)},
                    {"class", "cGUIObjNull"},
                    {"parent", p->get("name") + "/root"}});
    std::vector<std::pair<Record, std::vector<std::pair<u32, std::string>>>> nestedTexts;
    std::vector<const Record*> nested = by("digits");
    for (const Record* l : by("looks")) nested.push_back(l);
    for (const Record* d : nested) {
        const std::string name = d->get("name");
        if (name.empty()) return fail(*d, "digits and looks have a name");
        if (partSequences.count(name)) return fail(*d, "the " + d->word + " " + name + " are named like a part");
        // (sequence, text) of each look: the ten digits and a blank, or
        // the looks= list (sequence:text, '_' for a space).
        std::vector<std::pair<u32, std::string>> looks;
        if (d->word == "digits") {
            for (u32 n = 0; n < 10; ++n) looks.push_back({10000 + n, std::to_string(n)});
            looks.push_back({10010, ""});
        } else {
            for (const std::string& item : split(d->get("looks"), ',')) {
                const size_t colon = item.find(':');
                // The number's text outlives the parse: `end` points into it.
                const std::string head = colon == std::string::npos ? std::string() : item.substr(0, colon);
                char* end = nullptr;
                const unsigned long number = colon == std::string::npos ? 0 : std::strtoul(head.c_str(), &end, 10);
                if (colon == std::string::npos || colon == 0 || *end || number > 0xFFFFFFFFul)
                    return fail(*d, "a look is sequence:text");
                std::string text = item.substr(colon + 1);
                std::replace(text.begin(), text.end(), '_', ' ');
                looks.push_back({static_cast<u32>(number), text});
            }
        }
        std::vector<u32>& seqs = partSequences[name];
        for (const auto& l : looks) {
            if (std::find(seqs.begin(), seqs.end(), l.first) != seqs.end())
                return fail(*d, "sequence " + std::to_string(l.first) + " is given twice");
            seqs.push_back(l.first);
        }
        const std::string id = std::to_string(animationId++);
        record(*d, "animation", {{"name", name}, {"id", id}});
        for (u32 n : seqs)
            record(*d, "aseq", {{"animation", name}, {"number", std::to_string(n)}, {"name", "s" + std::to_string(n)}});
        record(*d, "object",
               {{"animation", name}, {"name", name + "/root"}, {"id", "0"}, {"class", "cGUIObjRoot"}, {"parent", "-"}});
        // One text object shows every look: each sequence gives it its
        // text (and place), so a number costs the GUI's text records of
        // the digits it shows only.
        std::vector<u32> shownIn;
        for (const auto& l : looks)
            if (!l.second.empty()) shownIn.push_back(l.first);
        if (shownIn.empty()) return fail(*d, "looks without a text");
        Record t = *d;
        t.word = "text";
        std::string seqList;
        for (u32 n : shownIn) seqList += (seqList.empty() ? "" : ",") + std::to_string(n);
        const std::string align = d->get("align", "center");
        if (align != "left" && align != "center" && align != "right") return fail(*d, "align is left, center or right");
        t.f = {{"part", name},
               {"name", name + "/text"},
               {"x", "0"},
               {"y", "0"},
               {"size", d->get("size", "32")},
               {"color", d->get("color", "255,255,255")},
               {"align", align},
               {"seqs", seqList},
               {"hidden", "1"},
               {"ownlabels", "1"},
               {"text", looks[0].second.empty() ? looks.back().second : looks[0].second}};
        nestedTexts.push_back({t, looks});
    }
    for (const auto& [t, looks] : nestedTexts) {
        if (!expandObject(t, partSequences[t.get("part")], &objectId, &texts, &add)) return false;
        const f32 size = static_cast<f32>(t.num("size", 32));
        for (const auto& l : looks) {
            if (l.second.empty()) continue;
            const std::string label = "t" + std::to_string(++texts);
            mMessages += label + " " + l.second + "\n";
            const f32 width = 0.62f * size * static_cast<f32>(l.second.size());
            const f32 left = t.get("align") == "center" ? -width / 2.0f : t.get("align") == "right" ? -width : 0.0f;
            for (const auto& [name, type, value] :
                 {std::tuple<const char*, const char*, std::string>{"MessageIndex", "text", label},
                  {"PosX", "float", std::to_string(left)}})
                addRecord(&add, t, "oparam",
                          {{"object", t.get("name")},
                           {"animation", t.get("part")},
                           {"sequence", std::to_string(l.first)},
                           {"name", name},
                           {"type", type},
                           {"value", value}});
        }
    }
    // Boxes, texts and items: objects of their part's animation, shown in
    // every sequence (or in those of "seqs=").
    for (const Record& r : mRecords) {
        if (r.word != "box" && r.word != "text" && r.word != "item") continue;
        const std::string part = r.get("part");
        auto it = partSequences.find(part);
        if (it == partSequences.end()) return fail(r, "unknown part " + part);
        if (!expandObject(r, it->second, &objectId, &texts, &add)) return false;
    }
    if (texts) {
        if (mMessagePath.empty()) return fail(*parts[0], "the layout has texts but no message file to put them in");
        record(*parts[0], "font", {{"id", "1"}, {"path", "font\\main"}});
        record(*parts[0], "message", {{"id", "1"}, {"path", mMessagePath}});
    }
    // Without a flow of its own the layout shows at once and every
    // instance runs from the first frame.
    const bool flow = !by("step").empty();
    std::vector<std::string> instances;
    for (const Record* i : by("instance")) instances.push_back(i->get("name"));
    for (const Record& a : add)
        if (a.word == "instance") instances.push_back(a.get("name"));
    if (!flow) {
        record(*parts[0], "step", {{"name", "start"}, {"kind", "jump"}, {"to", "show"}});
        record(*parts[0], "step", {{"name", "show"}, {"kind", "play"}, {"sequence", "show"}});
        record(*parts[0], "sequence", {{"name", "show"}, {"end", "2"}, {"next", "-"}});
        for (const std::string& i : instances) record(*parts[0], "execute", {{"target", i}, {"keys", "0:step:1"}});
    }
    // Made records go before the source's of the same kind, the top
    // instance first.
    std::vector<Record> merged;
    for (const Record& a : add)
        if (a.word == "instance" && a.get("parent") == "-") merged.push_back(a);
    for (const Record& r : mRecords)
        if (r.word == "instance") merged.push_back(r);
    for (const Record& a : add)
        if (!(a.word == "instance" && a.get("parent") == "-")) merged.push_back(a);
    for (const Record& r : mRecords)
        if (r.word != "instance" && r.word != "part" && r.word != "box" && r.word != "text" && r.word != "item" &&
            r.word != "digits" && r.word != "looks")
            merged.push_back(r);
    mRecords = std::move(merged);
    return true;
}

bool Builder::run(const std::string& source, std::vector<u8>* out) {
    std::istringstream in(source);
    std::string line;
    u32 number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        Record r;
        r.line = number;
        if (!(fields >> r.word)) continue;
        std::string kv;
        while (fields >> kv) {
            const size_t eq = kv.find('=');
            if (eq == std::string::npos) return fail(r, "field without '=': " + kv);
            if (kv.compare(0, eq, "text") == 0) {
                // A text runs to the line's end.
                std::string rest;
                std::getline(fields, rest);
                std::string value = kv.substr(eq + 1) + rest;
                while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
                    value.pop_back();
                r.f["text"] = value;
                break;
            }
            r.f[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        if (!kWords.count(r.word)) return fail(r, "unknown record " + r.word);
        mRecords.push_back(r);
    }
    // A counter's digit part (insnum...) shows a digit by an item of the
    // digits or by its own digit sequences (10000 to 10009); one with
    // neither shows none.
    for (const Record* p : by("part")) {
        const std::string name = p->get("name");
        if (name.compare(0, 6, "insnum") != 0) continue;
        bool shows = false;
        for (const Record* i : by("item")) shows = shows || i->get("part") == name;
        for (const std::string& n : split(p->get("seq"), ',')) shows = shows || n == "10000";
        if (!shows)
            return fail(*p,
                        "the digit part " + name +
                            " shows no digit: give it an item of digits or its digit sequences 10000 to 10009");
    }
    if (!expandScreens()) return false;
    for (const Record* l : by("layout")) {
        w.setScreen(l->num("width", 1280), l->num("height", 720));
        w.setSetting(l->num("basez", 1), l->num("framerate"), l->num("language"));
        w.setAttr((l->num("alphamask") & 1u) | ((l->num("3d") & 1u) << 1));
        w.setCheckValue(l->num("value"));
    }
    for (const Record* r : by("texture"))
        w.texture(r->num("id"), r->num("kind"), r->has("path") ? r->get("path").c_str() : nullptr,
                  r->get("second").c_str());
    for (const Record* r : by("font")) w.font(r->num("id"), r->get("path").c_str());
    for (const Record* r : by("message")) w.message(r->num("id"), r->get("path").c_str());
    for (const Record* r : by("child")) w.childLayout(r->num("id"), r->get("path").c_str());
    for (const Record* r : by("resource")) w.resource(r->num("id"), classId(r->get("class")), r->get("path").c_str());
    std::vector<const Record*> vars = by("variable");
    for (u32 i = 0; i < vars.size(); ++i) {
        const Record& r = *vars[i];
        const u32 id = r.num("id", i + 1);
        mVariableIds[r.get("name")] = id;
        const bool isFloat = r.get("class") == "cGUIVarFloat";
        auto val = [&](const char* k, const char* d) {
            if (!isFloat) return static_cast<u32>(std::strtoll(r.get(k, d).c_str(), nullptr, 0));
            const f32 f = std::strtof(r.get(k, d).c_str(), nullptr);
            u32 bits;
            std::memcpy(&bits, &f, 4);
            return bits;
        };
        w.variable(id, r.get("name").c_str(), classId(r.get("class", "cGUIVarInt")), val("init", "0"), val("min", "0"),
                   val("max", "100000"));
    }
    if (!instances() || !steps() || !animations()) return false;
    *out = w.build();
    return true;
}

}  // namespace

bool textIsLayoutName(const std::string& text, const std::string& path) {
    if (text.empty() || text == "-") return false;
    const std::string last =
        path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    for (bool spaces : {true, false}) {
        const std::string key = nameKey(text, spaces);
        if (!key.empty() && (key == nameKey(path, spaces) || key == nameKey(last, spaces))) return true;
    }
    return false;
}

bool build(const std::string& source, std::vector<u8>* out, std::string* error, const std::string& messagePath,
           std::string* messages, const std::string& layoutPath) {
    Builder b;
    b.mMessagePath = messages ? messagePath : std::string();
    b.mLayoutPath = layoutPath;
    const bool ok = b.run(source, out);
    if (!ok && error) *error = b.mError;
    if (ok && messages) *messages = b.mMessages;
    return ok;
}

bool screenFromLine(const std::string& line, std::string* path, std::string* source, std::string* error,
                    bool checkTexts) {
    path->clear();
    source->clear();
    std::string text = line;
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream fields(text);
    if (!(fields >> *path)) return true;
    std::map<std::string, std::string> f{
        {"parts", "insanm,insmlt"}, {"box", "320,300,640,120"}, {"color", "40,70,130"}, {"size", "28"}};
    std::string kv;
    while (fields >> kv) {
        const size_t eq = kv.find('=');
        if (eq == std::string::npos) {
            *error = "field without '=': " + kv;
            return false;
        }
        const std::string key = kv.substr(0, eq);
        if (key == "text") {
            std::string rest;
            std::getline(fields, rest);
            f[key] = kv.substr(eq + 1) + rest;
            break;
        }
        if (!f.count(key) && key != "seq" && key != "close" && key != "digits" && key != "digitset" &&
            key != "figure" && key != "start" && key != "sized" && key != "looks" && key != "turn" &&
            key != "turnobject" && key != "touch" && key != "digitnames" && key != "shown") {
            *error = "unknown field " + key;
            return false;
        }
        f[key] = kv.substr(eq + 1);
    }
    // What the screen says is given, never made up from its name.
    if (!f.count("text") || f["text"].find_first_not_of(" \t\r") == std::string::npos) {
        *error = "a screen line has no text= (what a player reads on it, or text=- for a panel with nothing to read)";
        return false;
    }
    while (!f["text"].empty() && (f["text"].back() == ' ' || f["text"].back() == '\t' || f["text"].back() == '\r'))
        f["text"].pop_back();
    const std::vector<std::string> box = split(f["box"], ',');
    if (box.size() != 4) {
        *error = "a box is x,y,w,h";
        return false;
    }
    const long x = std::strtol(box[0].c_str(), nullptr, 10), y = std::strtol(box[1].c_str(), nullptr, 10);
    const long w = std::strtol(box[2].c_str(), nullptr, 10), h = std::strtol(box[3].c_str(), nullptr, 10);
    const long size = std::strtol(f["size"].c_str(), nullptr, 10);
    if (w <= 0 || h <= 0 || size < 1) {
        *error = "a box has a width and a height, and a text a size, above 0";
        return false;
    }
    // touch=1: the box is a button's touch area, which lies on the screen.
    if (f.count("touch")) {
        if (f["touch"] != "1" || f.count("sized")) {
            *error = "touch=1 marks a box as a touch area on the screen (a sized screen's box is round its place)";
            return false;
        }
        if (checkTexts && (x < 0 || y < 0 || x + w > 1280 || y + h > 720)) {
            *error = "the touch area " + f["box"] + " lies off the 1280 x 720 screen";
            return false;
        }
    }
    // A button shows its press (10012) and, disabled, its grey (7): the
    // part has those sequences.
    const bool button = f.count("touch") != 0;
    if (button) {
        std::vector<std::string> seqs = f.count("seq") ? split(f["seq"], ',') : std::vector<std::string>{};
        for (const char* n : {"7", "10012"})
            if (std::find(seqs.begin(), seqs.end(), n) == seqs.end()) seqs.push_back(n);
        std::string list;
        for (const std::string& n : seqs) list += (list.empty() ? "" : ",") + n;
        f["seq"] = list;
    }
    long close = 0;
    if (f.count("close")) {
        char* end = nullptr;
        close = std::strtol(f["close"].c_str(), &end, 10);
        if (f["close"].empty() || *end || close < 1 || close > 255) {
            *error = "close is the value of \"flow\" that ends the screen (1-255)";
            return false;
        }
    }
    // A number: digit parts <insnum>_1 (the units) to _n, each with the
    // item <setnum> the counters set to 10000 + digit (10010 blank), at
    // the right of the box with the text at its left.
    long digits = 0;
    if (f.count("digits")) {
        char* end = nullptr;
        digits = std::strtol(f["digits"].c_str(), &end, 10);
        if (f["digits"].empty() || *end || digits < 1 || digits > 6) {
            *error = "digits is the number of digit parts (1-6)";
            return false;
        }
    }
    const bool figure = f.count("figure") && f["figure"] == "1";
    if ((figure || f.count("digitset") || f.count("start") || f.count("digitnames")) && !digits) {
        *error = "figure=, digitset=, digitnames= and start= go with digits=";
        return false;
    }
    if (figure && close) {
        *error = "a screen with figure= has its own flow and takes no close=";
        return false;
    }
    long start = 0;
    if (f.count("start")) {
        char* end = nullptr;
        start = std::strtol(f["start"].c_str(), &end, 10);
        if (f["start"].empty() || *end || start < 1) {
            *error = "start is the sequence the digit parts start in";
            return false;
        }
    }
    // digitset=S or S,T: the digit parts of each set (insnum_S_1 ..., the
    // item setnum_S), drawn in one place; a counter shows one set at a time.
    std::vector<std::string> sets{""};
    if (f.count("digitset")) {
        sets.clear();
        for (const std::string& name : split(f["digitset"], ',')) {
            if (name.empty() || name.find_first_of("\\/_") != std::string::npos ||
                std::find(sets.begin(), sets.end(), "_" + name) != sets.end()) {
                *error = "digitset names one or two sets of digit parts, S or S,T";
                return false;
            }
            sets.push_back("_" + name);
        }
        if (sets.size() > 2) {
            *error = "digitset names one or two sets of digit parts, S or S,T";
            return false;
        }
    }
    // digitnames=PART:ITEM: the digit parts PART1 (the units) to PARTn, each
    // with the item ITEM, for the counters that look for other names
    // ("fig_num1" with "num").
    std::string digitPrefix = "insnum";
    std::string digitItem = "setnum";
    if (f.count("digitnames")) {
        const std::vector<std::string> names = split(f["digitnames"], ':');
        if (names.size() != 2 || names[0].empty() || names[1].empty() || f.count("digitset")) {
            *error = "digitnames is PART:ITEM, the digit parts PART1 to PARTn with the item ITEM (not with digitset=)";
            return false;
        }
        digitPrefix = names[0];
        digitItem = names[1];
    }
    // setParts[set][k - 1]: the part of the set's digit k (1 the units).
    std::vector<std::vector<std::string>> setParts(sets.size());
    for (size_t si = 0; si < sets.size(); ++si)
        for (long k = 1; k <= digits; ++k)
            setParts[si].push_back(f.count("digitnames") ? digitPrefix + std::to_string(k)
                                                         : digitPrefix + sets[si] + "_" + std::to_string(k));
    const std::vector<std::string> parts = split(f["parts"], ',');
    // A digit part shows a digit only with the item digits= gives it: one
    // named in parts= is one of those.
    for (const std::string& part : parts) {
        if (part.compare(0, digitPrefix.size(), digitPrefix) != 0) continue;
        bool made = false;
        for (const std::vector<std::string>& set : setParts)
            made = made || std::find(set.begin(), set.end(), part) != set.end();
        if (!made) {
            *error = "the part " + part + " is a counter's digit part, which shows no digit without digits= making it";
            return false;
        }
    }
    // turn=PART: the screen turns about its origin. A null instance
    // "Null_rot" under the top holds every part (the digit parts too), and
    // in PART a null object "Null_rot" holds the part's objects, for the
    // callers that turn the object they find by that name: PART is the one
    // they show. turn=- gives the instance alone, for a screen whose parts
    // an object cannot all hold (the digit parts of a number): it stands
    // unturned before the callers that turn an object.
    const std::string turn = f.count("turn") ? f["turn"] : "";
    if (f.count("turn") && turn != "-" && std::find(parts.begin(), parts.end(), turn) == parts.end()) {
        *error = "turn names the part that holds the turned object, one of parts= (or - for none)";
        return false;
    }
    // turnobject=NAME: the turned object's name where its caller looks for
    // another than "Null_rot".
    const std::string turnObject = f.count("turnobject") ? f["turnobject"] : "Null_rot";
    if (f.count("turnobject") && (turn.empty() || turn == "-" || turnObject.empty())) {
        *error = "turnobject names the object of a turned part (turn=PART) and is not empty";
        return false;
    }

    // '|' breaks the text into lines, stacked a quarter of the size apart
    // and together in the middle of the panel's height.
    std::vector<std::string> lines;
    if (f["text"] != "-") {
        lines = split(f["text"], '|');
        for (std::string& l : lines) {
            while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.pop_back();
            const size_t first = l.find_first_not_of(" \t");
            l = first == std::string::npos ? std::string() : l.substr(first);
            if (l.empty()) {
                *error = "the text \"" + f["text"] + "\" has an empty line ('|' breaks a text into lines)";
                return false;
            }
        }
    }
    const long gap = size / 4;
    const long tall = lines.empty() ? size : static_cast<long>(lines.size()) * (size + gap) - gap;
    // The text fits its panel: its width as drawn in the layouts' font,
    // where its text record places it, a margin of 14 at each side, and room for a number's digits
    // (0.7 of the size apart) or the widest look at the right; its lines
    // within the panel's height.
    if (checkTexts && f["text"] != "-") {
        long room = w - 28;
        if (digits) room -= digits * (size * 70 / 100) + 14;
        // Each width as the text will be drawn, in the layouts' font.
        std::string unmeasured;
        const auto measure = [&](const std::string& shownText) {
            const long width = textWidth(shownText, size);
            if (width < 0 && unmeasured.empty()) unmeasured = shownText;
            return std::max(width, 0L);
        };
        if (f.count("looks")) {
            long widest = 0;
            for (const std::string& look : split(f["looks"], ',')) {
                std::string shown = look.substr(std::min(look.size(), look.find(':') + 1));
                std::replace(shown.begin(), shown.end(), '_', ' ');
                widest = std::max(widest, measure(shown));
            }
            room -= widest + 14;
        }
        // A line in the middle of the panel stands where the text record
        // puts it: from the middle less half of its estimated width, on to
        // its width as drawn; so it needs twice the larger of the halves.
        const bool centred = !digits && !f.count("looks");
        long needed = 0;
        for (const std::string& l : lines) {
            const long drawn = measure(l);
            const auto placed = static_cast<long>(0.62f * static_cast<f32>(size) * static_cast<f32>(l.size()));
            needed = std::max(needed, centred ? std::max(placed, 2 * drawn - placed) : drawn);
        }
        if (!unmeasured.empty()) {
            *error = "the text \"" + unmeasured + "\" cannot be measured in the layouts' font " + QEL_GUI_FONT +
                " (the font is missing or lacks one of its letters)";
            return false;
        }
        if (needed > room || tall > h) {
            *error = "the text \"" + f["text"] + "\" (" + std::to_string(needed) + " x " + std::to_string(tall) +
                " pixels) does not fit its panel, which leaves " + std::to_string(std::max(room, 0L)) + " x " +
                std::to_string(h);
            return false;
        }
    }

    std::ostringstream out;
    out << "layout width=1280 height=720 framerate=0 basez=1 language=0\n";
    if (figure || close || !turn.empty()) out << "instance name=screen id=10 class=cGUIInstRoot parent=-\n";
    if (!turn.empty()) out << "instance name=Null_rot class=cGUIInstNull parent=screen\n";
    if (!turn.empty() && (figure || close)) out << "execute target=Null_rot keys=0:step:1\n";
    // A part's record: under the turned null, and in the turned part its
    // objects under the null object.
    const auto partLine = [&](const std::string& part) {
        out << "part name=" << part;
        if (!turn.empty()) out << " parent=Null_rot";
        if (part == turn) out << " null=" << turnObject;
        if (f.count("seq")) out << " seq=" << f["seq"];
    };
    // The sized displays place the screen by the "size" variable (0: the
    // middle of the screen); its box is given round that place.
    if (f.count("sized")) out << "variable name=size id=9 class=cExtGUIVarMultiple init=0 min=0 max=4\n";
    if (figure) {
        // The counter writes its digit style into "figure": its units digit
        // is the number of digits shown (0 and 99 every one). With two digit
        // sets a style of 11 to 19 shows the second set (a timer's last
        // seconds), any other the first.
        out << "variable name=figure id=1 class=cExtGUIVarFigure init=0 min=0 max=99\n"
            << "step name=start kind=jump to=check\n"
            << "step name=check kind=branch\n";
        const auto shownName = [&](size_t si, long n) { return (si ? "second" : "") + std::to_string(n); };
        for (long n = 1; n <= digits; ++n)
            for (long style = n; style < 100; style += 10) {
                const size_t si = sets.size() > 1 && style / 10 == 1 ? 1 : 0;
                if (si == 0 && n == digits) continue;  // the default below
                out << "cond step=check kind=1 target=show" << shownName(si, n) << " items=figure/" << style << "/0\n";
            }
        out << "cond step=check kind=0 target=show" << digits << "\n";
        for (size_t si = 0; si < sets.size(); ++si)
            for (long n = 1; n <= digits; ++n) {
                const std::string name = shownName(si, n);
                out << "step name=show" << name << " kind=play sequence=shown" << name << "\n"
                    << "sequence name=shown" << name << " end=3 operand=figure next=check\n";
                for (size_t sk = 0; sk < sets.size(); ++sk)
                    for (long k = 1; k <= digits; ++k)
                        out << "track sequence=shown" << name << " target=" << setParts[sk][static_cast<size_t>(k - 1)]
                            << " name=Visible type=bool keys=0:step:" << (sk == si && k <= n ? 1 : 0) << "\n";
            }
        out << "execute target=screen keys=0:step:1\n";
    }
    if (close) {
        // Shown until "flow" is the value (also when the caller set it before
        // the flow began), then the flow ends.
        out << "variable name=flow id=1 class=cGUIVarInt init=0 min=0 max=255\n"
            << "step name=start kind=jump to=check\n"
            << "step name=shown kind=play sequence=shown\n"
            << "step name=check kind=branch\n"
            << "cond step=check kind=1 target=done items=flow/" << close << "/0\n"
            << "cond step=check kind=0 target=shown\n"
            << "step name=done kind=return\n"
            << "sequence name=shown end=3 operand=flow next=check\n"
            << "execute target=screen keys=0:step:1\n";
    }
    const bool ownFlow = close || figure;
    const bool looks = f.count("looks") != 0;
    if (looks && digits) {
        *error = "a screen shows a number or looks, not both";
        return false;
    }
    // With a number or looks the text stands at the box's left.
    const long textX = digits || looks ? x + 14 : x + w / 2;
    const char* textAlign = digits || looks ? "left" : "center";
    if (looks) out << "looks name=looks size=" << size << " align=right looks=" << f["looks"] << "\n";
    for (const std::string& part : parts) {
        if (ownFlow) out << "execute target=" << part << " keys=0:step:1\n";
        partLine(part);
        out << "\nbox part=" << part << " x=" << x << " y=" << y << " w=" << w << " h=" << h << " color=" << f["color"];
        if (button) {
            // The panel in every sequence but the press and the grey, a
            // lighter one while pressed, a grey one while disabled.
            std::string shown = "1,2,3,10013";
            for (const std::string& n : split(f["seq"], ','))
                if (n != "7" && n != "10012") shown += "," + n;
            int rgba[4] = {40, 70, 130, 255};
            const std::vector<std::string> c = split(f["color"], ',');
            for (size_t k = 0; k < c.size() && k < 4; ++k) rgba[k] = std::atoi(c[k].c_str());
            std::string lighter;
            for (int k = 0; k < 3; ++k)
                lighter += std::to_string(rgba[k] + (255 - rgba[k]) * 45 / 100) + (k < 2 ? "," : "");
            if (c.size() == 4) lighter += "," + c[3];
            out << " seqs=" << shown << "\nbox part=" << part << " x=" << x << " y=" << y << " w=" << w << " h=" << h
                << " color=" << lighter << " seqs=10012\nbox part=" << part << " x=" << x << " y=" << y << " w=" << w
                << " h=" << h << " color=70,70,76" << (c.size() == 4 ? "," + c[3] : std::string()) << " seqs=7";
        }
        out << "\n";
        for (size_t i = 0; i < lines.size(); ++i)
            out << "text part=" << part << " x=" << textX
                << " y=" << y + (h - tall) / 2 + static_cast<long>(i) * (size + gap) << " size=" << size
                << " align=" << textAlign << " text=" << lines[i] << "\n";
        if (looks)
            out << "item part=" << part
                << " name=setmlt looks=looks blank=" << f["looks"].substr(0, f["looks"].find(':'))
                << " x=" << x + w - 14 << " y=" << y + (h - size) / 2 << "\n";
    }
    for (size_t si = 0; digits && si < sets.size(); ++si) {
        const std::string& set = sets[si];
        // A second set (a timer's last seconds) is drawn red.
        out << "digits name=digits" << set << " size=" << size << (si ? " color=255,96,80" : "") << "\n";
        // The digits stand 0.7 of their size apart (the font's own advance
        // is about 0.62 of it).
        const long advance = size * 70 / 100;
        for (long k = 1; k <= digits; ++k) {
            const std::string& part = setParts[si][static_cast<size_t>(k - 1)];
            const bool shared = std::find(parts.begin(), parts.end(), part) != parts.end();
            if (!shared) {
                if (ownFlow) out << "execute target=" << part << " keys=0:step:1\n";
                partLine(part);
                out << "\n";
                if (start) out << "param target=" << part << " name=SequenceId type=int value=" << start << "\n";
            }
            out << "item part=" << part << " name=" << digitItem << set << " digits=digits" << set
                << " x=" << x + w - 14 - advance / 2 - (k - 1) * advance << " y=" << y + (h - size) / 2 << "\n";
        }
    }
    *source = out.str();
    return true;
}

long textWidth(const std::string& utf8, long size) {
    long sum = 0;
    for (size_t i = 0; i < utf8.size();) {
        const long a = measureFont().advance(nextCode(utf8, &i));
        if (a < 0) return -1;
        sum += a;
    }
    // Scaled from the font's 32 pixels to the text's size, rounded up.
    return (sum * size + MeasureFont::kPixels - 1) / MeasureFont::kPixels;
}

}  // namespace guibuild
