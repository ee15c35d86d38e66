// The operating system's half of letting go of a child record, shared by the
// OS-neutral lifetime code of ChildProcess: what dropping or overwriting the record
// hands back to the system. It never ends the child.
#pragma once

#include "platform/process.h"

void process_release_child(ChildProcess& child);
