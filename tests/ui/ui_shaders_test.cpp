// The interface's shader sources checked by the reference GLSL front end, without a
// GL context: a fault shows here even where no display is at hand.
#include "ui/ui_shaders.h"

#include <gtest/gtest.h>

#include "platform/process.h"

namespace {

TEST(UiShaders, TheReferenceCompilerAcceptsEverySource) {
    const std::optional<std::string> validator = find_program("glslangValidator");
    if (!validator) GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools)";
    const std::pair<const char*, const char*> sources[] = {
        {kUiVertexShader, "vert"}, {kUiFragmentShader, "frag"}, {kUiBlurVertexShader, "vert"}, {kUiBlurFragmentShader, "frag"}};
    for (const auto& [source, stage] : sources) {
        ProcessOptions options;
        options.program = *validator;
        options.args = {"--stdin", "-S", stage};
        options.stdin_mode = StdioMode::Pipe;
        options.stdout_mode = StdioMode::Pipe;
        options.stderr_mode = StdioMode::Pipe;
        auto child = process_start(options);
        ASSERT_TRUE(child.ok()) << child.error().message;
        auto output = process_communicate(*child, source, {.timeout_millis = 30000});
        ASSERT_TRUE(output.ok()) << output.error().message;
        EXPECT_EQ(output->exit_code, 0) << stage << ":\n" << output->out << output->err;
    }
}

}  // namespace
