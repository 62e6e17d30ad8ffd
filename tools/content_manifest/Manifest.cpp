/*
 * Finds the resource paths written as string literals in source text, pairs each with the class it
 * is requested as, and checks that a content folder can supply it. parseRules comes first, because
 * gatherSource uses the rules to recognise calls, pick classes and skip paths. The requests can
 * then go through text with formatManifest and parseManifest. On the other side, Provided collects
 * archive members and loose files from scanFolder, and check compares the two with a list of known
 * gaps. Functions report bad input through strings and a bool result, and a bad literal or archive
 * does not stop the rest from being read.
 */
#include "tools/content_manifest/Manifest.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/VxCrc.h"
#include "engine/core/VxDTI.h"
#include "engine/core/cResource.h"

namespace manifest {

namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so a char above 127 must pass
    // through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A literal's unescaped text reads as a resource path: words of letters,
// digits, '_', '.' and conversions, joined by single backslashes.
bool looksLikePath(const std::string& s) {
    // At least one inner backslash is required, so a plain word such as "door" is never taken for
    // a path, and neither is text that starts or ends with a backslash.
    if (s.empty() || s.front() == '\\' || s.back() == '\\' || s.find('\\') == std::string::npos) return false;
    char prev = 0;
    for (char c : s) {
        if (c == '\\' && prev == '\\') return false;
        if (c != '\\' && !isWordChar(c) && c != '.' && c != '%') return false;
        prev = c;
    }
    // The first character must be a letter, so a format that opens with its conversion, like
    // "%s\\door", is not gathered.
    return std::isalpha(static_cast<unsigned char>(s.front())) != 0;
}

// The offsets count in the source and in the blanked code alike, because blanking keeps the
// length. Everything that mixes literals with code searches depends on that.
struct Literal {
    size_t begin;  // offset of the opening quote
    size_t end;  // offset after the closing quote
    std::string text;
    u32 line;
};

// The string literals of a source, with comments and character literals
// passed over. `code` gets the text with comments and literals blanked, so
// that searches for names and punctuation see only code.
std::vector<Literal> literals(const std::string& src, std::string* code) {
    std::vector<Literal> out;
    *code = src;
    u32 line = 1;
    for (size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '\n') ++line;
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') (*code)[i++] = ' ';
            // The loop above stopped on the newline. Stepping back lets the for loop land on it
            // again and count the line.
            --i;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            (*code)[i] = ' ';
            for (++i; i < src.size() && !(src[i] == '*' && i + 1 < src.size() && src[i + 1] == '/'); ++i) {
                if (src[i] == '\n') ++line;
                (*code)[i] = ' ';
            }
            // Here i is on the '*', and the loop condition has already shown that a '/' follows,
            // so i + 1 is in range.
            if (i < src.size()) (*code)[i] = (*code)[i + 1] = ' ', ++i;
        } else if (c == '\'' && !(i > 0 && isWordChar(src[i - 1]))) {  // not a digit separator
            // Character literals are skipped so that a quote inside one, as in '"', does not open
            // a string. The escape step keeps '\'' from ending at its second quote.
            for (++i; i < src.size() && src[i] != '\''; ++i) {
                if (src[i] == '\\') (*code)[i++] = ' ';
                (*code)[i] = ' ';
            }
        } else if (c == '"') {
            Literal lit{i, i, {}, line};
            // A newline also ends the literal, so an unclosed quote cannot swallow the rest of the
            // source. The quotes themselves stay in the code; only the text between them is
            // blanked.
            for (++i; i < src.size() && src[i] != '"' && src[i] != '\n'; ++i) {
                char ch = src[i];
                if (ch == '\\' && i + 1 < src.size()) {
                    (*code)[i] = ' ';
                    ch = src[++i];
                    // An escaped backslash becomes one backslash and \n a real newline, which
                    // looksLikePath then refuses. Other escapes just lose their backslash: \t
                    // gives the letter t.
                    if (ch == 'n') ch = '\n';
                }
                lit.text += ch;
                (*code)[i] = ' ';
            }
            lit.end = i + 1;
            out.push_back(lit);
        }
    }
    return out;
}

