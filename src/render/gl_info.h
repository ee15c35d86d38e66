// The driver's own names for itself, for the start-up log and the debug overlay.
#pragma once

#include <string>

#include "render/gl_functions.h"

struct GlInfo {
    std::string vendor;
    std::string renderer;
    std::string version;
};

// GL_VENDOR, GL_RENDERER and GL_VERSION; a string the driver does not give is empty,
// bytes that are not UTF-8 are replaced.
GlInfo gl_query_info(const GlFunctions& gl);

// "{renderer} (OpenGL {version})".
std::string gl_query_renderer_version(const GlFunctions& gl);
