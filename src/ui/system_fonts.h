// The three system faces the interface text uses, loaded once per process on first
// use and kept for its life. Slot 3 is always empty: face index 3 means the icons.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ui/truetype_face.h"

struct SystemFonts {
    std::array<std::optional<TtfFace>, 4> faces;
};

// The first candidate that reads and parses. A candidate starting with "/" is used as
// it stands; any other is a file name inside the Windows font folder.
std::optional<TtfFace> ttf_load_face(const std::vector<std::string>& candidates, const std::string& windows_fonts);

// WINDIR + "\Fonts", or "C:\Windows\Fonts" without a usable WINDIR.
std::string windows_font_folder();

SystemFonts font_load_system_faces();

// Built by the first caller (others wait), then only read.
const SystemFonts& system_fonts_init();
