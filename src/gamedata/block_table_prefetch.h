// The reading half of a block table build, spread over every core: the blockstate
// files of the listed blocks, every block model file and every block texture of the
// jar are read, inflated and decoded on worker threads and put in the build's caches.
// The build itself then runs as before on one thread, finding each file already
// there, so the table it makes is the same, layer for layer, as without the prefetch.
#pragma once

#include <span>

#include "gamedata/block_list.h"
#include "gamedata/block_table_builder.h"

// Fills builder.assets and builder.textures with what their lookups would read, using
// `threads` threads (1: on the calling thread). Entries already cached are left.
void block_table_prefetch(BlockTableBuilder& builder, std::span<const BlockListLine> lines, unsigned threads);

// The threads a build uses: the processors this process may run on.
unsigned block_table_build_threads();
