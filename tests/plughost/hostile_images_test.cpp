// plughost on hostile image files, each made by the test itself: blur (and call
// Picture.BlurKWZ with --output) refuses every one with one line that names the
// file and what is wrong, exit status 1, and leaves no output file. Files that
// look odd but are sound (16-bit samples, comments, a BMP stored top down) are
// decoded exactly; and blur never passes a picture the plug-in could not blur off
// as a result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "test_images.h"
#include "tool_runner.h"

namespace {

using plughosttest::FileFormat;
using plughosttest::PluginPath;
using plughosttest::ReadFile;
using plughosttest::RgbImage;
using plughosttest::RunTool;
using plughosttest::ScratchFolder;
using plughosttest::ToolRun;

// ---- Bytes of image files, written here from the formats' rules ----

std::string BigEndian32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string LittleEndian32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

std::string LittleEndian16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// The CRC of PNG chunks, bit by bit.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  return BigEndian32(static_cast<uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A zlib stream of count zero bytes: one block of fixed Huffman codes, a literal 0
// and then copies of 258 bytes from 1 back (13 bits for each 258 bytes), so that
// a stream of a few hundred kilobytes inflates to hundreds of megabytes.
std::string ZlibOfZeros(uint64_t count) {
  std::string out = "\x78\x01";
  uint32_t bits = 0;
  int used = 0;
  auto put = [&](uint32_t value, int length) {  // least significant bit first
    bits |= value << used;
    used += length;
    while (used >= 8) {
      out += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      used -= 8;
    }
  };
  // Fixed Huffman codes are sent most significant bit first.
  auto code = [&](uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) put(value >> i & 1, 1);
  };
  put(1, 1);      // the last block
  put(1, 2);      // fixed codes
  code(0x30, 8);  // literal 0
  uint64_t left = count - 1;
  while (left >= 258 + 3) {
    code(0xC5, 8);  // length 258 (code 285)
    code(0, 5);     // distance 1
    left -= 258;
  }
  for (; left > 0; --left) code(0x30, 8);
  code(0, 7);  // end of block
  if (used > 0) out += static_cast<char>(bits & 0xFF);
  const uint32_t adler = static_cast<uint32_t>(count % 65521) << 16 | 1;  // a = 1, b = count
  return out + BigEndian32(adler);
}

std::string Png(uint32_t width, uint32_t height, int bitDepth, int colorType, const std::string& idat) {
  const std::string header = BigEndian32(width) + BigEndian32(height) + static_cast<char>(bitDepth) +
                             static_cast<char>(colorType) + std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", idat) + PngChunk("IEND", "");
}

// A BMP with a 40-byte header and 24-bit pixels; rows of data follow the headers.
std::string Bmp(int32_t width, int32_t height, uint32_t bitsPerPixel, const std::string& data,
                uint32_t dataOffset = 54) {
  return "BM" + LittleEndian32(static_cast<uint32_t>(54 + data.size())) + LittleEndian32(0) +
         LittleEndian32(dataOffset) + LittleEndian32(40) + LittleEndian32(static_cast<uint32_t>(width)) +
         LittleEndian32(static_cast<uint32_t>(height)) + LittleEndian16(1) + LittleEndian16(bitsPerPixel) +
         LittleEndian32(0) + LittleEndian32(static_cast<uint32_t>(data.size())) + std::string(16, '\0') + data;
}

// A file the test writes through stb (test_images) and reads back as bytes.
std::string WrittenBy(const ScratchFolder& folder, FileFormat format, int width, int height) {
  const std::string path = folder.Path("made");
  plughosttest::WriteImageFile(path, plughosttest::NoiseImage(width, height, 9), format);
  return ReadFile(path);
}

std::string Cut(const std::string& bytes, size_t keep) { return bytes.substr(0, keep); }

// ---- Hostile files: refused ----

struct HostileCase {
  const char* name;
  const char* file;
  std::function<std::string(const ScratchFolder&)> bytes;
  const char* message;  // what follows the file's path in the message
};

