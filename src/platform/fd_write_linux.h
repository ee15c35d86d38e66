// For the Linux platform files only: a whole write to a file descriptor, repeated
// after short and interrupted writes. False on any other failure (errno says why).
#pragma once

#include <string_view>

bool fd_write_all(int fd, std::string_view bytes);
