// Where a GL driver's time goes, draw by draw: a library preloaded into a
// program (LD_PRELOAD) that finishes the GL work before and after every
// draw, clear, image copy, blit, upload and read-back the program makes and
// adds the time between to the call's row: draws by fragment program (the
// entry function the program's main calls), viewport, colour target and the
// blend, depth, stencil and scissor switches, with the samples they wrote
// (an occlusion query around each); the rest by kind and size. Each draw
// finished on its own costs the driver a scene of its own, so the small
// draws' rows run high; the large passes' rows are what they cost.
//
// With GL_PROFILE_UNCHANGED set, each draw's colour target (the first,
// single-sampled, inside the viewport) is read before and after it, and a
// draw that left every texel as it was counts in its row's "unchanged":
// a pass whose every call is unchanged does not change the picture (unless
// it writes only depth or stencil, or a later colour target, or its target
// still held the same picture from the frame before). Their samples follow,
// and GL_PROFILE_UNCHANGED_LOG names a file that gets a line for each of
// them (samples, blend factors, colour mask, scissor). Slow: for a few
// frames of a screen.
//
// With GL_PROFILE_SEQUENCE=N, the calls of window N are also written in the
// order they were made, one a line with their time (a draw's with its
// samples and vertices, and "unchanged" where compared so), with the
// texture binds between them, to <GL_PROFILE_OUT>.<N>.seq.txt: which pass
// feeds which, and which cleared target nothing draws into or reads.
//
// The rows of every GL_PROFILE_FLUSHES (default 60) calls of glFlush (the
// GL back end flushes once per present of a headless swap chain: a
// two-display frame is two) go to <GL_PROFILE_OUT>.<window>.txt, largest
// first; with GL_PROFILE_SOURCES set, each program's GLSL to
// <GL_PROFILE_OUT>.prog<name>.glsl at the end of the first window it was
// linked in. For example, the satellite's cockpits on llvmpipe held to one
// core:
//
//   export QEL_BENCH_CORE=5 QEL_BENCH_SCREEN_FRAMES=60 GL_PROFILE_OUT=/tmp/draws
//   LD_PRELOAD=build/default/bench/profile/libgl_draw_profile.so
//       build/default/bench/bench_satellite_frame --benchmark_filter=linked/gl
//
// The GL calls come from the GL back end's own thread, one context: the
// tables are that thread's alone.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Row {
    double seconds = 0.0;
    unsigned long long calls = 0, samples = 0, vertices = 0;
    unsigned long long unchanged = 0, compared = 0, unchangedSamples = 0;
};

struct Profile {
    std::map<GLuint, std::string> shaderText, programText;
    // The programs whose text has been written (GL_PROFILE_SOURCES).
    std::set<GLuint> written;
    // The texture each texture view views.
    std::map<GLuint, GLuint> viewed;
    GLuint fragment = 0, vertex = 0;
    std::map<std::string, Row> rows;
    unsigned long long flushes = 0;
    int window = 0;
    GLuint query = 0;
    double windowStart = 0.0;
    FILE* sequence = nullptr;
};

// The window whose calls are written in order, or -1.
int sequenceWindow() {
    static const int n = [] {
        const char* text = getenv("GL_PROFILE_SEQUENCE");
        return text ? atoi(text) : -1;
    }();
    return n;
}

Profile& profile();

FILE* sequenceFile() {
    Profile& p = profile();
    if (p.window != sequenceWindow()) return nullptr;
    if (!p.sequence) {
        const char* out = getenv("GL_PROFILE_OUT");
        char suffix[40];
        snprintf(suffix, sizeof suffix, ".%03d.seq.txt", p.window);
        p.sequence = fopen(((out ? out : "/tmp/gl_draw_profile") + std::string(suffix)).c_str(), "w");
    }
    return p.sequence;
}

Profile& profile() {
    static Profile p;
    return p;
}

