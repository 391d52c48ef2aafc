// Lines in every script through the real text calls, on a set of fonts of
// the tests' own (a fontconfig configuration that lists only them, so the
// borrowed fonts do not depend on what else is installed): the glyphs and
// positions of every run are those hb-shape gives for the same font, size,
// direction and script, the runs' order is FriBidi's, right-to-left lines
// end at the text area's right edge, characters the face lacks come from
// the next font that has them, and what no font has is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/text_codec.h"
#include "render/renderer.h"
#include "state/app_state.h"

namespace {

namespace fs = std::filesystem;

// The fonts the tests draw with, as the packages install them.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
};

// Set up before anything opens a font: a folder of links to the fonts above
// and a fonts.conf that lists only it.
struct PinnedFonts {
  fs::path dir;
  PinnedFonts() {
    dir = fs::temp_directory_path() / ("scribeplot-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir / "fonts");
    for (const char* file : kFontFiles) {
      std::error_code ignored;
      fs::create_symlink(file, dir / "fonts" / fs::path(file).filename(), ignored);
    }
    std::ofstream conf(dir / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>"
         << (dir / "fonts").string() << "</dir>\n  <cachedir>" << (dir / "cache").string()
         << "</cachedir>\n</fontconfig>\n";
    conf.close();
    ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  }
  ~PinnedFonts() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};
const PinnedFonts pinnedFonts;

LOGFONT Font(const char* face, int16_t height, BYTE pitch = DEFAULT_PITCH) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

std::string Run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Codepoints(const std::u32string& chars, size_t from, size_t to) {
  std::string list;
  for (size_t i = from; i < to; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%sU+%04X", list.empty() ? "" : ",", static_cast<unsigned>(chars[i]));
    list += code;
  }
  return list;
}

std::string Tag(uint32_t tag) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((tag >> shift) & 0xFF);
  return s;
}

// FreeType's FT_LOAD_TARGET_MONO: the load flags the text calls shape with.
constexpr int kLoadTargetMono = 0x20000;

struct HbGlyph {
  long g, dx, dy, ax;
};

// hb-shape's glyphs for one run, as JSON: [{"g":..,"cl":..,"dx":..,"dy":..,"ax":..,"ay":..},...].
std::vector<HbGlyph> HbShape(const platform::ShapedRunRecord& run, const std::u32string& chars) {
  std::ostringstream cmd;
  cmd << "hb-shape " << Quoted(run.file) << " --face-index=" << run.index << " --output-format=json --no-glyph-names"
      << " --direction=" << (run.rightToLeft ? "rtl" : "ltr") << " --script=" << Tag(run.script)
      << " --language=und --features=-kern,-liga,-clig --unicodes=" << Codepoints(chars, run.start, run.start + run.length);
  if (run.start > 0) cmd << " --unicodes-before=" << Codepoints(chars, 0, run.start);
  if (run.start + run.length < chars.size())
    cmd << " --unicodes-after=" << Codepoints(chars, run.start + run.length, chars.size());
  if (run.freetype)
    cmd << " --font-funcs=ft --ft-load-flags=" << kLoadTargetMono << " --font-size=" << run.ppemX * 64 << ","
        << run.ppemY * 64 << " --font-ppem=" << run.ppemX << "," << run.ppemY;
  else
    cmd << " --font-funcs=ot --font-size=" << run.ppemX * 64 << "," << run.ppemY * 64;
  const std::string out = Run(cmd.str() + " </dev/null");
  std::vector<HbGlyph> glyphs;
  for (size_t at = out.find("{\"g\":"); at != std::string::npos; at = out.find("{\"g\":", at + 1)) {
    HbGlyph h{};
    long cl = 0, ay = 0;
    if (std::sscanf(out.c_str() + at, "{\"g\":%ld,\"cl\":%ld,\"dx\":%ld,\"dy\":%ld,\"ax\":%ld,\"ay\":%ld", &h.g, &cl,
                    &h.dx, &h.dy, &h.ax, &ay) == 6)
      glyphs.push_back(h);
  }
  EXPECT_FALSE(glyphs.empty()) << cmd.str() << "\n" << out;
  return glyphs;
}

// fribidi's visual-to-logical map of a line (one paragraph, no padding).
std::vector<size_t> FribidiVisualToLogical(const std::string& utf8) {
  const std::string out = Run("printf '%s\\n' " + Quoted(utf8) + " | fribidi --nopad --nobreak --novisual --vtol");
  std::vector<size_t> map;
  std::istringstream in(out);
  size_t k;
  while (in >> k) map.push_back(k);
  return map;
}

class Shaping : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_shaping";
    static char* argv[] = {name, nullptr};
    if (!platform::Started()) platform::Start(platform::Mode::Headless, argc, argv);
  }
};

