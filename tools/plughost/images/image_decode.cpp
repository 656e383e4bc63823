// Image files told apart by their first bytes, each sent to its reader.
#include "images/image_decode.h"

#include <cstring>

#include "images/container_checks.h"
#include "images/image_file.h"
#include "images/pnm_decode.h"
#include "images/stb_decode.h"

namespace plughost {
namespace {

struct Format {
  const char* name;
  const char* signature;
  size_t signatureLength;
  StructureCheck checkStructure;  // null for the formats read by pnm_decode
};

const Format kFormats[] = {
    {"PNG", "\x89PNG\r\n\x1a\n", 8, &CheckPngChunks},
    {"JPEG", "\xFF\xD8\xFF", 3, &CheckJpegSegments},
    {"BMP", "BM", 2, &CheckBmpLayout},
    {"PPM", "P6", 2, nullptr},
    {"PGM", "P5", 2, nullptr},
};

}  // namespace

Image DecodeImage(const std::string& bytes, const std::string& path, uint64_t maxPixels) {
  for (const Format& format : kFormats) {
    if (bytes.size() < format.signatureLength ||
        std::memcmp(bytes.data(), format.signature, format.signatureLength) != 0) {
      continue;
    }
    const ImageFile file{path, format.name, bytes, maxPixels};
    return format.checkStructure != nullptr ? DecodeWithStb(file, format.checkStructure) : DecodePnm(file);
  }
  FailNotAnImage(path);
}

}  // namespace plughost
