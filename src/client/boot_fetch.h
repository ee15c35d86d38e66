// Fetching the extra game files that the client jar lacks (the title panorama and
// the Dutch Minecraft texts) into the data folder's assets: copied from another
// launcher's asset store when one holds the object, else downloaded from Mojang's
// resources host. The asset index names each file's object by its SHA-1, and a file
// takes its place only when its bytes have that SHA-1.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/folders.h"

// Fetches the missing files (asset names inside "assets"), working in "tmp-assets" of
// the data folder, which is removed afterwards. Nothing when every listed file was
// fetched, else the log line "Extra Minecraft-bestanden niet opgehaald: {reason}". A
// file the index does not list, or lists with a hash that is not 40 hexadecimal
// digits, is passed over without counting as a failure.
std::optional<std::string> boot_fetch_extra_files(const std::filesystem::path& data_folder,
                                                  const std::vector<std::string>& missing, const UserHomeDirs& homes);
