/*
 * Builds the GPU side of the world view in five resumable steps, then keeps column geometry
 * resident in it. A caller starts a build and repeats the step function until the build is done; a
 * step may ask to be run again, which spreads a long upload over several calls. After that a
 * column's mesh goes two ways: its connectivity travels over a channel to the visibility thread,
 * while its quads and model vertices go into two GPU arenas and their ranges into a map.
 * Replacing, removing and clearing columns share one drop routine, which returns the ranges,
 * corrects the face count and marks the draw order stale.
 */
#include "render/world_renderer.h"

#include "render/cloud_layer.h"

#include <bit>
#include <iostream>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/thread.h"
#include "render/block_mips.h"
#include "render/cloud_layer.h"
#include "render/gl_program.h"
#include "render/gl_texture_array.h"
#include "render/world_gl.h"

namespace {

// Same order as the location pointers in build_chunk_program, which pairs the two lists by index;
// a name moved here alone would put its location in the wrong field.
constexpr const char* kUniformNames[7] = {"u_view_proj", "u_eye",  "u_fog",       "u_sky",
                                          "u_draw_base", "u_base", "u_base_block"};

// Asks for the extensions one by one by index, because a core profile context no longer gives them
// as a single string. build_programs hands this to the header builder as a callback.
bool lists_draw_parameters(const GlFunctions& gl) {
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* name = gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (name != nullptr && std::string_view(reinterpret_cast<const char*>(name)) == "GL_ARB_shader_draw_parameters")
            return true;
    }
    return false;
}

// Links one list's program, looks up its uniforms by name and sets the values that stay fixed. A
// uniform the linker dropped gets location -1, which GL ignores when it is set.
Result<ChunkProgram> build_chunk_program(const GlFunctions& gl, std::string_view header, int list,
                                         const TintTable& tints) {
    const ShaderPair sources = chunk_program_sources(header, list);
    ChunkProgram out;
    out.program = TRY(gl_link_program(gl, sources.vertex, sources.fragment));
    GLint* locations[7] = {&out.u_view_proj, &out.u_eye,  &out.u_fog,       &out.u_sky,
                           &out.u_draw_base, &out.u_base, &out.u_base_block};
    for (int i = 0; i < 7; ++i) *locations[i] = gl.glGetUniformLocation(out.program, kUniformNames[i]);
    // glUniform calls write to the program in use, so it must be current before the sampler units
    // and the tints are set. Units 0, 1 and 4 are the ones the block textures, biome map and
    // lightmap are bound to further down.
    gl.glUseProgram(out.program);
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_textures"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_biome_map"), 1);
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_lightmap"), 4);
    // glUniform3fv wants tightly packed triples, so the table is flattened: tint 2 lands in floats
    // 6, 7 and 8.
    std::array<float, kTintTableSize * 3> colours{};
    for (size_t i = 0; i < kTintTableSize; ++i) {
        colours[i * 3] = tints.colours[i].r;
        colours[i * 3 + 1] = tints.colours[i].g;
        colours[i * 3 + 2] = tints.colours[i].b;
    }
    gl.glUniform3fv(gl.glGetUniformLocation(out.program, "u_tints"), GLsizei(kTintTableSize), colours.data());
    return out;
}

Result<ModelProgram> build_model_program(const GlFunctions& gl, std::string_view header) {
    const ShaderPair sources = model_program_sources(header);
    ModelProgram out;
    // Elements 0 and 3 get the same red and strength as kDefaultHitTint.
    out.hurt[0] = 1.0f;
    out.hurt[3] = 0.4f;
    out.program = TRY(gl_link_program(gl, sources.vertex, sources.fragment));
    gl.glUseProgram(out.program);
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_textures"), 0);
    out.u_view_proj = gl.glGetUniformLocation(out.program, "u_view_proj");
    out.u_eye = gl.glGetUniformLocation(out.program, "u_eye");
    out.u_fog = gl.glGetUniformLocation(out.program, "u_fog");
    out.u_sky = gl.glGetUniformLocation(out.program, "u_sky");
    gl.glGenVertexArrays(1, &out.vertex_array);
    gl.glGenBuffers(1, &out.vertex_buffer);
    gl.glBindVertexArray(out.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, out.vertex_buffer);
    // The attributes are three floats at byte 0, three floats at 12 and four bytes at 24, the last
    // normalised so that 255 reaches the shader as 1.0. These offsets must follow the entity
    // vertex layout, and the stride its full size.
    const auto stride = static_cast<GLsizei>(kEntityVertexBytes);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
    gl.glEnableVertexAttribArray(2);
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(24));
    gl.glBindVertexArray(0);
    gl.glGenTextures(1, &out.texture_array);
    // One layer of opaque white: a colour multiplied by its samples stays unchanged.
    const std::vector<uint8_t> white(kTextureArrayLayerBytes, 255);
    TRY(gl_upload_texture_array(out.texture_array, gl, std::span(&white, 1)));
    return out;
}

