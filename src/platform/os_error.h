// The operating system's own text for an error number, as messages embed it:
// "<system text> (os error <n>)".
#pragma once

#include <string>

std::string os_error_text(int code);
