// The operating system's own text for an error number, as messages embed it:
// "<system text> (os error <n>)".
#pragma once

#include <string>

#include "base/error.h"

std::string os_error_text(int code);

// That text as an error value.
inline Error os_error(int code) { return other_error(os_error_text(code)); }