// The statement around an offset: from after the previous ';', '{' or '}'
// to the next ';' (braces of an initialiser are not statement ends when the
// literal stands inside them: the caller asks for the declaration then).
std::pair<size_t, size_t> statementAt(const std::string& code, size_t at) {
    // Both searches stop at braces too. For a literal inside "{ ... }" the range is only the text
    // between the nearest braces, which seldom names a class, so gatherSource falls back on
    // declarationName.
    size_t b = code.find_last_of(";{}", at);
    b = b == std::string::npos ? 0 : b + 1;
    size_t e = code.find_first_of(";{}", at);
    return {b, e == std::string::npos ? code.size() : e};
}

// For an offset inside an initialiser "NAME ... = { ... }" or a constant
// "NAME = ...;", the declaration's name; empty otherwise.
std::string declarationName(const std::string& code, size_t at) {
    size_t i = at;
    // Counts groups that were closed before the offset and are being crossed backwards. A '{' met
    // at depth 0 is therefore one that really holds the offset.
    int depth = 0;
    // Out of the braces that hold the offset.
    while (i > 0) {
        --i;
        if (code[i] == '}') ++depth;
        if (code[i] == '{') {
            if (depth == 0) {
                size_t j = i;
                while (j > 0 && std::isspace(static_cast<unsigned char>(code[j - 1]))) --j;
                // The '=' before the brace marks the outermost initialiser, and i is left on it
                // for the name search below.
                if (j > 0 && code[j - 1] == '=') {
                    i = j - 1;
                    break;
                }
                // In "kT[2][2] = {{"a\\b", "a\\c"}, {"a\\d", "a\\e"}}" the inner brace follows ','
                // or '{', so the walk goes on outwards until it meets the brace after '='.
                if (j > 0 && (code[j - 1] == ',' || code[j - 1] == '{')) continue;  // a nested group
                return {};
            }
            --depth;
        }
        // A literal inside a call or after a statement's end is no initialiser.
        if (depth == 0 && (code[i] == ';' || code[i] == '(' || code[i] == ')')) return {};
        // The plain constant, NAME = "...", with no brace in between.
        if (depth == 0 && code[i] == '=') break;
    }
    if (i == 0 || code[i] != '=') return {};
    // Back over "[...]" dimensions and spaces to the name.
    size_t j = i;
    // Each round drops one "[...]", so "kNames[2][3] =" ends with j just after "kNames".
    for (;;) {
        while (j > 0 && std::isspace(static_cast<unsigned char>(code[j - 1]))) --j;
        if (j > 0 && code[j - 1] == ']') {
            while (j > 0 && code[j - 1] != '[') --j;
            if (j > 0) --j;
            continue;
        }
        break;
    }
    size_t e = j;
    while (j > 0 && isWordChar(code[j - 1])) --j;
    return e > j ? code.substr(j, e - j) : std::string();
}

// Whether `word` stands at `at` as a whole word.
bool wordAt(const std::string& code, size_t at, const std::string& word) {
    // Callers pass an offset inside the code; compare would throw for one past its end.
    if (code.compare(at, word.size(), word) != 0) return false;
    if (at > 0 && isWordChar(code[at - 1])) return false;
    const size_t e = at + word.size();
    return e >= code.size() || !isWordChar(code[e]);
}