Result<LineProgram> build_line_program(const GlFunctions& gl) {
    const ShaderPair sources = wide_line_program_sources();
    LineProgram out;
    out.program = TRY(gl_link_program(gl, sources.vertex, sources.fragment));
    out.u_view_proj = gl.glGetUniformLocation(out.program, "u_view_proj");
    gl_float_vertex_array(gl, out.vertex_array, out.vertex_buffer, {3, 3, 1});  // position, other end, side
    return out;
}

// The array's six levels, 32 x 32 down to 1 x 1, made empty; the layers follow.
void allocate_block_textures(const GlFunctions& gl, GLuint texture, GLsizei depth) {
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    // Sides run 32, 16, 8, 4, 2, 1 for levels 0 to 5, and halving 1 gives 0, which ends the loop.
    // The chain has to reach 1 x 1, since a mipmapped filter on an incomplete chain does not
    // sample the image.
    for (GLint index = 0, side = 32; side >= 1; ++index, side /= 2)
        gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, index, GLint(GL_RGBA8), side, side, depth, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        nullptr);
    // Picks the nearest texel within a level but blends between two levels, so texels keep hard
    // edges while distance changes gradually. Repeat wrapping lets texture coordinates beyond 1
    // tile the image.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GLint(world_gl::NEAREST_MIPMAP_LINEAR));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GLint(world_gl::REPEAT));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GLint(world_gl::REPEAT));
}

// Layers from `first` on with every smaller level, made here rather than by the driver.
void upload_block_layers(const GlFunctions& gl, GLuint texture, std::span<const uint8_t> layers, GLint first) {
    const auto count = static_cast<GLsizei>(layers.size() / kBlockLayerBytes);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, first, 32, 32, count, GL_RGBA, GL_UNSIGNED_BYTE, layers.data());
    std::span<const uint8_t> level = layers;
    std::vector<uint8_t> smaller;
    // Each level is made from the one before it, so the source side is twice the side written:
    // level 1 is 16 wide and reads 32.
    for (GLint index = 1, side = 16; side >= 1; ++index, side /= 2) {
        // From the second round on, `level` views the storage of `smaller`. The call finishes
        // reading it before the assignment replaces that storage, and `level` is pointed at the
        // new data before the next round.
        smaller = block_mip_level(level, uint32_t(side * 2), size_t(count));
        gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, index, 0, 0, first, side, side, count, GL_RGBA, GL_UNSIGNED_BYTE,
                           smaller.data());
        level = smaller;
    }
}

// Binds both vertex arrays to the arenas' current buffers.
void bind_arena_vertex_arrays(WorldRenderer& r) {
    const GlFunctions& gl = r.gl;
    // glVertexAttribIPointer stores the buffer bound at that moment in the vertex array. That is
    // why the upload calls this again whenever an arena reports that it grew.
    gl.glBindVertexArray(r.model_vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, r.model_arena.buffer);
    // A model vertex is four 32-bit words at bytes 0, 4, 8 and 12 of a 16-byte stride. The integer
    // form of the call hands them to the shader unconverted, so packed bits survive.
    for (GLuint i = 0; i < 4; ++i) {
        gl.glEnableVertexAttribArray(i);
        gl.glVertexAttribIPointer(i, 1, world_gl::UNSIGNED_INT, 16, reinterpret_cast<const void*>(uintptr_t{i} * 4));
    }
    // No attributes are set here, because the quads are read from a storage buffer. The index
    // buffer binding belongs to the vertex array, so it must be made while quad_vao is bound.
    gl.glBindVertexArray(r.quad_vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, r.quad_arena.buffer);
    gl.glBindBuffer(world_gl::ELEMENT_ARRAY_BUFFER, r.quad_index_buffer);
    gl.glBindVertexArray(0);
}

