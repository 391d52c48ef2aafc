// Fonts on fontconfig and FreeType.
//
// Supports: CreateFontIndirect from a LOGFONT (face, height, width, weight,
// italic, pitch), GetTextMetrics and GetTextExtent on the font selected into
// a context, the FontFace the raster code draws with, and the face a
// LOGFONT matched (MatchedFontOf: family, style, file).
//  - Matching goes through fontconfig: the face name, fixed pitch (as
//    spacing=mono), weight and slant. A face that is not installed falls back
//    to one of the same pitch ("FixedSys" and "Terminal", which no Linux
//    system has, count as fixed pitch and give the system's monospace).
//  - lfHeight > 0 asks for the cell height (tmHeight), < 0 for the character
//    height (the em), 0 for the default cell of 16 pixels. lfWidth != 0 asks
//    for the average character width, independently of the height.
//  - Glyphs are rendered two-tone (no antialiasing) with whole-pixel
//    advances; a glyph's bitmap and advance are made together the first
//    time either is needed. Realised fonts are shared between equal
//    LOGFONTs, and every size of one match shares one opened font file.
//  - fontconfig is set up once a process, on the first font opened.
//  - Text is UTF-8 (a stray byte stands for its Windows-1252 character):
//    every character the face has is drawn with the face's own glyph;
//    control characters, and characters the face has no glyph for, are
//    drawn as the font's default glyph (glyph 0).
// Does not support: escapement and orientation, underline and strike-out,
// synthetic bold or slant when the matched family lacks the style, bitmap
// (non-scalable) fonts, glyphs of another font for characters the face
// lacks, combining or shaping (one glyph per character).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/hook_points.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kMaxPixelSize = 32767;  // LOGFONT sizes are 16-bit
constexpr size_t kCacheKeep = 64;     // unused faces kept for reuse

// What fontconfig is asked for a LOGFONT.
struct FontRequest {
  std::string family;  // empty: any
  bool fixedPitch = false;
  int fcWeight = FC_WEIGHT_REGULAR;
  bool italic = false;
};

bool IsKnownFixedFace(const std::string& face) {
  std::string lower;
  for (char c : face) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "fixedsys" || lower == "terminal" || lower == "courier" ||
         lower == "courier new";
}

// The pattern asked of fontconfig for a LOGFONT.
FontRequest RequestOf(const LOGFONT& font) {
  FontRequest r;
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font.lfFaceName, LF_FACESIZE);
  r.family = face;
  BYTE pitch = font.lfPitchAndFamily & 0x03;
  r.fixedPitch = pitch == FIXED_PITCH || (pitch == DEFAULT_PITCH && IsKnownFixedFace(r.family));
  int weight = font.lfWeight <= 0 ? FW_NORMAL : std::min<int>(font.lfWeight, 1000);
  r.fcWeight = FcWeightFromOpenType(weight);
  r.italic = font.lfItalic != 0;
  return r;
}

std::string Lower(const std::string& s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The request's fields as a key for the cache of opened files.
using RequestKey = std::tuple<std::string, bool, int, bool>;

RequestKey KeyOf(const FontRequest& r) { return {Lower(r.family), r.fixedPitch, r.fcWeight, r.italic}; }

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

struct MatchedFile {
  std::string path;
  int index = 0;
  std::string family;
  std::string style;
  bool mono = false;
};

// Asks fontconfig for the best file for a request; false when it has none.
bool MatchOnce(const FontRequest& r, const std::string& family, MatchedFile& out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (r.fixedPitch) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddInteger(pattern, FC_WEIGHT, r.fcWeight);
  FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  FcChar8* style = nullptr;
  int index = 0, spacing = FC_PROPORTIONAL;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    out.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
      out.family = reinterpret_cast<const char*>(fam);
    if (FcPatternGetString(match, FC_STYLE, 0, &style) == FcResultMatch && style)
      out.style = reinterpret_cast<const char*>(style);
    out.mono = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch &&
               spacing >= FC_MONO;
  }
  FcPatternDestroy(match);
  return ok;
}