// The classes a stretch of code names for a request, with their offsets:
// "&rX::DTI" / "rX::DTI", "qelLookUp<rX>" and the calls of the call rules.
std::vector<std::pair<size_t, std::string>> classesIn(const std::string& code, size_t b, size_t e, const Rules& rules) {
    std::vector<std::pair<size_t, std::string>> out;
    for (size_t i = b; i < e; ++i) {
        // Only a whole word of 'r' and a capital counts as a class name. The check on the
        // character before also keeps the scan from matching in the middle of a longer name.
        if (code[i] == 'r' && (i == 0 || !isWordChar(code[i - 1])) && i + 1 < e &&
            std::isupper(static_cast<unsigned char>(code[i + 1]))) {
            size_t j = i;
            while (j < e && isWordChar(code[j])) ++j;
            const std::string name = code.substr(i, j - i);
            if (code.compare(j, 5, "::DTI") == 0 ||
                (i >= 10 && code.compare(i - 10, 10, "qelLookUp<") == 0 && j < e && code[j] == '>'))
                out.emplace_back(i, name);
        }
        // A call rule reports the class from the rule at the offset of the call's name. As i only
        // grows, the results are in offset order, which gatherSource needs to find the nearest
        // one.
        for (const auto& call : rules.mCalls)
            if (wordAt(code, i, call.first)) out.emplace_back(i, call.second);
    }
    return out;
}

// The string literals of a table initialiser "NAME ... = { ... }".
std::vector<std::string> tableStrings(const std::string& code, const std::vector<Literal>& lits,
                                      const std::string& name) {
    // Goes through each place the name stands until one is followed by "= {". A use such as
    // "kNames[c])" fails at the '=' test, and "kNames[c] = x" at the brace test.
    for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
        if (!wordAt(code, at, name)) continue;
        size_t i = at + name.size();
        while (i < code.size() &&
               (std::isspace(static_cast<unsigned char>(code[i])) || code[i] == '[' || code[i] == ']' ||
                isWordChar(code[i])))
            ++i;
        if (i >= code.size() || code[i] != '=') continue;
        size_t open = code.find_first_not_of(" \t\n", i + 1);
        if (open == std::string::npos || code[open] != '{') continue;
        int depth = 0;
        size_t close = open;
        for (; close < code.size(); ++close) {
            if (code[close] == '{') ++depth;
            if (code[close] == '}' && --depth == 0) break;
        }
        std::vector<std::string> out;
        // Literals are picked by offset, not read from the code, where their text is blank. Nested
        // groups come out as one flat list in source order.
        for (const Literal& l : lits)
            if (l.begin > open && l.end <= close) out.push_back(l.text);
        return out;
    }
    return {};
}

