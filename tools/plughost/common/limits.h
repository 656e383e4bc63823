// How much of each kind of input plughost accepts. Every file and every table read
// from one is held to these before it is trusted, so that a damaged or hostile input
// is refused in bounded time and memory; --help and the README state them.
#pragma once

#include <cstdint>

namespace plughost {

// A plug-in library file (a DLL or shared library): ours are well under 1 MiB.
constexpr uint64_t kMaxPluginFileBytes = 64ull << 20;

// An image file as read from disk, before decoding.
constexpr uint64_t kMaxImageFileBytes = 256ull << 20;

// The pixels of one decoded image (width × height), checked from the image's
// header before any pixel is decoded: 64 megapixels, 256 MiB as a 32-bit picture.
constexpr uint64_t kMaxImagePixels = 64ull << 20;

}  // namespace plughost
