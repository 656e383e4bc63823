// Where the native benchmark places the engine's scratch blocks (block_placement.cpp).
#pragma once

#include <cstddef>

#include <vector>

struct BlockPlacement {
  // False: from the C heap, as the Win32 stand-in places them. True: the block
  // requested k-th in a call (from 0) starts offsets[k] bytes past a page
  // boundary if offsets has that many entries, else k × step bytes (modulo a
  // page; step 0: every block page-aligned).
  bool fromPageBoundaries = false;
  size_t step = 0;
  std::vector<size_t> offsets;
};

void PlaceBlocks(const BlockPlacement& placement);
