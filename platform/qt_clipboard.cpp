// The Qt back end of the clipboard: what the program set goes on the
// system clipboard (QClipboard: X11, Wayland, or the offscreen platform's
// in-process clipboard) in forms other programs paste.
//
// Supports:
//  - CF_BITMAP as an image: Qt's image targets (image/png first, and the
//    other formats Qt can write) and Qt's own in-process image, each made
//    from the bitmap's pixels when another program asks for it (a two-tone
//    bitmap as a 1-bit image, any other as 32-bit colour);
//  - CF_DIB as "image/bmp": a 14-byte file header before the packed DIB,
//    i.e. the bytes of a .bmp file, read from the block at each request;
//  - CF_DSPBITMAP (the PCX block) as "image/x-pcx" and
//    "image/vnd.zbrush.pcx", the block's bytes as they stand;
//  - an emptied clipboard as QClipboard::clear();
//  - another program taking the clipboard: the model is told, and frees
//    what it held.
// Nothing is converted when the program publishes (Copy, Print): a form is
// made when asked for, and one that had to be made (an image, an encoding)
// is kept for the next request while all kept forms together stay within
// the size of the program's own block or bitmap. A form that cannot be made
// for want of memory is a refused transfer (no data), never a message.
// The data stay pasteable while the program runs and the clipboard is
// ours; without a clipboard manager they go with the program.
// Does not support: the primary selection, reading other programs' data.
// The desktop program and the tests choose it (UseQtClipboard, backends.h).
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "platform/backends.h"
#include "platform/clipboard_backend.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/hook_points.h"

namespace platform {
namespace {

uint32_t Read32(const BYTE* at) {
  return at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}
void Write32(char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

QByteArray BlockBytes(HANDLE block) {
  const BYTE* p = GlobalLock(block);
  if (!p) return {};
  QByteArray bytes(reinterpret_cast<const char*>(p), static_cast<qsizetype>(GlobalSize(block)));
  GlobalUnlock(block);
  return bytes;
}

// A packed DIB with the file header of a .bmp file before it, made in one
// copy. The pixels start after the information header and the colour table.
QByteArray BmpFileOf(HANDLE dib) {
  const BYTE* h = GlobalLock(dib);
  if (!h) return {};
  const DWORD size = GlobalSize(dib);
  QByteArray file;
  if (size >= 40) {
    const uint32_t headerBytes = Read32(h);
    const uint32_t bitCount = h[14] | (h[15] << 8);
    const uint32_t compression = Read32(h + 16);
    uint32_t colours = Read32(h + 32);
    if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
    uint32_t offset = 14 + headerBytes + 4 * colours;
    if (compression == 3 && headerBytes == 40) offset += 12;  // the three bit-field masks
    file = QByteArray(static_cast<qsizetype>(14 + uint64_t{size}), Qt::Uninitialized);
    char* f = file.data();
    std::memset(f, 0, 14);
    f[0] = 'B';
    f[1] = 'M';
    Write32(f + 2, static_cast<uint32_t>(14 + uint64_t{size}));
    Write32(f + 10, offset);
    std::memcpy(f + 14, h, size);
  }
  GlobalUnlock(dib);
  return file;
}

// The bitmap as a QImage: a bitmap of at most two colours as a 1-bit image
// with those colours in its table (as small as the bitmap's own 1-bit
// form), any other as 32-bit colour. Null when there is no memory for it.
QImage ImageOf(HANDLE bitmapHandle) {
  const BitmapObject* b = BitmapOf(bitmapHandle);
  if (!b || b->width <= 0 || b->height <= 0) return {};
  auto colourAt = [b](int x, int y) -> QRgb {
    if (b->mono) {
      const bool white = (b->bits[static_cast<size_t>(y) * b->widthBytes + x / 8] >> (7 - x % 8)) & 1;
      return white ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    const COLORREF c = b->pixels[static_cast<size_t>(y) * b->width + x];
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  };
  QRgb tones[2] = {colourAt(0, 0), colourAt(0, 0)};
  int toneCount = 1;
  for (int y = 0; y < b->height && toneCount <= 2; ++y)
    for (int x = 0; x < b->width; ++x) {
      const QRgb c = colourAt(x, y);
      if (c == tones[0] || (toneCount == 2 && c == tones[1])) continue;
      if (toneCount == 2) {
        toneCount = 3;
        break;
      }
      tones[toneCount++] = c;
    }
  if (toneCount <= 2) {
    QImage image(b->width, b->height, QImage::Format_Mono);
    if (image.isNull()) return {};
    image.setColorTable({tones[0], tones[1]});
    for (int y = 0; y < b->height; ++y) {
      uchar* line = image.scanLine(y);
      std::memset(line, 0, static_cast<size_t>(image.bytesPerLine()));
      for (int x = 0; x < b->width; ++x)
        if (colourAt(x, y) != tones[0]) line[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
    }
    return image;
  }
  QImage image(b->width, b->height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < b->height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < b->width; ++x) line[x] = colourAt(x, y);
  }
  return image;
}

// The bytes the program's own form takes: the limit of what an offer keeps.
qint64 HeldBytes(const ClipboardItem& item) {
  if (item.format == CF_BITMAP) {
    const BitmapObject* b = BitmapOf(item.handle);
    if (!b) return 0;
    return b->mono ? static_cast<qint64>(b->widthBytes) * b->height
                   : static_cast<qint64>(b->pixels.size()) * static_cast<qint64>(sizeof(COLORREF));
  }
  return GlobalSize(item.handle);
}

const QString kQtImage = QStringLiteral("application/x-qt-image");

// One publication's data, read from the model's handles when another
// program asks. The handles are the model's: Withdraw() forgets them before
// the model frees them (a new publication, an emptying, another program
// taking the clipboard), and from then on every request is refused.
class Offer {
 public:
  explicit Offer(std::vector<ClipboardItem> items) : items_(std::move(items)) {
    for (const ClipboardItem& i : items_) limit_ += HeldBytes(i);
  }

  void Withdraw() {
    items_.clear();
    image_ = QImage();
    kept_.clear();
    keptBytes_ = 0;
  }

  QStringList Formats() const {
    QStringList list;
    for (const ClipboardItem& i : items_) switch (i.format) {
        case CF_BITMAP: list << kQtImage; break;  // Qt offers its image targets for it
        case CF_DIB: list << QStringLiteral("image/bmp"); break;
        case CF_DSPBITMAP: list << QStringLiteral("image/x-pcx") << QStringLiteral("image/vnd.zbrush.pcx"); break;
        default: break;
      }
    return list;
  }

  // The form asked for, or an invalid value (refused: not offered, no
  // longer ours, or no memory to make it).
  QVariant Data(const QString& type) {
    try {
      if (const ClipboardItem* bitmap = Find(CF_BITMAP)) {
        if (type == kQtImage) {
          QImage image = Image(*bitmap);
          return image.isNull() ? QVariant() : QVariant(image);
        }
        if (type.startsWith(QLatin1String("image/"))) return Encoded(*bitmap, type);
      } else if (type == QLatin1String("image/bmp")) {
        if (const ClipboardItem* dib = Find(CF_DIB))
          return FaultHit(Fault::ClipboardConvert) ? QVariant() : Nonempty(BmpFileOf(dib->handle));
      } else if (type == QLatin1String("image/x-pcx") || type == QLatin1String("image/vnd.zbrush.pcx")) {
        if (const ClipboardItem* pcx = Find(CF_DSPBITMAP))
          return FaultHit(Fault::ClipboardConvert) ? QVariant() : Nonempty(BlockBytes(pcx->handle));
      }
    } catch (const std::bad_alloc&) {
    }
    return {};
  }

  qint64 KeptBytes() const { return keptBytes_ + (image_.isNull() ? 0 : image_.sizeInBytes()); }

 private:
  const ClipboardItem* Find(UINT format) const {
    for (const ClipboardItem& i : items_)
      if (i.format == format) return &i;
    return nullptr;
  }
  static QVariant Nonempty(const QByteArray& bytes) { return bytes.isEmpty() ? QVariant() : QVariant(bytes); }

  QImage Image(const ClipboardItem& bitmap) {
    if (!image_.isNull()) return image_;
    if (FaultHit(Fault::ClipboardConvert)) return {};
    QImage image = ImageOf(bitmap.handle);
    if (!image.isNull() && KeptBytes() + image.sizeInBytes() <= limit_) image_ = image;
    return image;
  }

  // The image in one of the formats Qt writes, by its MIME type.
  QVariant Encoded(const ClipboardItem& bitmap, const QString& type) {
    auto kept = kept_.find(type);
    if (kept != kept_.end()) return kept->second;
    QByteArray format;
    for (const QByteArray& name : QImageWriter::imageFormatsForMimeType(type.toLatin1())) {
      format = name;
      break;
    }
    if (format.isEmpty() || FaultHit(Fault::ClipboardConvert)) return {};
    const QImage image = Image(bitmap);
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData()) || bytes.isEmpty()) return {};
    if (KeptBytes() + bytes.size() <= limit_) {
      kept_[type] = bytes;
      keptBytes_ += bytes.size();
    }
    return bytes;
  }

  std::vector<ClipboardItem> items_;
  qint64 limit_ = 0;
  QImage image_;
  std::map<QString, QByteArray> kept_;
  qint64 keptBytes_ = 0;
};

// What the system clipboard holds for the program: it answers from its
// offer at each request.
class OfferedData final : public QMimeData {
 public:
  explicit OfferedData(std::shared_ptr<Offer> offer) : offer_(std::move(offer)) {}
  QStringList formats() const override { return offer_->Formats(); }
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override { return offer_->Data(type); }

