// Inside the platform layer: the GDI objects behind the handles, shared by
// the font back end (ft_font.cpp), the raster code (raster.cpp) and the
// window back end (which paints owner-drawn items and reads control colours
// through device contexts).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/win_types.h"

namespace platform {

// One glyph, rendered two-tone. bits: rows top-down of rowBytes bytes, most
// significant bit leftmost, 1 = ink.
struct Glyph {
  int16_t width = 0, height = 0;
  int16_t rowBytes = 0;
  int16_t left = 0;     // pixels from the pen position to the bitmap's left edge
  int16_t top = 0;      // pixels from the cell's top edge down to the bitmap's top row
  int16_t advance = 0;  // whole pixels
  std::vector<uint8_t> bits;
  // The raster code's own copies of the rows, shifted right by 0 to 7
  // pixels (the index), each row as whole 64-bit words of the bytes in
  // memory order; a shift's copy is made the first time the glyph is drawn
  // at it.
  mutable std::array<std::vector<uint64_t>, 8> shiftedRows;
};

// A glyph placed in a line: its pen position from the line's left edge
// (the glyph's own left offset comes on top) and how far it sits below the
// cell's top beyond its own top (a mark raised or lowered by shaping).
struct PlacedGlyph {
  const Glyph* glyph = nullptr;
  int32_t x = 0;
  int32_t dy = 0;
};

// A line as it is drawn: its glyphs from left to right, its width (the
// advances of all its glyphs) and its direction. Measuring and drawing both
// use it, so what is measured is what is drawn.
struct ShapedLine {
  std::vector<PlacedGlyph> glyphs;
  int32_t width = 0;
  bool rightToLeft = false;
};

// One run of a shaped line as HarfBuzz shaped it: the font (file, face
// index, pixel size, font functions), the run's characters (start and
// length in the line's characters), its direction and script (ISO 15924
// tag) and the glyphs with their positions in 1/64 pixels.
struct ShapedRunRecord {
  std::string file;
  int index = 0;
  int ppemX = 0, ppemY = 0;
  bool freetype = true;  // HarfBuzz's FreeType font functions (else its own, for a colour bitmap font)
  size_t start = 0, length = 0;
  bool rightToLeft = false;
  uint32_t script = 0;
  std::vector<uint32_t> glyphs;
  std::vector<int32_t> xAdvance, xOffset, yOffset;
};

class FontFace;

// The runs of a line in the order they are drawn (left to right); empty for
// a line drawn one glyph a character. For checking the shaping against
// other programs.
std::vector<ShapedRunRecord> ShapedRunsOf(const FontFace& face, const char* text, int count);

// A realised font: a face at one pixel size. Implemented by the font back end.
class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual const TEXTMETRIC& Metrics() const = 0;
  // The glyph of a character: the face's own glyph when it has one, the
  // font's default glyph for a control character or a character the face
  // lacks. Cached; the reference stays valid as long as the face.
  virtual const Glyph& CharGlyph(char32_t c) const = 0;
  // The glyph of a single byte taken as Windows-1252 (control bytes and the
  // code page's unassigned bytes give the default glyph).
  const Glyph& GlyphOf(uint8_t byte) const;
  // The family the match actually gave (compare with the face asked for).
  virtual const std::string& Family() const = 0;
  // The matched style ("Book", "Bold Oblique") and the font file; empty
  // for a face drawn without a file.
  virtual const std::string& Style() const = 0;
  virtual const std::string& File() const = 0;
  // A line of text (UTF-8, stray bytes as Windows-1252) as it is drawn. A
  // line whose characters the face has and none of which needs shaping is
  // one glyph a character at whole-pixel advances; any other line is shaped
  // run by run (the face's and borrowed fonts' glyphs), in visual order.
  virtual ShapedLine Shape(const char* text, int count) const;
  // The width of the same line (Shape(text, count).width).
  virtual int32_t Width(const char* text, int count) const;
};

// Match and open a face for a LOGFONT at the given vertical resolution; never
// null (falls back to a face of the same pitch). Implemented in ft_font.cpp.
std::shared_ptr<FontFace> OpenFontFace(const LOGFONT& font);

// The width of a line of text (UTF-8, stray bytes as Windows-1252) in a
// face, as it is drawn (FontFace::Width).
int32_t TextWidth(const FontFace& face, const char* text, int count);

struct FontObject {
  LOGFONT logFont;
  std::shared_ptr<FontFace> face;
};

