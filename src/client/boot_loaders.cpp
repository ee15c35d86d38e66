/*
 * Reads single images, list lines and timelines for the boot stages and turns a failure into an
 * empty result. The jar image readers build an entry path and share boot_load_jar_png, while the
 * panorama faces come from the assets folder on disk. Opening the client jar is the one step that
 * reports a reason.
 */
#include "client/boot_loaders.h"

#include <system_error>

#include "base/decimal_text.h"
#include "base/text_lines.h"
#include "foundation/json.h"
#include "gamedata/block_list.h"
#include "platform/files.h"

std::optional<PngImage> boot_load_jar_png(ZipArchive& jar, std::string_view entry) {
    auto bytes = zip_read(jar, entry);
    if (!bytes) return std::nullopt;
    auto image = png_decode(*bytes);
    if (!image) return std::nullopt;
    return std::move(image).value();
}

std::optional<BootIdLine> boot_parse_id_line(std::string_view id_text, std::string_view name_text) {
    // The limit is part of the parse, so the value is known to fit 32 bits before it is cast.
    const std::optional<uint64_t> id = decimal_unsigned(id_text, kBootMaxListId);
    if (!id) return std::nullopt;
    return BootIdLine{static_cast<uint32_t>(*id), std::string(name_text)};
}

std::vector<BootIdLine> boot_read_id_lines(std::string_view text, BootNameField field) {
    std::vector<BootIdLine> lines;
    for_each_text_line(text, [&](std::string_view line) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return;
        // For "7 TAB pig TAB 0.9" Rest gives "pig TAB 0.9" and FirstField gives "pig". Without a
        // second tab find returns npos, and substr then keeps the whole name.
        std::string_view name = line.substr(tab + 1);
        if (field == BootNameField::FirstField) name = name.substr(0, name.find('\t'));
        if (auto parsed = boot_parse_id_line(line.substr(0, tab), name)) lines.push_back(std::move(*parsed));
    });
    return lines;
}

std::optional<uint16_t> boot_lookup_id(const std::unordered_map<std::string, uint16_t>& ids, std::string_view name) {
    constexpr std::string_view kNamespace = "minecraft:";
    // "minecraft:flame" is looked up as "flame". Any other namespace stays part of the key, so
    // "other:flame" does not pass for "flame".
    if (name.starts_with(kNamespace)) name.remove_prefix(kNamespace.size());
    auto found = ids.find(std::string(name));
    if (found == ids.end()) return std::nullopt;
    return found->second;
}

Result<ZipArchive> boot_open_client_jar(const std::filesystem::path& data_folder) {
    auto jar_text = file_read_all(data_folder / "client-jar.txt");
    if (!jar_text) return other_error("client-jar.txt ontbreekt");
    auto jar = zip_open(client_jar_path_parse(*jar_text));
    if (!jar) return other_error("kan de Minecraft-jar niet openen: " + jar.error().message);
    return jar;
}

void boot_load_jar_texture(std::vector<GuiSprite>& sprites, ZipArchive& jar, std::string_view sprite_name,
                           std::string_view entry) {
    auto image = boot_load_jar_png(jar, entry);
    if (!image || image->width <= 1) return;
    sprites.push_back(GuiSprite{std::string(sprite_name), std::move(image->rgba), image->width, image->height});
}

std::optional<PngImage> boot_load_texture_by_name(ZipArchive& jar, std::string_view name) {
    return boot_load_jar_png(jar, "assets/minecraft/textures/" + std::string(name) + ".png");
}

std::optional<PngImage> boot_load_environment_texture(ZipArchive& jar, std::string_view name) {
    return boot_load_jar_png(jar, "assets/minecraft/textures/environment/" + std::string(name) + ".png");
}

std::optional<PngImage> boot_load_panorama_face(const std::filesystem::path& assets_folder, uint32_t face) {
    const auto path = assets_folder / "minecraft" / "textures" / "gui" / "title" / "background" /
                      ("panorama_" + std::to_string(face) + ".png");
    auto bytes = file_read_all(path);
    if (!bytes) return std::nullopt;
    // The span only views the characters as bytes and copies nothing, so the file's text has to
    // stay alive until the decode is done.
    auto image = png_decode(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    if (!image) return std::nullopt;
    return std::move(image).value();
}

bool boot_asset_file_present(const std::filesystem::path& path) {
    std::error_code error;
    // The link itself, not what it points to: a link counts as missing.
    const auto status = std::filesystem::symlink_status(path, error);
    // An error while asking counts as not present, so such a file lands on the missing list.
    return !error && status.type() == std::filesystem::file_type::regular;
}

std::vector<std::string> boot_missing_asset_files(const std::filesystem::path& assets_folder,
                                                  std::span<const std::string_view> names) {
    std::vector<std::string> missing;
    for (std::string_view name : names)
        if (!boot_asset_file_present(assets_folder / path_from_utf8(name))) missing.emplace_back(name);
    return missing;
}

std::optional<Timeline> boot_read_timeline_file(std::span<const std::string> paths, size_t& next, ZipArchive& jar) {
    while (next < paths.size()) {
        // The position moves on before anything can fail, so a bad file is tried once and the loop
        // always ends. With a broken first path and a good second one, a call from 0 returns the
        // second timeline and leaves next at 2, where the following call goes on.
        const std::string& path = paths[next++];
        auto text = zip_read_text(jar, path);
        if (!text) continue;
        auto value = json_parse(*text);
        if (!value) continue;
        if (auto timeline = timeline_parse(*value)) return timeline;
    }
    return std::nullopt;
}
