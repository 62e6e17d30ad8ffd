// Creates an OpenGL 4.5 core-profile context on EGL's surfaceless platform
// (no window, no display server) and prints what the driver reports:
//
//   GL_VERSION: 4.5 (Core Profile) Mesa ...
//   GL_RENDERER: llvmpipe (...)
//
// Exits with 0 when the context was made current, 1 otherwise (with the step
// that failed on standard error).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <stdio.h>
#include <string.h>

namespace {

// eglGetError reports on the latest EGL call of this thread, so this has to run right after the
// failing one. The 1 is main's exit code for the early steps; later callers drop it and keep
// status.
int fail(const char* step) {
    fprintf(stderr, "gl_probe: %s failed (EGL error 0x%04x)\n", step, static_cast<unsigned>(eglGetError()));
    return 1;
}

// Matches whole names only: a hit inside a longer name is passed over and the search goes on
// behind it. A null list, as EGL may answer, has no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += n) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace

int main() {
    // Asked without a display, EGL names its client extensions; the platform must be known before
    // a display can be requested from it.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        fprintf(stderr, "gl_probe: EGL has no surfaceless platform\n");
        return 1;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return fail("eglGetProcAddress(eglGetPlatformDisplayEXT)");

    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return fail("eglGetPlatformDisplayEXT");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return fail("eglInitialize");

    // From here on the display is initialised, so failures fall through to the cleanup at the end
    // instead of returning; status turns 0 only once both strings are printed.
    int status = 1;
    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    EGLContext context = EGL_NO_CONTEXT;
    // The first allows making a context current with EGL_NO_SURFACE, the second creating it with
    // EGL_NO_CONFIG_KHR; both are used below.
    if (!hasExtension(displayExtensions, "EGL_KHR_surfaceless_context") ||
        !hasExtension(displayExtensions, "EGL_KHR_no_config_context")) {
        fprintf(stderr, "gl_probe: the display cannot make a context current without a surface\n");
    } else if (!eglBindAPI(EGL_OPENGL_API)) {
        fail("eglBindAPI(EGL_OPENGL_API)");
    } else {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     4,  //
                                     EGL_CONTEXT_MINOR_VERSION,
                                     5,  //
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,  //
                                     EGL_NONE};
        // The API bound above decides what is created; without that call EGL would default to
        // OpenGL ES.
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT) {
            fail("eglCreateContext(OpenGL 4.5 core)");
        } else if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            fail("eglMakeCurrent");
        } else {
            // glGetString needs a current context, so it stays between the two eglMakeCurrent
            // calls.
            const GLubyte* version = glGetString(GL_VERSION);
            const GLubyte* renderer = glGetString(GL_RENDERER);
            if (!version || !renderer) {
                fprintf(stderr, "gl_probe: glGetString answered nothing\n");
            } else {
                printf("GL_VERSION: %s\nGL_RENDERER: %s\n", reinterpret_cast<const char*>(version),
                       reinterpret_cast<const char*>(renderer));
                status = 0;
            }
            // Released before it is destroyed: a context that is still current is only marked for
            // deletion.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    eglTerminate(display);
    return status;
}
