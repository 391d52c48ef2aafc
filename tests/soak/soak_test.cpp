// The soak: the desktop program on the offscreen platform through 2,000
// random operations from a fixed seed: loading texts from a pool of odd
// files (by the open dialog and by drops), selecting, the font, colours and
// depth, page setup, the save and print resolutions, the size windows, Save
// to every file type, Copy in every format, Clear.
// After every Save the file is read back by the tests' own decoders and must
// have the size and depth that scribeplot-render --info gives for the same
// state (the same text, selection, font and settings); a Save that shows a
// message must leave no file; after every Copy the clipboard holds the image
// of the present layout. At the end, after Clear and an emptied clipboard,
// the platform's handle tables must be back at their baseline. The memory
// the process holds after 100 and after 2,000 operations is printed (a
// measurement, not a check).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "settings/settings.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_reader.h"
#include "tests/output/image_readers.h"
#include "tests/output/png_reader.h"
#include "tests/support/app_fixture.h"
#include "tests/support/print_system.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kOperations = 2000;  // SCRIBEPLOT_SOAK_OPERATIONS asks for another count
constexpr unsigned kSeed = 18;

struct PoolFile {
  std::string name;
  std::string bytes;
  bool exists = true;
  // scribeplot-render loads it as the desktop does (no refusal part way).
  bool comparable = true;
};

std::string Repeat(const std::string& piece, size_t length) {
  std::string s;
  while (s.size() < length) s += piece;
  s.resize(length);
  return s;
}

