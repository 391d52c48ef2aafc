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
//  - fontconfig is set up once a process, on the first font opened; when
//    every font is made from one file given (UseFontFile), only when a
//    character that file lacks is looked for in the installed fonts.
//  - Text is UTF-8 (a stray byte stands for its Windows-1252 character).
//    A line whose characters the face has and none of which needs shaping
//    is drawn one glyph a character, the face's own glyph, at whole-pixel
//    advances; control characters are drawn as the font's default glyph
//    (glyph 0).
//  - Any other line is shaped with HarfBuzz (on FreeType, hinted advances)
//    run by run of one font, one script and one direction, in the visual
//    order of the bidirectional algorithm (FriBidi, one paragraph a line):
//    marks on their base, Arabic joining, Indic reordering, required
//    ligatures; kerning and standard ligatures stay off.
//    A face keeps the lines it shaped (by their bytes, up to a budget of
//    glyphs), so that a line measured and then drawn, or a list line
//    painted again, is shaped once; the HarfBuzz font it shapes with keeps
//    every glyph's hinted advance FreeType gave it.
//  - A character the face lacks is drawn from the first installed font in
//    fontconfig's order for the face's family, weight and slant that has
//    it, at the face's pixel size and clipped to the face's cell (looked up
//    once per character and face). A colour bitmap font (emoji) is drawn
//    from its nearest strike scaled to the size, two-tone: text colour
//    where alpha x (1 - luminance) is a half or more. The default glyph
//    only for a character no installed font has.
// Does not support: escapement and orientation, underline and strike-out,
// synthetic bold or slant when the matched family lacks the style, bitmap
// (non-scalable) fonts as the chosen face, vertical text, a language of the
// text for localised glyph forms (none is set).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <climits>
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
#include "platform/text_runs.h"

namespace platform {
namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kMaxPixelSize = 32767;  // LOGFONT sizes are 16-bit
constexpr size_t kCacheKeep = 64;     // unused faces kept for reuse
// A face keeps the lines it shaped, up to this many glyphs (16 bytes each),
// and starts afresh when they are reached.
constexpr size_t kKeepLineGlyphs = size_t{1} << 18;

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
// The one file every font is made from when a font file was given
// (UseFontFile); null: each request is matched through fontconfig.
std::shared_ptr<FontFile>& GivenFile() {
  static std::shared_ptr<FontFile> file;
  return file;
}

std::shared_ptr<FontFile> FileFor(const FontRequest& request) {
  if (GivenFile()) return GivenFile();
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

// The installed fonts a face borrows glyphs from, in fontconfig's order for
// the face's family, weight and slant, each with the characters it has.
struct Candidate {
  MatchedFile file;
  FcCharSet* charset = nullptr;  // owned
  bool color = false;
};
struct FallbackList {
  std::vector<Candidate> fonts;
  FallbackList() = default;
  FallbackList(const FallbackList&) = delete;
  FallbackList& operator=(const FallbackList&) = delete;
  ~FallbackList() {
    for (Candidate& c : fonts)
      if (c.charset) FcCharSetDestroy(c.charset);
  }
};

// Sorted once a process for each family, weight and slant.
std::shared_ptr<FallbackList> FallbacksFor(const std::string& family, const FontRequest& r,
                                           const std::string& ownPath) {
  static std::map<RequestKey, std::shared_ptr<FallbackList>> lists;
  RequestKey key{Lower(family), false, r.fcWeight, r.italic};
  if (auto it = lists.find(key); it != lists.end()) return it->second;
  auto list = std::make_shared<FallbackList>();
  if (FcPattern* pattern = FcPatternCreate()) {
    if (!family.empty())
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, r.fcWeight);
    FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) continue;
        Candidate c;
        c.file.path = reinterpret_cast<const char*>(file);
        if (c.file.path == ownPath) continue;  // the face itself
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) c.file.index = index;
        FcChar8* text = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &text) == FcResultMatch && text)
          c.file.family = reinterpret_cast<const char*>(text);
        if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch && text)
          c.file.style = reinterpret_cast<const char*>(text);
        FcBool color = FcFalse;
        c.color = FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color;
        c.charset = FcCharSetCopy(charset);
        list->fonts.push_back(std::move(c));
      }
      FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
  }
  lists.emplace(std::move(key), list);
  return list;
}