// The thread keeps its map and grid on the heap; its own frames are small.
constexpr size_t kCullThreadStack = 256 * 1024;

void log_to_standard_error(std::string_view line) { std::cerr << line << '\n'; }

// Tells an arena fault once per arena and kind; a full arena and a refused buffer
// would otherwise repeat with every upload.
void tell_arena_fault(WorldRenderer& r, size_t arena, const Error& error) {
    // The kind of fault is recognised by the start of the arena's message; other wording counts as
    // a refused buffer. Rewording that message changes which flag is used.
    const bool full = error.message.starts_with("geometrie past niet");
    bool& told = full ? r.arena_full_told[arena] : r.arena_memory_told[arena];
    if (told) return;
    told = true;
    r.log(std::string(arena == 0 ? "chunkvlakken: " : "chunkmodellen: ") + error.message);
}

}  // namespace

LightmapInput world_default_lightmap_inputs() {
    LightmapInput input;
    input.sky_factor = 1.0f;
    input.block_factor = 1.4f;
    input.sky_light_color = {1.0f, 1.0f, 1.0f};
    input.block_light_color = {1.0f, 216.0f / 255, 140.0f / 255};
    input.ambient_light_color = {10.0f / 255, 10.0f / 255, 10.0f / 255};
    input.brightness = 0.5f;
    input.night_vision = 0.0f;
    return input;
}

std::vector<uint32_t> variant_table_words(const std::vector<std::vector<std::array<uint8_t, 6>>>& families,
                                          bool disabled) {
    std::vector<uint32_t> words(64 + 64 * 16, 0);
    if (disabled) return words;
    for (size_t f = 1; f < 64 && f - 1 < families.size(); ++f) {
        const auto& variants = families[f - 1];
        // Only 16 operation words exist per family, so at most 4 bits are picked.
        const uint32_t count = static_cast<uint32_t>(variants.size());
        // For a power of two the trailing zero count is its base-2 logarithm: 8 variants give 3
        // bits, and 32 give 5, cut to 4. Zero is handled apart because its trailing zero count is
        // 32, which would become 4.
        words[f] = count == 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(std::countr_zero(count)), 4);
        for (size_t i = 0; i < 16 && i < variants.size(); ++i) {
            uint32_t ops = 0;
            // Three bits a face, face 0 lowest: operations 5 and 2 on the first two faces give 5 +
            // (2 << 3) = 21. The mask keeps a larger value from spilling into the next face's
            // bits.
            for (uint32_t k = 0; k < 6; ++k) ops |= uint32_t(variants[i][k] & 7) << (3 * k);
            // The operation words follow the 64 bit counts, 16 to a family: variant 3 of family 2
            // is word 64 + 32 + 3 = 99.
            words[64 + f * 16 + i] = ops;
        }
    }
    return words;
}

std::vector<uint32_t> quad_index_pattern() {
    std::vector<uint32_t> indices;
    indices.reserve(kQuadIndexPatternQuads * 6);
    for (uint32_t q = 0; q < kQuadIndexPatternQuads; ++q) {
        const uint32_t v = 4 * q;
        // Two triangles sharing the edge v+1 to v+2, listed so that both wind the same way and
        // back-face culling treats them alike. Quad 1 gives 4, 5, 6, 6, 5, 7.
        for (uint32_t i : {v, v + 1, v + 2, v + 2, v + 1, v + 3}) indices.push_back(i);
    }
    return indices;
}

