// The mesher runs on worker threads without a GL context and is tested without a
// window: no header it reaches, directly or through others, may be a GL one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "support/test_paths.h"

namespace {

// Follows include lines from the render/mesh_ files through every quoted header and fails when a
// target's path or name looks like a GL header. The scan is textual, so includes inside inactive
// preprocessor branches count too.
TEST(MeshIncludes, NoGlHeaderIsReachableFromTheMesher) {
    const std::filesystem::path src = std::filesystem::path(test_source_dir()) / "src";
    std::vector<std::string> pending;
    for (const auto& entry : std::filesystem::directory_iterator(src / "render"))
        if (entry.path().filename().string().starts_with("mesh_")) pending.push_back("render/" + entry.path().filename().string());
    // Keeps the test from passing on a scan that found few or no files.
    ASSERT_GE(pending.size(), 8u);
    std::set<std::string> seen;
    const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    while (!pending.empty()) {
        const std::string file = pending.back();
        pending.pop_back();
        // Headers reached twice, or including each other in a circle, are read once, so the loop
        // ends.
        if (!seen.insert(file).second) continue;
        std::ifstream in(src / file);
        ASSERT_TRUE(in) << file;
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, include_line)) continue;
            const std::string target = match[2];
            const std::string name = std::filesystem::path(target).filename().string();
            EXPECT_FALSE(target.starts_with("GL/") || target.find("/gl") != std::string::npos || name.starts_with("gl_") ||
                         name.starts_with("gl.") || name.starts_with("glx") || name.starts_with("wgl"))
                << file << " includes " << target;
            // Angle-bracket targets are checked but not opened. Quoted ones are resolved from src,
            // so a path relative to the including file would fail to open.
            if (match[1] == "\"") pending.push_back(target);
        }
    }
}

}  // namespace