// Opens a font to borrow glyphs from: a scalable one, or a colour font of
// fixed bitmap sizes.
std::shared_ptr<FontFile> OpenBorrowed(const MatchedFile& file) {
  static std::map<std::pair<std::string, int>, std::shared_ptr<FontFile>> open;
  const std::pair<std::string, int> key{file.path, file.index};
  if (auto it = open.find(key); it != open.end()) return it->second;
  std::shared_ptr<FontFile> opened = OpenShared(file);
  if (!opened) {
    FT_Library lib = Library();
    auto f = std::make_shared<FontFile>();
    if (lib && FT_New_Face(lib, file.path.c_str(), file.index, &f->face) != 0) f->face = nullptr;
    if (f->face && FT_HAS_COLOR(f->face) && FT_HAS_FIXED_SIZES(f->face) && f->face->num_fixed_sizes > 0) {
      FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
      f->family = file.family.empty() && f->face->family_name ? f->face->family_name : file.family;
      f->style = file.style.empty() && f->face->style_name ? f->face->style_name : file.style;
      f->path = file.path;
      opened = f;
    }
  }
  open.emplace(key, opened);
  return opened;
}

// Makes a size the face's active one.
void ActivateOn(FontFile& file, FT_Size size, const void* owner) {
  if (file.activeOwner != owner) {
    FT_Activate_Size(size);
    file.activeOwner = owner;
  }
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// Copies the bitmap FreeType rendered into g: two-tone, its top measured
// from a cell whose baseline is `ascent` pixels down.
void CopyRendered(FT_GlyphSlot slot, int ascent, Glyph& g) {
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.width > 32767 || bm.rows > 32767) return;
  g.width = static_cast<int16_t>(bm.width);
  g.height = static_cast<int16_t>(bm.rows);
  g.rowBytes = static_cast<int16_t>((bm.width + 7) / 8);
  g.left = static_cast<int16_t>(slot->bitmap_left);
  g.top = static_cast<int16_t>(ascent - slot->bitmap_top);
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

// A colour bitmap (premultiplied BGRA) scaled by sx, sy into two tones: ink
// where alpha x (1 - luminance) is a half or more.
void CopyColour(FT_GlyphSlot slot, int ascent, double sx, double sy, Glyph& g) {
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return;
  const int width = std::max(1, static_cast<int>(std::lround(bm.width * sx)));
  const int height = std::max(1, static_cast<int>(std::lround(bm.rows * sy)));
  if (width > 32767 || height > 32767) return;
  g.width = static_cast<int16_t>(width);
  g.height = static_cast<int16_t>(height);
  g.rowBytes = static_cast<int16_t>((width + 7) / 8);
  g.left = static_cast<int16_t>(std::lround(slot->bitmap_left * sx));
  g.top = static_cast<int16_t>(ascent - std::lround(slot->bitmap_top * sy));
  g.bits.assign(static_cast<size_t>(g.rowBytes) * height, 0);
  for (int y = 0; y < height; ++y) {
    // Each target pixel averages the source pixels it covers.
    const unsigned y0 = static_cast<unsigned>(y / sy), y1 = std::max(y0 + 1, static_cast<unsigned>((y + 1) / sy));
    for (int x = 0; x < width; ++x) {
      const unsigned x0 = static_cast<unsigned>(x / sx), x1 = std::max(x0 + 1, static_cast<unsigned>((x + 1) / sx));
      double value = 0;
      int n = 0;
      for (unsigned v = y0; v < y1 && v < bm.rows; ++v) {
        const unsigned char* row = bm.buffer + static_cast<long>(v) * bm.pitch;
        for (unsigned u = x0; u < x1 && u < bm.width; ++u, ++n) {
          const unsigned char* p = row + 4 * u;  // B G R A, premultiplied
          const double alpha = p[3] / 255.0;
          const double light = (0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]) / 255.0;  // alpha x luminance
          value += alpha - light;
        }
      }
      if (n > 0 && value / n >= 0.5) g.bits[static_cast<size_t>(y) * g.rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
}

// Cuts a glyph's rows to the cell [0, height): a borrowed glyph taller than
// the face's line is clipped to it.
void ClipToCell(Glyph& g, int height) {
  if (g.height <= 0) return;
  int first = std::max(0, -static_cast<int>(g.top));
  int last = std::min<int>(g.height, height - g.top);
  if (first == 0 && last == g.height) return;
  if (last <= first) {
    g.width = g.height = g.rowBytes = 0;
    g.bits.clear();
    return;
  }
  g.bits.erase(g.bits.begin() + static_cast<long>(last) * g.rowBytes, g.bits.end());
  g.bits.erase(g.bits.begin(), g.bits.begin() + static_cast<long>(first) * g.rowBytes);
  g.top = static_cast<int16_t>(g.top + first);
  g.height = static_cast<int16_t>(last - first);
}

// HarfBuzz on FreeType asks FreeType for a glyph's hinted advance (which
// runs the glyph's hinting program) whenever its own small cache misses,
// and with a few scripts in a line it misses often. The font we shape with
// sits on that one and keeps every advance it was given, by glyph index;
// everything else it passes through unchanged.
struct KeptAdvances {
  std::vector<hb_position_t> byGlyph;  // kUnknown: not asked for yet
  static constexpr hb_position_t kUnknown = INT32_MIN;
};

void KeptHAdvances(hb_font_t* font, void* data, unsigned count, const hb_codepoint_t* glyphs, unsigned glyphStride,
                   hb_position_t* advances, unsigned advanceStride, void*) {
  auto& kept = static_cast<KeptAdvances*>(data)->byGlyph;
  hb_font_t* parent = hb_font_get_parent(font);
  for (unsigned i = 0; i < count; ++i) {
    const hb_codepoint_t g = *glyphs;
    hb_position_t& advance = *advances;
    if (g < kept.size() && kept[g] != KeptAdvances::kUnknown) {
      advance = kept[g];
    } else {
      advance = hb_font_get_glyph_h_advance(parent, g);
      if (g < kept.size()) kept[g] = advance;
    }
    glyphs = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(glyphs) + glyphStride);
    advances = reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(advances) + advanceStride);
  }
}

// A HarfBuzz font on FreeType's face at its active size, with load flags,
// that keeps its advances.
hb_font_t* ShapingFont(FT_Face face, int loadFlags) {
  static hb_font_funcs_t* const funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advances_func(f, KeptHAdvances, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  hb_font_t* ft = hb_ft_font_create_referenced(face);
  hb_ft_font_set_load_flags(ft, loadFlags);
  hb_font_t* font = hb_font_create_sub_font(ft);
  hb_font_destroy(ft);  // the sub-font holds it
  auto* kept = new KeptAdvances;
  kept->byGlyph.assign(static_cast<size_t>(std::max<FT_Long>(face->num_glyphs, 0)), KeptAdvances::kUnknown);
  hb_font_set_funcs(font, funcs, kept, [](void* data) { delete static_cast<KeptAdvances*>(data); });
  return font;
}

// A font a face borrows glyphs from, at the face's size.
struct Borrowed {
  std::shared_ptr<FontFile> file;
  FT_Size size = nullptr;
  hb_font_t* hb = nullptr;
  bool color = false;
  double sx = 1, sy = 1;  // a colour strike's scale to the face's size
  std::unordered_map<uint32_t, Glyph> glyphs;  // by glyph index
  Borrowed() = default;
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  ~Borrowed() {
    if (hb) hb_font_destroy(hb);
    if (size) FT_Done_Size(size);
    if (file && file->activeOwner == this) file->activeOwner = nullptr;
  }
  void Activate() { ActivateOn(*file, size, this); }
};

// The realised font.
class FtFontFace final : public FontFace {
 public:
  FtFontFace() {
    has_.fill(-1);
    asciiSimple_.fill(-1);
  }
  ~FtFontFace() override {
    borrowed_.clear();
    if (buffer_) hb_buffer_destroy(buffer_);
    if (hb_) hb_font_destroy(hb_);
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
  ShapedLine Shape(const char* text, int count) const override { return ShapeRecorded(text, count, nullptr); }
  ShapedLine ShapeRecorded(const char* text, int count, std::vector<ShapedRunRecord>* record) const;
  int32_t Width(const char* text, int count) const override;
  // Adds the fonts that draw a text's characters and those no font has.
  void Use(const char* text, int count, TextFontUse& use) const;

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
  // Whether the face has a glyph of its own for c (cached).
  bool Has(char32_t c) const;
  // Whether a line can be drawn one glyph a character: the face has every
  // character (controls draw its default glyph) and none needs shaping.
  bool Simple(const char32_t* chars, size_t n) const;
  // Simple for an ASCII character b (below 0x80), cached.
  bool SimpleAscii(unsigned char b) const {
    if (asciiSimple_[b] < 0) asciiSimple_[b] = IsControlChar(b) || Has(b) ? 1 : 0;
    return asciiSimple_[b] == 1;
  }
  // How many bytes from the start of a text are ASCII characters the face
  // draws one glyph a byte (Simple): n when that is the whole text.
  size_t SimpleAsciiPrefix(const char* text, size_t n) const {
    size_t k = 0;
    while (k < n && static_cast<unsigned char>(text[k]) < 0x80 && SimpleAscii(static_cast<unsigned char>(text[k]))) ++k;
    return k;
  }
  // The source of each character: 0 the face, k + 1 the k-th fallback
  // candidate; missing[i] when no installed font has chars[i].
  std::vector<int> Sources(const std::u32string& chars, std::vector<bool>* missing) const;
  int BorrowFor(char32_t c) const;  // the candidate drawing c, -1 none
  bool SourceHas(int source, char32_t c) const;
  Borrowed* BorrowedAt(int candidate) const;
  hb_font_t* HbFontOf(int source) const;
  const Glyph& GlyphAt(int source, uint32_t index) const;
  ShapedLine ShapeChars(const std::u32string& chars, std::vector<ShapedRunRecord>* record) const;
  void ShapeRun(const std::u32string& chars, size_t start, size_t length, int source, uint32_t script,
                bool rtl, int64_t& pen, ShapedLine& line, std::vector<ShapedRunRecord>* record) const;
  int16_t LoadAdvance(FT_UInt index) const;
  void Render(char32_t c, Glyph& g) const;
  void FillMetrics(const LOGFONT& font, int cellHeight);

  // A character above U+00FF: its bitmap and advance, made on first use.
  struct Cached {
    Glyph glyph;
    bool rendered = false;
  };
  Cached& Other(char32_t c) const { return others_.try_emplace(c).first->second; }

  struct Known {
    bool has = false;
    bool shaped = false;  // needs shaping
  };
  mutable std::unordered_map<char32_t, Known> known_;  // characters above U+00FF
  mutable std::array<int8_t, 256> has_;                // U+0000..U+00FF: -1 not looked up yet
  mutable std::array<int8_t, 128> asciiSimple_;        // SimpleAscii: -1 not looked up yet
  // Shaping and borrowing, set up on the first line that needs them.
  FontRequest request_;
  mutable hb_font_t* hb_ = nullptr;
  mutable std::unordered_map<uint32_t, Glyph> byIndex_;  // the face's glyphs by index
  mutable std::shared_ptr<FallbackList> fallbacks_;
  mutable std::vector<std::unique_ptr<Borrowed>> borrowed_;  // by candidate, made on first use
  mutable std::unordered_map<char32_t, int> borrowFor_;      // character -> candidate (-1 none)
  mutable hb_buffer_t* buffer_ = nullptr;                    // reused run after run
  // Lines that needed shaping, by their bytes.
  mutable std::unordered_map<std::string, ShapedLine> lines_;
  mutable size_t lineGlyphs_ = 0;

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
  CopyRendered(slot, metrics_.tmAscent, g);
}

bool FtFontFace::Has(char32_t c) const {
  if (c < 0x100) {
    if (has_[c] < 0) has_[c] = FT_Get_Char_Index(face_, c) != 0 ? 1 : 0;
    return has_[c] == 1;
  }
  auto [it, fresh] = known_.try_emplace(c);
  if (fresh) {
    it->second.has = FT_Get_Char_Index(face_, c) != 0;
    it->second.shaped = NeedsShaping(c);
  }
  return it->second.has;
}

bool FtFontFace::Simple(const char32_t* chars, size_t n) const {
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = chars[i];
    if (IsControlChar(c)) continue;
    if (!Has(c)) return false;
    if (c >= 0x100 && known_.find(c)->second.shaped) return false;
  }
  return true;
}

int FtFontFace::BorrowFor(char32_t c) const {
  if (auto it = borrowFor_.find(c); it != borrowFor_.end()) return it->second;
  if (!fallbacks_) fallbacks_ = FallbacksFor(file_->family, request_, file_->path);
  int found = -1;
  for (size_t k = 0; k < fallbacks_->fonts.size() && found < 0; ++k) {
    const Candidate& candidate = fallbacks_->fonts[k];
    if (!FcCharSetHasChar(candidate.charset, c)) continue;
    Borrowed* b = BorrowedAt(static_cast<int>(k));
    if (b && FT_Get_Char_Index(b->file->face, c) != 0) found = static_cast<int>(k);
  }
  borrowFor_.emplace(c, found);
  return found;
}

Borrowed* FtFontFace::BorrowedAt(int candidate) const {
  if (borrowed_.size() < fallbacks_->fonts.size()) borrowed_.resize(fallbacks_->fonts.size());
  std::unique_ptr<Borrowed>& slot = borrowed_[static_cast<size_t>(candidate)];
  if (slot) return slot->file ? slot.get() : nullptr;
  slot = std::make_unique<Borrowed>();
  std::shared_ptr<FontFile> file = OpenBorrowed(fallbacks_->fonts[static_cast<size_t>(candidate)].file);
  if (!file) return nullptr;
  Borrowed& b = *slot;
  if (FT_New_Size(file->face, &b.size) != 0) {
    b.size = nullptr;
    return nullptr;
  }
  b.file = file;
  b.Activate();
  const double xppem = face_->size->metrics.x_ppem, yppem = face_->size->metrics.y_ppem;
  if (!FT_IS_SCALABLE(file->face)) {
    // A colour font of fixed sizes: the strike nearest the face's size,
    // scaled to it.
    FT_Face f = file->face;
    int best = 0;
    for (int i = 1; i < f->num_fixed_sizes; ++i)
      if (std::abs(f->available_sizes[i].y_ppem / 64.0 - yppem) <
          std::abs(f->available_sizes[best].y_ppem / 64.0 - yppem))
        best = i;
    FT_Select_Size(f, best);
    b.color = true;
    b.sx = xppem / std::max(1.0, f->available_sizes[best].x_ppem / 64.0);
    b.sy = yppem / std::max(1.0, f->available_sizes[best].y_ppem / 64.0);
    hb_blob_t* blob = hb_blob_create_from_file(file->path.c_str());
    hb_face_t* hface = hb_face_create(blob, static_cast<unsigned>(fallbacks_->fonts[static_cast<size_t>(candidate)].file.index));
    b.hb = hb_font_create(hface);
    hb_font_set_scale(b.hb, static_cast<int>(std::lround(xppem * 64)), static_cast<int>(std::lround(yppem * 64)));
    hb_face_destroy(hface);
    hb_blob_destroy(blob);
  } else {
    FT_Set_Pixel_Sizes(file->face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(yppem));
    b.hb = ShapingFont(file->face, kLoadFlags);
  }
  return &b;
}

bool FtFontFace::SourceHas(int source, char32_t c) const {
  if (source == 0) return Has(c);
  const Borrowed* b = BorrowedAt(source - 1);
  return b && FT_Get_Char_Index(b->file->face, c) != 0;
}

hb_font_t* FtFontFace::HbFontOf(int source) const {
  if (source > 0) {
    Borrowed* b = BorrowedAt(source - 1);
    if (b) {
      b->Activate();
      return b->hb;
    }
  }
  Activate();
  if (!hb_) {
    hb_ = ShapingFont(face_, kLoadFlags);
  }
  return hb_;
}

// Characters that are never drawn (joiners, direction marks, variation
// selectors): not counted missing when no font has them.
bool Invisible(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE0FFF) || c == 0xFEFF || c == 0x034F ||
         c == 0x061C;
}

std::vector<int> FtFontFace::Sources(const std::u32string& chars, std::vector<bool>* missing) const {
  std::vector<int> source(chars.size(), 0);
  if (missing) missing->assign(chars.size(), false);
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (IsControlChar(c)) continue;
    // A mark or joiner stays with its base's font when that font has it;
    // a pictograph after a ZWJ with the one before the ZWJ.
    // (Nothing below U+0300 continues a cluster.)
    if (i > 0 && c >= 0x300 && ContinuesCluster(c) && SourceHas(source[i - 1], c)) {
      source[i] = source[i - 1];
      continue;
    }
    if (i > 1 && chars[i - 1] == kZeroWidthJoiner && SourceHas(source[i - 2], c)) {
      source[i] = source[i - 2];
      continue;
    }
    if (Has(c)) continue;
    const int k = BorrowFor(c);
    if (k >= 0) {
      source[i] = k + 1;
    } else if (i > 0 && (ContinuesCluster(c) || Invisible(c))) {
      source[i] = source[i - 1];
      if (missing && !Invisible(c)) (*missing)[i] = true;
    } else if (missing && !Invisible(c)) {
      (*missing)[i] = true;
    }
  }
  return source;
}

