// The clipboard viewer's reading of the clipboard: its PCX decoder against
// the program's PCX writer and the tests' own decoder, malformed files, the
// choice among the forms on the clipboard, and the title.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "clipview/clip_image.h"
#include "output/image_common.h"
#include "output/pcx_format.h"
#include "platform/startup.h"
#include "tests/output/image_readers.h"
#include "tests/support/depth_colours.h"

using namespace readers;

namespace {

class ClipImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 0;
    platform::Start(platform::Mode::Desktop, argc, nullptr);  // a QGuiApplication for QImage
  }
  void TearDown() override { platform::Stop(); }

  // The program's PCX file for a pattern at a depth, as bytes.
  static QByteArray Pcx(uint16_t depth, COLORREF text, COLORREF background, int16_t w = 37, int16_t h = 11) {
    HBITMAP bm = MakeBitmap(w, h, Pattern);
    HGLOBAL pcx = PackPcx(bm, h, text, background, depth);
    DeleteObject(bm);
    EXPECT_NE(pcx, 0);
    BYTE* p = GlobalLock(pcx);
    const DWORD bytes = 128 + U32(std::string(reinterpret_cast<char*>(p), 128), 70);
    QByteArray file(reinterpret_cast<const char*>(p), static_cast<qsizetype>(bytes));
    GlobalUnlock(pcx);
    GlobalFree(pcx);
    return file;
  }
};

TEST_F(ClipImageTest, PcxAtEveryDepthDecodesToThePixelsTheTestsReaderSees) {
  for (const testing_support::DepthColours& c : testing_support::kEveryDepth) {
    SCOPED_TRACE(c.depth);
    const QByteArray file = Pcx(c.depth, c.text, c.background);
    Image want;
    std::string why;
    ASSERT_TRUE(DecodePcx(std::string(file.constData(), static_cast<size_t>(file.size())), &want, &why)) << why;
    int bits = 0;
    const QImage got = DecodePcx(file, &bits);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(bits, c.depth);
    ASSERT_EQ(got.width(), want.width);
    ASSERT_EQ(got.height(), want.height);
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x)
        ASSERT_EQ(got.pixel(x, y) & 0xFFFFFF, want.At(x, y)) << x << "," << y;
    // And the pattern's ink is the text colour.
    EXPECT_EQ(got.pixel(0, 0) & 0xFFFFFF, FromColorRef(c.text));
  }
}

