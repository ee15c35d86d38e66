// For the Windows platform files only: a whole write to a file handle, in pieces of at
// most 1 GiB (WriteFile takes a 32-bit count). False on any failure (GetLastError
// says why).
#pragma once

#include <windows.h>

#include <string_view>

bool handle_write_all(HANDLE file, std::string_view bytes);
