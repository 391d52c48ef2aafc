// Reading the clipboard's image for the viewer.
#include "clipview/clip_image.h"

#include <QMimeData>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. The caller must make sure that at + 1
// is inside the array. The casts stop bytes from 0x80 up from being sign-extended where char is
// signed.
uint32_t U16(const QByteArray& b, qsizetype at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

}  // namespace

// Checks the header, collects the palette, then expands and converts one scan line at a time. Any
// failure returns a null image, and the depth stays 0 until the whole picture has been decoded.
QImage DecodePcx(const QByteArray& bytes, int* bitsPerPixel) {
  if (bitsPerPixel) *bitsPerPixel = 0;
  // The header takes 128 bytes, so this test also covers every fixed offset read from it below.
  if (bytes.size() < 128 || static_cast<uint8_t>(bytes[0]) != 10 || bytes[2] != 1) return {};
  const int bits = static_cast<uint8_t>(bytes[3]);
  const int planes = static_cast<uint8_t>(bytes[65]);
  // The header stores the first and last pixel, both inclusive: 0 and 639 make a width of 640.
  const int width = static_cast<int>(U16(bytes, 8)) - static_cast<int>(U16(bytes, 4)) + 1;
  const int height = static_cast<int>(U16(bytes, 10)) - static_cast<int>(U16(bytes, 6)) + 1;
  const int lineBytes = static_cast<int>(U16(bytes, 66));
  const bool known = (planes == 1 && (bits == 1 || bits == 4 || bits == 8)) || (planes == 3 && bits == 8);
  // A plane's line must have room for all its pixels, 320 bytes for 640 pixels at 4 bits. The
  // pixel loop relies on this and does no bounds check of its own.
  if (!known || width <= 0 || height <= 0 || lineBytes * 8 < width * bits) return {};

  // The colours: the header's 16 entries, or at 8 bits in one plane the
  // 256 entries after the 0x0C byte that ends the file.
  std::vector<QRgb> palette(256, qRgb(0, 0, 0));
  for (int i = 0; i < 16; ++i)
    palette[i] = qRgb(static_cast<uint8_t>(bytes[16 + 3 * i]), static_cast<uint8_t>(bytes[17 + 3 * i]),
                      static_cast<uint8_t>(bytes[18 + 3 * i]));
  qsizetype end = bytes.size();
  if (bits == 8 && planes == 1) {
    // 769 is the marker byte plus 256 entries of three bytes. The pixel data must then end before
    // the marker, so that the palette is not read as runs.
    if (bytes.size() < 128 + 769 || static_cast<uint8_t>(bytes[bytes.size() - 769]) != 0x0C) return {};
    end = bytes.size() - 769;
    for (int i = 0; i < 256; ++i) {
      qsizetype at = end + 1 + 3 * i;
      palette[i] = qRgb(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1]),
                        static_cast<uint8_t>(bytes[at + 2]));
    }
  }

  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  // One buffer holds the line of every plane, one after another: with three planes red comes
  // first, then green, then blue.
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes) * planes);
  qsizetype at = 128;
  for (int y = 0; y < height; ++y) {
    size_t filled = 0;
    while (filled < line.size()) {
      if (at >= end) return {};
      uint8_t b = static_cast<uint8_t>(bytes[at++]);
      size_t count = 1;
      // A byte with both top bits set carries a repeat count in its low six bits: 0xC5 0x07 stands
      // for five bytes of 7. A pixel byte of 0xC0 or more therefore needs a run of its own, as
      // 0xC1 0xFF.
      if (b >= 0xC0) {
        if (at >= end) return {};
        count = b - 0xC0;
        b = static_cast<uint8_t>(bytes[at++]);
      }
      // A run may cross from one plane to the next, but whatever reaches past the end of the scan
      // line is dropped.
      for (size_t k = 0; k < count && filled < line.size(); ++k) line[filled++] = b;
    }
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (planes == 3) {
        out[x] = qRgb(line[x], line[lineBytes + x], line[2 * lineBytes + x]);
      } else {
        const int bit = x * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted down by 4 and
        // pixel 1 by 0; at 8 bits the shift is always 0.
        const int index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        out[x] = palette[index];
      }
    }
  }
  if (bitsPerPixel) *bitsPerPixel = bits * planes;
  return image;
}

