/*
 * Supplies the progress sink that writes to the console's standard output.
 */
#include "gamedata/progress.h"

#include "platform/console.h"

ProgressOut progress_to_stdout() {
    return [](std::string_view text) { console_write(ConsoleStream::Out, text); };
}
