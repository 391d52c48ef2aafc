// TIFF through libtiff, written into memory with the client procedures, so
// that the file goes to disk by the same safe writer as every other format.
//
// Supports: one image (directory) per file, or one directory per page
// (each with its own size, resolution and page number), strips of whole
// rows, the compressions of TiffCompressionOf. Does not: tiles, colour
// spaces other than bilevel, palette and RGB.
#include "output/tiff_format.h"

#include <tiffio.h>

#include <cstring>
#include <new>
#include <vector>

#include "output/image_file_out.h"
#include "state/app_state.h"
#include "state/ids.h"

namespace {

// The file being made, as libtiff's client reads and writes it.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  toff_t at = 0;
};

tsize_t ReadProc(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->at >= f->bytes.size()) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(size), f->bytes.size() - f->at);
  std::memcpy(data, f->bytes.data() + f->at, n);
  f->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t WriteProc(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  try {
    if (f->at + size > f->bytes.size()) f->bytes.resize(f->at + size);
  } catch (const std::bad_alloc&) {
    return 0;  // libtiff reports the short write and the image is not made
  }
  std::memcpy(f->bytes.data() + f->at, data, static_cast<size_t>(size));
  f->at += size;
  return size;
}
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  if (whence == SEEK_CUR) offset += f->at;
  if (whence == SEEK_END) offset += f->bytes.size();
  f->at = offset;
  return offset;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// libtiff's messages are not the user's: the outcome says it all.
void Quiet(const char*, const char*, va_list) {}

// Whether a colour shows black in a bilevel image: darker than middle grey.
bool IsDark(COLORREF color) {
  const unsigned luma = 299u * GetRValue(color) + 587u * GetGValue(color) + 114u * GetBValue(color);
  return luma < 128u * 1000u;
}

}  // namespace

int TiffCompressionOf(uint16_t choice, uint16_t depth) {
  const bool bilevel = depth == 1;
  switch (choice) {
    case TIFF_DEFAULT: return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE;
    case TIFF_G4: return bilevel ? COMPRESSION_CCITTFAX4 : 0;
    case TIFF_G3:
    case TIFF_G3_2D: return bilevel ? COMPRESSION_CCITTFAX3 : 0;
    case TIFF_DEFLATE: return COMPRESSION_ADOBE_DEFLATE;
    case TIFF_LZW: return COMPRESSION_LZW;
    case TIFF_NONE: return COMPRESSION_NONE;
    default: return 0;
  }
}

HGLOBAL PackTiff(const ImageRequest& r, uint16_t choice) { return PackTiffPages(r, {}, choice); }

