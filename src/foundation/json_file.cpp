/*
 * Loads a whole file into one string, checks it as UTF-8 and hands it to json_parse; a failure
 * before parsing leaves through one lambda that keeps the error's kind.
 */
#include "foundation/json_file.h"

#include <cstdint>
#include <span>
#include <string>

#include "base/utf8.h"
#include "platform/read_only_file.h"

Result<JsonValue> json_read_file(const std::filesystem::path& path) {
    std::string path_text = path.string();
    auto fail = [&](const Error& error) {
        return Error{error.kind, "kan " + path_text + " niet lezen: " + error.message};
    };
    auto file = read_only_file_open(path_text);
    if (!file.ok()) return fail(file.error());
    auto size = read_only_file_size(*file);
    if (!size.ok()) return fail(size.error());
    // Tested before the cast below, so a size beyond what size_t holds is refused rather than cut
    // down.
    if (*size > SIZE_MAX / 2) return fail(other_error("bestand is te groot"));
    std::string text(static_cast<size_t>(*size), '\0');
    auto read = read_only_file_read_at(
        *file, 0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()));
    if (!read.ok()) return fail(read.error());
    if (!text_is_utf8(text))
        return fail(invalid_data("stream did not contain valid UTF-8"));
    return json_parse(text);
}