// The arguments after the format literal of the call that holds it, as
// code text split at the call's own commas.
std::vector<std::string> callArguments(const std::string& code, size_t afterLiteral) {
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    // A ')' before a comma means the literal was the last argument, and the result is empty.
    size_t i = afterLiteral;
    while (i < code.size() && code[i] != ',' && code[i] != ')') ++i;
    if (i >= code.size() || code[i] != ',') return out;
    for (++i; i < code.size(); ++i) {
        const char c = code[i];
        // Only commas outside inner brackets split: after the format, " kA[i], f(x, y))" gives "
        // kA[i]" and " f(x, y)". The spaces stay, and expand trims them.
        if ((c == ')' && depth == 0) || (c == ',' && depth == 0)) {
            out.push_back(cur);
            cur.clear();
            if (c == ')') break;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        cur += c;
    }
    return out;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

// The concrete paths of a format: each %s through the table its argument
// indexes ("kNames[c]"); arguments with the same text take the same entry.
bool expand(const std::string& format, const std::vector<std::string>& args, const std::string& code,
            const std::vector<Literal>& lits, std::vector<std::string>* out, std::string* why) {
    std::vector<std::string> argText;
    size_t pos = 0;
    // Holds the fixed text around the conversions, so it always has one entry more than argText.
    // The path is built as piece, value, piece, value, piece.
    std::vector<std::string> pieces{""};
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            pieces.back() += format[i];
            continue;
        }
        // A width is passed over, so "%2s" is treated as "%s". Whatever is not 's' after it, "%%"
        // included, is refused.
        size_t j = i + 1;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        if (j >= format.size() || format[j] != 's') {
            *why = "a numeric conversion in a path format has no range the gatherer can read";
            return false;
        }
        if (pos >= args.size()) {
            *why = "a path format has more conversions than arguments";
            return false;
        }
        argText.push_back(trim(args[pos++]));
        pieces.emplace_back();
        i = j;
    }
    // The distinct arguments, each with its table.
    std::vector<std::string> distinct;
    std::vector<std::vector<std::string>> tables;
    for (const std::string& a : argText) {
        // Repeated arguments share one table and one index. With two names in kA, a format given
        // kA[i] twice yields 2 paths, not 4.
        if (std::find(distinct.begin(), distinct.end(), a) != distinct.end()) continue;
        const std::string name = a.substr(0, a.find('['));
        std::vector<std::string> t = tableStrings(code, lits, trim(name));
        // Refusing an empty table also protects the loop below, which reads entry 0 of each table
        // before it tests a size. Nothing has been added to out by this point.
        if (t.empty()) {
            *why = "the argument '" + a + "' of a path format is no table of strings in this file";
            return false;
        }
        distinct.push_back(a);
        tables.push_back(t);
    }
    std::vector<size_t> index(distinct.size(), 0);
    for (;;) {
        std::string path = pieces[0];
        for (size_t k = 0; k < argText.size(); ++k) {
            const size_t d =
                static_cast<size_t>(std::find(distinct.begin(), distinct.end(), argText[k]) - distinct.begin());
            path += tables[d][index[d]] + pieces[k + 1];
        }
        out->push_back(path);
        // Counts like an odometer with the first table turning fastest. Tables of 2 and 3 entries
        // give (0,0), (1,0), (0,1), (1,1), (0,2), (1,2); then each index wraps, d reaches the end
        // and the loop stops after 6 paths.
        size_t d = 0;
        while (d < index.size() && ++index[d] == tables[d].size()) index[d++] = 0;
        if (d == index.size()) break;
    }
    return true;
}

}  // namespace

// Adds to whatever the rules already hold. On a bad line it stops with name and line number in the
// error, and the rules read before that line stay in place.
bool parseRules(const std::string& text, const std::string& name, Rules* rules, std::string* error) {
    std::istringstream in(text);
    std::string line;
    u32 number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream f(line);
        std::string word, a, b, extra;
        if (!(f >> word)) continue;
        // Words that are missing stay empty, and extra catches a fourth word, so the tests below
        // can tell too few from too many.
        f >> a >> b >> extra;
        const bool two = !a.empty() && !b.empty() && extra.empty();
        if (word == "fragment" && two) {
            rules->mFragments.emplace_back(a, b);
        } else if (word == "path" && two) {
            // A later path rule for the same path replaces the earlier one, while fragments are
            // kept in order and the first match wins.
            rules->mPaths[a] = b;
        } else if (word == "call" && two) {
            rules->mCalls.emplace_back(a, b);
        } else if (word == "ignore" && !a.empty() && b.empty()) {
            rules->mIgnored.insert(a);
        } else if (word == "archived" && !a.empty() && b.empty()) {
            rules->mArchivedFiles.push_back(a);
        } else {
            *error = name + ":" + std::to_string(number) +
                ": not a rule (fragment F CLASS, path P CLASS, call NAME CLASS, ignore P, archived F)";
            return false;
        }
    }
    return true;
}

