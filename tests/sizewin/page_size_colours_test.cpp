// The Page Size window's figures as they are drawn: red where the layout
// could not honour the scale or clipped the text, otherwise in the window's
// own colours, whatever the image's colours are.
// Looks at the real widgets (Qt's offscreen platform, or an X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "state/ids.h"
#include "tests/support/app_fixture.h"

namespace {

QWidget* TopLevelTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

QLabel* LabelWithText(QWidget* top, const QString& text) {
  for (QLabel* l : top->findChildren<QLabel*>())
    if (l->text() == text) return l;
  return nullptr;
}

struct Inks {
  int red = 0;    // pixels of the rating red (0xC0, 0, 0), give or take smoothing
  int dark = 0;   // pixels of dark, grey text
  QColor corner;  // the background
};

Inks InksOf(QLabel* label) {
  QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
  Inks inks;
  inks.corner = image.pixelColor(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.red() > 120 && c.green() < 60 && c.blue() < 60) ++inks.red;
      if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++inks.dark;
    }
  return inks;
}

class PageSizeColoursTest : public testing_support::AppFixture {};

}  // namespace

TEST_F(PageSizeColoursTest, ScaledAndClippedFiguresAreRedOnlyWhenTheLayoutSaysSo) {
  ASSERT_NE(StartProgram(), 0);
  // A pale yellow image background for the labels.
  app.bkgColor = RGB(255, 255, 200);
  DeleteObject(app.listBrush);
  app.listBrush = CreateSolidBrush(app.bkgColor);
  app.fontScale = 0.875f;
  app.clippedWidth = 60;
  app.xSaveRes = 120;
  Command(CMD_PAGESIZE);
  ASSERT_NE(app.pageSizeWindow, 0);
  QWidget* top = TopLevelTitled("Page Size");
  ASSERT_NE(top, nullptr);

  struct Case {
    int16_t scaleNotApplied, textClipped;
  } cases[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scaleNotApplied << c.textClipped);
    app.scaleNotApplied = c.scaleNotApplied;
    app.textClipped = c.textClipped;
    InvalidateRect(app.pageSizeWindow, nullptr, FALSE);
    Pump();
    QLabel* scaled = LabelWithText(top, "0.88x  ");
    QLabel* clipped = LabelWithText(top, "0.50\"  ");
    QLabel* width = LabelWithText(top, "0.00\"  ");
    ASSERT_TRUE(scaled && clipped && width);
    Inks s = InksOf(scaled), k = InksOf(clipped), w = InksOf(width);
    EXPECT_EQ(s.red > 10, c.scaleNotApplied == 1) << s.red;
    EXPECT_EQ(s.dark > 10, c.scaleNotApplied == 0) << s.dark;
    EXPECT_EQ(k.red > 10, c.textClipped == 1) << k.red;
    EXPECT_EQ(w.red, 0);
    EXPECT_GT(w.dark, 10);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const QColor own(GetRValue(face), GetGValue(face), GetBValue(face));
    EXPECT_EQ(w.corner, own) << "the window's own face colour";
    EXPECT_EQ(s.corner, own);
    EXPECT_EQ(InksOf(LabelWithText(top, "Width: ")).corner, own) << "as the labels have it";
  }
}

// Black text on a dark blue image background made the figures unreadable:
// they are drawn in the window's colours, with a real contrast.
TEST_F(PageSizeColoursTest, FiguresStayReadableOnADarkImageBackground) {
  ASSERT_NE(StartProgram(), 0);
  app.bkgColor = RGB(0, 0, 96);
  app.txtColor = RGB(0, 0, 0);
  DeleteObject(app.listBrush);
  app.listBrush = CreateSolidBrush(app.bkgColor);
  app.fontScale = 1.0f;
  app.clippedWidth = 60;
  app.xSaveRes = 120;
  app.textClipped = 1;
  Command(CMD_PAGESIZE);
  QWidget* top = TopLevelTitled("Page Size");
  ASSERT_NE(top, nullptr);
  Pump();
  auto luminance = [](QColor c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
  for (const QString& figure : {QString("1.00x  "), QString("0.50\"  "), QString("0.00\"  ")}) {
    SCOPED_TRACE(figure.toStdString());
    QLabel* label = LabelWithText(top, figure);
    ASSERT_NE(label, nullptr);
    QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor back = image.pixelColor(0, 0);
    // The ink most unlike the background, and how far apart the two are.
    double best = 0.0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        best = std::max(best, std::abs(luminance(image.pixelColor(x, y)) - luminance(back)));
    EXPECT_NE(back, QColor(0, 0, 96)) << "not the image's background";
    EXPECT_GT(best, 0.3) << "the figure stands out from its background";
  }
}