struct LineCase {
  const char* name;
  const char* face;
  std::string text;
  const char* borrowed;  // a font file the line must borrow from (part of its path; "/" any), or ""
};

const LineCase kLines[] = {
    {"Arabic", "DejaVu Sans", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85", ""},
    {"Arabic borrowed by a serif", "DejaVu Serif", "\xD9\x84\xD8\xA7 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "/"},
    {"Hebrew with digits", "DejaVu Sans", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2027 \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", ""},
    {"Devanagari", "DejaVu Sans",
     "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4\x95\xE0\xA4\xBF", "FreeSerif"},
    {"Latin and combining marks", "DejaVu Sans Mono", "cafe\xCC\x81 na\xCC\x88ive o\xCC\x82\xCC\xA3", ""},
    {"CJK in a monospace face", "DejaVu Sans Mono", "\xE6\xBC\xA2\xE5\xAD\x97 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 ok", "wqy"},
    {"emoji ZWJ sequence", "DejaVu Sans",
     "a \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 b", "NotoColorEmoji"},
    {"mixed left to right and right to left", "DejaVu Sans",
     "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 def \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7!", ""},
};

// Every run is what hb-shape makes of it, the glyphs stand where those
// positions put them, and the runs come in FriBidi's visual order.
TEST_F(Shaping, RunsAreHbShapesAndFribidisOrder) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.name);
    LOGFONT lf = Font(c.face, -20);
    std::shared_ptr<platform::FontFace> face = platform::OpenFontFace(lf);
    ASSERT_EQ(face->Family(), c.face);
    const std::u32string chars = platform::TextChars(c.text.data(), c.text.size());
    const auto runs = platform::ShapedRunsOf(*face, c.text.data(), static_cast<int>(c.text.size()));
    ASSERT_FALSE(runs.empty());
    const platform::ShapedLine line = face->Shape(c.text.data(), static_cast<int>(c.text.size()));

    bool borrowed = *c.borrowed == 0;
    int64_t pen = 0;
    std::vector<int32_t> wantX;
    for (const auto& run : runs) {
      if (run.file.find(c.borrowed) != std::string::npos && run.file != face->File()) borrowed = true;
      const std::vector<HbGlyph> hb = HbShape(run, chars);
      ASSERT_EQ(run.glyphs.size(), hb.size()) << run.file;
      for (size_t i = 0; i < hb.size(); ++i) {
        EXPECT_EQ(run.glyphs[i], static_cast<uint32_t>(hb[i].g)) << run.file << " glyph " << i;
        EXPECT_EQ(run.xAdvance[i], hb[i].ax) << run.file << " glyph " << i;
        EXPECT_EQ(run.xOffset[i], hb[i].dx) << run.file << " glyph " << i;
        EXPECT_EQ(run.yOffset[i], hb[i].dy) << run.file << " glyph " << i;
        wantX.push_back(static_cast<int32_t>((pen + hb[i].dx + 32) >> 6));
        pen += hb[i].ax;
      }
    }
    EXPECT_TRUE(borrowed) << "no run from " << c.borrowed;
    ASSERT_EQ(line.glyphs.size(), wantX.size());
    for (size_t i = 0; i < wantX.size(); ++i) EXPECT_EQ(line.glyphs[i].x, wantX[i]) << "glyph " << i;
    EXPECT_EQ(line.width, static_cast<int32_t>((pen + 32) >> 6));

    // FriBidi's order: each run is one block of visual positions, and the
    // blocks come left to right in the order the runs are drawn.
    const std::vector<size_t> visualToLogical = FribidiVisualToLogical(c.text);
    ASSERT_EQ(visualToLogical.size(), chars.size());
    std::vector<size_t> visualOf(chars.size());
    for (size_t v = 0; v < visualToLogical.size(); ++v) visualOf[visualToLogical[v]] = v;
    size_t next = 0;
    for (const auto& run : runs) {
      size_t lo = chars.size(), hi = 0;
      for (size_t k = run.start; k < run.start + run.length; ++k) {
        lo = std::min(lo, visualOf[k]);
        hi = std::max(hi, visualOf[k]);
      }
      EXPECT_EQ(lo, next) << "run at character " << run.start;
      EXPECT_EQ(hi - lo + 1, run.length) << "run at character " << run.start;
      next = hi + 1;
    }
  }
}