void gatherSource(const std::string& text, const std::string& name, const Rules& rules, std::vector<Request>* out,
                  std::vector<std::string>* errors) {
    std::string code;
    const std::vector<Literal> lits = literals(text, &code);
    // The name is compared with forward slashes, so archived rules should be written with '/'.
    // They match anywhere in the name.
    std::string file = name;
    for (char& c : file)
        if (c == '\\') c = '/';
    bool archived = false;
    for (const std::string& f : rules.mArchivedFiles) archived = archived || file.find(f) != std::string::npos;
    for (const Literal& lit : lits) {
        // Ignore rules are compared with the literal as written, before expansion: to skip a
        // format, the rule must hold the format itself, with its "%s" and single backslashes.
        if (!looksLikePath(lit.text) || rules.mIgnored.count(lit.text)) continue;
        const std::string where = name + ":" + std::to_string(lit.line);
        std::vector<std::string> paths;
        if (lit.text.find('%') != std::string::npos) {
            std::string why;
            if (!expand(lit.text, callArguments(code, lit.end), code, lits, &paths, &why)) {
                errors->push_back(where + ": " + lit.text + ": " + why);
                continue;
            }
        } else {
            paths.push_back(lit.text);
        }
        // The class the code names around the literal.
        std::string context;
        const auto [b, e] = statementAt(code, lit.begin);
        auto found = classesIn(code, b, e, rules);
        std::string nearest;
        // The list is in offset order, so the last class before the literal wins. If there is none
        // before it, the first one after it is taken.
        for (const auto& c : found)
            if (c.first < lit.begin) nearest = c.second;
        if (nearest.empty() && !found.empty()) nearest = found.front().second;
        context = nearest;
        if (context.empty()) {
            // A named constant or table: the statements that use the name.
            const std::string decl = declarationName(code, lit.begin);
            std::set<std::string> used;
            if (!decl.empty()) {
                for (size_t at = code.find(decl); at != std::string::npos; at = code.find(decl, at + 1)) {
                    if (!wordAt(code, at, decl)) continue;
                    const auto [ub, ue] = statementAt(code, at);
                    // Passes over the statement that holds the literal itself, which has already
                    // been searched without result.
                    if (ub <= lit.begin && lit.begin <= ue) continue;
                    for (const auto& c : classesIn(code, ub, ue, rules)) used.insert(c.second);
                }
            }
            // A constant used with two different classes is ambiguous and gets no class here. A
            // path or fragment rule then has to decide, or the path is reported.
            if (used.size() == 1) context = *used.begin();
        }
        for (const std::string& path : paths) {
            std::string cls;
            auto exact = rules.mPaths.find(path);
            // The order of strength is exact path rule, first matching fragment, then the class
            // from the code. Rules can thus correct what the statement suggests, and each expanded
            // path is decided by itself.
            if (exact != rules.mPaths.end()) cls = exact->second;
            for (const auto& f : rules.mFragments) {
                if (!cls.empty()) break;
                if (path.find(f.first) != std::string::npos) cls = f.second;
            }
            if (cls.empty()) cls = context;
            if (cls.empty()) {
                errors->push_back(where + ": " + path + ": no rule and no statement names its class");
                continue;
            }
            out->push_back({cls, path, where, archived});
        }
    }
}

std::string formatManifest(const std::vector<Request>& requests) {
    std::map<std::pair<std::string, std::string>, std::pair<std::string, bool>> sorted;
    for (const Request& r : requests) {
        // emplace leaves an existing entry alone, so a pair requested several times keeps its
        // first place but becomes archived if one of its requests is.
        auto [it, added] = sorted.emplace(std::make_pair(r.mClass, r.mPath), std::make_pair(r.mWhere, r.mArchived));
        if (!added) it->second.second = it->second.second || r.mArchived;
    }
    std::string out;
    for (const auto& [key, where] : sorted)
        out += key.first + " " + key.second + " " + where.first + (where.second ? " archived" : "") + "\n";
    return out;
}

