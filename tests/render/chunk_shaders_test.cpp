// The world view's GLSL texts, checked offline by the reference compiler for the GL
// version each is meant for, and the version header chosen from the driver's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render/chunk_shaders.h"

namespace {

struct HeaderCase {
    const char* version;
    bool listed;
    const char* expect_start;  // nullptr: refused
};

TEST(ChunkShaderHeader, ChosenFromTheVersionText) {
    const HeaderCase cases[] = {
        {"4.6.0 NVIDIA 551.23", false, "#version 460 core\n#define DRAW_ID gl_DrawID\n"},
        {"10.2", false, "#version 460 core"},
        {"4.5 (Core Profile) Mesa 22.3.6", true, "#version 430 core\n#extension GL_ARB_shader_draw_parameters"},
        {"4.3.0", true, "#version 430 core"},
        {"4.5.0", false, nullptr},
        {"3.3", true, nullptr},
        {"", true, nullptr},
        {"4.99999999999", true, nullptr},  // a minor too large for 32 bits counts as 0
    };
    for (const HeaderCase& c : cases) {
        int asked = 0;
        auto header = chunk_shader_header(c.version, [&] {
            ++asked;
            return c.listed;
        });
        if (c.expect_start == nullptr) {
            ASSERT_FALSE(header.ok()) << c.version;
            EXPECT_EQ(header.error().message, std::string("deze grafische kaart of driver ondersteunt OpenGL 4.6 niet "
                                                          "(gevonden: ") +
                                                  c.version + "). Werk het stuurprogramma van je grafische kaart bij");
        } else {
            ASSERT_TRUE(header.ok()) << c.version;
            EXPECT_TRUE(header->starts_with(c.expect_start)) << c.version << ": " << *header;
        }
        const auto [major, minor] = gl_version_numbers(c.version);
        // The extension list is read only where it decides.
        EXPECT_EQ(asked, major == 4 && minor >= 3 && minor <= 5 ? 1 : 0) << c.version;
    }
}

// Writes each text to a file named for its stage and runs glslangValidator once over
// all of them (it compiles each file on its own); its output when any fails.
std::string validate(const std::vector<std::pair<std::string, std::string>>& files) {
    const auto dir = std::filesystem::temp_directory_path() / "zarn_glsl_check";
    std::filesystem::create_directories(dir);
    std::string command = "glslangValidator";
    for (const auto& [name, source] : files) {
        const auto path = dir / name;
        std::ofstream(path) << source;
        command += " \"" + path.string() + "\"";
    }
    command += " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "glslangValidator did not start";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    return status == 0 ? std::string() : output.empty() ? "failed" : output;
}

std::string with_version(std::string source, const char* from, const char* to) {
    source.replace(source.find(from), std::string_view(from).size(), to);
    return source;
}

TEST(ChunkShaders, EveryProgramCompilesWithTheReferenceCompiler) {
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed (Debian glslang-tools)";
    std::vector<std::pair<std::string, std::string>> files;
    const std::string header460 = *chunk_shader_header("4.6", [] { return false; });
    const std::string header430 = *chunk_shader_header("4.3", [] { return true; });
    for (int list = 0; list < kChunkListCount; ++list) {
        const std::string name = "chunk" + std::to_string(list);
        const ShaderPair modern = chunk_program_sources(header460, list);
        files.emplace_back(name + "_460.vert", modern.vertex);
        files.emplace_back(name + "_460.frag", modern.fragment);
        const ShaderPair older = chunk_program_sources(header430, list);
        // glslang declares gl_DrawIDARB only from GLSL 440 on, although the extension
        // asks for 140; the 430 vertex stages are checked as 440, the language they
        // use is the same. The driver test compiles them as 430.
        files.emplace_back(name + "_430.vert", with_version(older.vertex, "#version 430", "#version 440"));
        files.emplace_back(name + "_430.frag", older.fragment);
    }
    for (const std::string& header : {header460, header430}) {
        const std::string tag = header.starts_with("#version 460") ? "460" : "430";
        const ShaderPair model = model_program_sources(header);
        files.emplace_back("model_" + tag + ".vert", model.vertex);
        files.emplace_back("model_" + tag + ".frag", model.fragment);
    }
    for (const auto& [name, pair] : {std::pair{"wide_line", wide_line_program_sources()},
                                     std::pair{"sky", sky_program_sources()}}) {
        files.emplace_back(std::string(name) + ".vert", pair.vertex);
        files.emplace_back(std::string(name) + ".frag", pair.fragment);
    }
    EXPECT_EQ(validate(files), "");
}

}  // namespace
