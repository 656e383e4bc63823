// Binary PPM (P6) and PGM (P5) files, read by our own strict reader: 8-bit and
// 16-bit samples (maxval 1 to 65535), comments in the header, every data byte
// required and every sample within maxval.
#pragma once

#include "images/image_file.h"
#include "images/image_io.h"

namespace plughost {

// The image in file.bytes (which start with "P5" or "P6"); fails (ToolError) for a
// damaged header, a size beyond the pixel budget, missing data or a sample above
// maxval. Samples are scaled to 8 bits as round(sample × 255 / maxval).
Image DecodePnm(const ImageFile& file);

}  // namespace plughost