// Test names and failures show a case by its name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase kHostileCases[] = {
    {"png_header_claims_16384_square", "claims.png",
     [](const ScratchFolder&) { return Png(16384, 16384, 8, 2, ZlibOfZeros(4)); },
     " is too large: 16384 x 16384 pixels (the limit is 64 megapixels)"},
    {"png_inflating_to_16384_square", "bomb.png",
     [](const ScratchFolder&) { return Png(16384, 16384, 1, 0, ZlibOfZeros(16384ull * (1 + 2048))); },
     " is too large: 16384 x 16384 pixels (the limit is 64 megapixels)"},
    {"png_inflating_beyond_its_header", "liar.png",
     [](const ScratchFolder&) { return Png(64, 64, 8, 2, ZlibOfZeros(256ull << 20)); },
     " is a damaged PNG image: decoding it takes more memory than 64 x 64 pixels need"},
    {"png_cut_inside_its_data", "cut.png",
     [](const ScratchFolder& f) {
       const std::string png = WrittenBy(f, FileFormat::Png, 40, 30);
       return Cut(png, png.size() / 2);
     },
     " is a damaged PNG image: the file ends inside chunk IDAT"},
    {"png_cut_before_its_end", "noend.png",
     [](const ScratchFolder& f) {
       const std::string png = WrittenBy(f, FileFormat::Png, 40, 30);
       return Cut(png, png.size() - 12);  // IEND is the last 12 bytes
     },
     " is a damaged PNG image: the file ends before its IEND chunk"},
    {"png_one_byte_changed", "flipped.png",
     [](const ScratchFolder& f) {
       std::string png = WrittenBy(f, FileFormat::Png, 40, 30);
       png[png.size() - 40] ^= 0x10;  // inside the IDAT data
       return png;
     },
     " is a damaged PNG image: chunk IDAT fails its CRC check"},
    {"jpeg_cut_inside_its_data", "cut.jpg",
     [](const ScratchFolder& f) {
       const std::string jpeg = WrittenBy(f, FileFormat::Jpeg, 64, 48);
       return Cut(jpeg, jpeg.size() * 2 / 3);
     },
     " is a damaged JPEG image: the file ends inside its image data (no end-of-image marker)"},
    {"jpeg_cut_inside_its_headers", "head.jpg",
     [](const ScratchFolder& f) { return Cut(WrittenBy(f, FileFormat::Jpeg, 64, 48), 30); },
     " is a damaged JPEG image: the file ends inside a marker segment"},
    {"jpeg_too_many_scans", "scans.jpg",
     [](const ScratchFolder&) {
       std::string jpeg = "\xFF\xD8";
       for (int i = 0; i < 101; ++i) jpeg += std::string("\xFF\xDA\x00\x02", 4) + "data";
       return jpeg + "\xFF\xD9";
     },
     " is a damaged JPEG image: it has more than 100 scans"},
    {"jpeg_huffman_table_of_300_codes", "codes.jpg",
     [](const ScratchFolder&) {
       // One DHT segment: class and number, 16 counts (the last 300 - 15 × 19),
       // then as many code values; then an end marker.
       std::string table = std::string(1, '\x00') + std::string(15, '\x13') + '\x0F' + std::string(300, '\x01');
       const size_t length = table.size() + 2;
       return std::string("\xFF\xD8\xFF\xC4", 4) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
              table + "\xFF\xD9";
     },
     " is a damaged JPEG image: a Huffman table of 300 codes (256 at most)"},
    {"bmp_cut_inside_its_pixels", "cut.bmp",
     [](const ScratchFolder& f) {
       const std::string bmp = WrittenBy(f, FileFormat::Bmp, 40, 30);
       return Cut(bmp, bmp.size() - 100);
     },
     " is a damaged BMP image: it ends after 3500 of 3600 bytes of pixel data"},
    {"bmp_absurd_size", "absurd.bmp", [](const ScratchFolder&) { return Bmp(0x7FFFFFFF, INT32_MIN, 24, "xyz"); },
     " is too large: 2147483647 x 2147483648 pixels (the limit is 64 megapixels)"},
    {"bmp_negative_width", "negative.bmp", [](const ScratchFolder&) { return Bmp(-5, 5, 24, std::string(80, 'x')); },
     " is a damaged BMP image: its header gives a width of -5"},
    {"bmp_7_bits_per_pixel", "seven.bmp", [](const ScratchFolder&) { return Bmp(4, 4, 7, std::string(64, 'x')); },
     " is a damaged BMP image: 7 bits per pixel"},
    {"bmp_data_beyond_the_file", "offset.bmp",
     [](const ScratchFolder&) { return Bmp(2, 2, 24, std::string(16, 'x'), 0x7FFFFFF0); },
     " is a damaged BMP image: its pixel data would start past the end of the file"},
    {"bmp_headers_cut", "headers.bmp", [](const ScratchFolder&) { return Cut(Bmp(2, 2, 24, ""), 30); },
     " is a damaged BMP image: the file ends inside its headers"},
    {"ppm_cut_inside_its_pixels", "cut.ppm",
     [](const ScratchFolder&) { return "P6\n64 64\n255\n" + std::string(300, '\x80'); },
     " is a damaged PPM image: it ends after 300 of 12288 bytes of pixel data"},
    {"pgm_16_bit_cut_inside_its_pixels", "cut16.pgm",
     [](const ScratchFolder&) { return "P5\n200 150\n65535\n" + std::string(30000, '\x80'); },
     " is a damaged PGM image: it ends after 30000 of 60000 bytes of pixel data"},
    {"pgm_sample_above_maxval", "above.pgm", [](const ScratchFolder&) { return std::string("P5 2 1 100\n\x32\xC8"); },
     " is a damaged PGM image: a sample of 200 is above its maxval 100"},
    {"pgm_16_bit_sample_above_maxval", "above16.pgm",
     [](const ScratchFolder&) { return std::string("P5 1 1 1000\n\x03\xE9", 14); },
     " is a damaged PGM image: a sample of 1001 is above its maxval 1000"},
    {"pgm_header_beyond_the_budget", "huge.pgm",
     [](const ScratchFolder&) { return std::string("P5 100000 100000 255\n"); },
     " is too large: 100000 x 100000 pixels (the limit is 64 megapixels)"},
    {"pgm_maxval_0", "zero.pgm", [](const ScratchFolder&) { return std::string("P5 1 1 0\n\x00", 10); },
     " is a damaged PGM image: maxval 0 is not 1 to 65535"},
    {"pgm_maxval_beyond_16_bits", "wide.pgm",
     [](const ScratchFolder&) { return std::string("P5 1 1 65536\n\x00\x00", 15); },
     " is a damaged PGM image: maxval 65536 is not 1 to 65535"},
    {"ppm_width_of_ten_digits", "digits.ppm", [](const ScratchFolder&) { return std::string("P6 0000000001 1 255\n"); },
     " is a damaged PPM image: its width has too many digits"},
    {"ppm_header_cut", "header.ppm", [](const ScratchFolder&) { return std::string("P6 # a comment\n4 4"); },
     " is a damaged PPM image: the file ends before its maxval"},
    {"ppm_width_not_a_number", "letters.ppm", [](const ScratchFolder&) { return std::string("P6 four 4 255\n"); },
     " is a damaged PPM image: its width is not a number"},
    {"text", "notes.png", [](const ScratchFolder&) { return std::string("just some notes, not an image\n"); },
     " is not an image plughost reads (PNG, JPEG, BMP, PPM or PGM)"},
};