namespace {

// The programs; the driver-version check comes first, so an old driver fails here.
Result<bool> build_programs(WorldRenderer& r, WorldRendererBuild& build) {
    const GlFunctions& gl = r.gl;
    const GLubyte* version_text = gl.glGetString(GL_VERSION);
    const std::string version = version_text ? reinterpret_cast<const char*>(version_text) : "";
    // The extension walk is passed as a callable, so the header builder decides whether it is
    // needed. A missing version string arrives as empty text, and an error returns before any
    // program is built.
    const std::string header = TRY(chunk_shader_header(version, [&gl] { return lists_draw_parameters(gl); }));
    for (int list = 0; list < kChunkListCount; ++list)
        r.chunk_programs[list] = TRY(build_chunk_program(gl, header, list, build.data.tints));
    r.model_program = TRY(build_model_program(gl, header));
    r.line_program = TRY(build_line_program(gl));
    // These are settings of the context rather than of a program, and they stay in force until
    // other code changes them.
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(world_gl::LESS);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(world_gl::BACK);
    gl.glFrontFace(world_gl::CCW);
    return true;
}

// A slice of layers a call: on a software renderer one call stays a few milliseconds.
Result<bool> build_block_textures(WorldRenderer& r, WorldRendererBuild& build) {
    const GlFunctions& gl = r.gl;
    const std::vector<uint8_t>& layers = build.data.block_layers;
    const size_t count = layers.size() / kBlockLayerBytes;
    // The texture name doubles as the mark of the first call: storage for the full count is made
    // once, and later slices only fill it.
    if (r.block_textures == 0) {
        gl.glGenTextures(1, &r.block_textures);
        allocate_block_textures(gl, r.block_textures, GLsizei(std::max<size_t>(count, 1)));
        // A driver refuses an array of zero layers; one transparent layer stands in.
        if (count == 0) upload_block_layers(gl, r.block_textures, std::vector<uint8_t>(kBlockLayerBytes, 0), 0);
    }
    // With 150 layers the calls take 64, 64 and 22. With none, `take` is 0 and the step ends in
    // its first call.
    const size_t take = std::min(kBlockLayersPerStep, count - build.layers_uploaded);
    upload_block_layers(gl, r.block_textures,
                        std::span(layers).subspan(build.layers_uploaded * kBlockLayerBytes, take * kBlockLayerBytes),
                        GLint(build.layers_uploaded));
    build.layers_uploaded += take;
    // False tells world_renderer_build_step to stay on this step, and layers_uploaded remembers
    // where the next slice begins. The lines below must wait for the last slice, because they
    // release the layer data.
    if (build.layers_uploaded < count) return false;
    r.animated_textures = animated_textures_from(build.data.animations, static_cast<uint32_t>(std::max<size_t>(count, 1)));
    // One blank state per animated texture, matched by index, so this list has to be resized
    // together with the other.
    r.animation_states.assign(r.animated_textures.size(), AnimationState{});
    // The layers live on in the texture; the animations keep their own frames.
    std::vector<uint8_t>().swap(build.data.block_layers);
    return true;
}

// The small buffers and textures of the draws, and the visibility thread.
Result<bool> build_draw_buffers(WorldRenderer& r, WorldRendererBuild& build) {
    const GlFunctions& gl = r.gl;
    // With ZARN_NO_VARIANTS set, the table keeps its size but holds zeros, so the buffer and its
    // binding stay the same.
    const std::vector<uint32_t> variants =
        variant_table_words(build.data.variant_families, env_get("ZARN_NO_VARIANTS").has_value());
    gl.glGenBuffers(1, &r.variant_buffer);
    gl.glBindBuffer(world_gl::SHADER_STORAGE_BUFFER, r.variant_buffer);
    gl.glBufferData(world_gl::SHADER_STORAGE_BUFFER, GLsizeiptr(variants.size() * 4), variants.data(), GL_STATIC_DRAW);

    // Only the names are made here. Their buffers are attached by build_arenas, once the arenas
    // exist.
    gl.glGenVertexArrays(1, &r.quad_vao);
    gl.glGenVertexArrays(1, &r.model_vao);
    gl.glGenBuffers(1, &r.command_buffer);
    gl.glGenBuffers(1, &r.origin_buffer);

    gl.glGenBuffers(1, &r.quad_index_buffer);
    const std::vector<uint32_t> indices = quad_index_pattern();
    gl.glBindBuffer(world_gl::ELEMENT_ARRAY_BUFFER, r.quad_index_buffer);
    gl.glBufferData(world_gl::ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);

    // Fills four sets of ten queries in one call through the address of the first, which works
    // because nested std::arrays lie contiguously. The 40 must follow the dimensions of
    // timer_queries.
    gl.glGenQueries(40, &r.timer_queries[0][0]);

    r.lightmap_inputs = world_default_lightmap_inputs();
    r.lightmap_colours = lightmap_compute(r.lightmap_inputs);
    const auto texels = lightmap_to_rgba8(r.lightmap_colours);
    gl.glGenTextures(1, &r.lightmap_texture);
    // Unit 4 is the one the chunk programs read u_lightmap from.
    gl.glActiveTexture(GL_TEXTURE0 + 4);
    gl.glBindTexture(GL_TEXTURE_2D, r.lightmap_texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(GL_RGBA8), 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Linear filtering blends neighbouring light levels, and clamping keeps the edge texels from
    // blending with the opposite side. The texture has a single level, so the default mipmapped
    // filter would leave it incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glActiveTexture(GL_TEXTURE0);

    // One channel carries column changes to the visibility thread, the other brings its answers
    // back. The renderer keeps the sending end of the first and the receiving end of the second.
    auto [messages_out, messages_in] = channel_new<CullMessage>();
    auto [results_out, results_in] = channel_new<CullResult>();
    // The thread's loop takes the channel ends by value; a shared holder lets the
    // copyable thread body carry them over.
    auto ends = std::make_shared<std::pair<ChannelReceiver<CullMessage>, ChannelSender<CullResult>>>(
        std::move(messages_in), std::move(results_out));
    // The thread gets the channel ends and no reference to the renderer, so the renderer can still
    // be moved after this. If the start fails, the step returns before the renderer takes its own
    // ends.
    TRY(thread_start_detached([ends] { cull_thread_main(std::move(ends->first), std::move(ends->second)); },
                              kCullThreadStack));
    r.cull_sender = std::move(messages_out);
    r.cull_results = std::move(results_in);
    r.last_query_nanos = clock_monotonic_nanos();
    r.environment = environment_sample_attributes(environment_default_attributes({}), 6000, {});
    return true;
}

// The biome colours of the loaded columns: 12 MiB on each side of the bus.
Result<bool> build_biome_map(WorldRenderer& r, WorldRendererBuild&) {
    const GlFunctions& gl = r.gl;
    r.biome_map = biome_map_new();
    // Until the server's biomes arrive every column is plains.
    biome_map_set_palette(r.biome_map, biome_palette_colours(biome_default_colour_table()));
    gl.glGenTextures(1, &r.biome_texture);
    gl.glActiveTexture(GL_TEXTURE0 + 1);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, r.biome_texture);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), GLsizei(kBiomeMapSide), GLsizei(kBiomeMapSide), 3, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, r.biome_map.texels.data());
    // Nearest filtering returns the exact colour of one texel, without mixing in its neighbours.
    // It also avoids the default mipmapped filter, under which this single-level texture would be
    // incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    gl.glActiveTexture(GL_TEXTURE0);
    return true;
}