// True when the matched family is the one asked for (fontconfig always
// answers with something).
bool SameFamily(const std::string& asked, const std::string& got) {
  return !asked.empty() && Lower(asked) == Lower(got);
}

// One opened font file, shared by every size realised from it. Each size
// has an FT_Size of its own and makes it the face's active size before it
// asks FreeType for anything size-dependent.
struct FontFile {
  FT_Face face = nullptr;
  std::string family;
  std::string style;
  std::string path;
  bool fixed = false;
  const void* activeOwner = nullptr;  // whose FT_Size is the face's active one
  ~FontFile() {
    if (face) FT_Done_Face(face);
  }
};

// Opens a matched file; null when FreeType cannot use it.
std::shared_ptr<FontFile> OpenFile(const MatchedFile& file) {
  FT_Library lib = Library();
  if (!lib) return nullptr;
  auto f = std::make_shared<FontFile>();
  if (FT_New_Face(lib, file.path.c_str(), file.index, &f->face) != 0) {
    f->face = nullptr;
    return nullptr;
  }
  if (!FT_IS_SCALABLE(f->face)) return nullptr;
  FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
  f->family = file.family.empty() && f->face->family_name ? f->face->family_name : file.family;
  f->style = file.style.empty() && f->face->style_name ? f->face->style_name : file.style;
  f->path = file.path;
  f->fixed = file.mono || FT_IS_FIXED_WIDTH(f->face);
  return f;
}

// Opens a matched file, or shares the one already open for the same file
// and face index (requests that differ can match the same file: a face that
// is not installed falls back to one that is).
std::shared_ptr<FontFile> OpenShared(const MatchedFile& file) {
  static std::map<std::pair<std::string, int>, std::weak_ptr<FontFile>> open;
  const std::pair<std::string, int> key{file.path, file.index};
  if (auto it = open.find(key); it != open.end()) {
    if (std::shared_ptr<FontFile> alive = it->second.lock()) return alive;
    open.erase(it);
  }
  std::shared_ptr<FontFile> opened = OpenFile(file);
  if (opened) open[key] = opened;
  return opened;
}

// The file for a request: matched through fontconfig and opened once, then
// kept for every later size of the same request. Null when nothing usable
// is installed.
std::shared_ptr<FontFile> FileFor(const FontRequest& request) {
  static std::map<RequestKey, std::shared_ptr<FontFile>> files;
  RequestKey key = KeyOf(request);
  if (auto it = files.find(key); it != files.end()) return it->second;
  // Set up once a process: later calls only look at the loaded configuration.
  static const bool configured = FcInit();
  if (!configured) return nullptr;
  MatchedFile file;
  if (!MatchOnce(request, request.family, file)) return nullptr;
  // A face that is not installed: keep to the pitch asked for.
  if (!SameFamily(request.family, file.family) && request.fixedPitch && !file.mono) {
    MatchedFile mono;
    if (MatchOnce(request, "monospace", mono)) file = mono;
  }
  std::shared_ptr<FontFile> opened = OpenShared(file);
  if (!opened) {
    // The matched file cannot be used: take the generic family of the pitch.
    MatchedFile generic;
    if (MatchOnce(request, request.fixedPitch ? "monospace" : "sans-serif", generic))
      opened = OpenShared(generic);
    if (!opened) return nullptr;
  }
  if (files.size() >= kCacheKeep) {
    // Forget the files no realised font uses any more.
    for (auto it = files.begin(); it != files.end();)
      it = it->second.use_count() == 1 ? files.erase(it) : std::next(it);
  }
  files.emplace(std::move(key), opened);
  return opened;
}

// The realised font.
class FtFontFace final : public FontFace {
 public:
  ~FtFontFace() override {
    if (size_) FT_Done_Size(size_);
    if (file_ && file_->activeOwner == this) file_->activeOwner = nullptr;
  }
  const TEXTMETRIC& Metrics() const override { return metrics_; }
  const Glyph& CharGlyph(char32_t c) const override {
    if (c < 0x100) {
      if (!rendered_[c]) Render(c, glyphs_[c]);
      rendered_[c] = true;
      return glyphs_[c];
    }
    Cached& entry = Other(c);
    if (!entry.rendered) Render(c, entry.glyph);
    entry.rendered = true;
    return entry.glyph;
  }
  const std::string& Family() const override { return file_->family; }
  const std::string& Style() const override { return file_->style; }
  const std::string& File() const override { return file_->path; }
  int16_t Advance(char32_t c) const { return CharGlyph(c).advance; }