class HostileImages : public testing::TestWithParam<HostileCase> {};

// The same file through both commands that read images.
TEST_P(HostileImages, AreRefusedInOneLineWithoutOutput) {
  const HostileCase& c = GetParam();
  ScratchFolder folder;
  const std::string in = folder.Path(c.file);
  plughosttest::WriteFile(in, c.bytes(folder));
  std::remove(folder.Path("made").c_str());
  const std::string expected = "plughost: " + in + c.message + "\n";

  const std::vector<std::vector<std::string>> commands = {
      {"blur", PluginPath("Veilpix"), in, folder.Path("out.png"), "--radius", "2"},
      {"call", PluginPath("Veilpix"), "Picture.BlurKWZ", in, "2", "--output", folder.Path("out.png")},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{c.file});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileImages, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& test) { return std::string(test.param.name); });

// ---- Odd but sound files: decoded exactly ----

struct SoundCase {
  const char* name;
  const char* file;
  // The file's bytes and, computed here from the samples, the picture it holds.
  std::function<std::pair<std::string, RgbImage>()> make;
};

// Test names and failures show a case by its name.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

// The 8-bit value of a sample of maxval, rounded to nearest.
uint32_t Scaled(uint32_t sample, uint32_t maxval) {
  return static_cast<uint32_t>(std::lround(sample * 255.0 / maxval));
}

// A PGM or PPM of random samples up to maxval (two bytes each from 256 on).
std::pair<std::string, RgbImage> Pnm(const std::string& header, int width, int height, int channels, uint32_t maxval) {
  std::string bytes = header;
  RgbImage image{width, height, {}};
  uint32_t state = 12345;
  for (int i = 0; i < width * height; ++i) {
    uint32_t rgb[3];
    for (int c = 0; c < channels; ++c) {
      state = state * 1664525u + 1013904223u;
      const uint32_t sample = (state >> 8) % (maxval + 1);
      if (maxval > 255) bytes += static_cast<char>(sample >> 8);
      bytes += static_cast<char>(sample & 0xFF);
      rgb[c] = Scaled(sample, maxval);
    }
    if (channels == 1) rgb[1] = rgb[2] = rgb[0];
    image.pixels.push_back(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  }
  return {bytes, image};
}

const SoundCase kSoundCases[] = {
    {"pgm_16_bit_200x150", "deep.pgm", [] { return Pnm("P5\n200 150\n65535\n", 200, 150, 1, 65535); }},
    {"ppm_16_bit_maxval_1000", "deep.ppm", [] { return Pnm("P6 31 17 1000\n", 31, 17, 3, 1000); }},
    {"pgm_maxval_100_with_comments", "comments.pgm",
     [] { return Pnm("P5 # made by hand\n# two comments\n23\t9\r\n100 ", 23, 9, 1, 100); }},
    {"pgm_maxval_1", "bits.pgm", [] { return Pnm("P5 8 8 1\n", 8, 8, 1, 1); }},
    {"bmp_stored_top_down", "down.bmp",
     [] {
       // Two rows of 3 pixels, the first row first (a negative height); rows of 9
       // bytes padded to 12, blue first.
       const RgbImage image{3, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203}};
       std::string data;
       for (int y = 0; y < 2; ++y) {
         for (int x = 0; x < 3; ++x) {
           const uint32_t p = image.pixels[static_cast<size_t>(y * 3 + x)];
           data += {static_cast<char>(p), static_cast<char>(p >> 8), static_cast<char>(p >> 16)};
         }
         data += std::string(3, '\0');
       }
       return std::make_pair(Bmp(3, -2, 24, data), image);
     }},
};