// The places HarfBuzz's runs give a line's glyphs (ShapedRunsOf shapes the
// line afresh every time), and its width.
std::pair<std::vector<int32_t>, int32_t> PlacesOfRuns(const platform::FontFace& face, const std::string& text) {
  int64_t pen = 0;
  std::vector<int32_t> x;
  for (const auto& run : platform::ShapedRunsOf(face, text.data(), static_cast<int>(text.size())))
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      x.push_back(static_cast<int32_t>((pen + run.xOffset[i] + 32) >> 6));
      pen += run.xAdvance[i];
    }
  return {x, static_cast<int32_t>((pen + 32) >> 6)};
}

// A face keeps the lines it shaped: a line measured and then drawn, with
// other lines of the same length shaped in between, is each time the line
// its own runs make, with the same glyphs.
TEST_F(Shaping, ALineShapedAgainIsStillItsOwnLine) {
  std::shared_ptr<platform::FontFace> face = platform::OpenFontFace(Font("DejaVu Sans", -20));
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", marhaba = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8";
  const std::string lines[] = {
      "iii " + shalom, "WWW " + shalom, "jjj " + shalom, shalom + " WWW",  // 12 bytes each
      "i " + marhaba + "\xD8\xA7", "W " + marhaba + "\xD8\xA7", "j " + marhaba + "\xD8\xA7",
  };
  std::vector<std::vector<const platform::Glyph*>> first;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < std::size(lines); ++k) {
      const size_t n = pass == 0 ? k : std::size(lines) - 1 - k;  // the second pass backwards
      const std::string& text = lines[n];
      SCOPED_TRACE(::testing::Message() << "pass " << pass << ", line " << n);
      const platform::ShapedLine line = face->Shape(text.data(), static_cast<int>(text.size()));
      const auto [x, width] = PlacesOfRuns(*face, text);
      ASSERT_EQ(line.glyphs.size(), x.size());
      for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(line.glyphs[i].x, x[i]) << "glyph " << i;
      EXPECT_EQ(line.width, width);
      EXPECT_EQ(platform::TextWidth(*face, text.data(), static_cast<int>(text.size())), width);
      std::vector<const platform::Glyph*> glyphs;
      for (const platform::PlacedGlyph& g : line.glyphs) glyphs.push_back(g.glyph);
      if (pass == 0) first.push_back(glyphs);
      else EXPECT_EQ(glyphs, first[n]);
    }
  }
  // Lines of one length differ in their places or their glyphs.
  EXPECT_NE(PlacesOfRuns(*face, lines[0]), PlacesOfRuns(*face, lines[1]));
  EXPECT_NE(first[0], first[2]);
  EXPECT_NE(PlacesOfRuns(*face, lines[4]), PlacesOfRuns(*face, lines[5]));
  EXPECT_NE(first[4], first[6]);
}