// Tries the forms in order, and the first that decodes wins. One that is offered but does not
// decode falls through to the next, so the result may still be a null image with an empty format.
ClipImage ReadClipImage(const QMimeData* data) {
  ClipImage clip;
  if (!data) return clip;
  const QStringList formats = data->formats();
  // A picture (Scribeplot's "bmp", an image editor's copy) comes under
  // image/png and Qt's other image targets, image/bmp among them: only
  // image/bmp without image/png is a DIB's file. (Qt names any readable
  // image "application/x-qt-image" too, so that name tells nothing.)
  const bool picture = formats.contains(QStringLiteral("image/png"));
  if (!picture && formats.contains(QStringLiteral("image/bmp"))) {
    const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
    clip.image = QImage::fromData(bmp, "BMP");
    if (!clip.image.isNull()) {
      clip.format = QStringLiteral("DIB (image/bmp)");
      // The depth is the 16-bit field at offset 28 of the file, hence the need for 30 bytes.
      clip.bitsPerPixel = bmp.size() >= 30 ? static_cast<int>(U16(bmp, 28)) : 0;
      return clip;
    }
  }
  for (const char* pcxType : {"image/x-pcx", "image/vnd.zbrush.pcx"}) {
    if (!formats.contains(QLatin1String(pcxType))) continue;
    clip.image = DecodePcx(data->data(QLatin1String(pcxType)), &clip.bitsPerPixel);
    if (!clip.image.isNull()) {
      clip.format = QStringLiteral("PCX (%1)").arg(QLatin1String(pcxType));
      return clip;
    }
  }
  if (data->hasImage() || formats.contains(QStringLiteral("image/png"))) {
    if (data->hasImage()) clip.image = qvariant_cast<QImage>(data->imageData());
    // Decodes the PNG bytes directly when Qt offers no image or hands over a null one.
    if (clip.image.isNull()) clip.image = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    if (!clip.image.isNull()) {
      clip.format = formats.contains(QStringLiteral("image/png")) ? QStringLiteral("Bitmap (image/png)")
                                                                  : QStringLiteral("Bitmap");
      // The decoded picture does not tell the depth it was copied with, so it is left unknown and
      // the title omits it.
      clip.bitsPerPixel = 0;
      return clip;
    }
  }
  clip.image = QImage();
  return clip;
}

QString ViewerTitle(const ClipImage& clip) {
  QString title = QStringLiteral("Scribeplot Clipboard Viewer");
  if (clip.image.isNull()) return title + QStringLiteral(" - no image on the clipboard");
  title += QStringLiteral(" - %1, %2 x %3 pixels")
               .arg(clip.format)
               .arg(clip.image.width())
               .arg(clip.image.height());
  if (clip.bitsPerPixel == 1) title += QStringLiteral(", 1 bit per pixel");
  if (clip.bitsPerPixel > 1) title += QStringLiteral(", %1 bits per pixel").arg(clip.bitsPerPixel);
  return title;
}

QPoint LeastCoveringCorner(const QRect& available, const QSize& size, const QList<QRect>& others) {
  // QRect's right() is the last pixel inside, hence the + 1: 0 to 1919 with a window 400 wide
  // gives 1520. A window too wide falls back to the left edge.
  const int right = std::max(available.left(), available.right() + 1 - size.width());
  const int bottom = std::max(available.top(), available.bottom() + 1 - size.height());
  const QPoint corners[] = {{right, bottom}, {right, available.top()}, {available.left(), bottom},
                            available.topLeft()};
  QPoint best = corners[0];
  // -1 means no corner has been tried yet. Only a strictly smaller area replaces the best, so on a
  // tie the earlier corner stays, the bottom right first of all.
  long long bestCovered = -1;
  for (const QPoint& corner : corners) {
    const QRect place(corner, size);
    long long covered = 0;
    for (const QRect& other : others) {
      const QRect common = place.intersected(other);
      // Windows that overlap each other are counted once each, so a shared area weighs more.
      if (!common.isEmpty()) covered += static_cast<long long>(common.width()) * common.height();
    }
    if (bestCovered < 0 || covered < bestCovered) {
      best = corner;
      bestCovered = covered;
    }
  }
  return best;
}

QSize ViewerSize(const QSize& image, int frame, int scrollBar) {
  const QSize largest(640, 400), smallest(320, 120);
  if (image.isEmpty()) return largest;
  QSize want = image + QSize(2 * frame, 2 * frame);
  const bool across = want.width() > largest.width(), down = want.height() > largest.height();
  // A bar along one side takes its room from the other direction. With a frame of 1 and bars of
  // 15, an image of 500 x 900 wants 502 x 902, becomes 517 wide for the vertical bar, and ends as
  // 517 x 400.
  if (across) want.rheight() += scrollBar;
  if (down || (across && want.height() > largest.height())) want.rwidth() += scrollBar;
  return want.boundedTo(largest).expandedTo(smallest);
}