class SoundImages : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundImages, BlurTheirPixelsAsTheyAre) {
  ScratchFolder folder;
  const std::pair<std::string, RgbImage> made = GetParam().make();
  const std::string in = folder.Path(GetParam().file);
  plughosttest::WriteFile(in, made.first);
  const ToolRun run = RunTool({"blur", PluginPath("Veilpix"), in, folder.Path("out.png"), "--radius", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const RgbImage output = plughosttest::ReadImageFile(folder.Path("out.png"));
  ASSERT_EQ(output.width, made.second.width);
  ASSERT_EQ(output.height, made.second.height);
  EXPECT_EQ(output.pixels, plughosttest::ReferenceBlur(made.second, 2).pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundImages, testing::ValuesIn(kSoundCases),
                         [](const testing::TestParamInfo<SoundCase>& test) { return std::string(test.param.name); });

// ---- Honest results ----

struct HonestyCase {
  const char* name;
  const char* input;  // "noise", "black", or "dark": black but for one dim pixel
  const char* radius;
  int status;
  const char* message;  // after "plughost: " and the input's path; "" for success
};

// Test names and failures show a case by its name.
void PrintTo(const HonestyCase& c, std::ostream* os) { *os << c.name; }

const HonestyCase kHonestyCases[] = {
    // The engine's running sums would overflow: it leaves its output as made.
    {"radius_1e9", "noise", "1e9", 1,
     ": it returned a new picture left black, as the host made it; nothing was written\n"},
    // The method calls radii whose conversion overflows below 1 and hands back
    // its picture; blur asked for a blur and did not get one.
    {"radius_1e10", "noise", "1e10", 1, " itself for a radius of 1 or more, not a blurred copy; nothing was written\n"},
    // A black picture blurred is black: nothing tells it from one never drawn into,
    // and nothing needs to.
    {"radius_1e9_of_black", "black", "1e9", 0, ""},
    // So dark that its blur rounds to black everywhere: black is its blur.
    {"radius_3_of_dark", "dark", "3", 0, ""},
};

class HonestResults : public testing::TestWithParam<HonestyCase> {};

TEST_P(HonestResults, BlurAndCallSayWhenThePictureWasNotBlurred) {
  const HonestyCase& c = GetParam();
  RgbImage input = plughosttest::NoiseImage(24, 16, 4);
  if (std::string(c.input) != "noise") input.pixels.assign(input.pixels.size(), 0);
  if (std::string(c.input) == "dark") input.pixels[50] = 0x00101010;
  // blur, and call of the same method with --output, judge the result alike.
  for (const bool throughCall : {false, true}) {
    SCOPED_TRACE(throughCall ? "call" : "blur");
    ScratchFolder folder;
    const std::string in = folder.Path("in.png");
    const std::string out = folder.Path("out.png");
    plughosttest::WriteImageFile(in, input, FileFormat::Png);
    const ToolRun run =
        throughCall ? RunTool({"call", PluginPath("Veilpix"), "Picture.BlurKWZ", in, c.radius, "--output", out})
                    : RunTool({"blur", PluginPath("Veilpix"), in, out, "--radius", c.radius});
    EXPECT_EQ(run.status, c.status);
    if (c.status != 0) {
      const std::string start = "plughost: BlurKWZ ";
      EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
      EXPECT_NE(run.err.find(in + c.message), std::string::npos) << run.err;
      EXPECT_EQ(folder.Files(), std::vector<std::string>{"in.png"});
    } else {
      EXPECT_EQ(run.err, "");
      // A black picture's blur is black (the reference's cost grows with the radius).
      const RgbImage expected =
          std::string(c.input) == "black" ? input : plughosttest::ReferenceBlur(input, std::stod(c.radius));
      EXPECT_EQ(plughosttest::ReadImageFile(out).pixels, expected.pixels);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HonestResults, testing::ValuesIn(kHonestyCases),
                         [](const testing::TestParamInfo<HonestyCase>& test) { return std::string(test.param.name); });

}  // namespace
