#include "tools/guibuild/GuiBuild.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "engine/core/VxCrc.h"
#include "engine/core/VxDTI.h"
#include "engine/gui/rGUIWriter.h"

namespace guibuild {

namespace {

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
        const u32 firstSeq = w.count(rGUI::T_SEQUENCE);
        for (const Record* s : seqs) w.sequence(s->num("number"), s->get("name").c_str());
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
                if (p->get("object") != o.get("name") || p->get("sequence", "-") != "-") continue;
                u32 at;
                if (!param(*p, &at)) return false;
                if (np++ == 0) firstParam = at;
            }
            const u32 firstOseq = w.count(rGUI::T_OBJECT_SEQUENCE);
            u32 maxTracks = 0;
            for (const Record* s : seqs) {
                const Record* os = nullptr;
                for (const Record* x : oseqs)
                    if (x->get("object") == o.get("name") && x->num("sequence") == s->num("number")) os = x;
                u32 fp = 0, sp = 0, ft = 0, st = 0;
                for (const Record* p : oparams) {
                    if (p->get("object") != o.get("name") || p->get("sequence", "-") != s->get("number")) continue;
                    u32 at;
                    if (!param(*p, &at)) return false;
                    if (sp++ == 0) fp = at;
                }
                for (const Record* t : otracks) {
                    if (t->get("object") != o.get("name") || t->get("sequence") != s->get("number")) continue;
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
            w.object(o.num("id", i), static_cast<u8>(np), static_cast<u8>(maxTracks), next, child,
                     o.get("name").c_str(), classId(o.get("class", "cGUIObjNull")), firstParam, firstOseq, N);
        }
        w.animation(a->num("id"), static_cast<u16>(order.size()), static_cast<u16>(seqs.size()), 0,
                    static_cast<u16>(slots), firstObject, a->get("name").c_str(), firstSeq);
    }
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
            r.f[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        mRecords.push_back(r);
    }
    for (const Record* l : by("layout")) {
        w.setScreen(l->num("width", 1280), l->num("height", 720));
        w.setSetting(l->num("basez", 1), l->num("framerate"), l->num("language"));
        w.setAttr((l->num("alphamask") & 1u) | ((l->num("3d") & 1u) << 1));
        w.setValue64(l->num("value"));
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

bool build(const std::string& source, std::vector<u8>* out, std::string* error) {
    Builder b;
    const bool ok = b.run(source, out);
    if (!ok && error) *error = b.mError;
    return ok;
}

}  // namespace guibuild