// Lines the face has whole and that need no shaping keep the one glyph a
// character they always had.
TEST_F(Shaping, PlainLinesAreOneGlyphACharacter) {
  std::shared_ptr<platform::FontFace> face = platform::OpenFontFace(Font("DejaVu Serif", 17));
  for (const std::string text : {"Hello, world", "caf\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x96 \xE2\x94\x8C\xE2\x94\x80"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(platform::ShapedRunsOf(*face, text.data(), static_cast<int>(text.size())).empty());
    const platform::ShapedLine line = face->Shape(text.data(), static_cast<int>(text.size()));
    const std::u32string chars = platform::TextChars(text.data(), text.size());
    ASSERT_EQ(line.glyphs.size(), chars.size());
    int32_t pen = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
      EXPECT_EQ(line.glyphs[i].glyph, &face->CharGlyph(chars[i]));
      EXPECT_EQ(line.glyphs[i].x, pen);
      pen += face->CharGlyph(chars[i]).advance;
    }
    EXPECT_EQ(line.width, pen);
  }
}

// A line's ink, as rows of a two-tone bitmap drawn by TextOut.
struct Ink {
  int width = 0, height = 0;
  std::vector<std::vector<bool>> px;  // true: ink
  int Count() const {
    int n = 0;
    for (const auto& row : px) n += static_cast<int>(std::count(row.begin(), row.end(), true));
    return n;
  }
  // The ink's bounding box, cut out.
  std::vector<std::vector<bool>> Trimmed() const {
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (px[y][x]) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    std::vector<std::vector<bool>> out;
    for (int y = y0; y <= y1; ++y) out.emplace_back(px[y].begin() + x0, px[y].begin() + x1 + 1);
    return out;
  }
};

Ink Draw(const LOGFONT& lf, const std::string& text, int width, int x = 0) {
  Ink ink;
  HDC dc = CreateCompatibleDC(0);
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ink.width = width;
  ink.height = tm.tmHeight;
  HBITMAP bm = CreateBitmap(static_cast<int16_t>(width), static_cast<int16_t>(ink.height), 1, 1, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(ink.height), PATCOPY);
  TextOut(dc, static_cast<int16_t>(x), 0, text.data(), static_cast<int16_t>(text.size()));
  const int rowBytes = ((width + 15) / 16) * 2;
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * ink.height);
  GetBitmapBits(bm, static_cast<LONG>(bits.size()), bits.data());
  ink.px.assign(ink.height, std::vector<bool>(width));
  for (int y = 0; y < ink.height; ++y)
    for (int col = 0; col < width; ++col) ink.px[y][col] = !((bits[y * rowBytes + col / 8] >> (7 - col % 8)) & 1);
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bm);
  DeleteObject(font);
  DeleteDC(dc);
  return ink;
}

