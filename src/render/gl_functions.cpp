/*
 * Fills a table of OpenGL entry points through a caller-supplied lookup. One macro list generates
 * the names and the version rules, so an index means the same function in both and in the struct
 * itself. Loading first fetches the three query functions, uses them to learn the context's
 * version and extensions, then resolves what that context offers. A function that is offered but
 * not found fails the whole load.
 */
#include "render/gl_functions.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

struct SlotRule {
    int version;            // major * 10 + minor
    const char* extension;  // offers the slot below that version, or nullptr
};

constexpr SlotRule kSlotRules[kGlFunctionCount] = {
#define ZARN_GL_RULE(slot, name, ret, params, version, extension) {version, extension},
    ZARN_GL_FUNCTIONS(ZARN_GL_RULE)
#undef ZARN_GL_RULE
};

void** slot_address(GlFunctions& gl, size_t slot) {
    // Slots are reached by pointer arithmetic over the struct, so it may hold nothing but the
    // listed function pointers.
    static_assert(sizeof(GlFunctions) == kGlFunctionCount * sizeof(void*));
    return reinterpret_cast<void**>(&gl) + slot;
}

}  // namespace

const char* const kGlFunctionNames[kGlFunctionCount] = {
#define ZARN_GL_NAME(slot, name, ret, params, version, extension) #name,
    ZARN_GL_FUNCTIONS(ZARN_GL_NAME)
#undef ZARN_GL_NAME
};

void* gl_function_slot(const GlFunctions& gl, size_t slot) {
    // The cast only lets the shared helper be reused; the slot is read, not written.
    return *slot_address(const_cast<GlFunctions&>(gl), slot);
}

Result<GlFunctions> gl_functions_load(const GlProcLookup& lookup) {
    GlFunctions gl;
    auto missing = [](size_t slot) { return other_error(std::string("OpenGL-functie ") + kGlFunctionNames[slot] + " ontbreekt"); };
    // The three queries that tell what the context offers are older than any context
    // the client accepts, so they must be there.
    for (size_t slot : {size_t{0}, size_t{1}, size_t{2}}) {
        *slot_address(gl, slot) = lookup(kGlFunctionNames[slot]);
        if (*slot_address(gl, slot) == nullptr) return missing(slot);
    }
    GLint major = 0;
    GLint minor = 0;
    gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
    gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The minor version is held to one digit so that it cannot spill into the major: 4.3 gives 43,
    // matching SlotRule::version.
    const int version = major * 10 + std::clamp(minor, 0, 9);
    GLint extension_count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &extension_count);
    std::unordered_set<std::string_view> extensions;
    for (GLint i = 0; i < extension_count; ++i) {
        const GLubyte* name = gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (name != nullptr) extensions.insert(reinterpret_cast<const char*>(name));
    }
    for (size_t slot = 3; slot < kGlFunctionCount; ++slot) {
        const SlotRule& rule = kSlotRules[slot];
        // Either condition is enough: a rule of 43 with an extension also passes on a 3.3 context
        // that lists that extension.
        const bool offered = version >= rule.version || (rule.extension != nullptr && extensions.contains(rule.extension));
        // Not looked up at all, because some platform loaders return a non-null address even for
        // functions the context does not support.
        if (!offered) continue;
        *slot_address(gl, slot) = lookup(kGlFunctionNames[slot]);
        if (*slot_address(gl, slot) == nullptr) return missing(slot);
    }
    return gl;
}