const Glyph& FtFontFace::GlyphAt(int source, uint32_t index) const {
  Borrowed* b = source > 0 ? BorrowedAt(source - 1) : nullptr;
  auto& cache = b ? b->glyphs : byIndex_;
  auto [it, fresh] = cache.try_emplace(index);
  Glyph& g = it->second;
  if (!fresh) return g;
  if (!b) {
    Activate();
    if (FT_Load_Glyph(face_, index, kLoadFlags | FT_LOAD_RENDER) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    g.advance = SlotAdvance(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    CopyRendered(slot, metrics_.tmAscent, g);
    return g;
  }
  b->Activate();
  FT_Face f = b->file->face;
  if (b->color) {
    if (FT_Load_Glyph(f, index, FT_LOAD_COLOR) != 0) return g;
    g.advance = static_cast<int16_t>(std::lround((f->glyph->advance.x / 64.0) * b->sx));
    CopyColour(f->glyph, metrics_.tmAscent, b->sx, b->sy, g);
  } else {
    if (FT_Load_Glyph(f, index, kLoadFlags | FT_LOAD_RENDER) != 0) return g;
    FT_GlyphSlot slot = f->glyph;
    g.advance = SlotAdvance(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    CopyRendered(slot, metrics_.tmAscent, g);
  }
  ClipToCell(g, metrics_.tmHeight);
  return g;
}

// Whole pixels of a 26.6 position, rounded half up.
int32_t Pixels(int64_t v) { return static_cast<int32_t>((v + 32) >> 6); }

void FtFontFace::ShapeRun(const std::u32string& chars, size_t start, size_t length, int source, uint32_t script,
                          bool rtl, int64_t& pen, ShapedLine& line,
                          std::vector<ShapedRunRecord>* record) const {
  hb_font_t* font = HbFontOf(source);
  if (!buffer_) buffer_ = hb_buffer_create();
  hb_buffer_t* buffer = buffer_;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_codepoints(buffer, reinterpret_cast<const uint32_t*>(chars.data()), static_cast<int>(chars.size()),
                           static_cast<unsigned>(start), static_cast<int>(length));
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, static_cast<hb_script_t>(script));
  hb_buffer_set_language(buffer, hb_language_from_string("und", -1));
  // Optional spacing features stay off: a Latin line keeps its cells.
  static const hb_feature_t features[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                          {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                          {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
  hb_shape(font, buffer, features, 3);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  if (record) {
    ShapedRunRecord r;
    const Borrowed* b = source > 0 ? BorrowedAt(source - 1) : nullptr;
    r.file = b ? b->file->path : file_->path;
    r.index = static_cast<int>((b ? b->file->face : face_)->face_index);
    r.ppemX = face_->size->metrics.x_ppem;
    r.ppemY = face_->size->metrics.y_ppem;
    r.freetype = !(b && b->color);
    r.start = start;
    r.length = length;
    r.rightToLeft = rtl;
    r.script = hb_script_to_iso15924_tag(static_cast<hb_script_t>(script));
    for (unsigned i = 0; i < n; ++i) {
      r.glyphs.push_back(info[i].codepoint);
      r.xAdvance.push_back(pos[i].x_advance);
      r.xOffset.push_back(pos[i].x_offset);
      r.yOffset.push_back(pos[i].y_offset);
    }
    record->push_back(std::move(r));
  }
  for (unsigned i = 0; i < n; ++i) {
    // The glyph is looked up after shaping: HarfBuzz may have used the
    // face's glyph slot (and a borrowed font's size) meanwhile.
    PlacedGlyph placed;
    placed.glyph = &GlyphAt(source, info[i].codepoint);
    placed.x = Pixels(pen + pos[i].x_offset);
    placed.dy = -Pixels(pos[i].y_offset);
    pen += pos[i].x_advance;
    line.glyphs.push_back(placed);
  }
}

ShapedLine FtFontFace::ShapeRecorded(const char* text, int count, std::vector<ShapedRunRecord>* record) const {
  ShapedLine line;
  if (!text || count <= 0) return line;
  const size_t bytes = static_cast<size_t>(count);
  if (SimpleAsciiPrefix(text, bytes) == bytes) {
    // The usual line: ASCII the face has, one glyph a byte.
    line.glyphs.reserve(bytes);
    for (size_t k = 0; k < bytes; ++k) {
      const Glyph& g = CharGlyph(static_cast<unsigned char>(text[k]));
      line.glyphs.push_back({&g, line.width, 0});
      line.width += g.advance;
    }
    return line;
  }
  const std::u32string chars = TextChars(text, bytes);
  if (Simple(chars.data(), chars.size())) {
    line.glyphs.reserve(chars.size());
    for (char32_t c : chars) {
      const Glyph& g = CharGlyph(c);
      line.glyphs.push_back({&g, line.width, 0});
      line.width += g.advance;
    }
    return line;
  }
  if (record) return ShapeChars(chars, record);
  // A line is measured for the layout, then drawn (and the list's lines
  // painted again and again): it is shaped once.
  std::string key(text, static_cast<size_t>(count));
  if (auto it = lines_.find(key); it != lines_.end()) return it->second;
  line = ShapeChars(chars, nullptr);
  if (lineGlyphs_ + line.glyphs.size() > kKeepLineGlyphs) {
    lines_.clear();
    lineGlyphs_ = 0;
  }
  lineGlyphs_ += line.glyphs.size();
  lines_.emplace(std::move(key), line);
  return line;
}

// What shaping needs to know of a line's characters whatever the font: each
// character's script and the line's bidirectional levels.
struct LineAnalysis {
  std::vector<uint32_t> scripts;
  BidiLine bidi;
};

// The analysis of a line, kept for the next face that shapes it (the list's
// font measures a line, the image's font measures and draws it), up to a
// budget of characters.
const LineAnalysis& AnalysisOf(const std::u32string& chars) {
  constexpr size_t kKeepChars = size_t{1} << 18;
  static std::unordered_map<std::u32string, LineAnalysis> kept;
  static size_t keptChars = 0;
  if (auto it = kept.find(chars); it != kept.end()) return it->second;
  if (keptChars + chars.size() > kKeepChars) {
    kept.clear();
    keptChars = 0;
  }
  keptChars += chars.size();
  return kept.emplace(chars, LineAnalysis{ScriptsOf(chars), BidiOf(chars)}).first->second;
}

ShapedLine FtFontFace::ShapeChars(const std::u32string& chars, std::vector<ShapedRunRecord>* record) const {
  ShapedLine line;
  const std::vector<int> source = Sources(chars, nullptr);
  const LineAnalysis& analysis = AnalysisOf(chars);
  const std::vector<uint32_t>& scripts = analysis.scripts;
  const BidiLine& bidi = analysis.bidi;
  line.rightToLeft = bidi.rightToLeft;
  // Runs of one font, one script and one level, in the text's order.
  struct Run {
    size_t start, length;
  };
  std::vector<Run> runs;
  std::vector<uint8_t> levels;
  for (size_t i = 0; i < chars.size();) {
    size_t j = i + 1;
    while (j < chars.size() && source[j] == source[i] && scripts[j] == scripts[i] &&
           bidi.levels[j] == bidi.levels[i])
      ++j;
    runs.push_back({i, j - i});
    levels.push_back(bidi.levels[i]);
    i = j;
  }
  int64_t pen = 0;
  line.glyphs.reserve(chars.size());
  for (size_t r : VisualOrder(levels))
    ShapeRun(chars, runs[r].start, runs[r].length, source[runs[r].start], scripts[runs[r].start],
             (levels[r] & 1) != 0, pen, line, record);
  line.width = static_cast<int32_t>(std::clamp<int64_t>(Pixels(pen), 0, INT32_MAX));
  return line;
}

int32_t FtFontFace::Width(const char* text, int count) const {
  if (!text || count <= 0) return 0;
  const size_t n = static_cast<size_t>(count);
  int32_t width = 0;
  // ASCII the face has, a byte at a time; from the first other byte on as
  // characters.
  size_t pos = SimpleAsciiPrefix(text, n);
  for (size_t k = 0; k < pos; ++k) width += Advance(static_cast<unsigned char>(text[k]));
  bool simple = true;
  for (; pos < n && simple;) {
    const char32_t c = NextTextChar(text, n, pos);
    if (!IsControlChar(c) && (!Has(c) || (c >= 0x100 && known_.find(c)->second.shaped))) simple = false;
    width += Advance(c);
  }
  return simple ? width : Shape(text, count).width;
}

void FtFontFace::Use(const char* text, int count, TextFontUse& use) const {
  if (!text || count <= 0) return;
  const std::u32string chars = TextChars(text, static_cast<size_t>(count));
  std::vector<bool> missing;
  std::vector<int> source;
  if (Simple(chars.data(), chars.size())) {
    source.assign(chars.size(), 0);
    missing.assign(chars.size(), false);
  } else {
    source = Sources(chars, &missing);
  }
  for (size_t i = 0; i < chars.size(); ++i) {
    if (missing[i]) {
      ++use.missingCount;
      if (use.firstMissing.size() < 20 &&
          std::find(use.firstMissing.begin(), use.firstMissing.end(), chars[i]) == use.firstMissing.end())
        use.firstMissing.push_back(chars[i]);
      continue;
    }
    const Borrowed* b = source[i] > 0 ? BorrowedAt(source[i] - 1) : nullptr;
    const std::string& family = b ? b->file->family : file_->family;
    const std::string& style = b ? b->file->style : file_->style;
    const std::string& path = b ? b->file->path : file_->path;
    auto it = std::find_if(use.fonts.begin(), use.fonts.end(), [&](const FontUse& f) {
      return f.file == path && f.family == family && f.style == style;
    });
    if (it == use.fonts.end()) it = use.fonts.insert(use.fonts.end(), FontUse{family, style, path, 0});
    ++it->chars;
  }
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
  face->request_ = RequestOf(font);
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

ShapedLine FontFace::Shape(const char* text, int count) const {
  ShapedLine line;
  if (!text || count <= 0) return line;
  const size_t n = static_cast<size_t>(count);
  for (size_t pos = 0; pos < n;) {
    const Glyph& g = CharGlyph(NextTextChar(text, n, pos));
    line.glyphs.push_back({&g, line.width, 0});
    line.width += g.advance;
  }
  return line;
}

int32_t FontFace::Width(const char* text, int count) const { return Shape(text, count).width; }

int32_t TextWidth(const FontFace& face, const char* text, int count) { return face.Width(text, count); }

std::vector<ShapedRunRecord> ShapedRunsOf(const FontFace& face, const char* text, int count) {
  std::vector<ShapedRunRecord> runs;
  if (auto* ft = dynamic_cast<const FtFontFace*>(&face)) ft->ShapeRecorded(text, count, &runs);
  return runs;
}

}  // namespace platform

using namespace platform;

bool UseFontFile(const char* path, int index) {
  if (!path || !*path || index < 0) return false;
  MatchedFile given;
  given.path = path;
  given.index = index;
  std::shared_ptr<FontFile> opened = OpenShared(given);
  if (!opened) return false;
  GivenFile() = std::move(opened);
  // Faces realised before were matched by fontconfig: they are made again.
  FaceCache().clear();
  return true;
}

MatchedFont MatchedFontOf(const LOGFONT& font) {
  std::shared_ptr<FontFace> face = OpenFontFace(font);
  return {face->Family(), face->Style(), face->File()};
}

void AddFontUse(const LOGFONT& font, const char* text, int count, TextFontUse& use) {
  std::shared_ptr<FontFace> face = OpenFontFace(font);
  if (auto* ft = dynamic_cast<const FtFontFace*>(face.get())) ft->Use(text, count, use);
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