int32_t Extent(const LOGFONT& lf, const std::string& text) {
  HDC dc = CreateCompatibleDC(0);
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32(dc, text.data(), static_cast<int16_t>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size.cx;
}

// CJK characters in DejaVu Sans Mono (which has none) are the CJK font's
// own glyphs at the same pixel size: the same ink as with that font named.
TEST_F(Shaping, BorrowedGlyphsAreTheBorrowedFontsOwn) {
  const std::string cjk = "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
  const LOGFONT mono = Font("DejaVu Sans Mono", -18, FIXED_PITCH);
  const LOGFONT named = Font("WenQuanYi Micro Hei", -18);
  ASSERT_EQ(MatchedFontOf(named).family, "WenQuanYi Micro Hei");
  EXPECT_EQ(Extent(mono, cjk), Extent(named, cjk));
  const Ink borrowed = Draw(mono, cjk, 200), own = Draw(named, cjk, 200);
  EXPECT_GT(borrowed.Count(), 100);
  EXPECT_EQ(borrowed.Trimmed(), own.Trimmed());
  // ✓ ✗ ★ are boxes nowhere: DejaVu Serif lacks them, the fonts after it
  // have them, and each draws differently from the default glyph.
  const LOGFONT serif = Font("DejaVu Serif", -18);
  const Ink box = Draw(serif, "\x01", 40);
  for (const std::string mark : {"\xE2\x9C\x93", "\xE2\x9C\x97", "\xE2\x98\x85"}) {
    SCOPED_TRACE(mark);
    const Ink ink = Draw(serif, mark, 40);
    EXPECT_GT(ink.Count(), 5);
    EXPECT_NE(ink.Trimmed(), box.Trimmed());
  }
}

// "e" and a combining acute take one cell of a monospace face, and the
// accent is drawn (above the letter: ink in rows where a bare "e" has none).
TEST_F(Shaping, AMarkSitsOnItsLetterInAMonospaceFace) {
  const LOGFONT mono = Font("DejaVu Sans Mono", -20, FIXED_PITCH);
  EXPECT_EQ(Extent(mono, "e\xCC\x81"), Extent(mono, "e"));
  EXPECT_EQ(Extent(mono, "xe\xCC\x81x"), Extent(mono, "xex"));
  const Ink bare = Draw(mono, "e", 40), marked = Draw(mono, "e\xCC\x81", 40);
  int top = bare.height;
  for (int y = 0; y < bare.height; ++y)
    if (std::count(bare.px[y].begin(), bare.px[y].end(), true) > 0) top = std::min(top, y);
  int above = 0;
  for (int y = 0; y < top; ++y) above += static_cast<int>(std::count(marked.px[y].begin(), marked.px[y].end(), true));
  EXPECT_GT(above, 3);
}

// An emoji only a colour font has is drawn in two tones, not as a box.
TEST_F(Shaping, AColourEmojiIsDrawnInTwoTones) {
  const LOGFONT sans = Font("DejaVu Sans Mono", -24, FIXED_PITCH);
  const std::string grin = "\xF0\x9F\xA6\x8A";  // U+1F98A, only in the colour font
  const auto runs = platform::ShapedRunsOf(*platform::OpenFontFace(sans), grin.data(), static_cast<int>(grin.size()));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].file.find("NotoColorEmoji"), std::string::npos);
  const Ink ink = Draw(sans, grin, 60), box = Draw(sans, "\x01", 60);
  EXPECT_GT(ink.Count(), 20);
  EXPECT_LT(ink.Count(), ink.width * ink.height / 2);
  EXPECT_NE(ink.Trimmed(), box.Trimmed());
  // Clipped to the line's cell.
  EXPECT_LE(static_cast<int>(ink.Trimmed().size()), ink.height);
}

// Which fonts drew what, and the characters no installed font has.
TEST_F(Shaping, FontUseCountsEachCharacterOnceAndListsTheMissing) {
  const LOGFONT mono = Font("DejaVu Sans Mono", -16, FIXED_PITCH);
  // a, two CJK, a private-use character of plane 16 and an unassigned one
  // (no font has either), then the same missing one again.
  const std::string text = "a\xE6\xBC\xA2\xE5\xAD\x97\xF4\x8F\xBF\xBD\xE0\xBF\xBF\xF4\x8F\xBF\xBD";
  TextFontUse use;
  AddFontUse(mono, text.data(), static_cast<int>(text.size()), use);
  AddFontUse(mono, "bc", 2, use);
  ASSERT_EQ(use.fonts.size(), 2u);
  EXPECT_EQ(use.fonts[0].family, "DejaVu Sans Mono");
  EXPECT_EQ(use.fonts[0].chars, 3u);
  EXPECT_NE(use.fonts[1].file.find("wqy-microhei"), std::string::npos);
  EXPECT_EQ(use.fonts[1].chars, 2u);
  EXPECT_EQ(use.missingCount, 3u);
  EXPECT_EQ(use.firstMissing, (std::vector<char32_t>{0x10FFFD, 0x0FFF}));
}

