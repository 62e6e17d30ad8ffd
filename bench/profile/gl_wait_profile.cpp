// Where the GL thread waits for the driver: a library preloaded into a
// program on the GL back end (LD_PRELOAD) that times, without changing
// them, the calls in which a driver may wait for the draws queued before
// (image copies, read-backs, uploads, clears, finishes, fences, the swap)
// and the draws themselves, and every GL_WAIT_PROFILE_SWAPS (120) swaps
// of a window writes one table to GL_WAIT_PROFILE_OUT (stderr when unset):
// per frame (GL_WAIT_PROFILE_DISPLAYS swaps, 1) each call's count and
// milliseconds, the wall time and the GL thread's processor time (the
// first table holds the start-up). Image copies have a row per size; with
// GL_WAIT_PROFILE_SPLIT set, each is preceded by a glFinish timed in a row
// of its own: what the copy waited for, apart from the copy. For example,
// a satellite in a window:
//
//   export GL_WAIT_PROFILE_OUT=/tmp/waits.txt GL_WAIT_PROFILE_DISPLAYS=2
//   export LD_PRELOAD=build/default/bench/profile/libgl_wait_profile.so
//   QEL_WINDOW_FRAMES_PROGRAMS=st1 taskset -c 0-3 scripts/window_frames 90 20 5
//
// The GL calls come from the GL back end's own thread, one context.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/glcorearb.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <map>
#include <string>
#include <utility>

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

double nowMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Row {
    double ms = 0;
    double max = 0;
    long calls = 0;
};

struct Profile {
    std::map<std::string, Row> rows;
    std::map<std::pair<int, int>, Row> copies, copyWaits;
    double wallStart = 0, cpuStart = 0;
    long swaps = 0;
    long swapsPerTable = 120;
    long displays = 1;
    bool split = false;
    FILE* out = stderr;

    Profile() {
        if (const char* s = getenv("GL_WAIT_PROFILE_SWAPS")) swapsPerTable = atol(s) > 0 ? atol(s) : 120;
        if (const char* s = getenv("GL_WAIT_PROFILE_DISPLAYS")) displays = atol(s) > 0 ? atol(s) : 1;
        split = getenv("GL_WAIT_PROFILE_SPLIT") != nullptr;
        if (const char* s = getenv("GL_WAIT_PROFILE_OUT"))
            if (FILE* f = fopen(s, "a")) out = f;
        wallStart = nowMs(CLOCK_MONOTONIC);
        cpuStart = nowMs(CLOCK_THREAD_CPUTIME_ID);
    }

    static void add(Row& r, double ms) {
        r.ms += ms;
        r.calls += 1;
        if (ms > r.max) r.max = ms;
    }

    void write() {
        const double frames = static_cast<double>(swaps) / static_cast<double>(displays);
        const double wall = nowMs(CLOCK_MONOTONIC) - wallStart, cpu = nowMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        fprintf(out, "%ld swaps, %.0f frames: %.2f ms wall a frame, the GL thread %.2f ms of processor time a frame\n",
                swaps, frames, wall / frames, cpu / frames);
        fprintf(out, "%-48s %10s %10s %10s\n", "call", "a frame", "ms a frame", "longest");
        double sum = 0;
        auto line = [&](const std::string& name, const Row& r) {
            fprintf(out, "%-48s %10.2f %10.3f %10.3f\n", name.c_str(), static_cast<double>(r.calls) / frames,
                    r.ms / frames, r.max);
            sum += r.ms;
        };
        for (const auto& [name, r] : rows) line(name, r);
        for (const auto& [size, r] : copies)
            line("glCopyImageSubData " + std::to_string(size.first) + "x" + std::to_string(size.second), r);
        for (const auto& [size, r] : copyWaits)
            line("  wait before copy " + std::to_string(size.first) + "x" + std::to_string(size.second), r);
        fprintf(out, "all the calls timed: %.2f ms a frame\n\n", sum / frames);
        fflush(out);
        rows.clear();
        copies.clear();
        copyWaits.clear();
        swaps = 0;
        wallStart = nowMs(CLOCK_MONOTONIC);
        cpuStart = nowMs(CLOCK_THREAD_CPUTIME_ID);
    }
};

Profile& profile() {
    static Profile p;
    return p;
}

// Times one call into its row.
struct Timed {
    Row& row;
    double start = nowMs(CLOCK_MONOTONIC);
    explicit Timed(const char* name) : row(profile().rows[name]) {}
    ~Timed() { Profile::add(row, nowMs(CLOCK_MONOTONIC) - start); }
};

}  // namespace

