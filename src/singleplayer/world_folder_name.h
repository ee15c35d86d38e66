// The folder a new world gets: the name typed on the create-world screen made safe
// as a folder name on every system, and still free in the worlds folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Control characters and < > : " / \ | ? * become "_"; blanks around and dots at the
// end go; nothing left gives "Nieuwe wereld"; a Windows device name ("con", and
// "con.txt" too, since Windows takes the part before the first dot) is wrapped in
// "_"; " (1)", " (2)"... is added while the name is taken. The folder is not made.
std::string world_folder_name(const std::filesystem::path& worlds_folder, std::string_view desired);

// The name cleaned as above, without looking at the disk.
std::string world_folder_clean_name(std::string_view desired);
