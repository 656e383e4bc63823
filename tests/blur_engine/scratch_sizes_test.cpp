// The sizes the engine asks GlobalAlloc for, as its contract with the host states
// them (box_blur.cpp): the DivisionTable, 2048 × (r + 1) bytes; three ColumnSums
// of 4 × width + 20 bytes; RowScratch, the output's stride (bitmap) or row bytes
// (row table) + 20 bytes; in that order, for both forms, and no table where its
// size cannot be represented.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "test_pictures.h"

namespace blurtest {
namespace {

struct SizeCase {
  const char* name;
  Form form;
  int32_t width;
  int32_t height;
  double radius;
  int32_t outputPad;  // bytes past 4 × width in each output row (bitmap form)
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The five sizes the contract names, worked out here from the picture, apart from
// the engine: the table only where its 2048 × (r + 1) bytes fit size_t and the
// sums of 255 × (2r + 1) fit 32 bits.
std::vector<uint64_t> ContractSizes(const SizeCase& c) {
  const int64_t r = static_cast<int64_t>(c.radius);
  const uint64_t tableBytes = 2048 * static_cast<uint64_t>(r + 1);
  const bool tableRepresentable =
      255 * (2 * r + 1) <= std::numeric_limits<int32_t>::max() && tableBytes <= std::numeric_limits<size_t>::max();
  const uint64_t sums = 4 * static_cast<uint64_t>(c.width) + 20;
  const uint64_t rowBytes =
      4 * static_cast<uint64_t>(c.width) + static_cast<uint64_t>(c.form == Form::Bitmap ? c.outputPad : 0);
  std::vector<uint64_t> sizes;
  if (tableRepresentable) sizes.push_back(tableBytes);
  for (int i = 0; i < 3; ++i) sizes.push_back(sums);
  sizes.push_back(rowBytes + 20);
  return sizes;
}

class ScratchSizes : public EngineTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ScratchSizes, AreTheContractsFiveInItsOrder) {
  const SizeCase& c = GetParam();
  const TestPicture before = RandomPicture(c.width, c.height, 11);
  RunBlur(c.form, RandomPicture(c.width, c.height, 12), before, c.radius, 0, c.outputPad);
  EXPECT_EQ(simhost::RecentScratchRequestSizes(), ContractSizes(c));
}

// A radius near the edge where the table stops being representable: the first
// request is refused, so that no table (gigabytes) is ever made; the sizes are
// those asked for all the same, and the output stays as it was.
TEST_P(ScratchSizes, AtTheEdgeOfTheTablesSizeAreTheContractsToo) {
  const SizeCase& c = GetParam();
  for (const double radius : {4210751.0, 4210752.0, 2097150.0, 2097151.0}) {
    SCOPED_TRACE(std::to_string(radius));
    simhost::Reset();
    SizeCase edge = c;
    edge.radius = radius;
    simhost::FailScratchRequest(1, simhost::FailureMode::Once);
    const TestPicture before = RandomPicture(c.width, c.height, 13);
    EXPECT_EQ(RunBlur(c.form, RandomPicture(c.width, c.height, 14), before, radius, 0, c.outputPad).output.pixels,
              before.pixels);
    EXPECT_EQ(simhost::RecentScratchRequestSizes(), ContractSizes(edge));
    EXPECT_EQ(simhost::FailedScratchRequests(), 1u);
  }
}

const SizeCase kSizeCases[] = {
    {"BitmapOnePixel", Form::Bitmap, 1, 1, 1.0, 0},
    {"BitmapPaddedRows", Form::Bitmap, 9, 3, 2.5, 8},
    {"BitmapRowsOfOddStride", Form::Bitmap, 17, 2, 7.9, 3},
    {"BitmapWideRadius500", Form::Bitmap, 640, 1, 500.0, 0},
    {"RowTableOnePixel", Form::RowTable, 1, 1, 1.0, 0},
    {"RowTableRadius100", Form::RowTable, 33, 2, 100.0, 0},
    {"RowTableWideRadius150", Form::RowTable, 1000, 1, 150.0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScratchSizes, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace blurtest
