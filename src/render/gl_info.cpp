/*
 * Asks the GL context current on this thread for the driver's identification strings; both queries
 * go through one helper that returns the text as a std::string.
 */
#include "render/gl_info.h"

#include "base/utf8.h"

namespace {

std::string gl_string(const GlFunctions& gl, GLenum name) {
    const GLubyte* text = gl.glGetString(name);
    // Null has to be caught here, before utf8_lossy reads the text up to its NUL.
    if (text == nullptr) return {};
    return utf8_lossy(reinterpret_cast<const char*>(text));
}

}  // namespace

GlInfo gl_query_info(const GlFunctions& gl) {
    GlInfo info;
    info.vendor = gl_string(gl, GL_VENDOR);
    info.renderer = gl_string(gl, GL_RENDERER);
    info.version = gl_string(gl, GL_VERSION);
    return info;
}

std::string gl_query_renderer_version(const GlFunctions& gl) {
    std::string renderer = gl_string(gl, GL_RENDERER);
    return renderer + " (OpenGL " + gl_string(gl, GL_VERSION) + ")";
}
