// PNG, JPEG and BMP decoded by stb_image (Debian's libstb-dev), the same code in
// the native and the Windows build.
#pragma once

#include "images/image_file.h"
#include "images/image_io.h"

namespace plughost {

// The structure check of a format (container_checks.h).
using StructureCheck = void (*)(const ImageFile& file);

// The image in file.bytes (a PNG, JPEG or BMP file by its signature): first
// checkStructure runs, then its size is read by stbi_info and held to the pixel
// budget, and only then are pixels decoded, with every allocation of the decoder counted
// against a budget proportional to the file and its pixels. Fails (ToolError) with
// the decoder's reason, or a reason of ours where it gives none.
Image DecodeWithStb(const ImageFile& file, StructureCheck checkStructure);

}  // namespace plughost
