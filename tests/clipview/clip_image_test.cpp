// The clipboard viewer's reading of the clipboard: its PCX decoder against
// the program's PCX writer and the tests' own decoder, malformed files, the
// choice among the forms on the clipboard, and the title.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cstdlib>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "clipview/clip_image.h"
#include "output/bmp_format.h"
#include "output/image_common.h"
#include "output/image_formats.h"
#include "output/pcx_format.h"
#include "output/png_format.h"
#include "platform/startup.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/output/png_reader.h"
#include "tests/support/test_support.h"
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

  // The program's file of a type (2: DIB, 3: PCX, 4: PNG) for a pattern at
  // a depth, as the bytes it puts on the clipboard and in the file.
  static std::string FileOf(WORD outputType, uint16_t depth, COLORREF text, COLORREF background, int16_t w,
                            int16_t h) {
    HBITMAP bm = MakeBitmap(w, h, Pattern);
    HGLOBAL block = PackImage(outputType, bm, h, text, background, depth);
    DeleteObject(bm);
    EXPECT_NE(block, 0);
    if (!block) return {};
    const std::string path = testing_support::TempDir("clipview") + "/clip." + std::to_string(outputType);
    EXPECT_EQ(LOWORD(WriteImageFile(outputType, block, path.c_str())), RESULT_OK);
    GlobalFree(block);
    return testing_support::ReadFile(path);
  }
  static QByteArray Pcx(uint16_t depth, COLORREF text, COLORREF background, int16_t w = 37, int16_t h = 11) {
    const std::string f = FileOf(3, depth, text, background, w, h);
    return QByteArray(f.data(), static_cast<qsizetype>(f.size()));
  }
};

// The program's own files (DIB, PCX, PNG) at every depth, decoded by the
// viewer pixel for pixel as the tests' own readers see them, kept at the
// file's depth, and drawn from any section as the same colours.
TEST_F(ClipImageTest, TheProgramsFilesAtEveryDepthDecodeToThePixelsTheTestsReadersSee) {
  struct Type {
    const char* what;
    WORD outputType;
    clipview::Decoded (*decode)(const uint8_t*, size_t, const clipview::Limits&);
  } types[] = {{"bmp", 2, clipview::DecodeBmp}, {"pcx", 3, clipview::DecodePcx}, {"png", 4, clipview::DecodePng}};
  for (const Type& type : types) {
    for (const testing_support::DepthColours& c : testing_support::kEveryDepth) {
      SCOPED_TRACE(std::string(type.what) + " at " + std::to_string(c.depth));
      const std::string file = FileOf(type.outputType, c.depth, c.text, c.background, 37, 11);
      Image want;
      std::string why;
      if (type.outputType == 2) {
        ASSERT_TRUE(readers::DecodeBmp(file, &want, &why)) << why;
      } else if (type.outputType == 3) {
        ASSERT_TRUE(readers::DecodePcx(file, &want, &why)) << why;
      } else {
        PngFile png;
        ASSERT_TRUE(readers::DecodePng(file, &png, &why)) << why;
        want = png.image;
      }
      const clipview::Decoded got = type.decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), {});
      ASSERT_TRUE(got.picture) << got.refusal;
      EXPECT_EQ(got.bits, c.depth);
      EXPECT_EQ(got.picture->Bits(), c.depth) << "kept at the file's depth";
      ASSERT_EQ(got.picture->Width(), want.width);
      ASSERT_EQ(got.picture->Height(), want.height);
      ASSERT_EQ(got.picture->Rows(), want.height);
      for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
          ASSERT_EQ(got.picture->Pixel(x, y), 0xFF000000u | want.At(x, y)) << x << "," << y;
      EXPECT_EQ(got.picture->Pixel(0, 0) & 0xFFFFFF, FromColorRef(c.text)) << "the pattern's ink";
      // A section as the window draws it: the same colours.
      const QRect section(5, 3, 20, 7);
      const QImage drawn = PictureSection(*got.picture, section);
      ASSERT_EQ(drawn.size(), section.size());
      for (int y = 0; y < section.height(); ++y)
        for (int x = 0; x < section.width(); ++x)
          ASSERT_EQ(drawn.pixel(x, y) & 0xFFFFFF, want.At(section.x() + x, section.y() + y)) << x << "," << y;
    }
  }
}

