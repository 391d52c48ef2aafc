// Save (command 1029) through the real main window: a text loaded into its
// line list, lines selected as the user does, the save dialog answered by
// the test hook, the file read back by the decoders of the tests; each
// failure of the command with its message, and the fault switches for no
// memory, a file that cannot be created and a disk that fills. Every path
// puts the cursor back and leaves no block or bitmap behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"
#include "layout/recompute.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "platform/window_test_hooks.h"
#include "output/png_format.h"
#include "render/renderer.h"
#include "tests/output/image_readers.h"
#include "tests/output/png_reader.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

using namespace readers;
using testing_support::ReadFile;

namespace {


// Watches the cursor while the renderer reads the line list: a window of
// its own class that answers for the list by passing every message on.
HWND g_realList = 0;
HCURSOR g_cursorWhileRendering = 0;
LRESULT ListProbe(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == LB_GETSELITEMS) g_cursorWhileRendering = platform::CurrentCursor();
  return SendMessage(g_realList, message, wParam, lParam);
}

class SaveTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    window_ = StartProgram();
    ASSERT_NE(window_, 0);
    list_ = Control(IDC_LINELIST);
    dir_ = testing_support::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string text;
    for (int i = 0; i < 12; ++i) text += "Line " + std::to_string(i) + " of the text to save |||\r\n";
    const std::string source = testing_support::WriteFile(dir_ + "/source.txt", text);
    ASSERT_EQ(LoadTextFile(source.c_str(), app.sourceText), kResultOk);
    MeasureLineList(app.sourceText);
    RecomputeLayout(window_, REASON_NEWTEXT, app.sourceText, app.layoutResult);
    ASSERT_EQ(app.sourceText.lineCount, 12);
    ClearBoxes();
  }

  void Select(const std::vector<int16_t>& lines) {
    platform::UserSelectListItems(list_, lines);
    ASSERT_EQ(app.sourceText.selectedCount, static_cast<int16_t>(lines.size()));
  }

  // The save dialog answers with `path` (or is cancelled when empty).
  void Answer(const std::string& path) {
    dialogRuns_ = 0;
    platform::SetFileDialogHook([this, path](OPENFILENAME& record, bool save) {
      ++dialogRuns_;
      EXPECT_TRUE(save);
      if (path.empty()) return FALSE;
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
  }

  // Presses Save; returns the boxes shown. Checks that the cursor came back
  // and nothing was left allocated.
  std::vector<platform::MessageBoxRecord> Save() {
    ClearBoxes();
    const int blocks = platform::LiveGlobalBlocks();
    const int objects = LiveGdiObjects();
    const HCURSOR before = platform::CurrentCursor();
    Command(CMD_SAVE);
    EXPECT_EQ(platform::CurrentCursor(), before) << "the cursor is put back";
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks) << "a memory block was left";
    EXPECT_EQ(LiveGdiObjects(), objects) << "a bitmap or other object was left";
    return Boxes();
  }

  // One box: the catalogue message `id` (all its lines), the title, the icon;
  // and the reason line "PATH: REASON" after it when one is given.
  static void ExpectBox(const std::vector<platform::MessageBoxRecord>& boxes, UINT id,
                        const char* title, UINT icon, const std::string& reasonLine = "") {
    ASSERT_EQ(boxes.size(), 1u) << "expected message " << id;
    const char* text = LoadCatalogueText(app.instance, id);
    ASSERT_NE(text, nullptr);
    std::string want = ExpandCatalogueText(text);
    if (!reasonLine.empty()) want += "\n" + reasonLine;
    std::string got = boxes[0].text;
    for (char& c : want) if (c == '\r') c = '\n';
    for (char& c : got) if (c == '\r') c = '\n';
    EXPECT_EQ(got, want) << "message " << id;
    EXPECT_EQ(boxes[0].caption, title);
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, icon);
  }

  // What the file must hold: the selection rendered again, in the colours.
  void ExpectImage(const Image& img) {
    HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
    ASSERT_NE(bm, 0);
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    std::vector<uint8_t> bits(static_cast<size_t>(info.bmWidthBytes) * info.bmHeight);
    GetBitmapBits(bm, static_cast<LONG>(bits.size()), bits.data());
    DeleteObject(bm);
    ASSERT_EQ(img.width, app.layoutResult.PageWidth);
    ASSERT_EQ(img.height, app.layoutResult.PageHeight);
    int ink = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        bool black = !((bits[y * info.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1);
        ink += black;
        ASSERT_EQ(img.At(x, y), FromColorRef(black ? app.txtColor : app.bkgColor)) << x << "," << y;
      }
    EXPECT_GT(ink, 100);
    // The margins are paper.
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < app.layoutResult.LeftMargin; ++x)
        ASSERT_EQ(img.At(x, y), FromColorRef(app.bkgColor));
  }

  HWND window_ = 0, list_ = 0;
  std::string dir_;
  int dialogRuns_ = 0;
};

