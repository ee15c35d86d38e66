// A message for the user when there is no console to print on: the launcher,
// installer and uninstaller roles report start-up failures this way. On a desktop
// with message boxes it is a modal box with an error icon and one OK button; where
// there is none, the text goes to standard error. A standard error sent to a pipe or
// a file gets the text as well, for whoever started the program.
#pragma once

#include <string_view>

// Returns when the user has closed the box (at once where the text is printed).
void platform_error_box(std::string_view caption, std::string_view message);
