/*
 * Both calls are empty here, so callers need no platform check.
 */
#include "platform/uninstall_entry.h"

void uninstall_entry_write(const UninstallEntry&) {}
void uninstall_entry_remove() {}