TEST_F(ClipImageTest, MalformedPcxGivesNoImage) {
  const QByteArray good8 = Pcx(8, RGB(0, 0, 0), RGB(255, 255, 255));
  const QByteArray good24 = Pcx(24, RGB(0, 0, 0), RGB(255, 255, 255));
  auto with = [](QByteArray b, int at, char v) {
    b[at] = v;
    return b;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"a header only, cut", good24.left(100)},
      {"the lines cut short", good24.left(good24.size() / 2)},
      {"not a PCX file", with(good24, 0, 'B')},
      {"not run-length encoded", with(good24, 2, 0)},
      {"two planes", with(good24, 65, 2)},
      {"depth 8 without its palette block", good8.left(good8.size() - 769)},
      {"a line too short for the width", with(good24, 66, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(DecodePcx(c.bytes).isNull());
  }
}

TEST_F(ClipImageTest, ADibIsImageBmpOnItsOwnAndAPictureComesWithImagePng) {
  QImage red(5, 4, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  QImage blue(7, 3, QImage::Format_RGB32);
  blue.fill(qRgb(0, 0, 255));
  blue.save(&buffer, "BMP");
  const QByteArray pcx = Pcx(4, RGB(0, 128, 0), RGB(255, 255, 255));

  QMimeData dib;
  dib.setData(QStringLiteral("image/bmp"), bmp);
  ClipImage c = ReadClipImage(&dib);
  EXPECT_EQ(c.format, QStringLiteral("DIB (image/bmp)"));
  EXPECT_EQ(c.image.size(), QSize(7, 3));
  EXPECT_EQ(c.image.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(ViewerTitle(c), QStringLiteral("Scribeplot Clipboard Viewer - DIB (image/bmp), 7 x 3 pixels, "
                                           "%1 bits per pixel").arg(U16(std::string(bmp.constData(), 30), 28)));

  // A picture as another process sees it: image/png first, image/bmp as
  // one more of Qt's encodings.
  QByteArray png;
  QBuffer pngBuffer(&png);
  pngBuffer.open(QIODevice::WriteOnly);
  red.save(&pngBuffer, "PNG");
  QMimeData picture;
  picture.setData(QStringLiteral("image/png"), png);
  picture.setData(QStringLiteral("image/bmp"), bmp);
  c = ReadClipImage(&picture);
  EXPECT_TRUE(c.format.startsWith(QStringLiteral("Bitmap"))) << c.format.toStdString();
  EXPECT_EQ(c.image.size(), QSize(5, 4));
  EXPECT_EQ(c.image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);

  QMimeData pcxOnly;
  pcxOnly.setData(QStringLiteral("image/vnd.zbrush.pcx"), pcx);
  c = ReadClipImage(&pcxOnly);
  EXPECT_EQ(c.format, QStringLiteral("PCX (image/vnd.zbrush.pcx)"));
  EXPECT_EQ(c.image.size(), QSize(37, 11));
  EXPECT_EQ(ViewerTitle(c),
            QStringLiteral("Scribeplot Clipboard Viewer - PCX (image/vnd.zbrush.pcx), 37 x 11 pixels, 4 bits per pixel"));

  QMimeData mono;
  mono.setData(QStringLiteral("image/x-pcx"), Pcx(1, RGB(0, 0, 0), RGB(255, 255, 255), 9, 2));
  EXPECT_EQ(ViewerTitle(ReadClipImage(&mono)),
            QStringLiteral("Scribeplot Clipboard Viewer - PCX (image/x-pcx), 9 x 2 pixels, 1 bit per pixel"));

  QMimeData image;
  image.setImageData(red);
  c = ReadClipImage(&image);
  EXPECT_EQ(c.image.size(), QSize(5, 4));
  EXPECT_EQ(c.bitsPerPixel, 0);
  EXPECT_TRUE(ViewerTitle(c).startsWith(QStringLiteral("Scribeplot Clipboard Viewer - Bitmap")));
  EXPECT_TRUE(ViewerTitle(c).endsWith(QStringLiteral("5 x 4 pixels")));

  // Unreadable bytes under image/bmp: the next form is taken.
  QMimeData broken;
  broken.setData(QStringLiteral("image/bmp"), QByteArray("BMnot really"));
  broken.setData(QStringLiteral("image/x-pcx"), pcx);
  EXPECT_EQ(ReadClipImage(&broken).format, QStringLiteral("PCX (image/x-pcx)"));

  QMimeData text;
  text.setText(QStringLiteral("no picture"));
  c = ReadClipImage(&text);
  EXPECT_TRUE(c.image.isNull());
  EXPECT_EQ(ViewerTitle(c), QStringLiteral("Scribeplot Clipboard Viewer - no image on the clipboard"));
  EXPECT_TRUE(ReadClipImage(nullptr).image.isNull());
}

// Where the viewer opens when no window manager places it: the corner that
// covers the least of the windows there, the bottom right when nothing is
// in the way, the top left when it does not fit.
TEST_F(ClipImageTest, TheViewerTakesTheCornerThatCoversTheLeast) {
  const QRect screen(0, 0, 1024, 768);
  EXPECT_EQ(LeastCoveringCorner(screen, QSize(640, 400), {}), QPoint(384, 368));
  // The program's window at the top left: the bottom right covers least of it.
  EXPECT_EQ(LeastCoveringCorner(screen, QSize(640, 400), {QRect(22, 57, 448, 343)}), QPoint(384, 368));
  // A window at the bottom right: the top left is free.
  EXPECT_EQ(LeastCoveringCorner(screen, QSize(300, 200), {QRect(500, 400, 524, 368), QRect(0, 568, 400, 200),
                                                          QRect(724, 0, 300, 200)}),
            QPoint(0, 0));
  // Larger than the screen: from its top left.
  EXPECT_EQ(LeastCoveringCorner(screen, QSize(2000, 1000), {}), QPoint(0, 0));
}

// The viewer opens as large as its image within 640 x 400 and no smaller
// than 320 x 120; scroll bars take their room when the image is larger.
TEST_F(ClipImageTest, TheViewerOpensAsLargeAsItsImage) {
  EXPECT_EQ(ViewerSize(QSize(), 1, 15), QSize(640, 400));                  // nothing to show
  EXPECT_EQ(ViewerSize(QSize(500, 300), 1, 15), QSize(502, 302));          // all of it
  EXPECT_EQ(ViewerSize(QSize(100, 20), 1, 15), QSize(320, 120));           // a short line
  EXPECT_EQ(ViewerSize(QSize(792, 200), 1, 15), QSize(640, 217));          // wide: a bar below
  EXPECT_EQ(ViewerSize(QSize(792, 84), 1, 15), QSize(640, 120));           // and short
  EXPECT_EQ(ViewerSize(QSize(400, 2000), 1, 15), QSize(417, 400));         // tall: a bar beside
  EXPECT_EQ(ViewerSize(QSize(4950, 30150), 1, 15), QSize(640, 400));       // both
}

}  // namespace
