// Where the native benchmark places the engine's scratch blocks (block_placement.cpp).
#pragma once

#include <cstddef>

struct BlockPlacement {
  // False: from the C heap, as the Win32 stand-in places them. True: the block
  // requested k-th in a call (from 0) starts k × step bytes past a page boundary,
  // modulo a page (step 0: every block page-aligned).
  bool fromPageBoundaries = false;
  size_t step = 0;
};

void PlaceBlocks(const BlockPlacement& placement);