// Reads what formatManifest writes. Fields are split at white space, so a class, path or place
// must not contain any. Blank lines are skipped, and requests before a bad line remain in out.
bool parseManifest(const std::string& text, std::vector<Request>* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    u32 number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream f(line);
        Request r;
        std::string mark, extra;
        if (!(f >> r.mClass)) continue;
        const bool fields = static_cast<bool>(f >> r.mPath >> r.mWhere);
        if (fields && f >> mark) r.mArchived = mark == "archived";
        // A fourth word other than "archived" is an error, not a remark to pass over, and so is a
        // fifth word.
        if (!fields || (!mark.empty() && !r.mArchived) || (f >> extra)) {
            *error = "manifest line " + std::to_string(number) + " is not CLASS PATH WHERE [archived]";
            return false;
        }
        out->push_back(r);
    }
    return true;
}

namespace {

u32 classIdOf(const std::string& name) {
    const VxDTI* dti = VxDTI::findByName(name.c_str());
    // A class the program does not register still gets an id to look up among archive members: the
    // CRC of its name with the top bit cleared.
    return dti ? dti->getId() : (crc32Constexpr(name.c_str(), 0xFFFFFFFFu) & 0x7FFFFFFFu);
}

// The file extension of a resource class, or empty when the program does
// not know the class.
std::string extensionOf(const std::string& name) {
    // Empty answers are remembered too, so an unknown class is looked up once. The map is shared
    // by all calls without a lock.
    static std::map<std::string, std::string> known;
    auto it = known.find(name);
    if (it != known.end()) return it->second;
    std::string ext;
    const VxDTI* dti = VxDTI::findByName(name.c_str());
    // The kind test must come before the static_cast below, which would be invalid for an object
    // of another class. The instance is made only to ask for its extension and is deleted here.
    if (dti && !dti->isAbstract() && dti->isKindOf(&cResource::DTI)) {
        if (VxObject* o = dti->newInstance()) {
            ext = static_cast<cResource*>(o)->getExtension();
            delete o;
        }
    }
    known[name] = ext;
    return ext;
}

// Reads little-endian whatever the host's byte order. The caller must make sure that at + 3 is
// inside the buffer.
u32 le32(const std::vector<u8>& b, size_t at) {
    return static_cast<u32>(b[at]) | (static_cast<u32>(b[at + 1]) << 8) | (static_cast<u32>(b[at + 2]) << 16) |
        (static_cast<u32>(b[at + 3]) << 24);
}

}  // namespace

bool Provided::addArchive(const std::vector<u8>& bytes) {
    if (bytes.size() < 8 || le32(bytes, 0) != 0x00435241) return false;
    const u32 count = static_cast<u32>(bytes[6]) | (static_cast<u32>(bytes[7]) << 8);
    // An 8-byte header is followed by 80 bytes per member, so 2 members need at least 168 bytes.
    // Checking the whole table here keeps the reads below in range, and a refused archive adds no
    // members.
    if (8 + static_cast<size_t>(count) * 80 > bytes.size()) return false;
    for (u32 i = 0; i < count; ++i) {
        const size_t at = 8 + static_cast<size_t>(i) * 80;
        std::string path;
        // A path that fills all 64 bytes has no terminator, hence the bound. The member's type id
        // follows directly, at offset 64.
        for (size_t k = 0; k < 64 && bytes[at + k]; ++k) path += static_cast<char>(bytes[at + k]);
        mMembers.emplace(le32(bytes, at + 64), lower(path));
    }
    return true;
}

void Provided::addFile(const std::string& relative) {
    std::string p = relative;
    for (char& c : p)
        if (c == '/') c = '\\';
    const size_t dot = p.rfind('.');
    const size_t slash = p.rfind('\\');
    // Files without an extension are left out. The slash test keeps a dot in a folder name, as in
    // "v1.2/readme", from being taken for one.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    // "tex/Door.TEX" is stored under "tex\door" with the extension "tex". One path can hold
    // several extensions, and has picks among them.
    mFiles[lower(p.substr(0, dot))].insert(lower(p.substr(dot + 1)));
}