std::vector<PoolFile> Pool() {
  std::mt19937 random(7);
  std::string binary(3000, '\0');
  for (char& c : binary) c = static_cast<char>(random() % 256);
  std::string listing;
  for (int i = 0; i < 120; ++i) listing += "line " + std::to_string(i) + "\tof a listing, with a tab\r\n";
  return {
      {"empty.txt", ""},
      {"crlf.txt", "The first line\r\nthe second, longer line\r\n\r\nafter an empty line\r\n"},
      {"lf-only.txt", Repeat("words on a line ended by LF alone\n", 900)},
      {"long-line.txt", std::string(700, 'w') + "\r\nshort\r\n"},
      {"tabs.txt", "a\tb\r\n\t\t\tthree tabs\r\n" + std::string(250, 'x') + "\tyz\r\n"},
      {"zero-inside.txt", std::string("before\r\nhalf\0after\r\n", 21)},
      {"windows-1252.txt", "caf\xe9 \x80 \x93quoted\x94\r\n\xa9 2026\r\n"},
      {"utf8.txt", "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d\r\n\xc2\xa9 2026\r\n"},
      {"lone-cr.txt", "one\rtwo\rthree\r"},
      {"control-bytes.txt", "\x01\x02\x1b[0m\x7f\r\n\x0c form feed\r\n"},
      {"binary.bin", binary},
      {"listing.txt", listing},
      {"just-under-64k.txt", Repeat("0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n", 65499)},
      {"too-large.txt", std::string(65500, 'z')},
      {"tab-flood.txt", Repeat("\t\t\t\t\t\t\t\t\t\t\r\n", 9000), true, false},  // refused part way
      {"missing.txt", "", false},
  };
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

// Lines 1-based, as "--lines" takes them: "1-3,7".
std::string LineRanges(const std::vector<int16_t>& indices) {
  std::string out;
  for (size_t k = 0; k < indices.size();) {
    size_t j = k;
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
    out += (out.empty() ? "" : ",") + std::to_string(indices[k] + 1);
    if (j > k) out += "-" + std::to_string(indices[j] + 1);
    k = j + 1;
  }
  return out;
}

class Soak : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The resolution dialogs ask the print system for the printer's
    // resolutions: a print system of the test's own with two queues (without
    // one, libcups waits for printers on the network at every question).
    if (cups_.Start()) {
      cups_.AddPdfQueue("PDF");
      cups_.AddQueue("Draft", "file:///dev/null", cups_.WriteResolutionPpd("Draft", {{75, 75}, {150, 150}, {300, 300}}, 1));
      cups_.SetDefault("PDF");
    }
  }
  void TearDown() override {
    platform::SetDialogBoxHook(nullptr);
    AppFixture::TearDown();
    cups_.Stop();
  }

  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  void WithDialog(WORD command, std::function<void(HWND)> drive) {
    platform::SetDialogBoxHook([&](HWND dialog) { drive(dialog); });
    Command(command);
    platform::SetDialogBoxHook(nullptr);
  }
  static void Click(HWND dialog, int16_t id) { platform::ClickButton(GetDlgItem(dialog, id)); }

  std::vector<int16_t> Selected() {
    HWND list = app.sourceText.listBox;
    LRESULT n = SendMessage(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int16_t> items(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0)
      SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n),
                  static_cast<LPARAM>(reinterpret_cast<intptr_t>(items.data())));
    return items;
  }

  void Open(const PoolFile& file) {
    const std::string path = dir_ + "/" + file.name;
    platform::SetFileDialogHook([path](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
    const bool wasEmpty = app.sourceText.lineCount == 0;
    if (Pick(4) == 0) {
      HDROP drop = platform::DropFiles(MainWindow(), {path});
      Pump();
      EXPECT_FALSE(platform::DropAlive(drop)) << "a drop is finished";
    } else {
      Command(CMD_OPEN);
    }
    if (wasEmpty) loaded_ = &file;
  }

  void ChooseFont() {
    static const char* kFamilies[] = {"DejaVu Sans Mono", "Nimbus Mono PS", "FixedSys"};
    const std::string family = kFamilies[Pick(3)];
    const int16_t points = static_cast<int16_t>(6 + Pick(25));
    LOGFONT chosen{};
    chosen.lfHeight = static_cast<int16_t>(-MulDiv(points, static_cast<int16_t>(app.yLogicalRes), 72));
    chosen.lfWeight = FW_NORMAL;
    chosen.lfCharSet = ANSI_CHARSET;
    chosen.lfPitchAndFamily = FIXED_PITCH;  // the families here are monospaced
    std::strncpy(chosen.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    platform::SetFontDialogHook([chosen](CHOOSEFONT& record) {
      *record.lpLogFont = chosen;
      return TRUE;
    });
    Command(CMD_FONTS);
    platform::SetFontDialogHook(nullptr);
    font_ = {family, points};
  }

  void ChangeColors() {
    // Black text on white half of the time: at one bit per pixel any other
    // colour is white, and a text the colour of its background is refused.
    const COLORREF text = Pick(2) ? RGB(0, 0, 0) : RGB(Pick(256), Pick(256), Pick(256));
    const COLORREF background = Pick(2) ? RGB(255, 255, 255) : RGB(Pick(256), Pick(256), Pick(256));
    const int16_t depth = static_cast<int16_t>(1029 + Pick(4));
    const int which = Pick(4);
    WithDialog(CMD_COLORS, [&](HWND dialog) {
      Click(dialog, depth);
      if (which & 1) {
        platform::SetColorDialogHook([text](CHOOSECOLOR& r) { r.rgbResult = text; return TRUE; });
        Click(dialog, 1026);
      }
      if (which & 2) {
        platform::SetColorDialogHook([background](CHOOSECOLOR& r) { r.rgbResult = background; return TRUE; });
        Click(dialog, 1025);
      }
      platform::SetColorDialogHook(nullptr);
      if (IsWindow(dialog)) Click(dialog, 1123);
    });
  }

  void PageSetup() {
    static const char* kWidths[] = {"8.25", "4", "1.5", "12", "0.5", "20"};
    static const char* kMargins[] = {"0.25", "0.5", "1", "0.75", "3", "0.1", "0.25", "0"};
    static const char* kLimits[] = {"8", "0", "1", "25", "3"};
    const int sizing = Pick(3), enlarge = Pick(2), reduce = Pick(2), stretch = Pick(3);
    const char* width = kWidths[Pick(6)];
    const char* left = kMargins[Pick(8)];
    const char* right = kMargins[Pick(8)];
    const char* limit = kLimits[Pick(5)];
    WithDialog(CMD_PAGESETUP, [&](HWND dialog) {
      if (sizing == 0) Click(dialog, 1025);
      SetDlgItemText(dialog, 1026, width);
      SetDlgItemText(dialog, 1027, left);
      SetDlgItemText(dialog, 1028, right);
      SetDlgItemText(dialog, 1038, limit);
      if (IsWindowEnabled(GetDlgItem(dialog, 1030))) Click(dialog, enlarge ? 1030 : 1031);
      if (IsWindowEnabled(GetDlgItem(dialog, 1032))) Click(dialog, reduce ? 1032 : 1033);
      if (stretch == 0 && IsWindowEnabled(GetDlgItem(dialog, 1037))) Click(dialog, 1037);
      const size_t boxes = Boxes().size();
      Click(dialog, 1123);
      if (Boxes().size() > boxes) {
        // A page without room for the text is refused and the dialog stays
        // open: mend the fields, as the user would, and press Ok again.
        ++pageRefusals_;
        SetDlgItemText(dialog, 1026, "8.25");
        SetDlgItemText(dialog, 1027, "0.25");
        SetDlgItemText(dialog, 1028, "0.25");
        Click(dialog, 1123);
      }
    });
  }

  // The save or the print resolution: a fixed row, or numbers of our own.
  void Resolution() {
    static const char* kDpi[] = {"96", "150", "300", "72", "600", "1", "45", "200"};
    const WORD command = Pick(3) == 0 ? CMD_PRINTRES : CMD_SAVERES;
    const int16_t row = static_cast<int16_t>(1025 + Pick(5));
    const char* x = kDpi[Pick(8)];
    const char* y = Pick(2) ? x : kDpi[Pick(8)];
    WithDialog(command, [&](HWND dialog) {
      Click(dialog, row);
      if (row == 1029) {
        SetDlgItemText(dialog, 1030, x);
        SetDlgItemText(dialog, 1031, y);
      }
      if (IsWindow(dialog)) Click(dialog, 1123);
    });
  }

  // Copy by the Copy button, in a format of the format bar (1 "bmp": the
  // display bitmap, 2 "dib", 3 "pcx"). What the clipboard then holds must
  // be the image of the present layout.
  void Copy() {
    if (Selected().empty() && Pick(4) != 0) Command(CMD_SELECTALL);
    const int16_t format = static_cast<int16_t>(1 + Pick(3));
    ClearBoxes();
    platform::SetDialogBoxHook([format](HWND bar) { platform::ClickButton(GetDlgItem(bar, format)); });
    Command(CMD_COPY, MAKELPARAM(Control(CMD_COPY), BN_CLICKED));
    platform::SetDialogBoxHook(nullptr);
    ++copies_;
    if (!Boxes().empty()) {
      ++refusals_[Boxes()[0].text.substr(0, 40)];
      ClearBoxes();
      return;
    }
    ASSERT_FALSE(Selected().empty()) << "Copy placed an image with nothing selected";
    ASSERT_TRUE(OpenClipboard(MainWindow()));
    const UINT kind = format == 1 ? CF_BITMAP : format == 2 ? CF_DIB : CF_DSPBITMAP;
    HANDLE data = GetClipboardData(kind);
    EXPECT_NE(data, 0) << "the clipboard holds format " << kind;
    if (data && kind != CF_BITMAP) {
      BYTE* block = GlobalLock(static_cast<HGLOBAL>(data));
      ASSERT_NE(block, nullptr);
      const std::string bytes(reinterpret_cast<const char*>(block), 12);
      if (kind == CF_DIB) {
        EXPECT_EQ(static_cast<int>(readers::U32(bytes, 4)), app.layoutResult.PageWidth);
        EXPECT_EQ(static_cast<int>(readers::U32(bytes, 8)), app.layoutResult.PageHeight);
      } else {
        EXPECT_EQ(static_cast<int>(readers::U16(bytes, 8)) + 1, app.layoutResult.PageWidth);
        EXPECT_EQ(static_cast<int>(readers::U16(bytes, 10)) + 1, app.layoutResult.PageHeight);
      }
      GlobalUnlock(static_cast<HGLOBAL>(data));
    }
    CloseClipboard();
    ++placedCopies_;
  }

  // What scribeplot-render --info says for the program's present state.
  std::optional<json_reader::Value> InfoForThisState(const std::vector<int16_t>& selected) {
    const std::string settings = dir_ + "/state.ini";
    std::filesystem::remove(settings);
    SaveSettings(settings.c_str());
    std::vector<std::string> args = {
        dir_ + "/" + loaded_->name, "--info", "--settings", settings, "--lines", LineRanges(selected),
        "--logical-dpi", std::to_string(app.xLogicalRes) + "x" + std::to_string(app.yLogicalRes),
        "--screen-pixels", std::to_string(app.xScreenPixels) + "x" + std::to_string(app.yScreenPixels)};
    if (font_) {
      args.insert(args.end(), {"--font", font_->first, "--font-size", std::to_string(font_->second)});
    }
    cli_process::Outcome o = cli_process::Run(args, dir_, {"XDG_CONFIG_HOME=" + dir_ + "/cli-config"});
    EXPECT_EQ(o.status, 0) << o.err;
    if (o.status != 0) return std::nullopt;
    return json_reader::Parse(o.out);
  }

  void Save() {
    static const char* kTypes[] = {"bmp", "dib", "pcx", "png"};
    const std::string type = kTypes[Pick(4)];
    const std::string path = dir_ + "/saved." + type;
    std::filesystem::remove(path);
    // Mostly with something selected: a Save of nothing is one message.
    if (Selected().empty() && Pick(4) != 0) Command(CMD_SELECTALL);
    platform::SetFileDialogHook([path](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
    ClearBoxes();
    Command(CMD_SAVE);
    platform::SetFileDialogHook(nullptr);
    ++saves_;
    const std::vector<int16_t> selected = Selected();
    if (!Boxes().empty()) {
      EXPECT_FALSE(std::filesystem::exists(path)) << "a failed Save leaves no file: " << Boxes()[0].text;
      if (selected.empty()) { EXPECT_NE(Boxes()[0].text.find("Selected Text"), std::string::npos) << Boxes()[0].text; }
      ++failedSaves_;
      ++refusals_[Boxes()[0].text.substr(0, 40)];
      ClearBoxes();
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "Save showed nothing and wrote no file";
    ASSERT_FALSE(selected.empty()) << "Save wrote a file with nothing selected";
    const std::string file = testing_support::ReadFile(path);
    readers::Image image;
    std::string why;
    int depth = 0;
    bool read = false;
    if (type == "bmp" || type == "dib") {
      read = readers::DecodeBmp(file, &image, &why);
      if (read) depth = static_cast<int>(readers::U16(file, 28));
    } else if (type == "pcx") {
      read = readers::DecodePcx(file, &image, &why);
      if (read) depth = readers::U8(file, 65) == 3 ? 24 : readers::U8(file, 3);
    } else {
      readers::PngFile png;
      read = readers::DecodePng(file, &png, &why);
      image = png.image;
      if (read) depth = png.colorType == 2 ? 24 : png.bitDepth;
    }
    ASSERT_TRUE(read) << path << ": " << why;
    EXPECT_EQ(image.width, app.layoutResult.PageWidth);
    EXPECT_EQ(image.height, app.layoutResult.PageHeight);
    EXPECT_EQ(depth, app.bitsPerPixel);
    // The settings file carries the state to scribeplot-render; page figures
    // of 0 or less it reads as its defaults, as the next start would.
    const bool carried = app.Pagewidth > 0 && app.Leftmargin > 0 && app.Rightmargin > 0;
    if (loaded_ && loaded_->comparable && carried) {
      std::optional<json_reader::Value> info = InfoForThisState(selected);
      ASSERT_TRUE(info.has_value());
      EXPECT_EQ(image.width, static_cast<int>((*info)["saved"]["width"].number)) << type;
      EXPECT_EQ(image.height, static_cast<int>((*info)["saved"]["height"].number)) << type;
      EXPECT_EQ(depth, static_cast<int>((*info)["settings"]["BitsPerPixel"].number)) << type;
      const LayoutResult& l = app.layoutResult;
      const struct {
        const char* key;
        int16_t value;
      } figures[] = {{"PageWidth", l.PageWidth},         {"PageHeight", l.PageHeight},
                     {"LeftMargin", l.LeftMargin},       {"RightMargin", l.RightMargin},
                     {"TextAreaWidth", l.TextAreaWidth}, {"TextHeight", l.TextHeight}};
      for (const auto& f : figures)
        EXPECT_EQ(static_cast<int>((*info)["layout"][f.key].number), f.value) << f.key;
      ++comparedSaves_;
    }
  }

  void Operation() {
    // With no text, mostly open one first: most commands want a text.
    const int kind = app.sourceText.lineCount == 0 && Pick(3) != 0 ? 0 : Pick(100);
    if (kind < 12) {
      Open(pool_[static_cast<size_t>(Pick(static_cast<int>(pool_.size())))]);
    } else if (kind < 20) {
      Command(CMD_CLEAR);
      if (app.sourceText.lineCount == 0) loaded_ = nullptr;
    } else if (kind < 34) {
      std::vector<int16_t> indices;
      const int lines = app.sourceText.lineCount;
      if (lines > 0) {
        const int first = Pick(lines), count = 1 + Pick(std::min(lines - first, 40));
        for (int k = 0; k < count; ++k)
          if (Pick(4) != 0) indices.push_back(static_cast<int16_t>(first + k));
      }
      platform::UserSelectListItems(app.sourceText.listBox, indices);
      Pump();
    } else if (kind < 39) {
      Command(CMD_SELECTALL);
    } else if (kind < 42) {
      platform::UserDoubleClickList(app.sourceText.listBox);
      Pump();
    } else if (kind < 48) {
      ChooseFont();
    } else if (kind < 56) {
      ChangeColors();
    } else if (kind < 64) {
      PageSetup();
    } else if (kind < 66) {
      // Rarer than the rest: each opening asks the print system, which
      // takes a few tenths of a second to answer.
      Resolution();
    } else if (kind < 72) {
      static const WORD kViews[] = {CMD_SAVEDSIZE, CMD_PAGESIZE, CMD_PRINTEDSIZE,
                                    CMD_DISPLAYSIZE, CMD_LOGICALSIZE, CMD_SOURCESIZE};
      Command(kViews[Pick(6)]);
    } else if (kind < 84) {
      Save();
    } else if (kind < 90) {
      Copy();
    } else {
      // The indicators explain themselves; About.
      static const WORD kOthers[] = {CMD_SIZEINDICATOR, CMD_QUALITYINDICATOR, CMD_ABOUT};
      Command(kOthers[Pick(3)]);
    }
    ClearBoxes();
  }

  testing_support::PrintSystem cups_;
  std::string dir_;
  std::vector<PoolFile> pool_;
  const PoolFile* loaded_ = nullptr;
  std::optional<std::pair<std::string, int16_t>> font_;
  std::mt19937 random_{kSeed};
  int saves_ = 0, failedSaves_ = 0, comparedSaves_ = 0, copies_ = 0, placedCopies_ = 0, pageRefusals_ = 0;
  std::map<std::string, int> refusals_;  // by the message's start
};

TEST_F(Soak, TwoThousandRandomOperations) {
  ASSERT_NE(StartProgram(), 0);
  dir_ = testing_support::TempDir("soak");
  pool_ = Pool();
  for (const PoolFile& f : pool_)
    if (f.exists) testing_support::WriteFile(dir_ + "/" + f.name, f.bytes);
  const platform::HandleCounts baseline = platform::CurrentHandleCounts();

  const char* asked = std::getenv("SCRIBEPLOT_SOAK_OPERATIONS");
  const int operations = asked && std::atoi(asked) > 0 ? std::atoi(asked) : kOperations;
  long after100 = 0, peak100 = 0;
  for (int n = 1; n <= operations && !HasFatalFailure(); ++n) {
    Operation();
    if (n == 100) {
      after100 = StatusKilobytes("VmRSS:");
      peak100 = StatusKilobytes("VmHWM:");
    }
  }
  const long after2000 = StatusKilobytes("VmRSS:"), peak2000 = StatusKilobytes("VmHWM:");
  std::printf("soak: %d saves (%d refused with a message, %d compared with --info), %d copies (%d placed)\n",
              saves_, failedSaves_, comparedSaves_, copies_, placedCopies_);
  std::printf("soak: %d page setups without room refused and mended\n", pageRefusals_);
  std::printf("soak: memory after 100 operations %ld kB (peak %ld kB), after %d operations %ld kB (peak %ld kB)\n",
              after100, peak100, operations, after2000, peak2000);
  for (const auto& [text, count] : refusals_) std::printf("soak:   %4d x \"%s...\"\n", count, text.c_str());
  RecordProperty("rss_kb_after_100", static_cast<int>(after100));
  RecordProperty("rss_kb_after_2000", static_cast<int>(after2000));

  // Back to where it started: no text, no size window open, an empty
  // clipboard.
  Command(CMD_CLEAR);
  ASSERT_TRUE(OpenClipboard(MainWindow()));
  EmptyClipboard();
  CloseClipboard();
  const HWND AppState::*windows[] = {&AppState::printedSizeWindow, &AppState::displaySizeWindow,
                                     &AppState::savedSizeWindow, &AppState::logicalSizeWindow,
                                     &AppState::sourceSizeWindow, &AppState::pageSizeWindow};
  for (const HWND AppState::*w : windows)
    if (app.*w && IsWindow(app.*w)) platform::UserCloseWindow(app.*w);
  Pump();
  EXPECT_GT(comparedSaves_, 0);
  const platform::HandleCounts end = platform::CurrentHandleCounts();
  EXPECT_EQ(end, baseline) << "now " << platform::DescribeHandleCounts(end) << "; at the start "
                           << platform::DescribeHandleCounts(baseline);
}

}  // namespace