// The entry function the program's main calls ("PSModel#12"), else its name.
std::string programName(GLuint program) {
    const auto it = profile().programText.find(program);
    const std::string fallback = "program" + std::to_string(program);
    if (it == profile().programText.end()) return fallback;
    const std::string& text = it->second;
    const size_t main = text.find("void main");
    size_t at = std::string::npos;
    for (const char* prefix : {"PS", "VS", "GS", "CS"}) {
        if (main == std::string::npos) break;
        at = text.find(prefix, main);
        if (at != std::string::npos) break;
    }
    if (at == std::string::npos) return fallback;
    size_t end = at;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    return text.substr(at, end - at) + "#" + std::to_string(program);
}

void writeWindow() {
    Profile& p = profile();
    const char* out = getenv("GL_PROFILE_OUT");
    const std::string base = out ? out : "/tmp/gl_draw_profile";
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%03d.txt", p.window);
    if (FILE* f = fopen((base + suffix).c_str(), "w")) {
        std::vector<std::pair<std::string, Row>> rows(p.rows.begin(), p.rows.end());
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
        double timed = 0.0;
        for (const auto& r : rows) timed += r.second.seconds;
        fprintf(f, "window %d: %llu flushes, %.3f s, %.3f s in the calls below\n", p.window, p.flushes,
                seconds() - p.windowStart, timed);
        const bool compared = getenv("GL_PROFILE_UNCHANGED") != nullptr;
        for (const auto& r : rows) {
            char unchanged[96] = "";
            if (compared && r.second.compared)
                snprintf(unchanged, sizeof unchanged, " %6llu/%-6llu unchanged %11llu", r.second.unchanged,
                         r.second.compared, r.second.unchangedSamples);
            fprintf(f, "%10.3f ms %8llu calls %14llu samples %10llu vertices%s  %s\n", r.second.seconds * 1000.0,
                    r.second.calls, r.second.samples, r.second.vertices, unchanged, r.first.c_str());
        }
        fclose(f);
    }
    // Programs are linked when first drawn: each is written at the end of
    // the first window it was linked in.
    if (getenv("GL_PROFILE_SOURCES"))
        for (const auto& [program, text] : p.programText)
            if (p.written.insert(program).second)
                if (FILE* g = fopen((base + ".prog" + std::to_string(program) + ".glsl").c_str(), "w")) {
                    fputs(text.c_str(), g);
                    fclose(g);
                }
}

std::vector<float> targetTexels();

// The call finished on its own and timed; a draw's samples counted unless
// the program has a query of its own running.
template <class Call>
void timed(const std::string& row, unsigned long long vertices, bool draw, Call call) {
    static const auto finish = next<void (*)()>("glFinish");
    Profile& p = profile();
    finish();
    static const bool compare = getenv("GL_PROFILE_UNCHANGED") != nullptr;
    std::vector<float> before;
    if (draw && compare) before = targetTexels();
    GLint running = 0;
    if (draw) {
        glGetQueryiv(GL_SAMPLES_PASSED, GL_CURRENT_QUERY, &running);
        // A program that makes a context anew leaves the last one's name.
        if (!p.query || !glIsQuery(p.query)) glCreateQueries(GL_SAMPLES_PASSED, 1, &p.query);
        if (!running) glBeginQuery(GL_SAMPLES_PASSED, p.query);
    }
    const double begin = seconds();
    call();
    if (draw && !running) glEndQuery(GL_SAMPLES_PASSED);
    finish();
    const double end = seconds();
    Row& r = p.rows[row];
    r.seconds += end - begin;
    ++r.calls;
    r.vertices += vertices;
    GLuint64 drawSamples = 0;
    if (draw && !running) {
        glGetQueryObjectui64v(p.query, GL_QUERY_RESULT, &drawSamples);
        r.samples += drawSamples;
    }
    bool same = false;
    if (!before.empty()) {
        ++r.compared;
        same = targetTexels() == before;
        if (same) {
            ++r.unchanged;
            GLuint64 n = 0;
            if (!running) glGetQueryObjectui64v(p.query, GL_QUERY_RESULT, &n);
            r.unchangedSamples += n;
            if (const char* log = getenv("GL_PROFILE_UNCHANGED_LOG"))
                if (FILE* f = fopen(log, "a")) {
                    GLint src = 0, dst = 0, scissor[4] = {};
                    GLboolean mask[4] = {};
                    glGetIntegeri_v(GL_BLEND_SRC_RGB, 0, &src);
                    glGetIntegeri_v(GL_BLEND_DST_RGB, 0, &dst);
                    glGetBooleani_v(GL_COLOR_WRITEMASK, 0, mask);
                    glGetIntegerv(GL_SCISSOR_BOX, scissor);
                    fprintf(f,
                            "window %d: %llu samples, %llu vertices, blend 0x%x 0x%x, mask %d%d%d%d, scissor %d %d %d "
                            "%d: %s\n",
                            p.window, static_cast<unsigned long long>(n), vertices, static_cast<unsigned>(src),
                            static_cast<unsigned>(dst), mask[0], mask[1], mask[2], mask[3], scissor[0], scissor[1],
                            scissor[2], scissor[3], row.c_str());
                    fclose(f);
                }
        }
    }
    if (FILE* f = sequenceFile()) {
        if (draw)
            fprintf(f, "%9.3f ms %9llu samples %6llu vertices%s  %s\n", (end - begin) * 1000.0,
                    static_cast<unsigned long long>(drawSamples), vertices, same ? " unchanged" : "", row.c_str());
        else
            fprintf(f, "%9.3f ms%s  %s\n", (end - begin) * 1000.0, same ? " unchanged" : "", row.c_str());
    }
}