// The two chunk arenas, 16 MiB each at the start.
Result<bool> build_arenas(WorldRenderer& r, WorldRendererBuild&) {
    // The quad arena is read as one storage block, so it may never outgrow the
    // driver's block size; the model arena is bounded the same way, which keeps every
    // element offset within the signed words of the draw commands.
    const uint32_t limit = gpu_arena_storage_limit(r.gl, 16);
    r.quad_arena = TRY(gpu_arena_new(r.gl, kArenaStartCapacity, limit));
    r.model_arena = TRY(gpu_arena_new(r.gl, kArenaStartCapacity, limit));
    // Needs both arenas, and also the vertex arrays and index buffer that build_draw_buffers made,
    // so it comes last.
    bind_arena_vertex_arrays(r);
    return true;
}

// In order; the steps from kWorldRendererWorldSteps on hold what only a world needs.
using BuildStep = Result<bool> (*)(WorldRenderer&, WorldRendererBuild&);
constexpr BuildStep kBuildSteps[] = {build_programs, build_block_textures, build_draw_buffers, build_biome_map,
                                     build_arenas};
// The build counts up to the header's constant, so a step added to the table without raising it
// stops compilation instead of being skipped. kWorldRendererWorldSteps has no such check and must
// stay the index of build_biome_map, now 3.
static_assert(std::size(kBuildSteps) == kWorldRendererBuildSteps);

}  // namespace

WorldRendererBuild world_renderer_build_start(WorldRenderer& r, const GlFunctions& gl, WorldRendererData data,
                                              std::function<void(std::string_view)> log) {
    r.gl = gl;
    // An empty function falls back to standard error, so the other code can call r.log without
    // testing it first.
    r.log = log ? std::move(log) : log_to_standard_error;
    WorldRendererBuild build;
    build.data = std::move(data);
    return build;
}

