// The table of image formats, and the dispatch by file type that Save, Copy
// and the writers go through.
#include "output/image_formats.h"

#include <array>
#include <iterator>
#include <string_view>
#include <vector>

#include "output/bmp_format.h"
#include "output/pcx_format.h"
#include "output/netpbm_format.h"
#include "output/png_format.h"
#include "output/tiff_format.h"
#include "state/ids.h"

namespace {

// The save list. A row's type is its place in the list (the first row is
// type 1); the settings file keeps the filter last chosen as that place, so
// a new format is appended after the last row, never put between two.
//
//   type, filter text, extensions (the first one, then aliases), depths, several pages,
//   on the format bar, what Copy packs for it, its clipboard form,
//   pack, write, save, what readies its block for the clipboard, and the
//   save in pages of a format that holds several
constexpr ImageFormat kFormats[] = {
    {OUTPUT_BMP, "Bitmap Files (*.bmp)", {"bmp"}, kAllImageDepths, false,
     true, OUTPUT_DISPLAY, CF_DIB,
     PackDibImage, WriteBmpFile, StreamBmpFile, nullptr, nullptr},
    {OUTPUT_DIB, "Dib Files (*.dib)", {"dib"}, kAllImageDepths, false,
     true, OUTPUT_DIB, CF_DIB,
     PackDibImage, WriteBmpFile, StreamBmpFile, nullptr, nullptr},
    {OUTPUT_PCX, "PCX Files (*.pcx)", {"pcx"}, kAllImageDepths, false,
     true, OUTPUT_PCX, CF_DSPBITMAP,
     PackPcxImage, WritePcxFile, StreamPcxFile, CutPcxForClipboard, nullptr},
    {OUTPUT_PNG, "PNG Files (*.png)", {"png"}, kAllImageDepths, false,
     false, OUTPUT_PNG, 0,
     PackPngImage, WritePngFile, SavePngFile, nullptr, nullptr},
    {OUTPUT_TIFF, "TIFF Files (*.tif)", {"tif", "tiff"}, kAllImageDepths, true,
     false, OUTPUT_TIFF, 0,
     PackTiffImage, WriteTiffFile, SaveTiffFile, nullptr, SaveTiffPages},
    {OUTPUT_PBM, "PBM Files (*.pbm)", {"pbm"}, DepthBit(1), false,
     false, OUTPUT_PBM, 0,
     PackPbmImage, WritePbmFile, SavePbmFile, nullptr, nullptr},
    {OUTPUT_PPM, "PPM Files (*.ppm)", {"ppm"}, kAllImageDepths, false,
     false, OUTPUT_PPM, 0,
     PackPpmImage, WritePpmFile, SavePpmFile, nullptr, nullptr},
};
constexpr size_t kFormatCount = std::size(kFormats);

constexpr size_t Length(const char* s) { return std::char_traits<char>::length(s); }

constexpr int ExtensionCount(const ImageFormat& f) {
  int n = 0;
  while (n < ImageFormat::kMaxExtensions && f.extensions[n]) ++n;
  return n;
}

// What the rest of the program relies on, checked as the table is compiled:
// every row has a type that is its place, a filter text, an extension and a
// pack, write and save (and a save in pages exactly when it holds several);
// extensions are lower case (the file-type rule
// compares a lower-case copy of the name's) and name one format only.
constexpr bool TableHolds() {
  for (size_t i = 0; i < kFormatCount; ++i) {
    const ImageFormat& f = kFormats[i];
    if (f.type != i + 1 || !f.filterText || !*f.filterText || ExtensionCount(f) == 0) return false;
    if (!f.pack || !f.write || !f.save || (f.depths & ~kAllImageDepths) != 0 || f.depths == 0) return false;
    if (f.multiPage != (f.savePages != nullptr)) return false;
    for (int e = 0; e < ExtensionCount(f); ++e) {
      std::string_view ext = f.extensions[e];
      if (ext.empty()) return false;
      for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
      for (size_t j = 0; j < kFormatCount; ++j)
        for (int k = 0; k < ExtensionCount(kFormats[j]); ++k)
          if ((j != i || k != e) && ext == kFormats[j].extensions[k]) return false;
    }
  }
  return true;
}
static_assert(TableHolds(), "a row of the table of formats breaks a rule above");
static_assert(kFormatCount >= 4 && kFormats[0].type == OUTPUT_BMP && kFormats[1].type == OUTPUT_DIB &&
                  kFormats[2].type == OUTPUT_PCX && kFormats[3].type == OUTPUT_PNG,
              "the first four rows keep their places: stored filter indices count them");

// The filter list: for each row its filter text and its patterns ("*.bmp",
// "*.tif;*.tiff"), each 0-terminated, and an empty string at the end.
constexpr size_t PatternLength(const ImageFormat& f) {
  size_t n = 0;
  for (int e = 0; e < ExtensionCount(f); ++e) n += (e ? 1 : 0) + 2 + Length(f.extensions[e]);
  return n;
}
constexpr size_t FilterListLength() {
  size_t n = 1;
  for (const ImageFormat& f : kFormats) n += Length(f.filterText) + 1 + PatternLength(f) + 1;
  return n;
}
constexpr std::array<char, FilterListLength()> BuildFilterList() {
  std::array<char, FilterListLength()> list{};
  size_t at = 0;
  auto put = [&](const char* s) {
    while (*s) list[at++] = *s++;
  };
  for (const ImageFormat& f : kFormats) {
    put(f.filterText);
    list[at++] = 0;
    for (int e = 0; e < ExtensionCount(f); ++e) {
      if (e) put(";");
      put("*.");
      put(f.extensions[e]);
    }
    list[at++] = 0;
  }
  list[at++] = 0;
  return list;
}
constexpr auto kFilterList = BuildFilterList();

constexpr std::array<int16_t, kFormatCount + 1> BuildFileTypes() {
  std::array<int16_t, kFormatCount + 1> types{};
  for (size_t i = 0; i < kFormatCount; ++i) types[i + 1] = static_cast<int16_t>(kFormats[i].type);
  return types;
}
constexpr auto kFileTypes = BuildFileTypes();

const DWORD kCannotCreate = ResultPair(TITLE_FILESYSTEM, 16);

}  // namespace