// The texels of the draw's first colour target inside the viewport, as
// floats; empty where there is none to read (the default framebuffer, a
// multisampled or depth-only target).
std::vector<float> targetTexels() {
    static const auto read = next<decltype(&glGetTextureSubImage)>("glGetTextureSubImage");
    GLint framebuffer = 0, type = 0, texture = 0, level = 0, samples = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (!framebuffer) return {};
    const auto fb = static_cast<GLuint>(framebuffer);
    glGetNamedFramebufferAttachmentParameteriv(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE) return {};
    glGetNamedFramebufferAttachmentParameteriv(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &texture);
    glGetNamedFramebufferAttachmentParameteriv(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL,
                                               &level);
    glGetTextureParameteriv(static_cast<GLuint>(texture), GL_TEXTURE_TARGET, &type);
    if (type != GL_TEXTURE_2D) return {};
    glGetTextureLevelParameteriv(static_cast<GLuint>(texture), level, GL_TEXTURE_SAMPLES, &samples);
    GLint width = 0, height = 0, viewport[4] = {};
    glGetTextureLevelParameteriv(static_cast<GLuint>(texture), level, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(static_cast<GLuint>(texture), level, GL_TEXTURE_HEIGHT, &height);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLint x0 = std::max(0, viewport[0]), y0 = std::max(0, viewport[1]);
    const GLint x1 = std::min(width, viewport[0] + viewport[2]), y1 = std::min(height, viewport[1] + viewport[3]);
    if (samples > 1 || x1 <= x0 || y1 <= y0) return {};
    std::vector<float> texels(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4);
    read(static_cast<GLuint>(texture), level, x0, y0, 0, x1 - x0, y1 - y0, 1, GL_RGBA, GL_FLOAT,
         static_cast<GLsizei>(texels.size() * sizeof(float)), texels.data());
    return texels;
}

std::string drawRow() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint framebuffer = 0, texture = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer)
        glGetNamedFramebufferAttachmentParameteriv(static_cast<GLuint>(framebuffer), GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    char text[256];
    snprintf(text, sizeof text, "draw %s %dx%d target %d%s%s%s%s (%s)", programName(profile().fragment).c_str(),
             viewport[2], viewport[3], texture, glIsEnabledi(GL_BLEND, 0) ? " blend" : "",
             glIsEnabled(GL_DEPTH_TEST) ? " depth" : "", glIsEnabled(GL_STENCIL_TEST) ? " stencil" : "",
             glIsEnabled(GL_SCISSOR_TEST) ? " scissor" : "", programName(profile().vertex).c_str());
    return text;
}

