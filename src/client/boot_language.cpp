/*
 * Finds Minecraft's texts for a language code, keeps the string members of that JSON object as a
 * table and installs it. The interface's own language is installed first, because the state it
 * leaves decides which Minecraft table is read.
 */
#include "client/boot_language.h"

#include "base/utf8.h"
#include "foundation/json.h"
#include "foundation/zip.h"
#include "client/boot_loaders.h"
#include "platform/env.h"
#include "platform/files.h"
#include "ui/own_texts.h"

namespace {

std::optional<std::string> read_language_text(const std::filesystem::path& data_folder, std::string_view code) {
    if (code == "nl_nl") {
        if (auto text = file_read_all(data_folder / "assets" / "minecraft" / "lang" / "nl_nl.json")) return *text;
        if (auto text = file_read_all(data_folder / "lang.json")) return *text;
        return std::nullopt;
    }
    auto jar = boot_open_client_jar(data_folder);
    if (!jar) return std::nullopt;
    auto bytes = zip_read(*jar, "assets/minecraft/lang/en_us.json");
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // The jar gives raw bytes, so they are checked before they go on as text; invalid UTF-8 counts
    // as no text.
    if (!text_is_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

std::vector<std::string> boot_extra_files_to_fetch(const std::filesystem::path& data_folder) {
    std::vector<std::string> missing = boot_missing_asset_files(data_folder / "assets", kBootExtraAssetFiles);
    if (env_get("ZARN_OFFLINE")) missing.clear();
    return missing;
}

LangTable boot_read_minecraft_table(const std::filesystem::path& data_folder, std::string_view code) {
    LangTable table;
    auto text = read_language_text(data_folder, code);
    if (!text) return table;
    auto value = json_parse(*text);
    if (!value || value->kind() != JsonKind::Object) return table;
    for (const JsonMember& member : std::get<JsonObject>(value->data)) {
        // A member that is not a string is passed over alone, so the rest of the table survives
        // it.
        if (const auto* string = std::get_if<std::string>(&member.value.data)) table.emplace(member.key, *string);
    }
    return table;
}

void boot_install_languages(const std::filesystem::path& data_folder, std::string_view language_option) {
    lang_install_language(language_option);
    // Takes the code from the installed state and not from language_option: a later call with
    // another option would otherwise pair its Minecraft texts with the first call's interface
    // texts.
    lang_install_minecraft_table(boot_read_minecraft_table(data_folder, lang_state().code));
}
