/*
 * Finds the interface's font files and keeps the parsed faces for the whole process. Each slot
 * tries a Windows file name first and a DejaVu path second, so one list serves both platforms. A
 * slot whose candidates all fail stays empty, and the text code decides what to use instead.
 */
#include "ui/system_fonts.h"

#include "platform/env.h"
#include "platform/files.h"

std::optional<TtfFace> ttf_load_face(const std::vector<std::string>& candidates, const std::string& windows_fonts) {
    for (const std::string& candidate : candidates) {
        std::filesystem::path path = candidate.starts_with('/')
                                         ? path_from_utf8(candidate)
                                         : path_from_utf8(windows_fonts + "\\" + candidate);
        auto bytes = file_read_all(path);
        // An unreadable file, like one that does not parse below, only moves the search on to the
        // next candidate.
        if (!bytes) continue;
        const std::string& text = bytes.value();
        auto face = ttf_parse_face(std::vector<uint8_t>(text.begin(), text.end()));
        if (face) return face;
    }
    return std::nullopt;
}

std::string windows_font_folder() {
    auto windir = env_get("WINDIR");
    return windir ? *windir + "\\Fonts" : std::string("C:\\Windows\\Fonts");
}

SystemFonts font_load_system_faces() {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const std::string folder = windows_font_folder();
    SystemFonts fonts;
    fonts.faces[0] = ttf_load_face({"segoeui.ttf", dejavu + "DejaVuSans.ttf"}, folder);
    // Slots 1 and 2 share the same DejaVu bold file as their fallback.
    fonts.faces[1] = ttf_load_face({"seguisb.ttf", dejavu + "DejaVuSans-Bold.ttf"}, folder);
    fonts.faces[2] = ttf_load_face({"segoeuib.ttf", dejavu + "DejaVuSans-Bold.ttf"}, folder);
    return fonts;
}

const SystemFonts& system_fonts_init() {
    // Loading happens once, so a font missing at the first call stays missing until the process
    // ends.
    static const SystemFonts fonts = font_load_system_faces();
    return fonts;
}
