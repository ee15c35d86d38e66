// The GLSL texts of the world view: the chunk programs (two vertex bodies, one
// fragment body built in five variants by defines), the entity model program, the
// wide-line program and the sky program. The chunk and model programs are compiled
// behind a version header chosen from the driver's version; the others are 330 core.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

// The five chunk lists: opaque, cutout and translucent merged faces, then the block
// model vertices of range A (models, lava) and range B (water).
inline constexpr int kChunkListCount = 5;

struct ShaderPair {
    std::string vertex;
    std::string fragment;
};

// The header for the chunk programs: "#version 460 core" from 4.6 on; on 4.3 to 4.5
// the 430 header with GL_ARB_shader_draw_parameters when `has_draw_parameters` says
// the driver lists it; otherwise "deze grafische kaart of driver ondersteunt OpenGL
// 4.6 niet (gevonden: {version}). ...". The extension list is asked for only on 4.3-4.5.
Result<std::string> chunk_shader_header(std::string_view version, const std::function<bool()>& has_draw_parameters);

// Major and minor version from a GL_VERSION text: the first two runs of digits; a run
// missing or too large for 32 bits counts as 0.
std::array<uint32_t, 2> gl_version_numbers(std::string_view version);

ShaderPair chunk_program_sources(std::string_view header, int list);
ShaderPair model_program_sources(std::string_view header);
ShaderPair wide_line_program_sources();
ShaderPair sky_program_sources();
