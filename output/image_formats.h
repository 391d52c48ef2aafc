// The table of image formats: one row per file format, in the order of the
// save dialog's filter list. The save dialog's filters, the file-type rule's
// table, Save, Copy, the format bar and the command-line help are built from
// it; the man pages and help texts are checked against it by the tests.
//
// Adding a format: a file of its own (output/<name>_format.h and .cpp) with
// its pack, write and save entry points, and one row at the end of the table
// in image_formats.cpp. The settings file keeps the save dialog's filter as
// its place in the list (key DefExtSaveAs), so rows are only ever appended.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "output/image_common.h"
#include "platform/platform.h"

// One file format. Its file type is also the OutputType that PackImage,
// WriteImageFile and SaveImageFile take for it.
struct ImageFormat {
  static constexpr int kMaxExtensions = 4;

  WORD type;                                // the file type (.bmp 1, .dib 2, .pcx 3, .png 4)
  const char* filterText;                   // the save dialog's description, "Bitmap Files (*.bmp)"
  const char* extensions[kMaxExtensions];   // lower case, without the dot; the first is the one a
                                            // name typed without one gets, the others are aliases
  uint32_t depths;                          // the depths it holds, DepthBit(d) each (today's
                                            // formats hold all four; the tests write each)
  bool multiPage;                           // holds several pages in one file (savePages)
  bool onFormatBar;                         // Copy's format bar offers it (labelled with its first
                                            // extension, answering its type)
  WORD copyType;                            // the OutputType Copy packs when it is chosen on the bar
  UINT clipboardFormat;                     // what the clipboard takes pack's block as; 0: none
  HGLOBAL (*pack)(const ImageRequest&);     // the whole image in one block, or 0
  DWORD (*write)(HGLOBAL image, const char* path);  // pack's block as a file
  DWORD (*save)(const ImageRequest&, const char* path);  // Save: the file write would write from
                                                          // pack's block, or (6, 4) for no memory
  bool (*forClipboard)(HANDLE image);       // readies pack's block for the clipboard; null: as it is
  DWORD (*savePages)(const ImageRequest&, std::span<const int32_t> pageEnds, const char* path);
                                            // Save in pages, all in one file; null unless multiPage
};

// Every format, in the save list's order.
std::span<const ImageFormat> ImageFormats();
// The row of a file type, or null.
const ImageFormat* FindImageFormat(WORD type);
// Whether the format of a file type holds images of a depth (as the images
// are built: ImageDepth); false for a type outside the table.
bool FormatHoldsDepth(WORD type, uint16_t depth);

// The save dialog's filter list (pairs of 0-terminated strings, then an empty
// one: each row's filter text and its patterns, "*.tif;*.tiff" for a format
// with an alias), its default extension (the first row's) and the file-type
// rule's table: 0, then each row's type. Save passes kSaveFileTypeCount to
// FileTypeOf.
extern const char* const kSaveFilters;
extern const char* const kSaveDefaultExtension;
extern const int16_t* const kSaveFileTypes;
extern const int16_t kSaveFileTypeCount;

// Every extension of the table with its dot, in the table's order, aliases
// after their format's first, joined by separator and, before the last one,
// by lastSeparator: ".bmp, .dib, .pcx, .png" or ".bmp, .dib, .pcx or .png".
std::string ImageExtensionList(const char* separator, const char* lastSeparator);

// outputType 0: a display bitmap made from the DIB (the rendered bitmap is
// deleted, whether this succeeds or not); a file type of the table: that
// format's block (pack), which for .png records xResolution and yResolution
// (dots per inch; the other types record none). Any other type gives 0. The
// result is the caller's, 0 when memory ran short. For the table's types the
// rendered bitmap stays the caller's.
HANDLE PackImage(WORD outputType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                 COLORREF backgroundColor, uint16_t depth, uint16_t xResolution = 0,
                 uint16_t yResolution = 0);

// The block PackImage made for fileType as a file (the format's write). The
// writers return a ResultPair: RESULT_OK in the low word on success; (title
// 11, message 16) when the file cannot be created or the block does not hold
// the image it describes; (title 11, message 17) when a write stores fewer
// bytes than asked or the file cannot be flushed, closed or put in place.
// The file is written safely (output/image_file_out.h): an existing file
// stays as it was on every failure, and nothing partial is left behind. Any
// other type writes nothing and gives (11, 16). The block is never freed.
DWORD WriteImageFile(WORD fileType, HGLOBAL image, const char* path);

// Save: the rendered bitmap as a file of fileType (the format's save), byte
// for byte what PackImage and WriteImageFile give; .bmp, .dib and .pcx are
// streamed, their rows packed from the bitmap's own bits a band at a time
// and written as they are packed. The outcome is a ResultPair: RESULT_OK;
// (title 6, message 4) when memory ran short or the bitmap cannot be read,
// before anything is written (the caller shows message 4 as for a failed
// PackImage); the writers' (11, 16) and (11, 17), with an existing file left
// as it was; (11, 16) for any other type. The rendered bitmap stays the
// caller's.
DWORD SaveImageFile(WORD fileType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                    COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                    uint16_t yResolution, const char* path);

// Save in pages, for a format that holds several (multiPage): the rendered
// bitmap's rows cut at pageEnds (the row after each page, ascending, the
// last one `rows`), every page in the one file, with SaveImageFile's
// outcomes. (11, 16) for a type that holds one page only; such a format
// takes each page as a file of its own (CopyBitmapRows, SaveImageFile).
DWORD SaveImagePages(WORD fileType, HBITMAP bitmap, int16_t rows, std::span<const int32_t> pageEnds,
                     COLORREF textColor, COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                     uint16_t yResolution, const char* path);
// Whether the format of a file type holds several pages in one file.
bool FormatHoldsPages(WORD type);

// The OutputType Copy packs for what the format bar answered (a row's type):
// that row's copyType ("bmp" copies the display bitmap, 0). An answer that
// is no row's passes through as it is.
WORD CopyTypeOf(WORD barAnswer);