const char* const kSaveFilters = kFilterList.data();
const char* const kSaveDefaultExtension = kFormats[0].extensions[0];
const int16_t* const kSaveFileTypes = kFileTypes.data();
const int16_t kSaveFileTypeCount = static_cast<int16_t>(kFormatCount);

std::span<const ImageFormat> ImageFormats() { return kFormats; }

const ImageFormat* FindImageFormat(WORD type) {
  for (const ImageFormat& f : kFormats)
    if (f.type == type) return &f;
  return nullptr;
}

std::string ImageExtensionList(const char* separator, const char* lastSeparator) {
  std::vector<std::string> all;
  for (const ImageFormat& f : kFormats)
    for (int e = 0; e < ExtensionCount(f); ++e) all.push_back(std::string(".") + f.extensions[e]);
  std::string out;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i) out += i + 1 == all.size() ? lastSeparator : separator;
    out += all[i];
  }
  return out;
}

HANDLE PackImage(WORD outputType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                 COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                 uint16_t yResolution) {
  if (outputType == OUTPUT_DISPLAY) return PackDisplayBitmap(bitmap, rows, textColor, backgroundColor, depth);
  const ImageFormat* format = FindImageFormat(outputType);
  if (!format) return 0;
  return format->pack({bitmap, rows, textColor, backgroundColor, depth, xResolution, yResolution});
}

DWORD WriteImageFile(WORD fileType, HGLOBAL image, const char* path) {
  const ImageFormat* format = FindImageFormat(fileType);
  return format ? format->write(image, path) : kCannotCreate;
}

DWORD SaveImageFile(WORD fileType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                    COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                    uint16_t yResolution, const char* path) {
  const ImageFormat* format = FindImageFormat(fileType);
  if (!format) return kCannotCreate;
  return format->save({bitmap, rows, textColor, backgroundColor, depth, xResolution, yResolution}, path);
}

DWORD SaveImagePages(WORD fileType, HBITMAP bitmap, int16_t rows, std::span<const int32_t> pageEnds,
                     COLORREF textColor, COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                     uint16_t yResolution, const char* path) {
  const ImageFormat* format = FindImageFormat(fileType);
  if (!format || !format->savePages) return kCannotCreate;
  return format->savePages({bitmap, rows, textColor, backgroundColor, depth, xResolution, yResolution}, pageEnds,
                           path);
}

bool FormatHoldsPages(WORD type) {
  const ImageFormat* format = FindImageFormat(type);
  return format && format->savePages;
}

WORD CopyTypeOf(WORD barAnswer) {
  const ImageFormat* format = FindImageFormat(barAnswer);
  return format ? format->copyType : barAnswer;
}

bool FormatHoldsDepth(WORD type, uint16_t depth) {
  const ImageFormat* format = FindImageFormat(type);
  return format && (format->depths & DepthBit(ImageDepth(depth))) != 0;
}