std::string targetRow(const char* what, GLuint framebuffer) {
    GLint type = 0, texture = 0, width = 0, height = 0, format = 0;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                               &type);
    if (type == GL_TEXTURE) {
        glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
        glGetTextureLevelParameteriv(static_cast<GLuint>(texture), 0, GL_TEXTURE_WIDTH, &width);
        glGetTextureLevelParameteriv(static_cast<GLuint>(texture), 0, GL_TEXTURE_HEIGHT, &height);
        glGetTextureLevelParameteriv(static_cast<GLuint>(texture), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    }
    char text[160];
    snprintf(text, sizeof text, "%s target %d %dx%d format 0x%x", what, texture, width, height,
             static_cast<unsigned>(format));
    return text;
}

std::string sizeRow(const char* what, GLsizei w, GLsizei h, GLsizei d = 1) {
    char text[96];
    snprintf(text, sizeof text, "%s %dx%dx%d", what, w, h, d);
    return text;
}

}  // namespace

extern "C" {

void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    static const auto call = next<decltype(&glShaderSource)>("glShaderSource");
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(strings[i], static_cast<size_t>(lengths[i])) : strings[i];
    profile().shaderText[shader] = text;
    call(shader, count, strings, lengths);
}

void glAttachShader(GLuint program, GLuint shader) {
    static const auto call = next<decltype(&glAttachShader)>("glAttachShader");
    profile().programText[program] = profile().shaderText[shader];
    call(program, shader);
}

void glUseProgramStages(GLuint pipeline, GLbitfield stages, GLuint program) {
    static const auto call = next<decltype(&glUseProgramStages)>("glUseProgramStages");
    if (stages & GL_FRAGMENT_SHADER_BIT) profile().fragment = program;
    if (stages & GL_VERTEX_SHADER_BIT) profile().vertex = program;
    call(pipeline, stages, program);
}

void glDrawArraysInstancedBaseInstance(GLenum mode, GLint first, GLsizei count, GLsizei instances, GLuint base) {
    static const auto call = next<decltype(&glDrawArraysInstancedBaseInstance)>("glDrawArraysInstancedBaseInstance");
    timed(drawRow(), static_cast<unsigned long long>(count) * static_cast<unsigned long long>(instances), true,
          [&] { call(mode, first, count, instances, base); });
}

void glDrawElementsInstancedBaseVertexBaseInstance(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                   GLsizei instances, GLint baseVertex, GLuint base) {
    static const auto call =
        next<decltype(&glDrawElementsInstancedBaseVertexBaseInstance)>("glDrawElementsInstancedBaseVertexBaseInstance");
    timed(drawRow(), static_cast<unsigned long long>(count) * static_cast<unsigned long long>(instances), true,
          [&] { call(mode, count, type, indices, instances, baseVertex, base); });
}

void glClearNamedFramebufferfv(GLuint framebuffer, GLenum buffer, GLint drawBuffer, const GLfloat* value) {
    static const auto call = next<decltype(&glClearNamedFramebufferfv)>("glClearNamedFramebufferfv");
    timed(targetRow(buffer == GL_COLOR ? "clear colour" : "clear depth", framebuffer), 0, false,
          [&] { call(framebuffer, buffer, drawBuffer, value); });
}

void glClearNamedFramebufferfi(GLuint framebuffer, GLenum buffer, GLint drawBuffer, GLfloat depth, GLint stencil) {
    static const auto call = next<decltype(&glClearNamedFramebufferfi)>("glClearNamedFramebufferfi");
    timed(targetRow("clear depth and stencil", framebuffer), 0, false,
          [&] { call(framebuffer, buffer, drawBuffer, depth, stencil); });
}

void glClearNamedFramebufferiv(GLuint framebuffer, GLenum buffer, GLint drawBuffer, const GLint* value) {
    static const auto call = next<decltype(&glClearNamedFramebufferiv)>("glClearNamedFramebufferiv");
    timed(targetRow("clear (integer)", framebuffer), 0, false, [&] { call(framebuffer, buffer, drawBuffer, value); });
}

