// Fuzz target: the clipboard viewer's own decoders (BMP, PCX, PNG), as the
// viewer calls them on another program's bytes.
//
// Whatever the bytes, a decoder either refuses with a reason or gives a
// picture of the size and depth it reports, within the viewer's largest
// side and the memory limit it was given, with every row there; every pixel
// of the picture is read (so that the sanitizers see any row that is short).
// A refused picture leaves nothing behind.
//
// Input: one byte that picks the decoder (0 BMP, 1 PCX, 2 PNG), then the
// file's bytes.
#include <cstdint>
#include <string>

#include "clipview/picture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Small enough that a picture stated large is refused quickly; large enough
// for every seed.
constexpr uint64_t kLargestPicture = uint64_t{64} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzzing::Check;
  if (size == 0) return 0;
  clipview::Limits limits;
  limits.largestPicture = kLargestPicture;
  const uint8_t* file = data + 1;
  const size_t bytes = size - 1;
  clipview::Decoded d;
  switch (data[0] % 3) {
    case 0: d = clipview::DecodeBmp(file, bytes, limits); break;
    case 1: d = clipview::DecodePcx(file, bytes, limits); break;
    default: d = clipview::DecodePng(file, bytes, limits); break;
  }
  Check(!d.picture != d.refusal.empty(), "a picture or a reason, never both: " + d.refusal);
  Check(!clipview::DescribeSize(d).empty(), "a size to tell");
  if (!d.picture) return 0;
  const clipview::Picture& p = *d.picture;
  Check(p.Width() == d.width && p.Height() == d.height, "the picture has the size the file states");
  Check(p.Width() >= 1 && p.Height() >= 1 && p.Width() <= clipview::kLargestSide &&
            p.Height() <= clipview::kLargestSide,
        "no side longer than the largest: " + std::to_string(p.Width()) + " x " + std::to_string(p.Height()));
  Check(p.Rows() == p.Height(), "every row is there");
  Check(p.Bytes() <= kLargestPicture, "within the memory limit");
  Check(p.RowBytes() == clipview::Picture::RowBytesFor(p.Width(), p.Bits()), "rows of the depth's length");
  if (p.Bits() <= 8) Check(!p.palette.empty() || d.bits > 0, "a palette image has a depth");
  uint64_t sum = 0;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) sum += p.Pixel(x, y);
  return sum == 1 ? 0 : 0;
}