// Storage for bitmap bits that the system hands out already zeroed (calloc:
// a large block is fresh pages, never written): growing a vector with
// resize() writes nothing, so the first pass over a new bitmap is the one
// that draws it. Only resize() past the size a vector ever had gives zeros;
// assign() with a value and copies work as for any vector.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = std::calloc(n ? n : 1, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}  // already zero
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const { return true; }
};
using BitmapBits = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

// A bitmap. Monochrome: one plane, one bit per pixel, rows of widthBytes
// (even) bytes, bit 1 = white, bit 0 = black, most significant bit leftmost.
// Colour (from CreateDIBitmap, or a window's paint surface): 0x00BBGGRR
// values, one per pixel, rows top-down.
struct BitmapObject {
  int16_t width = 0, height = 0;
  int16_t widthBytes = 0;
  bool mono = true;
  BitmapBits bits;
  std::vector<COLORREF> pixels;
  // Two-tone: rows [whiteFrom, whiteTo) are white throughout, as far as the
  // drawing code knows (none when whiteFrom >= whiteTo). A white fill there
  // changes nothing; whatever may put black in those rows takes them out
  // of the range, or forgets it.
  int32_t whiteFrom = 0, whiteTo = 0;
};

struct BrushObject {
  COLORREF color = 0;
  bool null = false;
};

struct RegionObject {
  RECT rect;
};

using GdiObject = std::variant<FontObject, BitmapObject, BrushObject, RegionObject>;

struct DeviceContext {
  HWND window = 0;       // GetDC's window, 0 for a memory or display context
  bool memory = false;   // CreateCompatibleDC
  HFONT font = 0;        // 0: the system font
  HBITMAP bitmap = 0;    // selected bitmap (memory contexts); 0: a 1x1 stock bitmap
  HBRUSH brush = 0;      // 0: the stock white brush
  bool hasClip = false;
  RECT clip;
  COLORREF bkColor = 0x00FFFFFF;
  COLORREF textColor = 0;
  int16_t bkMode = OPAQUE;
  int16_t mapMode = MM_TEXT;
  int16_t stretchMode = BLACKONWHITE;
  // A context made for a printer: by CreateDC with a driver other than
  // "DISPLAY" (the queue and the resolution it reports), or by PrintDlg
  // (printing.cpp keeps its job and answers for it).
  bool printer = false;
  std::string queue;
  uint16_t printerDpiX = 0, printerDpiY = 0;
};

// Handle tables. New* returns 0 when the table is full.
HGDIOBJ NewGdiObject(GdiObject object);
GdiObject* GdiObjectOf(HGDIOBJ handle);
FontObject* FontOf(HFONT handle);
BitmapObject* BitmapOf(HBITMAP handle);
BrushObject* BrushOf(HBRUSH handle);
RegionObject* RegionOf(HRGN handle);
HDC NewDeviceContext(const DeviceContext& dc);
DeviceContext* DeviceContextOf(HDC handle);
bool IsStockObject(HGDIOBJ handle);

// The face of a context's selected font (the system font when none).
const FontFace& FaceOf(const DeviceContext& dc);
// The bitmap a context draws into, or null.
BitmapObject* TargetOf(const DeviceContext& dc);

// The screen that GetDeviceCaps reports (set by the window back end from the
// screen the main window is on, or by headless start-up).
struct ScreenCaps {
  uint16_t logicalDpiX = 96, logicalDpiY = 96;
  uint16_t pixelsX = 1024, pixelsY = 768;
  // Every monitor's rectangle and work area, the primary first; with none
  // listed, one monitor of pixelsX x pixelsY at the origin.
  struct Monitor {
    RECT area;
    RECT work;
  };
  std::vector<Monitor> monitors;
};
ScreenCaps& Screen();

// Drops every GDI object and context (platform shutdown).
void ResetGdi();

// Printer contexts (printing.cpp). GetDeviceCaps of a printer's context;
// false when the index is not one a printer answers.
bool PrinterDeviceCaps(HDC printer, int16_t index, int16_t* value);
// StretchBlt onto a printer's context: the source's rectangle, unscaled, at
// x, y of the current page.
BOOL PrintBitmapRect(HDC printer, int16_t x, int16_t y, int16_t width, int16_t height,
                     const BitmapObject& source, int16_t fromX,
                     int16_t fromY, int16_t fromWidth, int16_t fromHeight);
// DeleteDC of a printer's context: an open document is thrown away.
void ReleasePrinter(HDC printer);
// Drops every printer's job (platform shutdown).
void ResetPrinting();

}  // namespace platform