Result<void> world_renderer_build_step(WorldRenderer& r, WorldRendererBuild& build) {
    if (build.next_step >= kWorldRendererBuildSteps) return {};
    // True moves on to the next step, false runs the same one again at the next call. An error
    // returns before the increment, so the build does not count as done. With 150 block layers the
    // build takes seven calls, three of them for the textures.
    if (TRY(kBuildSteps[build.next_step](r, build))) ++build.next_step;
    // What the next draw binds for itself: the neutral texture unit and no vertex array.
    r.gl.glActiveTexture(GL_TEXTURE0);
    r.gl.glBindVertexArray(0);
    return {};
}

Result<WorldRenderer> world_renderer_new(const GlFunctions& gl, const WorldRendererData& data,
                                         std::function<void(std::string_view)> log) {
    WorldRenderer r;
    // Passing the const data on copies it, so the block layers released during the build are the
    // copy's and the caller's stay intact.
    WorldRendererBuild build = world_renderer_build_start(r, gl, data, std::move(log));
    while (!world_renderer_build_done(build)) TRY(world_renderer_build_step(r, build));
    return r;
}

void world_renderer_animate_textures(WorldRenderer& r, uint64_t ticks) {
    animated_textures_update(r.gl, r.block_textures, r.animated_textures, r.animation_states, ticks);
}

void world_renderer_install_sky(WorldRenderer& r, std::span<const SkyImage> celestial, const SkyImage* clouds) {
    // Too few images leave r.sky as it was, whereas a failed build below resets it.
    if (celestial.size() < 9) return;
    auto sky = sky_resources_new(r.gl, celestial);
    if (!sky.ok()) {
        r.log("lucht: " + sky.error().message);
        r.sky.reset();
        return;
    }
    r.sky = std::move(sky).value();
    // The clouds are stored inside the sky resources, so they can be set only after the sky has
    // been built.
    if (clouds) sky_set_clouds(*r.sky, *clouds);
}

void chunk_gpu_drop(WorldRenderer& r, int32_t chunk_x, int32_t chunk_z) {
    auto found = r.chunks.find({chunk_x, chunk_z});
    // A column without geometry has no entry, so dropping it does nothing; the upload relies on
    // this for a column's first mesh.
    if (found == r.chunks.end()) return;
    const ChunkGpu& chunk = found->second;
    if (chunk.model_count > 0) gpu_arena_free(r.model_arena, chunk.model_offset, chunk.model_count);
    if (chunk.quad_count > 0) gpu_arena_free(r.quad_arena, chunk.quad_offset, chunk.quad_count);
    // Must mirror the sum added by the upload, or the unsigned total drifts and can wrap. Six
    // model vertices make one face: 10 quads and 36 vertices count as 16.
    r.resident_faces -= chunk.quad_count + chunk.model_count / 6;
    // The sorted list still holds this key, so it has to be rebuilt before the next walk.
    r.draw_order_valid = false;
    // `chunk` refers into the map entry, so the erase comes after its last use.
    r.chunks.erase(found);
}