// Other programs' files (ImageMagick's, where it is installed): grey at
// 1, 2, 4, 8 and 16 bits, 16-bit RGB, RGBA, palette with transparency,
// interlaced PNG; 16- and 32-bit BMP, top-down rows; 256-colour and RGB PCX.
// Each decodes to the colours ImageMagick itself reads from it.
TEST_F(ClipImageTest, OtherProgramsFilesDecodeToTheColoursImageMagickReads) {
  int status = 0;
  readers::Run("/usr/bin/convert -version > /dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "no ImageMagick";
  struct Case {
    const char* what;
    const char* make;  // convert's arguments before the output file
    const char* out;   // the output's format prefix
    clipview::Decoded (*decode)(const uint8_t*, size_t, const clipview::Limits&);
  } cases[] = {
      {"grey, 1 bit", "-size 13x7 pattern:checkerboard -colorspace gray -depth 1", "PNG8", clipview::DecodePng},
      {"grey, 2 bits", "-size 13x7 gradient:black-white -colorspace gray -depth 2 -define png:color-type=0",
       "PNG", clipview::DecodePng},
      {"grey, 4 bits", "-size 13x7 gradient:black-white -colorspace gray -depth 4 -define png:color-type=0",
       "PNG", clipview::DecodePng},
      {"grey, 8 bits", "-size 13x7 gradient:black-white -colorspace gray -depth 8 -define png:color-type=0",
       "PNG", clipview::DecodePng},
      {"grey, 16 bits", "-size 13x7 gradient:black-white -colorspace gray -depth 16 -define png:color-type=0",
       "PNG", clipview::DecodePng},
      {"RGB, 16 bits", "-size 13x7 gradient:red-blue -depth 16", "PNG48", clipview::DecodePng},
      {"RGBA", "-size 13x7 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel", "PNG32",
       clipview::DecodePng},
      {"interlaced RGB", "-size 29x19 plasma:fractal -seed 3 -interlace PNG", "PNG24", clipview::DecodePng},
      {"BMP, 32 bits", "-size 13x7 gradient:red-blue -define bmp:format=bmp4 -alpha off -type truecolor "
                       "-define bmp:subtype=RGB32 ", "BMP", clipview::DecodeBmp},
      {"BMP, 16 bits", "-size 13x7 gradient:red-blue -define bmp:subtype=RGB565", "BMP", clipview::DecodeBmp},
      {"BMP, palette, OS/2 header", "-size 13x7 gradient:red-blue -type palette", "BMP2", clipview::DecodeBmp},
      {"PCX, 256 colours", "-size 13x7 gradient:red-blue -type palette", "PCX", clipview::DecodePcx},
      {"PCX, RGB", "-size 13x7 gradient:red-blue -type truecolor", "PCX", clipview::DecodePcx},
  };
  const std::string dir = testing_support::TempDir("clipview_im");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/file";
    readers::Run(std::string("/usr/bin/convert ") + c.make + " " + c.out + ":" + path + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string file = testing_support::ReadFile(path);
    // ImageMagick's own reading of the file, as 8-bit RGBA.
    const std::string rgba = readers::Run("/usr/bin/convert " + path + " -depth 8 rgba:- 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    const clipview::Decoded d = c.decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), {});
    ASSERT_TRUE(d.picture) << d.refusal;
    // Kept at the file's depth: palette and grey indices as they are (16-bit
    // grey as 8), colours as RGB, or RGBA with transparency.
    int kept = 0;
    if (c.decode == clipview::DecodePng) {
      const int depth = U8(file, 24), type = U8(file, 25);
      const bool clear = file.find("tRNS") != std::string::npos;
      kept = type == 3 || (type == 0) ? std::min(depth, 8) : (type & 4) || clear ? 32 : 24;
    } else if (c.decode == clipview::DecodeBmp) {
      const int bits = static_cast<int>(U16(file, U32(file, 14) == 12 ? 24 : 28));  // OS/2's header or Windows'
      kept = bits <= 8 ? bits : 24;
    } else {
      kept = U8(file, 65) == 3 ? 24 : U8(file, 3) * U8(file, 65);
    }
    EXPECT_EQ(d.picture->Bits(), kept);
    ASSERT_EQ(rgba.size(), 4u * d.width * d.height);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const size_t at = 4 * (static_cast<size_t>(y) * d.width + x);
        const uint32_t want = (uint32_t{U8(rgba, at + 3)} << 24) | Rgb(U8(rgba, at), U8(rgba, at + 1), U8(rgba, at + 2));
        const uint32_t got = d.picture->Pixel(x, y);
        // 16-bit samples become 8 by dropping the low byte, ImageMagick rounds.
        for (int shift : {0, 8, 16, 24}) {
          const int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
          ASSERT_LE(std::abs(g - w), 1) << x << "," << y << ": " << std::hex << got << " vs " << want;
        }
      }
  }
}

// Files that state more than their data hold, or what the viewer does not
// read: refused with the reason, the size as far as it was stated, and no
// more rows taken than the data proved.
TEST_F(ClipImageTest, MalformedFilesAreRefusedWithTheirReason) {
  const std::string pcx8 = FileOf(3, 8, RGB(0, 0, 0), RGB(255, 255, 255), 37, 11);
  const std::string pcx24 = FileOf(3, 24, RGB(0, 0, 0), RGB(255, 255, 255), 37, 11);
  const std::string bmp24 = FileOf(2, 24, RGB(0, 0, 0), RGB(255, 255, 255), 37, 11);
  const std::string png8 = FileOf(4, 8, RGB(0, 0, 0), RGB(255, 255, 255), 37, 11);
  auto with = [](std::string b, size_t at, char v) {
    b[at] = v;
    return b;
  };
  auto with16 = [](std::string b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    clipview::Decoded (*decode)(const uint8_t*, size_t, const clipview::Limits&);
    const char* because;  // a part of the refusal
  } cases[] = {
      {"empty", "", clipview::DecodePcx, "not a PCX file"},
      {"a header only, cut", pcx24.substr(0, 100), clipview::DecodePcx, "not a PCX file"},
      {"the lines cut short", pcx24.substr(0, pcx24.size() / 2), clipview::DecodePcx, "its data end after"},
      {"not a PCX file", with(pcx24, 0, 'B'), clipview::DecodePcx, "not a PCX file"},
      {"not run-length encoded", with(pcx24, 2, 0), clipview::DecodePcx, "not run-length encoded"},
      {"two planes", with(pcx24, 65, 2), clipview::DecodePcx, "2 planes of 8 bits"},
      {"depth 8 without its palette block", pcx8.substr(0, pcx8.size() - 769), clipview::DecodePcx,
       "256-colour table"},
      {"a line too short for the width", with16(pcx24, 66, 1), clipview::DecodePcx, "shorter than its width"},
      {"a PCX side over 32767", with16(with16(pcx24, 8, 40000), 66, 40002), clipview::DecodePcx,
       "longer than 32767"},
      {"BMP rows cut short", bmp24.substr(0, bmp24.size() - 200), clipview::DecodeBmp, "its data end after 9 of its 11"},
      {"a BMP side over 32767", with16(bmp24, 18, 40000), clipview::DecodeBmp, "longer than 32767"},
      {"a run-length BMP", with(bmp24, 30, 1), clipview::DecodeBmp, "run-length"},
      {"a BMP of 2 bits", with(bmp24, 28, 2), clipview::DecodeBmp, "depth of 2 bits"},
      {"PNG data cut short", png8.substr(0, png8.size() - 40), clipview::DecodePng, "its data end or are damaged"},
      {"a PNG side over 32767 (65536 wide)", with16(with16(png8, 16, 0x0100), 18, 0), clipview::DecodePng, "longer than 32767"},
      {"not a PNG", with(png8, 1, 'Q'), clipview::DecodePng, "not a PNG file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const clipview::Decoded d = c.decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), {});
    EXPECT_FALSE(d.picture);
    EXPECT_NE(d.refusal.find(c.because), std::string::npos) << d.refusal;
  }
  // More memory than the system has: refused before any is taken.
  clipview::Limits small;
  small.largestPicture = 1000;
  const clipview::Decoded d = clipview::DecodeBmp(reinterpret_cast<const uint8_t*>(bmp24.data()), bmp24.size(), small);
  EXPECT_FALSE(d.picture);
  EXPECT_NE(d.refusal.find("MB free"), std::string::npos) << d.refusal;
  EXPECT_EQ(clipview::DescribeSize(d), "37 x 11 pixels, 24 bits per pixel, 2 KB");
}

// PCX files that state 16384 x 16384 pixels and hold 8.5 MB: of single
// bytes (172 rows' worth), and of runs of 63 (5461 rows, 268 MB): refused
// where their data end. (The viewer's peak memory with them is measured in
// ViewerX11.)
TEST_F(ClipImageTest, APcxBombIsRefusedWhereItsDataEnd) {
  struct Case {
    const char* what;
    std::string data;
    const char* refusal;
  } cases[] = {
      {"single bytes", std::string(8500000, '\x41'), "its data end after 172 of its 16384 rows"},
      {"runs of 63", [] {
         std::string r;
         for (int i = 0; i < 4250000; ++i) r += "\xFF\x41";
         return r;
       }(),
       "its data end after 5447 of its 16384 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bomb(128, '\0');
    bomb[0] = 10, bomb[1] = 5, bomb[2] = 1, bomb[3] = 8, bomb[65] = 3;
    auto put16 = [&](size_t at, uint16_t v) {
      bomb[at] = static_cast<char>(v & 0xFF);
      bomb[at + 1] = static_cast<char>(v >> 8);
    };
    put16(8, 16383);
    put16(10, 16383);
    put16(66, 16384);
    bomb += c.data;
    const clipview::Decoded d = clipview::DecodePcx(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size(), {});
    EXPECT_FALSE(d.picture);
    EXPECT_EQ(d.refusal, c.refusal);
    EXPECT_EQ(clipview::DescribeSize(d), "16384 x 16384 pixels, 24 bits per pixel, 768 MB");
  }
}

// A picture grows row by row in bands: a picture that stated its size but
// holds a few rows takes the memory of those rows.
TEST_F(ClipImageTest, APictureHoldsTheRowsAddedAndNoMore) {
  clipview::Picture p;
  ASSERT_TRUE(p.Start(32767, 32767, 24));
  EXPECT_FALSE(clipview::Picture().Start(32768, 1, 8));
  EXPECT_FALSE(clipview::Picture().Start(1, 1, 16));
  for (int y = 0; y < 20; ++y) ASSERT_NE(p.AddRow(), nullptr);
  uint8_t* row = p.MutableRow(19);
  row[3] = 1, row[4] = 2, row[5] = 3;
  EXPECT_EQ(p.Pixel(1, 19), 0xFF010203u);
  EXPECT_EQ(p.Rows(), 20);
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
  ASSERT_TRUE(c.Shown());
  EXPECT_EQ(c.size, QSize(7, 3));
  EXPECT_EQ(c.picture->Pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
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
  ASSERT_TRUE(c.Shown());
  EXPECT_EQ(c.size, QSize(5, 4));
  EXPECT_EQ(c.picture->Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);

  QMimeData pcxOnly;
  pcxOnly.setData(QStringLiteral("image/vnd.zbrush.pcx"), pcx);
  c = ReadClipImage(&pcxOnly);
  EXPECT_EQ(c.format, QStringLiteral("PCX (image/vnd.zbrush.pcx)"));
  EXPECT_EQ(c.size, QSize(37, 11));
  EXPECT_EQ(ViewerTitle(c),
            QStringLiteral("Scribeplot Clipboard Viewer - PCX (image/vnd.zbrush.pcx), 37 x 11 pixels, 4 bits per pixel"));

  QMimeData mono;
  mono.setData(QStringLiteral("image/x-pcx"), Pcx(1, RGB(0, 0, 0), RGB(255, 255, 255), 9, 2));
  EXPECT_EQ(ViewerTitle(ReadClipImage(&mono)),
            QStringLiteral("Scribeplot Clipboard Viewer - PCX (image/x-pcx), 9 x 2 pixels, 1 bit per pixel"));

  QMimeData image;
  image.setImageData(red);
  c = ReadClipImage(&image);
  ASSERT_TRUE(c.Shown());
  EXPECT_EQ(c.size, QSize(5, 4));
  EXPECT_EQ(c.picture->Pixel(4, 3) & 0xFFFFFF, 0xFF0000u);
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
  EXPECT_FALSE(c.Shown());
  EXPECT_EQ(ViewerTitle(c), QStringLiteral("Scribeplot Clipboard Viewer - no image on the clipboard"));
  EXPECT_EQ(ViewerMessage(c), QStringLiteral("The clipboard holds no image."));
  EXPECT_FALSE(ReadClipImage(nullptr).Shown());

  // An image that is there but cannot be shown says why and how large it
  // is, in the title and the window; a form only Qt's reader would read is
  // named, not read.
  QMimeData cut;
  cut.setData(QStringLiteral("image/x-pcx"), pcx.left(pcx.size() - 30));
  c = ReadClipImage(&cut);
  EXPECT_FALSE(c.Shown());
  EXPECT_EQ(ViewerTitle(c), QStringLiteral("Scribeplot Clipboard Viewer - PCX (image/x-pcx), 37 x 11 pixels, "
                                           "4 bits per pixel, not shown"));
  EXPECT_TRUE(ViewerMessage(c).startsWith(QStringLiteral(
      "The clipboard's image cannot be shown: PCX (image/x-pcx), 37 x 11 pixels, 4 bits per pixel, 1 KB: "
      "its data end after ")))
      << ViewerMessage(c).toStdString();
  QMimeData jpeg;
  jpeg.setData(QStringLiteral("image/jpeg"), QByteArray("\xFF\xD8\xFF"));
  EXPECT_TRUE(ViewerMessage(ReadClipImage(&jpeg)).contains(QStringLiteral("only as image/jpeg")));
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

// The viewer opens as large as its image within 640 x 400, however small
// the image; scroll bars take their room when the image is larger.
TEST_F(ClipImageTest, TheViewerOpensAsLargeAsItsImage) {
  EXPECT_EQ(ViewerSize(QSize(), 1, 15), QSize(640, 400));                  // nothing to show
  EXPECT_EQ(ViewerSize(QSize(500, 300), 1, 15), QSize(502, 302));          // all of it
  EXPECT_EQ(ViewerSize(QSize(100, 20), 1, 15), QSize(102, 22));            // a short line: no empty room
  EXPECT_EQ(ViewerSize(QSize(792, 200), 1, 15), QSize(640, 217));          // wide: a bar below
  EXPECT_EQ(ViewerSize(QSize(792, 84), 1, 15), QSize(640, 101));           // and short
  EXPECT_EQ(ViewerSize(QSize(400, 2000), 1, 15), QSize(417, 400));         // tall: a bar beside
  EXPECT_EQ(ViewerSize(QSize(4950, 30150), 1, 15), QSize(640, 400));       // both
}

}  // namespace
