// Which slots the table fills is decided by the context's version and extensions;
// an address alone proves nothing, and a missing slot that the version promises is fatal.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "render/gl_functions.h"
#include "support/gl_test_context.h"

namespace {

// A driver that reports a chosen version and extension list and gives an address for
// every name (as GLX does) except the ones it is told to forget.
struct FakeDriver {
    // Static, because the loader receives only the bare lookup function. The values outlive a
    // test, so each test that loads through this driver sets what it depends on.
    static inline int major = 4;
    static inline int minor = 3;
    static inline std::vector<std::string> extensions;
    static inline std::set<std::string> forgotten;

    static void ZARN_GLAPI get_integer(GLenum name, GLint* out) {
        if (name == GL_MAJOR_VERSION) *out = major;
        if (name == GL_MINOR_VERSION) *out = minor;
        if (name == GL_NUM_EXTENSIONS) *out = static_cast<GLint>(extensions.size());
    }
    static const GLubyte* ZARN_GLAPI get_string_i(GLenum, GLuint index) {
        // The pointer belongs to the string in the list and dies when the list is replaced. An
        // index past GL_NUM_EXTENSIONS makes at() throw instead of reading beyond the end.
        return reinterpret_cast<const GLubyte*>(extensions.at(index).c_str());
    }
    static const GLubyte* ZARN_GLAPI get_string(GLenum) { return nullptr; }

    static void* lookup(const char* name) {
        // Comes before the real entries, so that even glGetIntegerv, which the loader needs to ask
        // for the version, can be made to go missing.
        if (forgotten.contains(name)) return nullptr;
        if (std::strcmp(name, "glGetIntegerv") == 0) return reinterpret_cast<void*>(&get_integer);
        if (std::strcmp(name, "glGetStringi") == 0) return reinterpret_cast<void*>(&get_string_i);
        if (std::strcmp(name, "glGetString") == 0) return reinterpret_cast<void*>(&get_string);
        // One shared address serves the remaining names. It is not null, which is what the slot
        // checks look at, but it is no function and must not be called.
        static char any_address;
        return &any_address;
    }
};

// Index of glClipControl in kGlFunctionNames. SlotOrderIsFixed checks it, since the tests below
// skip this slot by number.
constexpr size_t kClipControlSlot = 72;

// Checks a few positions along the table: a name inserted before slot 39, for example, shifts the
// later ones and fails here.
TEST(GlFunctions, SlotOrderIsFixed) {
    EXPECT_STREQ(kGlFunctionNames[0], "glGetString");
    EXPECT_STREQ(kGlFunctionNames[39], "glTexImage3D");
    EXPECT_STREQ(kGlFunctionNames[kClipControlSlot], "glClipControl");
    EXPECT_STREQ(kGlFunctionNames[82], "glPixelStorei");
}

TEST(GlFunctions, ClipControlIsFilledByVersionOrExtensionOnly) {
    struct Case {
        int major, minor;
        std::vector<std::string> extensions;
        bool filled;
    };
    // Each row is a version, its extensions and whether the slot must be filled. The second row
    // has an extension, but not the right one, so having a list at all is not enough.
    const Case cases[] = {
        {4, 3, {}, false},                                        // the address GLX gives is not trusted
        {4, 3, {"GL_ARB_direct_state_access"}, false},
        {4, 3, {"GL_ARB_clip_control"}, true},
        {4, 5, {}, true},
        {4, 6, {}, true},
    };
    for (const Case& c : cases) {
        FakeDriver::major = c.major;
        FakeDriver::minor = c.minor;
        FakeDriver::extensions = c.extensions;
        FakeDriver::forgotten.clear();
        auto gl = gl_functions_load(&FakeDriver::lookup);
        ASSERT_TRUE(gl.ok()) << gl.error().message;
        EXPECT_EQ(gl->glClipControl != nullptr, c.filled) << c.major << "." << c.minor;
        for (size_t slot = 0; slot < kGlFunctionCount; ++slot) {
            // The other slots must be filled in every row, so 4.3 without extensions already
            // suffices for them.
            if (slot == kClipControlSlot) continue;
            EXPECT_NE(gl_function_slot(*gl, slot), nullptr) << kGlFunctionNames[slot];
        }
    }
}

TEST(GlFunctions, APromisedSlotWithoutAnAddressIsFatal) {
    FakeDriver::major = 4;
    FakeDriver::minor = 5;
    FakeDriver::extensions.clear();
    const std::pair<const char*, const char*> cases[] = {
        {"glMultiDrawElementsIndirect", "OpenGL-functie glMultiDrawElementsIndirect ontbreekt"},
        {"glClipControl", "OpenGL-functie glClipControl ontbreekt"},  // promised by 4.5
        {"glGetIntegerv", "OpenGL-functie glGetIntegerv ontbreekt"},
    };
    for (const auto& [name, message] : cases) {
        // Replaces the whole set, so exactly one name is missing in each round and the message
        // must name that one.
        FakeDriver::forgotten = {name};
        auto gl = gl_functions_load(&FakeDriver::lookup);
        ASSERT_FALSE(gl.ok()) << name;
        EXPECT_EQ(gl.error().message, message);
    }
    // Below 4.5 and without the extension nobody asks for glClipControl.
    FakeDriver::minor = 3;
    // The version is now 4.3 and the extension list is still empty from above, so the missing
    // address must go unnoticed.
    FakeDriver::forgotten = {"glClipControl"};
    EXPECT_TRUE(gl_functions_load(&FakeDriver::lookup).ok());
}

TEST(GlFunctions, RealContextIsCoreFourThreeOrNewerWithEverySlot) {
    ZARN_GL_TEST_CONTEXT(context);
    // Joins the version into one number, 4.3 becoming 43, so that a newer major version passes as
    // well.
    EXPECT_GE(context.window.gl_major * 10 + context.window.gl_minor, 43);
    GLint profile = 0;
    context.gl.glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    for (size_t slot = 0; slot < kGlFunctionCount; ++slot) {
        // On 4.3 or 4.4 the extension may or may not be there, so either outcome is right for this
        // slot.
        if (slot == kClipControlSlot && context.window.gl_minor < 5) continue;
        EXPECT_NE(gl_function_slot(context.gl, slot), nullptr) << kGlFunctionNames[slot];
    }
}

}  // namespace
