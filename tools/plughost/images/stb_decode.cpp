// stb_image compiled for untrusted files: Debian's header with the fixes of
// stb_image_fixes.cmake, the PNG, JPEG and BMP decoders alone (its PNM reader is
// left out: it reads past its buffer on 16-bit files, and pnm_decode.cpp reads
// those), no stdio, and its allocations routed through a
// budget, so that a file whose compressed data inflates beyond what its header's
// size needs is refused instead of filling memory. The one place of the tool that
// compiles stb_image's implementation.
#include "images/stb_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/errors.h"

namespace plughost {
namespace {

// The decoder's memory during one decode: live bytes against a limit, and why an
// allocation was refused.
struct DecoderMemory {
  uint64_t limit = 0;
  uint64_t live = 0;
  bool overBudget = false;  // the file asked for more than the limit
  bool refused = false;     // the system had no more
};

DecoderMemory gMemory;

// Each block carries its size in front, so that freeing it returns its bytes.
struct alignas(std::max_align_t) BlockHeader {
  size_t size;
};

bool WithinBudget(size_t more) {
  if (more <= gMemory.limit - gMemory.live && more <= SIZE_MAX - sizeof(BlockHeader)) return true;
  gMemory.overBudget = true;
  return false;
}

void* BudgetMalloc(size_t size) {
  if (!WithinBudget(size)) return nullptr;
  BlockHeader* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (block == nullptr) {
    gMemory.refused = true;
    return nullptr;
  }
  // Zeroed: where a damaged file makes the decoder read what it never wrote (a
  // Huffman table no segment defined), it reads zeros, the same on every run.
  std::memset(block + 1, 0, size);
  block->size = size;
  gMemory.live += size;
  return block + 1;
}

void BudgetFree(void* pointer) {
  if (pointer == nullptr) return;
  BlockHeader* block = static_cast<BlockHeader*>(pointer) - 1;
  gMemory.live -= block->size;
  std::free(block);
}

void* BudgetRealloc(void* pointer, size_t size) {
  if (pointer == nullptr) return BudgetMalloc(size);
  BlockHeader* block = static_cast<BlockHeader*>(pointer) - 1;
  const size_t old = block->size;
  if (size > old && !WithinBudget(size - old)) return nullptr;
  BlockHeader* moved = static_cast<BlockHeader*>(std::realloc(block, sizeof(BlockHeader) + size));
  if (moved == nullptr) {
    gMemory.refused = true;
    return nullptr;
  }
  moved->size = size;
  gMemory.live = gMemory.live - old + size;
  return moved + 1;
}

}  // namespace
}  // namespace plughost

#define STBI_MALLOC(size) plughost::BudgetMalloc(size)
#define STBI_REALLOC(pointer, size) plughost::BudgetRealloc(pointer, size)
#define STBI_FREE(pointer) plughost::BudgetFree(pointer)
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
// No side beyond this is decoded at all; the pixel budget is checked below it.
#define STBI_MAX_DIMENSIONS (1 << 24)
#define STB_IMAGE_IMPLEMENTATION
// stb casts what these macros give in its own style; the warning would point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <stb_image_fixed.h>
#pragma GCC diagnostic pop

namespace plughost {
namespace {

// Bytes the decoder may hold at once: the file (PNG keeps its compressed data
// whole), 32 bytes a pixel (a 16-bit RGBA PNG's inflated rows, its image and the
// 8-bit copy fit within 24) and 4 MiB for tables.
uint64_t DecoderLimit(const ImageFile& file, uint64_t pixels) { return file.bytes.size() + 32 * pixels + (4u << 20); }

std::string DecoderReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? std::string("the decoder found it corrupt (") + reason + ")"
                           : "the decoder could not read it and gave no reason";
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

Image DecodeWithStb(const ImageFile& file, StructureCheck checkStructure) {
  if (file.bytes.size() > static_cast<size_t>(INT32_MAX)) Fail(file.path + " is too large an image file");
  const stbi_uc* data = reinterpret_cast<const stbi_uc*>(file.bytes.data());
  const int length = static_cast<int>(file.bytes.size());
  checkStructure(file);
  int infoWidth = 0, infoHeight = 0, channels = 0;
  stbi__g_failure_reason = nullptr;  // a reason of an earlier file is not this file's
  gMemory = DecoderMemory{};
  gMemory.limit = DecoderLimit(file, 0);
  if (stbi_info_from_memory(data, length, &infoWidth, &infoHeight, &channels) == 0) {
    if (gMemory.refused) FailOutOfMemory(file.path);
    FailDamaged(file, DecoderReason());
  }
  // A BMP stored top down gives its height negative.
  const int64_t width = infoWidth;
  const int64_t height = infoHeight < 0 ? -int64_t{infoHeight} : infoHeight;
  CheckPixelBudget(file, static_cast<uint64_t>(width > 0 ? width : 0), static_cast<uint64_t>(height));

  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  gMemory = DecoderMemory{};
  gMemory.limit = DecoderLimit(file, pixels);
  int decodedWidth = 0, decodedHeight = 0;
  stbi__g_failure_reason = nullptr;
  const std::unique_ptr<stbi_uc, StbFree> rgb(
      stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &channels, 3));
  if (rgb == nullptr) {
    if (gMemory.refused) FailOutOfMemory(file.path);
    if (gMemory.overBudget) {
      FailDamaged(file, "decoding it takes more memory than " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels need");
    }
    FailDamaged(file, DecoderReason());
  }
  if (decodedWidth != width || decodedHeight != height) FailDamaged(file, "its size differs from its header's");

  Image image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.pixels.resize(static_cast<size_t>(pixels));
  const stbi_uc* p = rgb.get();
  for (uint32_t& pixel : image.pixels) {
    pixel = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[2]};
    p += 3;
  }
  return image;
}

}  // namespace plughost