  static std::shared_ptr<FtFontFace> Open(const LOGFONT& font);

 private:
  bool Attach(std::shared_ptr<FontFile> file);
  void Activate() const {
    if (file_->activeOwner != this) {
      FT_Activate_Size(size_);
      file_->activeOwner = this;
    }
  }
  void Size(const LOGFONT& font);
  void SetPixels(int x, int y);
  FT_UInt IndexOf(char32_t c) const { return IsControlChar(c) ? 0 : FT_Get_Char_Index(face_, c); }
  int16_t LoadAdvance(FT_UInt index) const;
  void Render(char32_t c, Glyph& g) const;
  void FillMetrics(const LOGFONT& font, int cellHeight);

  // A character above U+00FF: its bitmap and advance, made on first use.
  struct Cached {
    Glyph glyph;
    bool rendered = false;
  };
  Cached& Other(char32_t c) const { return others_.try_emplace(c).first->second; }

  std::shared_ptr<FontFile> file_;
  FT_Face face_ = nullptr;  // file_'s face
  FT_Size size_ = nullptr;  // this font's size on it
  bool fixed_ = false;
  TEXTMETRIC metrics_;
  // Glyph bitmaps and advances, filled on first use.
  mutable std::array<Glyph, 256> glyphs_;  // U+0000..U+00FF
  mutable std::array<bool, 256> rendered_{};
  mutable std::unordered_map<char32_t, Cached> others_;  // node-based: references stay valid
};

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;

// The whole-pixel advance of the glyph FreeType last loaded.
int16_t SlotAdvance(FT_GlyphSlot slot) {
  long adv = (slot->advance.x + 32) >> 6;
  return static_cast<int16_t>(std::clamp<long>(adv, 0, 32767));
}

int16_t FtFontFace::LoadAdvance(FT_UInt index) const {
  Activate();
  if (!face_ || FT_Load_Glyph(face_, index, kLoadFlags) != 0) return 0;
  return SlotAdvance(face_->glyph);
}

void FtFontFace::SetPixels(int x, int y) {
  Activate();
  x = std::clamp(x, 1, kMaxPixelSize);
  y = std::clamp(y, 1, kMaxPixelSize);
  // FreeType may refuse an extreme size; step down until it accepts one.
  while (FT_Set_Pixel_Sizes(face_, x, y) != 0 && (x > 1 || y > 1)) {
    x = std::max(1, x / 2);
    y = std::max(1, y / 2);
  }
}

bool FtFontFace::Attach(std::shared_ptr<FontFile> file) {
  if (FT_New_Size(file->face, &size_) != 0) {
    size_ = nullptr;
    return false;
  }
  file_ = std::move(file);
  face_ = file_->face;
  fixed_ = file_->fixed;
  return true;
}

// The face's vertical design extent (ascent + descent, font units) and its
// average character width, as the old platform took them for TrueType fonts.
struct DesignMetrics {
  int ascent, descent, average;
};

DesignMetrics DesignOf(FT_Face face) {
  DesignMetrics d{face->ascender, -face->descender, 0};
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      d.ascent = os2->usWinAscent;
      d.descent = os2->usWinDescent;
    }
    d.average = os2->xAvgCharWidth;
  }
  if (d.ascent + d.descent <= 0) {
    d.ascent = face->units_per_EM * 4 / 5;
    d.descent = face->units_per_EM / 5;
  }
  return d;
}

