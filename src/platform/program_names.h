// The names of the program's own files in an installation folder, as each system
// names programs.
#pragma once

#include <string_view>

#ifdef _WIN32
inline constexpr std::string_view kProgramFileName = "zarn.exe";
inline constexpr std::string_view kProgramDownloadName = "zarn.download.exe";
inline constexpr std::string_view kProgramOldName = "zarn.old.exe";
// The running program file cannot be removed while it runs: a helper must remove it
// after the program has ended.
inline constexpr bool kRunningProgramRemovable = false;
#else
inline constexpr std::string_view kProgramFileName = "zarn";
inline constexpr std::string_view kProgramDownloadName = "zarn.download";
inline constexpr std::string_view kProgramOldName = "zarn.old";
inline constexpr bool kRunningProgramRemovable = true;
#endif