// The renderer: a right-to-left line ends at the text area's right edge,
// its first character rightmost; one too long loses its end on the left.
class RightToLeft : public Shaping {
 protected:
  void SetUp() override {
    Shaping::SetUp();
    ResetAppState();
    list_ = CreateWindow("listbox", "", WS_VSCROLL | LBS_EXTENDEDSEL | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0, 300, 200,
                         0, 0, 0, nullptr);
    ASSERT_NE(list_, 0);
    app.sourceText.listBox = list_;
    font_ = Font("DejaVu Sans", -20);
    app.renderFont = font_;
  }
  void TearDown() override { DestroyWindow(list_); }

  // The image of the lines, each `area` pixels wide from `left` on a page
  // of `page` pixels.
  Ink Render(const std::vector<std::string>& lines, int left, int area, int page) {
    SendMessage(list_, LB_RESETCONTENT, 0, 0);
    for (const std::string& l : lines) SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
    for (size_t i = 0; i < lines.size(); ++i) SendMessage(list_, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    app.sourceText.lineCount = static_cast<uint16_t>(lines.size());
    app.sourceText.selectedCount = static_cast<int16_t>(lines.size());
    std::shared_ptr<platform::FontFace> face = platform::OpenFontFace(font_);
    const int pitch = face->Metrics().tmHeight + face->Metrics().tmExternalLeading;
    const int height = pitch * static_cast<int>(lines.size());
    HBITMAP bm = DrawTextBitmap(0, 0, static_cast<int16_t>(page), static_cast<int16_t>(height),
                                static_cast<int16_t>(left), 0, static_cast<int16_t>(left + area),
                                static_cast<int16_t>(height), app.sourceText, font_);
    Ink ink;
    ink.width = page;
    ink.height = height;
    const int rowBytes = ((page + 15) / 16) * 2;
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * height);
    GetBitmapBits(bm, static_cast<LONG>(bits.size()), bits.data());
    ink.px.assign(height, std::vector<bool>(page));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < page; ++x) ink.px[y][x] = !((bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1);
    DeleteObject(bm);
    return ink;
  }
  static int Rightmost(const Ink& ink) {
    int right = -1;
    for (const auto& row : ink.px)
      for (int x = 0; x < ink.width; ++x)
        if (row[x]) right = std::max(right, x);
    return right;
  }
  static Ink Columns(const Ink& ink, int x0, int x1) {
    Ink out;
    out.width = x1 - x0;
    out.height = ink.height;
    for (const auto& row : ink.px) out.px.emplace_back(row.begin() + x0, row.begin() + x1);
    return out;
  }

  HWND list_ = 0;
  LOGFONT font_{};
};

TEST_F(RightToLeft, ALineEndsAtTheRightEdgeWithItsFirstCharacterRightmost) {
  const std::string shin = "\xD7\xA9", lamed = "\xD7\x9C";
  const std::string hebrew = shin + lamed + lamed + lamed;  // שללל: the first letter differs
  const int left = 10, area = 150, page = 180;
  const Ink line = Render({hebrew}, left, area, page);
  const Ink first = Render({shin}, left, area, page);
  const int32_t shinWidth = Extent(font_, shin);
  // The ink ends within the last letter's cell at the area's right edge...
  EXPECT_LE(Rightmost(line), left + area - 1);
  EXPECT_GT(Rightmost(line), left + area - shinWidth);
  // ...and that cell holds the first letter, exactly as it stands alone.
  EXPECT_EQ(Columns(line, left + area - shinWidth, left + area).px,
            Columns(first, left + area - shinWidth, left + area).px);
  EXPECT_NE(Columns(line, left + area - 2 * shinWidth, left + area - shinWidth).px,
            Columns(first, left + area - 2 * shinWidth, left + area - shinWidth).px);
  // A left-to-right line still starts at the left margin.
  const Ink latin = Render({"lll"}, left, area, page);
  int leftmost = page;
  for (const auto& row : latin.px)
    for (int x = 0; x < page; ++x)
      if (row[x]) leftmost = std::min(leftmost, x);
  EXPECT_LT(leftmost, left + 4);
  EXPECT_LT(Rightmost(latin), left + area / 2);
}