#define QEL_TIMED(ret, name, params, args)                                                                             \
    extern "C" ret name params {                                                                                       \
        static const auto real = next<ret(*) params>(#name);                                                           \
        const Timed timed(#name);                                                                                      \
        return real args;                                                                                              \
    }

QEL_TIMED(void, glFinish, (), ())
QEL_TIMED(void, glFlush, (), ())
QEL_TIMED(GLenum, glClientWaitSync, (GLsync s, GLbitfield f, GLuint64 t), (s, f, t))
QEL_TIMED(void, glClearNamedFramebufferfv, (GLuint f, GLenum b, GLint d, const GLfloat* v), (f, b, d, v))
QEL_TIMED(void, glClearNamedFramebufferiv, (GLuint f, GLenum b, GLint d, const GLint* v), (f, b, d, v))
QEL_TIMED(void, glClearNamedFramebufferuiv, (GLuint f, GLenum b, GLint d, const GLuint* v), (f, b, d, v))
QEL_TIMED(void, glClearNamedFramebufferfi, (GLuint f, GLenum b, GLint d, GLfloat z, GLint s), (f, b, d, z, s))
QEL_TIMED(void, glDrawElementsInstancedBaseVertexBaseInstance,
          (GLenum m, GLsizei c, GLenum t, const void* i, GLsizei n, GLint b, GLuint s), (m, c, t, i, n, b, s))
QEL_TIMED(void, glDrawArraysInstancedBaseInstance, (GLenum m, GLint f, GLsizei c, GLsizei n, GLuint s), (m, f, c, n, s))
QEL_TIMED(void, glBlitNamedFramebuffer,
          (GLuint r, GLuint d, GLint a, GLint b, GLint c, GLint e, GLint f, GLint g, GLint h, GLint i, GLbitfield m,
           GLenum l),
          (r, d, a, b, c, e, f, g, h, i, m, l))
QEL_TIMED(void, glTextureSubImage2D,
          (GLuint t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum ty, const void* p),
          (t, l, x, y, w, h, f, ty, p))
QEL_TIMED(void, glTextureSubImage3D,
          (GLuint t, GLint l, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLenum f, GLenum ty,
           const void* p),
          (t, l, x, y, z, w, h, d, f, ty, p))
QEL_TIMED(void, glGetTextureSubImage,
          (GLuint t, GLint l, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLenum f, GLenum ty,
           GLsizei n, void* p),
          (t, l, x, y, z, w, h, d, f, ty, n, p))
QEL_TIMED(void, glNamedBufferSubData, (GLuint b, GLintptr o, GLsizeiptr n, const void* p), (b, o, n, p))
QEL_TIMED(void, glGetNamedBufferSubData, (GLuint b, GLintptr o, GLsizeiptr n, void* p), (b, o, n, p))
QEL_TIMED(void, glCopyNamedBufferSubData, (GLuint r, GLuint w, GLintptr a, GLintptr b, GLsizeiptr n), (r, w, a, b, n))
QEL_TIMED(void, glGetQueryObjectuiv, (GLuint q, GLenum p, GLuint* v), (q, p, v))
QEL_TIMED(void, glGetQueryObjectui64v, (GLuint q, GLenum p, GLuint64* v), (q, p, v))
QEL_TIMED(EGLBoolean, eglMakeCurrent, (EGLDisplay d, EGLSurface a, EGLSurface b, EGLContext c), (d, a, b, c))

extern "C" void glCopyImageSubData(GLuint src, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ,
                                   GLuint dst, GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ,
                                   GLsizei w, GLsizei h, GLsizei d) {
    static const auto real = next<void (*)(GLuint, GLenum, GLint, GLint, GLint, GLint, GLuint, GLenum, GLint, GLint,
                                           GLint, GLint, GLsizei, GLsizei, GLsizei)>("glCopyImageSubData");
    static const auto finish = next<void (*)()>("glFinish");
    Profile& p = profile();
    if (p.split) {
        const double start = nowMs(CLOCK_MONOTONIC);
        finish();
        Profile::add(p.copyWaits[{w, h}], nowMs(CLOCK_MONOTONIC) - start);
    }
    const double start = nowMs(CLOCK_MONOTONIC);
    real(src, srcTarget, srcLevel, srcX, srcY, srcZ, dst, dstTarget, dstLevel, dstX, dstY, dstZ, w, h, d);
    Profile::add(p.copies[{w, h}], nowMs(CLOCK_MONOTONIC) - start);
}

extern "C" EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    static const auto real = next<EGLBoolean (*)(EGLDisplay, EGLSurface)>("eglSwapBuffers");
    Profile& p = profile();
    const double start = nowMs(CLOCK_MONOTONIC);
    const EGLBoolean r = real(display, surface);
    Profile::add(p.rows["eglSwapBuffers"], nowMs(CLOCK_MONOTONIC) - start);
    if (++p.swaps == p.swapsPerTable) p.write();
    return r;
}
