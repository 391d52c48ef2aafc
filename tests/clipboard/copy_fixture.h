// The real main window with a text loaded, for Copy and Preview: the format
// bar answered by a test hook, Save for the files the clipboard's bytes are
// compared with, and what the system clipboard (QClipboard) now offers.
#pragma once

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <functional>
#include <string>
#include <vector>

#include "layout/recompute.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "render/renderer.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/support/app_fixture.h"
#include "tests/support/depth_colours.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

namespace clipboard_tests {

class CopyFixture : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    window_ = StartProgram();
    ASSERT_NE(window_, 0);
    dir_ = testing_support::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string text;
    for (int i = 0; i < 10; ++i) text += "Clipboard line " + std::to_string(i) + " |||\r\n";
    const std::string source = testing_support::WriteFile(dir_ + "/source.txt", text);
    ASSERT_EQ(LoadTextFile(source.c_str(), app.sourceText), kResultOk);
    MeasureLineList(app.sourceText);
    RecomputeLayout(window_, REASON_NEWTEXT, app.sourceText, app.layoutResult);
    ClearBoxes();
  }

  void TearDown() override {
    platform::SetDialogBoxHook(nullptr);
    AppFixture::TearDown();
  }

  // The depth and colours Save, Copy and Preview draw with.
  static void UseColours(const testing_support::DepthColours& c) {
    app.bitsPerPixel = c.depth;
    app.txtColor = c.text;
    app.bkgColor = c.background;
  }

  void Select(const std::vector<int16_t>& lines) {
    platform::UserSelectListItems(Control(IDC_LINELIST), lines);
    ASSERT_EQ(app.sourceText.selectedCount, static_cast<int16_t>(lines.size()));
  }

  // Sends a command (with lParam as a button or the menu sends it) while the
  // format bar, when it opens, is handled by onBar. Returns the boxes shown;
  // checks that the cursor came back.
  std::vector<platform::MessageBoxRecord> Run(WORD command, LPARAM lParam,
                                              std::function<void(HWND)> onBar = nullptr) {
    ClearBoxes();
    barRuns_ = 0;
    platform::SetDialogBoxHook([this, onBar](HWND dialog) {
      ++barRuns_;
      if (onBar) onBar(dialog);
    });
    const HCURSOR before = platform::CurrentCursor();
    Command(command, lParam);
    EXPECT_EQ(platform::CurrentCursor(), before) << "the cursor is put back";
    platform::SetDialogBoxHook(nullptr);
    return Boxes();
  }

  // Copy from the Copy button, pressing the format bar's button `id`.
  std::vector<platform::MessageBoxRecord> CopyAs(int16_t id) {
    return Run(CMD_COPY, MAKELPARAM(Control(CMD_COPY), BN_CLICKED),
               [id](HWND bar) { platform::ClickButton(GetDlgItem(bar, id)); });
  }

  // The file Save writes for the current selection and settings.
  std::string Saved(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    platform::SetFileDialogHook([path](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
    Command(CMD_SAVE);
    platform::SetFileDialogHook(nullptr);
    EXPECT_EQ(app.lastResult, kResultOk);
    return testing_support::ReadFile(path);
  }

  static const QMimeData* Offered() { return QGuiApplication::clipboard()->mimeData(); }
  static std::string OfferedBytes(const char* type) {
    const QMimeData* m = Offered();
    if (!m || !m->hasFormat(QLatin1String(type))) return {};
    const QByteArray b = m->data(QLatin1String(type));
    return std::string(b.constData(), static_cast<size_t>(b.size()));
  }

  // One box: the catalogue message `id` (all its lines), the title, the icon.
  static void ExpectBox(const platform::MessageBoxRecord& box, UINT id, const char* title, UINT icon) {
    const char* text = LoadCatalogueText(app.instance, id);
    ASSERT_NE(text, nullptr);
    std::string want = text, got = box.text;
    for (char& c : want) if (c == '\r') c = '\n';
    for (char& c : got) if (c == '\r') c = '\n';
    EXPECT_EQ(got, want) << "message " << id;
    EXPECT_EQ(box.caption, title);
    EXPECT_EQ(box.style & MB_ICONMASK, icon);
  }

  // The selection rendered again, as 0xRRGGBB pixels in the chosen colours.
  readers::Image Expected() {
    readers::Image img;
    HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
    EXPECT_NE(bm, 0);
    if (!bm) return img;
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    std::vector<uint8_t> bits(static_cast<size_t>(info.bmWidthBytes) * info.bmHeight);
    GetBitmapBits(bm, static_cast<LONG>(bits.size()), bits.data());
    DeleteObject(bm);
    img.width = app.layoutResult.PageWidth;
    img.height = app.layoutResult.PageHeight;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        bool ink = !((bits[y * info.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1);
        img.pixels.push_back(readers::FromColorRef(ink ? app.txtColor : app.bkgColor));
      }
    return img;
  }

  static void ExpectSameImage(const readers::Image& got, const readers::Image& want) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int ink = 0;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) {
        ASSERT_EQ(got.At(x, y), want.At(x, y)) << x << "," << y;
        ink += want.At(x, y) != want.At(0, 0);
      }
    EXPECT_GT(ink, 50) << "the image has text in it";
  }

  HWND window_ = 0;
  std::string dir_;
  int barRuns_ = 0;
};

}  // namespace clipboard_tests