 private:
  std::shared_ptr<Offer> offer_;
};

class QtClipboard : public ClipboardBackend {
 public:
  QtClipboard() {
    if (QClipboard* board = Board())
      QObject::connect(board, &QClipboard::dataChanged, &context_, [this] { Changed(); });
  }

  bool Publish(const std::vector<ClipboardItem>& items) override {
    QClipboard* board = Board();
    if (!board) return true;
    // The model frees the old handles once this returns.
    Withdraw();
    if (items.empty()) {
      board->clear();
      return true;
    }
    // Nothing is converted here: the forms are made when asked for.
    offer_ = std::make_shared<Offer>(items);
    auto mime = std::make_unique<OfferedData>(offer_);
    ours_ = mime.get();
    holding_ = true;
    board->setMimeData(mime.release());  // the clipboard owns it now
    return true;
  }

 private:
  static QClipboard* Board() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                       : nullptr;
  }

  void Withdraw() {
    if (offer_) offer_->Withdraw();
    offer_.reset();
    holding_ = false;
    ours_ = nullptr;
  }

  // Our data left the clipboard when it is no longer what the clipboard
  // answers with (Qt deletes it when another program takes over).
  void Changed() {
    if (!holding_) return;
    if (!ours_.isNull() && Board()->mimeData() == ours_.data()) return;
    Withdraw();
    ClipboardTakenByOthers();
  }

  QObject context_;
  QPointer<QMimeData> ours_;
  std::shared_ptr<Offer> offer_;
  bool holding_ = false;  // our data are on the clipboard
};

ClipboardBackend* MakeQtClipboard() { return new QtClipboard(); }
}  // namespace

void UseQtClipboard() { RegisterClipboardBackend(&MakeQtClipboard); }

}  // namespace platform
