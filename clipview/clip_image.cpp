// Reading the clipboard's image for the viewer.
#include "clipview/clip_image.h"

#include <QMimeData>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

QString FromStd(const std::string& s) { return QString::fromStdString(s); }

using Decoder = clipview::Decoded (*)(const uint8_t*, size_t, const clipview::Limits&);

// One form of the clipboard, decoded: true when it is shown; a refusal is
// kept in *clip when it is the first.
bool Take(ClipImage* clip, const QByteArray& bytes, Decoder decode, const QString& format,
          const clipview::Limits& limits) {
  const clipview::Decoded d = decode(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                     static_cast<size_t>(bytes.size()), limits);
  if (!d.picture && !clip->refusal.isEmpty()) return false;
  clip->format = format;
  clip->bitsPerPixel = d.bits;
  clip->size = QSize(d.width, d.height);
  clip->picture = d.picture;
  clip->refusal = d.picture ? QString()
                            : QStringLiteral("The clipboard's image cannot be shown: %1, %2: %3.")
                                  .arg(format, FromStd(clipview::DescribeSize(d)), FromStd(d.refusal));
  return d.picture != nullptr;
}

// An image of this process's own (a QImage handed to QMimeData), as the
// picture it already is: nothing to decode.
std::shared_ptr<clipview::Picture> FromQImage(const QImage& source) {
  const bool alpha = source.hasAlphaChannel();
  const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  auto picture = std::make_shared<clipview::Picture>();
  if (image.isNull() || !picture->Start(image.width(), image.height(), alpha ? 32 : 24)) return nullptr;
  for (int y = 0; y < image.height(); ++y) {
    uint8_t* row = picture->AddRow();
    if (!row) return nullptr;
    std::memcpy(row, image.constScanLine(y), picture->RowBytes());
  }
  return picture;
}

}  // namespace

ClipImage ReadClipImage(const QMimeData* data, const clipview::Limits& limits) {
  ClipImage clip;
  if (!data) return clip;
  const QStringList formats = data->formats();
  // A picture (Scribeplot's "bmp", an image editor's copy) comes under
  // image/png and Qt's other image targets, image/bmp among them: only
  // image/bmp without image/png is a DIB's file. (Qt names any readable
  // image "application/x-qt-image" too, so that name tells nothing; its
  // image would come from Qt's image reader, which the viewer never uses.)
  const QString png = QStringLiteral("image/png"), bmp = QStringLiteral("image/bmp");
  const bool picture = formats.contains(png);
  if (!picture && formats.contains(bmp) &&
      Take(&clip, data->data(bmp), clipview::DecodeBmp, QStringLiteral("DIB (image/bmp)"), limits))
    return clip;
  for (const char* pcxType : {"image/x-pcx", "image/vnd.zbrush.pcx"}) {
    const QString type = QLatin1String(pcxType);
    if (formats.contains(type) &&
        Take(&clip, data->data(type), clipview::DecodePcx, QStringLiteral("PCX (%1)").arg(type), limits))
      return clip;
  }
  // A picture's depth is the encoding's, not the depth of the image it was
  // made from: the title names none.
  if (picture && Take(&clip, data->data(png), clipview::DecodePng, QStringLiteral("Bitmap (image/png)"), limits)) {
    clip.bitsPerPixel = 0;
    return clip;
  }
  if (picture && formats.contains(bmp) &&
      Take(&clip, data->data(bmp), clipview::DecodeBmp, QStringLiteral("Bitmap (image/bmp)"), limits)) {
    clip.bitsPerPixel = 0;
    return clip;
  }
  if (!clip.refusal.isEmpty()) return clip;
  // Some other image format only: named, not read.
  for (const QString& f : formats) {
    if (!f.startsWith(QLatin1String("image/"))) continue;
    clip.format = QStringLiteral("Bitmap (%1)").arg(f);
    clip.refusal = QStringLiteral("The clipboard's image cannot be shown: it is offered only as %1, "
                                  "which the viewer does not read.").arg(f);
    return clip;
  }
  // This process's own image, handed over as a QImage (no image target).
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (auto own = FromQImage(image)) {
      clip.picture = own;
      clip.format = QStringLiteral("Bitmap");
      clip.size = image.size();
      return clip;
    }
  }
  return clip;
}

QImage PictureSection(const clipview::Picture& picture, const QRect& wanted) {
  const QRect rect = wanted.intersected(QRect(0, 0, picture.Width(), picture.Height()));
  if (rect.isEmpty()) return QImage();
  const int bits = picture.Bits();
  if (bits <= 8) {
    QImage out(rect.size(), QImage::Format_Indexed8);
    if (out.isNull()) return out;
    QList<QRgb> colours(1 << bits, qRgb(0, 0, 0));
    for (qsizetype i = 0; i < colours.size() && i < static_cast<qsizetype>(picture.palette.size()); ++i)
      colours[i] = picture.palette[static_cast<size_t>(i)];
    out.setColorTable(colours);
    for (int y = 0; y < rect.height(); ++y) {
      uchar* row = out.scanLine(y);
      if (bits == 8) {
        std::memcpy(row, picture.Row(rect.y() + y) + rect.x(), static_cast<size_t>(rect.width()));
      } else {
        for (int x = 0; x < rect.width(); ++x) row[x] = static_cast<uchar>(picture.Index(rect.x() + x, rect.y() + y));
      }
    }
    return out;
  }
  const int bytes = bits / 8;
  QImage out(rect.size(), bits == 32 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (out.isNull()) return out;
  for (int y = 0; y < rect.height(); ++y)
    std::memcpy(out.scanLine(y), picture.Row(rect.y() + y) + static_cast<size_t>(rect.x()) * bytes,
                static_cast<size_t>(rect.width()) * bytes);
  return out;
}

uint64_t FreeMemoryForPictures() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  while (meminfo >> key >> kilobytes) {
    if (key == "MemAvailable:") {
      const uint64_t bytes = kilobytes * 1024, margin = uint64_t{64} << 20;
      return bytes > margin ? bytes - margin : 0;
    }
    meminfo.ignore(64, '\n');
  }
  return UINT64_MAX;  // not known: as much as it takes
}

QString ViewerTitle(const ClipImage& clip) {
  QString title = QStringLiteral("Scribeplot Clipboard Viewer");
  if (clip.format.isEmpty()) return title + QStringLiteral(" - no image on the clipboard");
  title += QStringLiteral(" - %1").arg(clip.format);
  if (clip.size.isValid() && !clip.size.isEmpty())
    title += QStringLiteral(", %1 x %2 pixels").arg(clip.size.width()).arg(clip.size.height());
  if (clip.bitsPerPixel == 1) title += QStringLiteral(", 1 bit per pixel");
  if (clip.bitsPerPixel > 1) title += QStringLiteral(", %1 bits per pixel").arg(clip.bitsPerPixel);
  if (!clip.Shown()) title += QStringLiteral(", not shown");
  return title;
}

QString ViewerMessage(const ClipImage& clip) {
  if (clip.Shown()) return QString();
  return clip.refusal.isEmpty() ? QStringLiteral("The clipboard holds no image.") : clip.refusal;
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
  const QSize largest(640, 400);
  if (image.isEmpty()) return largest;
  QSize want = image + QSize(2 * frame, 2 * frame);
  const bool across = want.width() > largest.width(), down = want.height() > largest.height();
  if (across) want.rheight() += scrollBar;
  if (down || (across && want.height() > largest.height())) want.rwidth() += scrollBar;
  // A window fits its image: the smallest size is for the message alone.
  return want.boundedTo(largest);
}