HGLOBAL PackTiffPages(const ImageRequest& r, std::span<const int32_t> pageEnds, uint16_t choice) {
  const uint16_t depth = ImageDepth(r.depth);
  const int compression = TiffCompressionOf(choice, depth);
  if (!compression) return 0;
  BITMAP bm;
  HGLOBAL copy = CopyBitmapBits(r.bitmap, r.rows, &bm);
  if (!copy) return 0;
  const BYTE* bits = GlobalLock(copy);

  TIFFSetErrorHandler(Quiet);
  TIFFSetWarningHandler(Quiet);
  MemoryFile file;
  TIFF* tif = TIFFClientOpen("image.tif", "w", &file, ReadProc, WriteProc, SeekProc, CloseProc,
                             SizeProc, MapProc, UnmapProc);
  bool good = tif != nullptr;
  const uint32_t width = static_cast<uint32_t>(bm.bmWidth);
  const size_t used = (width + 7) / 8;  // source bytes of a row
  const size_t rowBytes = (static_cast<size_t>(width) * depth + 7) / 8;
  // The pages as [top, end) rows; without page ends the image is one
  // directory with no page tags.
  std::vector<uint32_t> ends;
  for (int32_t end : pageEnds)
    if (end > 0 && end <= r.rows && (ends.empty() || static_cast<uint32_t>(end) > ends.back()))
      ends.push_back(static_cast<uint32_t>(end));
  const bool paged = !pageEnds.empty();
  if (!paged || ends.empty() || ends.back() != static_cast<uint32_t>(r.rows)) {
    if (paged) good = false;  // page ends that do not cover the image
    ends.assign(1, static_cast<uint32_t>(r.rows));
  }
  // Each row as the format holds it: at depth 1 black is 1; at the other
  // depths index 0 for ink and 1 for paper, or the colours, red first.
  std::vector<BYTE> table(256u * depth);
  if (depth != 1) BuildConversionTable(depth, r.textColor, r.backgroundColor, true, table.data());
  const bool inkDark = IsDark(r.textColor), paperDark = IsDark(r.backgroundColor);
  std::vector<BYTE> row(used * depth + 8, 0);
  for (size_t page = 0; good && page < ends.size(); ++page) {
    const uint32_t top = page ? ends[page - 1] : 0;
    const uint32_t rows = ends[page] - top;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, depth == 24 ? 8 : depth);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, depth == 24 ? 3 : 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (paged) {
      // A page of a document, numbered from 0 of so many (as fax readers
      // and tiffsplit expect).
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(FILETYPE_PAGE));
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), static_cast<uint16_t>(ends.size()));
    }
    if (r.xResolution && r.yResolution) {
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(r.xResolution));
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(r.yResolution));
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (depth == 1) {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS,
                     choice == TIFF_G3_2D ? static_cast<uint32_t>(GROUP3OPT_2DENCODING) : 0u);
      if (compression == COMPRESSION_CCITTFAX4) TIFFSetField(tif, TIFFTAG_GROUP4OPTIONS, 0u);
    } else if (depth == 24) {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    } else {
      // The BMP's colour table: text, background, then black.
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      std::vector<uint16_t> red(1u << depth, 0), green(1u << depth, 0), blue(1u << depth, 0);
      const COLORREF colours[2] = {r.textColor, r.backgroundColor};
      for (int i = 0; i < 2; ++i) {
        red[i] = static_cast<uint16_t>(GetRValue(colours[i]) * 257);
        green[i] = static_cast<uint16_t>(GetGValue(colours[i]) * 257);
        blue[i] = static_cast<uint16_t>(GetBValue(colours[i]) * 257);
      }
      TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_LZW)
      TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_NONE);
    // Fax readers want the page in one strip; the others take 64 KiB strips.
    const uint32_t strip =
        depth == 1 && compression != COMPRESSION_NONE && compression != COMPRESSION_ADOBE_DEFLATE &&
                compression != COMPRESSION_LZW
            ? rows
            : TIFFDefaultStripSize(tif, static_cast<uint32_t>(65536 / (rowBytes ? rowBytes : 1)));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, strip);

    for (uint32_t y = 0; good && y < rows; ++y) {
      const BYTE* source = bits + static_cast<size_t>(top + y) * bm.bmWidthBytes;
      for (size_t i = 0; i < used; ++i) {
        const BYTE b = source[i];  // 1 is paper
        if (depth == 1)
          row[i] = static_cast<BYTE>((inkDark ? ~b : 0) | (paperDark ? b : 0));
        else
          std::memcpy(&row[i * depth], &table[static_cast<size_t>(b) * depth], depth);
      }
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) good = false;
    }
    if (good && !TIFFWriteDirectory(tif)) good = false;
  }
  if (tif) TIFFClose(tif);
  GlobalUnlock(copy);
  GlobalFree(copy);
  if (!good || file.bytes.empty()) return 0;

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(file.bytes.size()));
  if (!block) return 0;
  BYTE* to = GlobalLock(block);
  std::memcpy(to, file.bytes.data(), file.bytes.size());
  GlobalUnlock(block);
  return block;
}

DWORD WriteTiffFile(HGLOBAL tiff, const char* path) {
  const DWORD bytes = GlobalSize(tiff);
  BYTE* block = GlobalLock(tiff);
  if (!block) return ResultPair(TITLE_FILESYSTEM, 16);
  // A block that does not hold a TIFF file (little-endian, as written) is
  // never written.
  static const BYTE kSignature[4] = {'I', 'I', 42, 0};
  if (bytes < sizeof kSignature || std::memcmp(block, kSignature, sizeof kSignature) != 0) {
    GlobalUnlock(tiff);
    return ResultPair(TITLE_FILESYSTEM, 16);
  }
  DWORD result = WriteImageBytes(path, block, bytes);
  GlobalUnlock(tiff);
  return result;
}

HGLOBAL PackTiffImage(const ImageRequest& request) { return PackTiff(request, app.tiffCompression); }

DWORD SaveTiffPages(const ImageRequest& request, std::span<const int32_t> pageEnds, const char* path) {
  HGLOBAL image = PackTiffPages(request, pageEnds, app.tiffCompression);
  if (!image) return ResultPair(TITLE_MEMORY, 4);
  const DWORD result = WriteTiffFile(image, path);
  GlobalFree(image);
  return result;
}

DWORD SaveTiffFile(const ImageRequest& request, const char* path) {
  HGLOBAL image = PackTiffImage(request);
  if (!image) return ResultPair(TITLE_MEMORY, 4);
  const DWORD result = WriteTiffFile(image, path);
  GlobalFree(image);
  return result;
}