void FtFontFace::Size(const LOGFONT& font) {
  const int em = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
  DesignMetrics d = DesignOf(face_);
  const int design = d.ascent + d.descent;

  int cell = font.lfHeight > 0 ? font.lfHeight : 0;
  int ppemY;
  if (font.lfHeight < 0) {
    ppemY = std::min<int>(-static_cast<int>(font.lfHeight), kMaxPixelSize);
  } else {
    if (cell == 0) cell = kDefaultCellHeight;
    ppemY = static_cast<int>(std::lround(static_cast<double>(cell) * em / design));
  }
  ppemY = std::clamp(ppemY, 1, kMaxPixelSize);

  int ppemX = ppemY;
  if (font.lfWidth != 0) {
    int want = std::abs(static_cast<int>(font.lfWidth));
    // A fixed-pitch face's average is its one advance, which OS/2's
    // xAvgCharWidth need not equal.
    FT_UInt probe = FT_Get_Char_Index(face_, 'x');
    if (fixed_ && FT_Load_Glyph(face_, probe, FT_LOAD_NO_SCALE) == 0 &&
        face_->glyph->metrics.horiAdvance > 0)
      d.average = static_cast<int>(face_->glyph->metrics.horiAdvance);
    if (d.average > 0) {
      ppemX = static_cast<int>(std::lround(static_cast<double>(want) * em / d.average));
    } else {
      ppemX = want * 2;
    }
    ppemX = std::clamp(ppemX, 1, kMaxPixelSize);
    // Hinting rounds the advances; for a fixed-pitch face look at the sizes
    // next to the estimate and keep the one whose real advance comes closest.
    if (fixed_) {
      int best = ppemX, bestDiff = 1 << 30;
      for (int candidate = std::max(1, ppemX - 2); candidate <= std::min(kMaxPixelSize, ppemX + 2);
           ++candidate) {
        SetPixels(candidate, ppemY);
        int diff = std::abs(LoadAdvance(probe) - want);
        if (diff < bestDiff || (diff == bestDiff && std::abs(candidate - ppemX) <
                                                        std::abs(best - ppemX))) {
          best = candidate;
          bestDiff = diff;
        }
      }
      ppemX = best;
    }
  }
  SetPixels(ppemX, ppemY);
  FillMetrics(font, font.lfHeight > 0 ? cell : 0);
}

void FtFontFace::FillMetrics(const LOGFONT& font, int cellHeight) {
  Activate();
  DesignMetrics d = DesignOf(face_);
  const double scaleY = face_->size->metrics.y_ppem / static_cast<double>(face_->units_per_EM);
  const double scaleX = face_->size->metrics.x_ppem / static_cast<double>(face_->units_per_EM);
  int ascent = static_cast<int>(std::lround(d.ascent * scaleY));
  int descent = static_cast<int>(std::lround(d.descent * scaleY));
  if (cellHeight > 0) {
    // A cell height asked for is given exactly; rounding goes into the descent.
    ascent = std::min(ascent, cellHeight);
    descent = cellHeight - ascent;
  }
  int height = std::max(1, ascent + descent);
  TEXTMETRIC& m = metrics_;
  m.tmHeight = static_cast<int16_t>(std::min(height, 32767));
  m.tmAscent = static_cast<int16_t>(std::min(ascent, 32767));
  m.tmDescent = static_cast<int16_t>(std::min(descent, 32767));
  m.tmInternalLeading =
      static_cast<int16_t>(std::max(0, height - static_cast<int>(face_->size->metrics.y_ppem)));
  int lineGap = 0;
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA))) {
    int external = hhea->Ascender - hhea->Descender + hhea->Line_Gap - (d.ascent + d.descent);
    lineGap = std::max(0, static_cast<int>(std::lround(external * scaleY)));
  }
  m.tmExternalLeading = static_cast<int16_t>(std::min(lineGap, 32767));

  // The widest advance: a fixed-pitch face's one advance; otherwise the
  // face's own widest design advance at this size (no glyph is loaded for
  // it).
  int maxAdvance = fixed_ ? Advance('x')
                          : static_cast<int>(std::lround(face_->max_advance_width * scaleX));
  int average;
  if (fixed_) {
    average = Advance('x');
  } else if (d.average > 0) {
    average = static_cast<int>(std::lround(d.average * scaleX));
  } else {
    average = Advance('x');
  }
  if (average <= 0) average = std::max(1, maxAdvance);
  m.tmAveCharWidth = static_cast<int16_t>(average);
  m.tmMaxCharWidth = static_cast<int16_t>(std::max(maxAdvance, average));

  bool bold = (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  int weight = bold ? FW_BOLD : FW_NORMAL;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)))
    if (os2->version != 0xFFFF && os2->usWeightClass > 0) weight = os2->usWeightClass;
  m.tmWeight = static_cast<int16_t>(weight);
  m.tmItalic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
  m.tmUnderlined = font.lfUnderline ? 1 : 0;
  m.tmStruckOut = font.lfStrikeOut ? 1 : 0;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFF;
  m.tmDefaultChar = 0x1F;
  m.tmBreakChar = 0x20;
  // As on the old platform, the low bit set means a variable-pitch font;
  // 0x04 marks an outline (TrueType) font.
  m.tmPitchAndFamily = static_cast<BYTE>((fixed_ ? 0 : 0x01) | 0x04 | (font.lfPitchAndFamily & 0xF0));
  m.tmCharSet = ANSI_CHARSET;
  m.tmOverhang = 0;
  m.tmDigitizedAspectX = 96;
  m.tmDigitizedAspectY = 96;
}