void world_renderer_upload_chunk(WorldRenderer& r, int32_t chunk_x, int32_t chunk_z, const ChunkMesh& mesh) {
    // Dropping first returns the old ranges before new ones are requested, and guarantees that the
    // emplace at the end finds the key free.
    chunk_gpu_drop(r, chunk_x, chunk_z);
    const ChunkKey key{chunk_x, chunk_z};
    // try_emplace keeps an existing time, so a column that is meshed again retains the moment of
    // its first upload until it is removed or the world is cleared.
    auto first = r.first_upload.try_emplace(key, clock_monotonic_nanos()).first->second;
    CullMessage add;
    add.kind = CullKind::Add;
    add.x = chunk_x;
    add.z = chunk_z;
    add.base_section = mesh.base_section;
    add.connectivity = mesh.connectivity;
    // Sent before the early returns below, so the visibility thread also learns the connectivity
    // of a column that has no geometry or whose geometry is refused.
    r.cull_sender.send(std::move(add));
    r.visibility_dirty = true;
    // Quads and model vertices both take four words, so the counts are in the units of the arena
    // offsets and the draw ranges.
    const auto quad_count = static_cast<uint32_t>(mesh.quad_words.size() / 4);
    const auto model_count = static_cast<uint32_t>(mesh.model_words.size() / 4);
    // The test on sections upholds the rule that a stored ChunkGpu has at least one.
    if ((quad_count == 0 && model_count == 0) || mesh.sections.empty()) return;
    // A range past the column's own geometry would draw another column's quads.
    for (const SectionDrawRanges& s : mesh.sections) {
        // The sums are made in 64 bits because 32 could wrap: start 4294967295 with count 2 would
        // become 1 and pass. One bad range rejects the whole column, before anything is allocated.
        bool inside = uint64_t{s.model_a.start} + s.model_a.count <= model_count &&
                      uint64_t{s.model_b.start} + s.model_b.count <= model_count;
        for (const DrawRange& q : s.quad_ranges) inside = inside && uint64_t{q.start} + q.count <= quad_count;
        if (inside) continue;
        if (!r.bad_ranges_told) r.log("chunkmesh met bereiken buiten zijn geometrie overgeslagen");
        r.bad_ranges_told = true;
        return;
    }

    auto quads = gpu_arena_alloc(r.quad_arena, r.gl, mesh.quad_words.data(), mesh.quad_words.size(), quad_count);
    if (!quads.ok()) {
        tell_arena_fault(r, 0, quads.error());
        return;
    }
    auto models = gpu_arena_alloc(r.model_arena, r.gl, mesh.model_words.data(), mesh.model_words.size(), model_count);
    if (!models.ok()) {
        // A column is stored with both ranges or not at all, so the quads already placed are
        // handed back.
        gpu_arena_free(r.quad_arena, quads->offset, quad_count);
        tell_arena_fault(r, 1, models.error());
        // The quad arena may have grown before the model allocation failed. Returning the range
        // does not undo that growth, so the rebind is still due.
        if (quads->grew) bind_arena_vertex_arrays(r);
        return;
    }
    if (quads->grew || models->grew) bind_arena_vertex_arrays(r);
    ChunkGpu chunk;
    chunk.sections = mesh.sections;
    chunk.first_upload_nanos = first;
    chunk.quad_offset = quads->offset;
    chunk.quad_count = quad_count;
    chunk.model_offset = models->offset;
    chunk.model_count = model_count;
    // Stored only after both allocations succeeded, so the ranges in the map belong to uploaded
    // geometry.
    r.chunks.emplace(key, std::move(chunk));
    r.resident_faces += quad_count + model_count / 6;
    r.draw_order_valid = false;
}

void world_renderer_remove_chunk(WorldRenderer& r, int32_t chunk_x, int32_t chunk_z) {
    chunk_gpu_drop(r, chunk_x, chunk_z);
    // A column that comes back later counts as new and gets a fresh first upload time.
    r.first_upload.erase({chunk_x, chunk_z});
    CullMessage remove;
    remove.kind = CullKind::Remove;
    remove.x = chunk_x;
    remove.z = chunk_z;
    // Sent even when the column had no geometry here, because the upload announced it to the
    // visibility thread regardless.
    r.cull_sender.send(std::move(remove));
    r.visibility_dirty = true;
}

void world_renderer_clear_chunks(WorldRenderer& r) {
    r.cull_sender.send(CullMessage{});  // a message is a clear unless it says otherwise
    // A query still out describes the world being left: its answer will only hand
    // its buffers back.
    ++r.clear_count;
    // Emptied at once, so the old world's visibility is not applied to columns of the next while a
    // new answer is awaited.
    r.visibility = CullResult{};
    r.first_upload.clear();
    r.last_query.reset();
    // The keys are copied first because chunk_gpu_drop erases from the map, which would invalidate
    // the iterator of a loop over it.
    std::vector<ChunkKey> keys;
    keys.reserve(r.chunks.size());
    for (const auto& [key, chunk] : r.chunks) keys.push_back(key);
    // Dropping the columns singly returns their arena ranges and brings the face count down with
    // them. No Remove messages are needed, since the clear sent above covers them.
    for (const ChunkKey& key : keys) chunk_gpu_drop(r, key.x, key.z);
}

WorldRenderer::WorldRenderer(WorldRenderer&&) noexcept = default;
WorldRenderer& WorldRenderer::operator=(WorldRenderer&&) noexcept = default;
WorldRenderer::~WorldRenderer() = default;
