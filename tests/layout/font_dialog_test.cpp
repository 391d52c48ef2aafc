// ChooseFont on Qt's font dialog (offscreen): it opens on the record's font,
// OK gives back the chosen font with a negative character height from the
// point size, Cancel leaves the record alone; a test hook answers instead.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QTimer>

#include <cstring>
#include <memory>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_layout";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

LOGFONT Start(const char* face, int16_t height) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Answers the next font dialog: records what it opened on, then picks font
// (or cancels when font is null).
struct DialogAnswer {
  QFont openedOn;
  bool seen = false;
  int effectsOffered = 0;  // check boxes offered (strike-out, underline)
  void Arm(std::unique_ptr<QFont> font) {
    auto shared = std::shared_ptr<QFont>(std::move(font));
    QTimer::singleShot(0, [this, shared] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFontDialog*>(w);
        if (!dialog || !dialog->isVisible()) continue;
        seen = true;
        openedOn = dialog->currentFont();
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
          if (box->isVisibleTo(dialog) && box->isEnabled()) ++effectsOffered;
        if (shared) {
          dialog->setCurrentFont(*shared);
          dialog->accept();
        } else {
          dialog->reject();
        }
        return;
      }
    });
  }
};

}  // namespace

TEST(FontDialogTest, OkGivesTheChosenFontAsANegativeCharacterHeight) {
  App();
  platform::Screen().logicalDpiY = 120;
  LOGFONT lf = Start("DejaVu Sans Mono", -20);  // 12 points at 120 dpi
  CHOOSEFONT cf{};
  cf.lStructSize = 46;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  DialogAnswer answer;
  QFont chosen("DejaVu Serif");
  chosen.setPointSize(14);
  chosen.setBold(true);
  answer.Arm(std::make_unique<QFont>(chosen));
  EXPECT_TRUE(ChooseFont(&cf));
  ASSERT_TRUE(answer.seen);
  EXPECT_EQ(answer.openedOn.family(), "DejaVu Sans Mono");
  EXPECT_EQ(answer.openedOn.pointSize(), 12);
  EXPECT_EQ(lf.lfHeight, -MulDiv(14, 120, 72));  // -23
  EXPECT_EQ(lf.lfHeight, -23);
  EXPECT_STREQ(lf.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfPitchAndFamily & 0x03, VARIABLE_PITCH);
  EXPECT_EQ(cf.iPointSize, 140);
  // Without CF_EFFECTS no strike-out or underline is offered: the list and
  // the image would not show them.
  EXPECT_EQ(answer.effectsOffered, 0);
  platform::Screen().logicalDpiY = 96;
}

TEST(FontDialogTest, TheDialogOpensOnTheRealisedFaceOfAFallback) {
  App();
  platform::Screen().logicalDpiY = 96;
  LOGFONT lf = Start("FixedSys", 12);
  lf.lfPitchAndFamily = FIXED_PITCH;
  const LOGFONT before = lf;
  CHOOSEFONT cf{};
  cf.lStructSize = 46;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  DialogAnswer answer;
  answer.Arm(nullptr);  // Cancel
  EXPECT_FALSE(ChooseFont(&cf));
  ASSERT_TRUE(answer.seen);
  EXPECT_EQ(answer.openedOn.family().toStdString(), platform::OpenFontFace(before)->Family());
  EXPECT_EQ(std::memcmp(&lf, &before, sizeof(LOGFONT)), 0);
}

TEST(FontDialogTest, AHookAnswersInsteadOfTheDialog) {
  LOGFONT lf = Start("DejaVu Sans", -16);
  CHOOSEFONT cf{};
  cf.lpLogFont = &lf;
  bool called = false;
  platform::SetFontDialogHook([&](CHOOSEFONT& record) {
    called = true;
    EXPECT_EQ(record.lpLogFont, &lf);
    record.lpLogFont->lfHeight = -30;
    return TRUE;
  });
  EXPECT_TRUE(ChooseFont(&cf));
  platform::SetFontDialogHook(nullptr);
  EXPECT_TRUE(called);
  EXPECT_EQ(lf.lfHeight, -30);
}