TEST_F(RightToLeft, ATooLongLineLosesItsEndOnTheLeft) {
  std::string hebrew = "\xD7\xA9";  // ש, then many ל
  for (int k = 0; k < 40; ++k) hebrew += "\xD7\x9C";
  const int left = 10, area = 100, page = 130;
  const Ink line = Render({hebrew}, left, area, page);
  const Ink first = Render({"\xD7\xA9"}, left, area, page);
  const int32_t shinWidth = Extent(font_, "\xD7\xA9");
  ASSERT_GT(Extent(font_, hebrew), area);
  // The beginning (right) stays; nothing is drawn left of the area.
  EXPECT_EQ(Columns(line, left + area - shinWidth, left + area).px,
            Columns(first, left + area - shinWidth, left + area).px);
  for (const auto& row : line.px)
    for (int x = 0; x < left; ++x) EXPECT_FALSE(row[x]);
  EXPECT_GT(Columns(line, left, left + 10).Count(), 0);
}

// Whether fribidi's own program gives a line's paragraph the right-to-left
// direction.
bool FribidiSaysRightToLeft(const std::string& utf8) {
  const std::string out = Run("printf '%s\\n' " + Quoted(utf8) + " | fribidi --nopad --basedir --novisual");
  EXPECT_NE(out.find("Base direction: "), std::string::npos) << out;
  return out.find("Base direction: R") != std::string::npos;
}

// The direction a line's paragraph takes (what puts a line at the right
// edge) is the one fribidi's own program reports for it: its first strong
// character outside isolates, left to right when it has none.
TEST(ParagraphDirection, IsTheDirectionFribidiGivesTheLine) {
  const std::string rli = "\xE2\x81\xA7", lri = "\xE2\x81\xA6", fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
  const std::string rle = "\xE2\x80\xAB", rlm = "\xE2\x80\x8F", shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  const std::string marhaba = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
  const struct {
    const char* name;
    std::string line;
  } lines[] = {
      {"Hebrew first", shalom + " abc"},
      {"Latin first", "abc " + shalom},
      {"digits, then Hebrew", "2027 " + shalom + " abc"},
      {"Arabic letter after punctuation", "(" + marhaba + ") abc"},
      {"Arabic digits only", "\xD9\xA1\xD9\xA2\xD9\xA3 12"},
      {"no strong character", "12 -- 34"},
      {"Latin inside an isolate is skipped", rli + "abc" + pdi + " " + shalom},
      {"nested isolates are skipped whole", rli + lri + "ab" + pdi + "cd" + pdi + shalom + " x"},
      {"first-strong isolate is skipped", fsi + shalom + pdi + " abc"},
      {"a PDI without its isolate is ignored", pdi + pdi + "abc " + shalom},
      {"an isolate never closed hides the rest", lri + "abc " + shalom},
      {"an embedding is not skipped", rle + "abc " + shalom},
      {"a right-to-left mark", rlm + "abc"},
      {"Greek first", "\xCE\xB1\xCE\xB2 " + shalom},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(TextIsRightToLeft(l.line.data(), static_cast<int16_t>(l.line.size())) != FALSE,
              FribidiSaysRightToLeft(l.line));
  }
}

}  // namespace