void FtFontFace::Render(char32_t c, Glyph& g) const {
  Activate();
  if (!face_ || FT_Load_Glyph(face_, IndexOf(c), kLoadFlags | FT_LOAD_RENDER) != 0) return;
  FT_GlyphSlot slot = face_->glyph;
  g.advance = SlotAdvance(slot);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
    return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.width > 32767 || bm.rows > 32767) return;
  g.width = static_cast<int16_t>(bm.width);
  g.height = static_cast<int16_t>(bm.rows);
  g.rowBytes = static_cast<int16_t>((bm.width + 7) / 8);
  g.left = static_cast<int16_t>(slot->bitmap_left);
  g.top = static_cast<int16_t>(metrics_.tmAscent - slot->bitmap_top);
  g.bits.assign(static_cast<size_t>(g.rowBytes) * g.height, 0);
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* src =
        bm.pitch >= 0 ? bm.buffer + static_cast<size_t>(row) * bm.pitch
                      : bm.buffer + static_cast<size_t>(bm.rows - 1 - row) * -bm.pitch;
    uint8_t* dst = g.bits.data() + static_cast<size_t>(row) * g.rowBytes;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      std::memcpy(dst, src, g.rowBytes);
    } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      for (unsigned x = 0; x < bm.width; ++x)
        if (src[x] >= 128) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  // Clear the padding bits past the width.
  if (int extra = g.rowBytes * 8 - g.width; extra > 0)
    for (int row = 0; row < g.height; ++row)
      g.bits[static_cast<size_t>(row) * g.rowBytes + g.rowBytes - 1] &=
          static_cast<uint8_t>(0xFF << extra);
}

// A face for when no font file can be opened at all: blank glyphs of the
// size asked, so that measuring and drawing still work.
class BlankFontFace final : public FontFace {
 public:
  explicit BlankFontFace(const LOGFONT& font) {
    int height = font.lfHeight > 0 ? font.lfHeight
                 : font.lfHeight < 0 ? -static_cast<int>(font.lfHeight) * 5 / 4
                                     : kDefaultCellHeight;
    height = std::clamp(height, 1, kMaxPixelSize);
    int width = font.lfWidth != 0 ? std::abs(static_cast<int>(font.lfWidth)) : std::max(1, height / 2);
    metrics_.tmHeight = static_cast<int16_t>(height);
    metrics_.tmAscent = static_cast<int16_t>(height * 4 / 5);
    metrics_.tmDescent = static_cast<int16_t>(height - height * 4 / 5);
    metrics_.tmAveCharWidth = metrics_.tmMaxCharWidth = static_cast<int16_t>(width);
    metrics_.tmWeight = FW_NORMAL;
    metrics_.tmFirstChar = 0x20;
    metrics_.tmLastChar = 0xFF;
    metrics_.tmDefaultChar = 0x1F;
    metrics_.tmBreakChar = 0x20;
    blank_.advance = static_cast<int16_t>(width);
  }
  const TEXTMETRIC& Metrics() const override { return metrics_; }
  const Glyph& CharGlyph(char32_t) const override { return blank_; }
  const std::string& Family() const override { return none_; }
  const std::string& Style() const override { return none_; }
  const std::string& File() const override { return none_; }