void glClearNamedFramebufferuiv(GLuint framebuffer, GLenum buffer, GLint drawBuffer, const GLuint* value) {
    static const auto call = next<decltype(&glClearNamedFramebufferuiv)>("glClearNamedFramebufferuiv");
    timed(targetRow("clear (unsigned)", framebuffer), 0, false, [&] { call(framebuffer, buffer, drawBuffer, value); });
}

void glCopyImageSubData(GLuint src, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dst,
                        GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei w, GLsizei h,
                        GLsizei d) {
    static const auto call = next<decltype(&glCopyImageSubData)>("glCopyImageSubData");
    GLint format = 0;
    glGetTextureLevelParameteriv(src, srcLevel, GL_TEXTURE_INTERNAL_FORMAT, &format);
    char what[48];
    snprintf(what, sizeof what, "image copy, format 0x%x,", static_cast<unsigned>(format));
    timed(sizeRow(what, w, h, d), 0, false, [&] {
        call(src, srcTarget, srcLevel, srcX, srcY, srcZ, dst, dstTarget, dstLevel, dstX, dstY, dstZ, w, h, d);
    });
}

void glBlitNamedFramebuffer(GLuint read, GLuint draw, GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0,
                            GLint dx1, GLint dy1, GLbitfield mask, GLenum filter) {
    static const auto call = next<decltype(&glBlitNamedFramebuffer)>("glBlitNamedFramebuffer");
    timed(sizeRow("blit", x1 - x0, y1 - y0), 0, false,
          [&] { call(read, draw, x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter); });
}

void glTextureSubImage2D(GLuint texture, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                         GLenum type, const void* pixels) {
    static const auto call = next<decltype(&glTextureSubImage2D)>("glTextureSubImage2D");
    timed(sizeRow("upload", w, h), 0, false, [&] { call(texture, level, x, y, w, h, format, type, pixels); });
}

void glGetTextureSubImage(GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d,
                          GLenum format, GLenum type, GLsizei size, void* pixels) {
    static const auto call = next<decltype(&glGetTextureSubImage)>("glGetTextureSubImage");
    timed(sizeRow("read-back", w, h, d), 0, false,
          [&] { call(texture, level, x, y, z, w, h, d, format, type, size, pixels); });
}

// Texture binds go to the sequence alone ("bind unit U texture T", T 0 for
// none, a view given as the texture it views): with the clears' and draws'
// targets, which target a pass reads.
void glTextureView(GLuint view, GLenum target, GLuint original, GLenum format, GLuint minLevel, GLuint levels,
                   GLuint minLayer, GLuint layers) {
    static const auto call = next<decltype(&glTextureView)>("glTextureView");
    profile().viewed[view] = original;
    call(view, target, original, format, minLevel, levels, minLayer, layers);
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
    static const auto call = next<decltype(&glDeleteTextures)>("glDeleteTextures");
    for (GLsizei i = 0; i < n; ++i) profile().viewed.erase(textures[i]);
    call(n, textures);
}

void glBindTextureUnit(GLuint unit, GLuint texture) {
    static const auto call = next<decltype(&glBindTextureUnit)>("glBindTextureUnit");
    if (FILE* f = sequenceFile()) {
        const auto it = profile().viewed.find(texture);
        fprintf(f, "bind unit %u texture %u\n", unit, it == profile().viewed.end() ? texture : it->second);
    }
    call(unit, texture);
}

void glFlush() {
    static const auto call = next<decltype(&glFlush)>("glFlush");
    static const long every = [] {
        const char* text = getenv("GL_PROFILE_FLUSHES");
        const long n = text ? atol(text) : 0;
        return n > 0 ? n : 60;
    }();
    call();
    Profile& p = profile();
    if (FILE* f = sequenceFile()) fprintf(f, "flush %llu\n", p.flushes + 1);
    if (p.windowStart == 0.0) p.windowStart = seconds();
    if (static_cast<long>(++p.flushes) < every) return;
    writeWindow();
    if (p.sequence) {
        fclose(p.sequence);
        p.sequence = nullptr;
    }
    p.rows.clear();
    p.flushes = 0;
    ++p.window;
    p.windowStart = seconds();
}

}  // extern "C"
