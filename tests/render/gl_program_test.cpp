// Shader programs on a real driver: a working pair links and draws, and each kind of
// fault comes back as its Dutch error with the driver's own log.
#include <gtest/gtest.h>

#include "render/gl_program.h"
#include "support/gl_test_context.h"

namespace {

constexpr const char* kColourFragment = R"(#version 430 core
uniform vec4 u_colour;
out vec4 colour;
void main() { colour = u_colour; })";

TEST(GlProgram, LinkedProgramDrawsWithItsUniform) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;
    auto program = gl_link_program(gl, kGlTestFullScreenVertex, kColourFragment);
    ASSERT_TRUE(program.ok()) << program.error().message;
    GLuint vertex_array = 0;
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    gl.glViewport(0, 0, 64, 64);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glUseProgram(*program);
    gl.glUniform4f(gl.glGetUniformLocation(*program, "u_colour"), 0.2f, 0.6f, 1.0f, 1.0f);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(gl_read_pixel(gl, 32, 32), (GlPixel{51, 153, 255}));
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(GlProgram, CompileAndLinkFaultsCarryTheDriverLog) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;

    auto vertex_fault = gl_link_program(gl, "#version 430 core\nvoid main() { undeclared_name = 1; }", kColourFragment);
    ASSERT_FALSE(vertex_fault.ok());
    EXPECT_TRUE(vertex_fault.error().message.starts_with("shader compileert niet: ")) << vertex_fault.error().message;
    EXPECT_NE(vertex_fault.error().message.find("undeclared_name"), std::string::npos) << vertex_fault.error().message;

    auto fragment_fault = gl_link_program(gl, kGlTestFullScreenVertex, "#version 430 core\nvoid main() { syntax error }");
    ASSERT_FALSE(fragment_fault.ok());
    EXPECT_TRUE(fragment_fault.error().message.starts_with("shader compileert niet: "));

    // Each stage compiles alone; the link fails: the fragment shader reads an input
    // that no vertex shader writes.
    auto link_fault = gl_link_program(gl, kGlTestFullScreenVertex,
                                      "#version 430 core\nin vec3 v_missing;\nout vec4 c;\nvoid main() { c = vec4(v_missing, 1.0); }");
    ASSERT_FALSE(link_fault.ok());
    EXPECT_TRUE(link_fault.error().message.starts_with("shader linkt niet: ")) << link_fault.error().message;
}

TEST(GlProgram, ALongLogIsCutAtTheLimit) {
    ZARN_GL_TEST_CONTEXT(context);
    // Hundreds of faults, each with its own line in the log, make a log far over 4 KiB.
    std::string source = "#version 430 core\nvoid main() {\n";
    for (int i = 0; i < 400; ++i) source += "  undeclared_" + std::to_string(i) + " = 1;\n";
    source += "}\n";
    auto fault = gl_compile_shader(context.gl, GL_VERTEX_SHADER, source);
    ASSERT_FALSE(fault.ok());
    EXPECT_EQ(fault.error().message.size(), std::string("shader compileert niet: ").size() + kGlLogLimit);
}

TEST(GlProgram, LogTextKeepsWhatTheDriverWroteAndMendsBadBytes) {
    const char log[] = "fout\xff hier\0rest";
    EXPECT_EQ(gl_log_text(log, 10), "fout\xEF\xBF\xBD hier");
    EXPECT_EQ(gl_log_text(log, -5), "");
    std::string long_log(5000, 'x');
    EXPECT_EQ(gl_log_text(long_log.data(), 5000).size(), kGlLogLimit);
}

}  // namespace