 private:
  TEXTMETRIC metrics_;
  Glyph blank_;
  std::string none_;
};

std::shared_ptr<FtFontFace> FtFontFace::Open(const LOGFONT& font) {
  std::shared_ptr<FontFile> file = FileFor(RequestOf(font));
  if (!file) return nullptr;
  auto face = std::make_shared<FtFontFace>();
  if (!face->Attach(std::move(file))) return nullptr;
  face->Size(font);
  return face;
}

// Faces by the LOGFONT fields that make them.
using FaceKey = std::tuple<int16_t, int16_t, int16_t, BYTE, BYTE, std::string>;

FaceKey KeyOf(const LOGFONT& font) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font.lfFaceName, LF_FACESIZE);
  return {font.lfHeight, font.lfWidth, font.lfWeight, static_cast<BYTE>(font.lfItalic ? 1 : 0),
          static_cast<BYTE>(font.lfPitchAndFamily & 0x03), Lower(face)};
}

std::map<FaceKey, std::shared_ptr<FontFace>>& FaceCache() {
  static std::map<FaceKey, std::shared_ptr<FontFace>> cache;
  return cache;
}

}  // namespace

std::shared_ptr<FontFace> OpenFontFace(const LOGFONT& font) {
  auto& cache = FaceCache();
  FaceKey key = KeyOf(font);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<FontFace> face = FtFontFace::Open(font);
  if (!face) face = std::make_shared<BlankFontFace>(font);
  if (cache.size() >= kCacheKeep) {
    // Forget the faces no font object holds any more.
    for (auto it = cache.begin(); it != cache.end();)
      it = it->second.use_count() == 1 ? cache.erase(it) : std::next(it);
  }
  cache.emplace(std::move(key), face);
  return face;
}

const Glyph& FontFace::GlyphOf(uint8_t byte) const { return CharGlyph(Windows1252CharOf(byte)); }

int32_t TextWidth(const FontFace& face, const char* text, int count) {
  if (!text || count <= 0) return 0;
  int32_t width = 0;
  const size_t n = static_cast<size_t>(count);
  if (auto* ft = dynamic_cast<const FtFontFace*>(&face)) {
    for (size_t pos = 0; pos < n;) width += ft->Advance(NextTextChar(text, n, pos));
  } else {
    for (size_t pos = 0; pos < n;) width += face.CharGlyph(NextTextChar(text, n, pos)).advance;
  }
  return width;
}

}  // namespace platform

using namespace platform;

MatchedFont MatchedFontOf(const LOGFONT& font) {
  std::shared_ptr<FontFace> face = OpenFontFace(font);
  return {face->Family(), face->Style(), face->File()};
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font || FaultHit(Fault::CreateFont)) return 0;
  FontObject object{*font, OpenFontFace(*font)};
  return NewGdiObject(std::move(object));
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c || !metrics) return FALSE;
  *metrics = FaceOf(*c).Metrics();
  return TRUE;
}

// The width saturates at 0xFFFF rather than wrapping in its 16 bits.
DWORD GetTextExtent(HDC dc, const char* text, int16_t count) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c) return 0;
  const FontFace& face = FaceOf(*c);
  int32_t width = TextWidth(face, text, count);
  WORD w = static_cast<WORD>(std::clamp<int32_t>(width, 0, 0xFFFF));
  return MAKELONG(w, static_cast<WORD>(face.Metrics().tmHeight));
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int16_t count, SIZE* size) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c || !size) return FALSE;
  const FontFace& face = FaceOf(*c);
  size->cx = TextWidth(face, text, count);
  size->cy = face.Metrics().tmHeight;
  return TRUE;
}