void Provided::scanFolder(const std::string& folder, std::vector<std::string>* errors,
                          const std::vector<std::string>& archivesLeftOut) {
    namespace fs = std::filesystem;
    // With an error code the iterator does not throw when a folder is missing or unreadable; the
    // walk ends and the message is added after the loop.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string rel = fs::relative(it->path(), folder).generic_string();
        if (it->path().extension() == ".arc") {
            bool leftOut = false;
            for (std::string out : archivesLeftOut) {
                // The added '/' makes the entry match whole folder names: "data/ab" leaves out
                // "data/ab/x.arc" but not "data/abc/x.arc". An empty entry is a prefix of
                // everything and leaves out all archives.
                if (!out.empty() && out.back() != '/') out += '/';
                leftOut = leftOut || rel.compare(0, out.size(), out) == 0;
            }
            if (leftOut) continue;
        }
        // An archive that is kept also counts as a loose file of its own, besides the members read
        // from it below.
        addFile(rel);
        if (it->path().extension() == ".arc") {
            std::ifstream in(it->path(), std::ios::binary);
            std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that could not be opened gives no bytes, fails the size test in addArchive
            // and is reported here as well.
            if (!addArchive(bytes)) errors->push_back(it->path().string() + ": not an archive the check reads");
        }
    }
    if (ec) errors->push_back(folder + ": " + ec.message());
}

bool Provided::has(const std::string& className, const std::string& path, bool memberOnly) const {
    const std::string p = lower(path);
    if (mMembers.count({classIdOf(className), p})) return true;
    // Archive-only requests stop here, so a loose file cannot satisfy them.
    if (memberOnly) return false;
    auto it = mFiles.find(p);
    if (it == mFiles.end()) return false;
    const std::string ext = extensionOf(className);
    // When the class's extension is unknown, a loose file with the right path is enough, whatever
    // its extension.
    return ext.empty() || it->second.count(lower(ext)) != 0;
}

bool check(const std::vector<Request>& requests, const Provided& provided, const std::string& missingList,
           std::vector<std::string>* problems, u32* providedCount, u32* listedCount) {
    std::set<std::pair<std::string, std::string>> listed;
    std::istringstream in(missingList);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream f(line);
        std::string cls, path;
        // Lines with fewer than two words are passed over silently, and words after the path are
        // ignored.
        if (f >> cls >> path) listed.emplace(cls, path);
    }
    std::set<std::pair<std::string, std::string>> requested;
    *providedCount = 0;
    *listedCount = 0;
    for (const Request& r : requests) {
        // Each pair is judged once, with the archived mark of its first request. Requests that
        // went through formatManifest already have the marks of repeats merged.
        if (!requested.emplace(r.mClass, r.mPath).second) continue;
        const bool has = provided.has(r.mClass, r.mPath, r.mArchived);
        const bool isListed = listed.count({r.mClass, r.mPath}) != 0;
        if (has) ++*providedCount;
        if (isListed) ++*listedCount;
        // A loose file that would have served an ordinary request is looked for again without
        // memberOnly, only to explain why an archived one still fails.
        if (!has && !isListed)
            problems->push_back("no content for " + r.mClass + " " + r.mPath +
                                (r.mArchived && provided.has(r.mClass, r.mPath)
                                     ? " in an archive: its code looks among the loaded archives only, and a loose "
                                       "file does not serve it"
                                     : "") +
                                " (requested at " + r.mWhere + ")");
        if (has && isListed) problems->push_back("now provided, take it off the list: " + r.mClass + " " + r.mPath);
    }
    // Keeps the list from going stale. Class and path must match the request exactly, case
    // included, although has ignores case in paths.
    for (const auto& l : listed)
        if (!requested.count(l)) problems->push_back("listed but no longer requested: " + l.first + " " + l.second);
    // Problems already in the vector also make the result false, so the caller should pass it
    // empty.
    return problems->empty();
}

}  // namespace manifest