TEST_F(SaveTest, NoSelectedLineShowsMessage7AndAsksNothing) {
  Answer(dir_ + "/x.bmp");
  auto boxes = Save();
  ExpectBox(boxes, 7, "Notice", MB_ICONINFORMATION);
  EXPECT_EQ(dialogRuns_, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.bmp"));
}

TEST_F(SaveTest, ACancelledDialogShowsMessage9) {
  Select({1, 2});
  Answer("");
  ExpectBox(Save(), 9, "Notice", MB_ICONINFORMATION);
  EXPECT_EQ(dialogRuns_, 1);
}

TEST_F(SaveTest, ANameOutsideTheSaveListShowsMessage10AndIsErased) {
  Select({1, 2});
  Answer(dir_ + "/notes.txt");
  ExpectBox(Save(), 10, "File System", MB_ICONEXCLAMATION);
  EXPECT_EQ(app.saveFileBuffer[0], 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/notes.txt"));
}

TEST_F(SaveTest, EveryTypeAndDepthIsWrittenAsTheImageOfTheSelection) {
  Select({0, 1, 2, 3, 4});
  struct Case {
    const char* name;
    uint16_t depth;
    COLORREF text, background;
  } cases[] = {
      {"a.bmp", 1, RGB(0, 0, 0), RGB(255, 255, 255)},
      {"b.dib", 4, RGB(200, 0, 0), RGB(255, 255, 200)},
      {"c.bmp", 8, RGB(0, 0, 128), RGB(230, 230, 230)},
      {"d.bmp", 24, RGB(10, 120, 30), RGB(250, 240, 250)},
      {"e.pcx", 1, RGB(0, 0, 0), RGB(255, 255, 255)},
      {"f.pcx", 4, RGB(200, 0, 0), RGB(255, 255, 200)},
      {"g.pcx", 8, RGB(0, 0, 128), RGB(230, 230, 230)},
      {"h.pcx", 24, RGB(10, 120, 30), RGB(250, 240, 250)},
      {"i.png", 1, RGB(0, 0, 0), RGB(255, 255, 255)},
      {"j.png", 4, RGB(200, 0, 0), RGB(255, 255, 200)},
      {"k.png", 8, RGB(0, 0, 128), RGB(230, 230, 230)},
      {"l.png", 24, RGB(10, 120, 30), RGB(250, 240, 250)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.bitsPerPixel = c.depth;
    app.txtColor = c.text;
    app.bkgColor = c.background;
    const std::string path = dir_ + "/" + c.name;
    Answer(path);
    EXPECT_TRUE(Save().empty());
    EXPECT_EQ(app.lastResult, kResultOk);
    std::string f = ReadFile(path);
    Image img;
    std::string why;
    bool pcx = std::string(c.name).ends_with(".pcx");
    bool png = std::string(c.name).ends_with(".png");
    PngFile pngFile;
    ASSERT_TRUE(png   ? DecodePng(f, &pngFile, &why)
                : pcx ? DecodePcx(f, &img, &why)
                      : DecodeBmp(f, &img, &why))
        << why;
    if (png) {
      img = pngFile.image;
      EXPECT_EQ(pngFile.bitDepth, c.depth == 24 ? 8 : c.depth);
      ASSERT_TRUE(pngFile.hasPhys);
      EXPECT_EQ(pngFile.xPixelsPerUnit, PixelsPerMeter(app.xSaveRes));
      EXPECT_EQ(pngFile.yPixelsPerUnit, PixelsPerMeter(app.ySaveRes));
    }
    ExpectImage(img);
  }
}

TEST_F(SaveTest, BmpAndDibAreTheSameBytesAndTheExtensionDecides) {
  Select({3, 5, 9});  // a selection with gaps
  app.bitsPerPixel = 8;
  Answer(dir_ + "/one.bmp");
  Save();
  Answer(dir_ + "/two.dib");
  Save();
  EXPECT_EQ(ReadFile(dir_ + "/one.bmp"), ReadFile(dir_ + "/two.dib"));
  // Upper case: still a PCX file, written under the name as given.
  Answer(dir_ + "/three.PCX");
  EXPECT_TRUE(Save().empty());
  EXPECT_TRUE(std::string(app.saveFileBuffer).ends_with("three.PCX"));
  std::string f = ReadFile(dir_ + "/three.PCX");
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(static_cast<uint8_t>(f[0]), 10);
}

TEST_F(SaveTest, ANameWithoutExtensionBecomesABitmapFile) {
  Select({0});
  Answer(dir_ + "/plain");
  EXPECT_TRUE(Save().empty());
  std::string f = ReadFile(dir_ + "/plain.bmp");
  Image img;
  std::string why;
  ASSERT_TRUE(DecodeBmp(f, &img, &why)) << why;
  ExpectImage(img);
}

// A name typed without an extension takes that of the filter chosen in the
// dialog, and the type follows it.
TEST_F(SaveTest, ANameWithoutExtensionTakesTheChosenFiltersExtension) {
  Select({0, 1});
  app.ySaveRes = 150;
  RecomputeLayout(window_, REASON_SAVERES, app.sourceText, app.layoutResult);
  struct Case {
    DWORD filterIndex;
    const char* written;
  } cases[] = {{2, "plain.dib"}, {3, "plain.pcx"}, {4, "plain.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    app.saveDialog.nFilterIndex = c.filterIndex;
    Answer(dir_ + "/plain");
    EXPECT_TRUE(Save().empty());
    std::string f = ReadFile(dir_ + "/" + c.written);
    Image img;
    PngFile png;
    std::string why;
    switch (c.filterIndex) {
      case 2: ASSERT_TRUE(DecodeBmp(f, &img, &why)) << why; break;
      case 3: ASSERT_TRUE(DecodePcx(f, &img, &why)) << why; break;
      case 4:
        ASSERT_TRUE(DecodePng(f, &png, &why)) << why;
        img = png.image;
        EXPECT_EQ(png.xPixelsPerUnit, PixelsPerMeter(app.xSaveRes));
        EXPECT_EQ(png.yPixelsPerUnit, PixelsPerMeter(150));
        break;
    }
    ExpectImage(img);
  }
}

// Every allocation and bit read on Save's road fails in turn: message 4,
// and nothing is written (the rows are packed from the rendered bitmap into
// the file a band at a time, so the band is the one block of .bmp and .pcx;
// .png packs its image whole first).
TEST_F(SaveTest, NoMemoryShowsMessage4) {
  Select({0, 1});
  struct Case {
    const char* name;
    platform::Fault fault;
    int pass;
  } cases[] = {
      {"mem.bmp", platform::Fault::CreateBitmap, 0},   // the page bitmap
      {"mem.bmp", platform::Fault::GlobalAlloc, 0},    // the band of packed rows
      {"mem.bmp", platform::Fault::GetBitmapBits, 0},  // the bits cannot be read
      {"mem.pcx", platform::Fault::CreateBitmap, 0},
      {"mem.pcx", platform::Fault::GlobalAlloc, 0},    // the band of encoded rows
      {"mem.pcx", platform::Fault::GetBitmapBits, 0},
      {"mem.png", platform::Fault::GlobalAlloc, 0},    // the copy of the bits
      {"mem.png", platform::Fault::GetBitmapBits, 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir_ + "/" + c.name;
    Answer(path);
    platform::SetFaultAfter(c.fault, c.pass, -1);
    auto boxes = Save();
    platform::ClearFaults();
    ExpectBox(boxes, 4, "Memory Shortage", MB_ICONEXCLAMATION);
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }
  // An image saved earlier under the name stays as it was.
  for (const char* name : {"kept.bmp", "kept.pcx"}) {
    const std::string path = dir_ + "/" + name;
    testing_support::WriteFile(path, "an image saved earlier");
    Answer(path);
    platform::SetFaultAfter(platform::Fault::GlobalAlloc, 0, -1);
    auto boxes = Save();
    platform::ClearFaults();
    ExpectBox(boxes, 4, "Memory Shortage", MB_ICONEXCLAMATION);
    EXPECT_EQ(testing_support::ReadFile(path), "an image saved earlier") << name;
  }
}

TEST_F(SaveTest, ALayoutTooLargeFor16BitsIsRefusedBeforeTheNameIsAsked) {
  Select({0, 1});
  app.layoutTooLarge = 1;
  Answer(dir_ + "/big.bmp");
  ExpectBox(Save(), MSG_IMAGETOOLARGE, "Image Too Large", MB_ICONSTOP);
  EXPECT_EQ(dialogRuns_, 0) << "no name is asked for an image that cannot be made";
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/big.bmp"));
}

// Each refusal comes right after the selection check, before the save
// dialog, and names its real cause; nothing is written.
TEST_F(SaveTest, ImagesThatCannotBeMadeAreRefusedWithTheirCause) {
  struct Case {
    const char* name;
    float page, left, right;
    int16_t sizeIgnore;
    uint16_t dpi;
    uint16_t depth;
    COLORREF text, background;
    WORD message;
    const char* title;
  } cases[] = {
      {"margins as wide as the page", 4.0f, 2.0f, 2.0f, 0, 300, 1, 0, 0xFFFFFF, MSG_NOROOM, "Page Setup"},
      {"page width -1", -1.0f, 0.25f, 0.25f, 0, 96, 1, 0, 0xFFFFFF, MSG_NOROOM, "Page Setup"},
      {"page width 0", 0.0f, 0.25f, 0.25f, 0, 96, 24, 0, 0xFFFFFF, MSG_NOROOM, "Page Setup"},
      {"margins wider than the page", 3.0f, 2.0f, 2.0f, 0, 96, 1, 0, 0xFFFFFF, MSG_NOROOM, "Page Setup"},
      {"a negative margin", 8.25f, -1.0f, 0.25f, 0, 96, 1, 0, 0xFFFFFF, MSG_NOROOM, "Page Setup"},
      {"too wide by the resolution", 8.25f, 0.25f, 0.25f, 0, 6000, 1, 0, 0xFFFFFF,
       MSG_IMAGETOOLARGE, "Image Too Large"},
      {"too wide at 24 bits", 8.25f, 0.25f, 0.25f, 0, 6000, 24, 0, 0xFFFFFF, MSG_IMAGETOOLARGE,
       "Image Too Large"},
      {"white on white", 8.25f, 0.25f, 0.25f, 0, 96, 1, 0xFFFFFF, 0xFFFFFF, MSG_BLANKIMAGE,
       "Blank Image"},
      {"red on red at 24 bits", 8.25f, 0.25f, 0.25f, SIZE_IGNORE, 96, 24, RGB(200, 0, 0),
       RGB(200, 0, 0), MSG_BLANKIMAGE, "Blank Image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.Pagewidth = c.page;
    app.Leftmargin = c.left;
    app.Rightmargin = c.right;
    app.SizeIgnore = c.sizeIgnore;
    app.xSaveRes = app.ySaveRes = c.dpi;
    app.bitsPerPixel = c.depth;
    app.txtColor = c.text;
    app.bkgColor = c.background;
    RecomputeLayout(window_, REASON_SAVERES, app.sourceText, app.layoutResult);
    Select({0, 1, 2});
    const std::string path = dir_ + "/refused.bmp";
    Answer(path);
    ExpectBox(Save(), c.message, c.title, MB_ICONSTOP);
    EXPECT_EQ(dialogRuns_, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// The message of an image too large tells the size it would have.
TEST_F(SaveTest, TooLargeNamesTheSizeTheImageWouldHave) {
  app.SizeIgnore = 0;
  app.Pagewidth = 8.25f;
  app.xSaveRes = app.ySaveRes = 6000;  // 8.25" at 6000 dpi: 49500 pixels wide
  RecomputeLayout(window_, REASON_SAVERES, app.sourceText, app.layoutResult);
  Select({0});
  Answer(dir_ + "/wide.bmp");
  std::vector<platform::MessageBoxRecord> boxes = Save();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.substr(0, 38), "The image would be 49500 x 750 pixels.") << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("32767 pixels"), std::string::npos);
  EXPECT_EQ(app.layoutResult.PageWidth, 32767);
}

TEST_F(SaveTest, AFileThatCannotBeCreatedShowsMessage16) {
  Select({0, 1});
  for (const char* name : {"nope.bmp", "nope.pcx", "nope.png"}) {
    const std::string path = dir_ + "/" + name;
    Answer(path);
    platform::SetFault(platform::Fault::FileCreate, 1);
    ExpectBox(Save(), 16, "File System", MB_ICONEXCLAMATION, path + ": Input/output error");
    EXPECT_EQ(app.lastResult, ResultPair(TITLE_FILESYSTEM, 16));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(SaveTest, ADiskThatFillsShowsMessage17AndKeepsTheOldFile) {
  Select({0, 1, 2, 3});
  app.bitsPerPixel = 24;
  for (const char* name : {"full.bmp", "full.pcx", "full.png"}) {
    const std::string path = dir_ + "/" + name;
    testing_support::WriteFile(path, "an image saved earlier");
    Answer(path);
    // The header goes out whole; the pixel data comes up short. A PNG file
    // goes out in one write, which comes up short.
    const std::string n = name;
    platform::SetFaultAfter(platform::Fault::FileWriteShort, n.ends_with(".bmp") ? 2 : n.ends_with(".pcx") ? 1 : 0, 1);
    ExpectBox(Save(), 17, "File System", MB_ICONEXCLAMATION,
              path + ": No space left on device; the earlier file is unchanged");
    EXPECT_EQ(app.lastResult, ResultPair(TITLE_FILESYSTEM, 17));
    EXPECT_EQ(testing_support::ReadFile(path), "an image saved earlier");
  }
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string left = e.path().filename().string();
    EXPECT_TRUE(left == "source.txt" || left == "full.bmp" || left == "full.pcx" || left == "full.png")
        << "nothing beside the old files: " << left;
  }
}

TEST_F(SaveTest, TheWaitCursorIsShownWhileRendering) {
  Select({0, 1});
  g_realList = list_;
  WNDCLASS probe{};
  probe.lpfnWndProc = ListProbe;
  probe.lpszClassName = "ListProbe";
  ASSERT_TRUE(RegisterClass(&probe));
  HWND stand = CreateWindow("ListProbe", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(stand, 0);
  app.sourceText.listBox = stand;
  Answer(dir_ + "/cursor.bmp");
  g_cursorWhileRendering = 0;
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(g_cursorWhileRendering, LoadCursor(0, IDC_WAIT));
  app.sourceText.listBox = list_;
  DestroyWindow(stand);
}

}  // namespace

namespace {

// The Colors command (1037) of the main window: the dialog changes the
// colours and the depth, the list brush follows, and the next Save uses them.
TEST_F(SaveTest, TheColorsCommandReachesTheListAndTheNextSave) {
  Select({0, 1, 2});
  platform::SetColorDialogHook([](CHOOSECOLOR& r) {
    r.rgbResult = r.rgbResult == app.txtColor ? RGB(0, 90, 0) : RGB(255, 250, 200);
    return TRUE;
  });
  platform::SetDialogBoxHook([](HWND dialog) {
    platform::ClickButton(GetDlgItem(dialog, 1032));  // 24-bit
    platform::ClickButton(GetDlgItem(dialog, 1026));  // text colour
    platform::ClickButton(GetDlgItem(dialog, 1025));  // background colour
    platform::ClickButton(GetDlgItem(dialog, 1123));
  });
  Command(CMD_COLORS);
  platform::SetDialogBoxHook(nullptr);
  platform::SetColorDialogHook(nullptr);
  EXPECT_EQ(app.bitsPerPixel, 24);
  EXPECT_EQ(app.depthButton, 1032);
  EXPECT_EQ(app.txtColor, RGB(0, 90, 0));
  EXPECT_EQ(app.bkgColor, RGB(255, 250, 200));
  COLORREF brush = 0;
  ASSERT_EQ(GetObject(app.listBrush, sizeof brush, &brush), static_cast<int16_t>(sizeof brush));
  EXPECT_EQ(brush, RGB(255, 250, 200));

  Answer(dir_ + "/coloured.bmp");
  EXPECT_TRUE(Save().empty());
  std::string f = ReadFile(dir_ + "/coloured.bmp");
  ASSERT_GE(f.size(), 54u);
  EXPECT_EQ(U16(f, 28), 24u);
  Image img;
  std::string why;
  ASSERT_TRUE(DecodeBmp(f, &img, &why)) << why;
  ExpectImage(img);
}

}  // namespace
