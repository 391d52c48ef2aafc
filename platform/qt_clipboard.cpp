// The Qt back end of the clipboard: what the program set goes on the
// system clipboard in forms other programs paste. On X11 the program owns
// the CLIPBOARD selection itself and serves it off the GUI thread
// (qt_x11_clipboard.h); elsewhere (Wayland, the offscreen platform's
// in-process clipboard) QClipboard carries it.
//
// Supports:
//  - CF_BITMAP as an image: Qt's image targets (image/png first, and the
//    other formats Qt can write) and Qt's own in-process image, each made
//    from the bitmap's pixels when another program asks for it (a two-tone
//    bitmap as a 1-bit image, any other as 32-bit colour);
//  - CF_DIB as "image/bmp": a 14-byte file header before the packed DIB,
//    i.e. the bytes of a .bmp file;
//  - CF_DSPBITMAP (the PCX block) as "image/x-pcx" and
//    "image/vnd.zbrush.pcx", the block's bytes as they stand;
//  - an emptied clipboard: the selection given up while it is ours;
//  - another program taking the clipboard: the model is told, and frees
//    what it held. That is no failure of the Copy (a clipboard manager
//    does it after every Copy); a Copy fails only when the clipboard could
//    not be taken at all.
// Nothing is converted when the program publishes (Copy, Print): a form is
// made when first asked for and kept for the next requests (one copy for
// all readers at once); the image a bitmap is converted into on the way is
// kept while it stays within the size of the bitmap. A form that cannot be
// made for want of memory is a refused transfer (no data), never a
// message, and is tried again at the next request.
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
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <memory>
#include <new>

#include "platform/backends.h"
#include "platform/clipboard_backend.h"
#include "platform/gdi_internal.h"
#include "platform/hook_points.h"
#include "platform/platform.h"
#include "platform/qt_x11_clipboard.h"

namespace platform {
namespace {

uint32_t Read32(const BYTE* at) {
  return at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}
void Write32(char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A memory block as the offer reads it, away from the handle table (the
// block stays where it is until it is freed, after the offer let it go).
struct BlockView {
  const BYTE* data = nullptr;
  DWORD size = 0;
};
BlockView ViewOf(HANDLE block) {
  BlockView view{GlobalLock(block), GlobalSize(block)};
  if (view.data) GlobalUnlock(block);
  return view;
}

QByteArray BlockBytes(const BlockView& block) {
  if (!block.data) return {};
  return QByteArray(reinterpret_cast<const char*>(block.data), static_cast<qsizetype>(block.size));
}

// A packed DIB with the file header of a .bmp file before it, made in one
// copy. The pixels start after the information header and the colour table.
QByteArray BmpFileOf(const BlockView& dib) {
  const BYTE* h = dib.data;
  if (!h) return {};
  const DWORD size = dib.size;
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
  return file;
}

// The bitmap as a QImage: a bitmap of at most two colours as a 1-bit image
// with those colours in its table (as small as the bitmap's own 1-bit
// form), any other as 32-bit colour. Null when there is no memory for it.
QImage ImageOf(const BitmapObject* b) {
  if (!b || b->width <= 0 || b->height <= 0) return {};
  if (b->mono) {
    // Its bits are the image's (a set bit is white), turned over when the
    // first pixel is white, since the image's first colour is the first
    // pixel's.
    const bool firstWhite = (b->bits[0] >> 7) & 1;
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    const QRgb first = firstWhite ? white : black, other = firstWhite ? black : white;
    const size_t rowBytes = (static_cast<size_t>(b->width) + 7) / 8;
    const uchar lastMask = static_cast<uchar>(0xFF << ((8 - b->width % 8) % 8));
    const uchar flip = firstWhite ? 0xFF : 0x00;
    QImage image(b->width, b->height, QImage::Format_Mono);
    if (image.isNull()) return {};
    bool both = false;
    for (int y = 0; y < b->height; ++y) {
      const uint8_t* from = b->bits.data() + static_cast<size_t>(y) * b->widthBytes;
      uchar* line = image.scanLine(y);
      std::memset(line, 0, static_cast<size_t>(image.bytesPerLine()));
      for (size_t i = 0; i < rowBytes; ++i) {
        uchar v = static_cast<uchar>(from[i] ^ flip);
        if (i + 1 == rowBytes) v &= lastMask;
        line[i] = v;
        both = both || v;
      }
    }
    image.setColorTable({first, both ? other : first});
    return image;
  }
  auto colourAt = [b](int x, int y) -> QRgb {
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

// The bytes the program's own form takes: the limit of what an offer keeps
// of the image it converts the bitmap into.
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

// The MIME types of the image formats Qt writes, PNG first: what Qt offers
// for an image on X11, "image/" and the format's name.
std::vector<QByteArray> ImageTypes() {
  std::vector<QByteArray> types;
  for (const QByteArray& name : QImageWriter::supportedImageFormats()) {
    const QByteArray type = "image/" + name.toLower();
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  }
  auto png = std::find(types.begin(), types.end(), QByteArray("image/png"));
  if (png != types.end()) std::rotate(types.begin(), png, png + 1);
  return types;
}

// One publication's data, read from the model's bitmap and blocks when
// another program asks, on the GUI thread (Qt's road) or on the X11
// owner's thread. What it reads is found once, when it is made (the handle
// tables are the GUI thread's); Withdraw() lets it go before the model
// frees it (a new publication, an emptying, another program taking the
// clipboard), and from then on every request is refused. A form is made
// once and kept for the next requests; the image the bitmap is converted
// into for them is kept while it stays within the size of the bitmap.
class Offer final : public SelectionForms {
 public:
  explicit Offer(const std::vector<ClipboardItem>& items) {
    for (const ClipboardItem& i : items) {
      Source s{i.format, nullptr, {}};
      if (i.format == CF_BITMAP)
        s.bitmap = BitmapOf(i.handle);
      else
        s.block = ViewOf(i.handle);
      sources_.push_back(s);
      limit_ += HeldBytes(i);
    }
  }

  // On the GUI thread; waits while a form is being read from the sources.
  void Withdraw() {
    std::lock_guard<std::mutex> lock(m_);
    sources_.clear();
    image_ = QImage();
    kept_.clear();
  }

  QStringList Formats() const {
    std::lock_guard<std::mutex> lock(m_);
    QStringList list;
    for (const Source& i : sources_) switch (i.format) {
        case CF_BITMAP: list << kQtImage; break;  // Qt offers its image targets for it
        case CF_DIB: list << QStringLiteral("image/bmp"); break;
        case CF_DSPBITMAP: list << QStringLiteral("image/x-pcx") << QStringLiteral("image/vnd.zbrush.pcx"); break;
        default: break;
      }
    return list;
  }

  // The X11 targets: Qt's for an image, and the image itself as Qt's own
  // type (PNG bytes).
  std::vector<QByteArray> Targets() const override {
    std::vector<QByteArray> targets;
    for (const QString& f : Formats()) {
      if (f == kQtImage) {
        for (const QByteArray& t : ImageTypes()) targets.push_back(t);
      }
      targets.push_back(f.toLatin1());
    }
    return targets;
  }

  std::optional<QByteArray> Make(const QByteArray& target) override {
    const QVariant data = Data(target == kQtImage.toLatin1() ? QStringLiteral("image/png") : QString::fromLatin1(target));
    if (!data.isValid() || data.typeId() != QMetaType::QByteArray) return std::nullopt;
    return data.toByteArray();
  }

  // The form asked for, or an invalid value (refused: not offered, no
  // longer ours, or no memory to make it).
  QVariant Data(const QString& type) {
    try {
      std::unique_lock<std::mutex> lock(m_);
      if (const Source* bitmap = Find(CF_BITMAP)) {
        if (type == kQtImage) {
          QImage image = Image(*bitmap);
          return image.isNull() ? QVariant() : QVariant(image);
        }
        if (type.startsWith(QLatin1String("image/"))) return Encoded(lock, *bitmap, type);
      } else if (type == QLatin1String("image/bmp")) {
        if (const Source* dib = Find(CF_DIB))
          return FaultHit(Fault::ClipboardConvert) ? QVariant() : Kept(type, [dib] { return BmpFileOf(dib->block); });
      } else if (type == QLatin1String("image/x-pcx") || type == QLatin1String("image/vnd.zbrush.pcx")) {
        if (const Source* pcx = Find(CF_DSPBITMAP))
          return FaultHit(Fault::ClipboardConvert) ? QVariant()
                                                   : Kept(QStringLiteral("image/x-pcx"), [pcx] { return BlockBytes(pcx->block); });
      }
    } catch (const std::bad_alloc&) {
    }
    return {};
  }

 private:
  struct Source {
    UINT format;
    const BitmapObject* bitmap;  // CF_BITMAP
    BlockView block;             // the others
  };

  const Source* Find(UINT format) const {
    for (const Source& i : sources_)
      if (i.format == format) return &i;
    return nullptr;
  }

  // A block's form, kept from its first request on (under the lock).
  template <typename Make>
  QVariant Kept(const QString& type, Make make) {
    auto kept = kept_.find(type);
    if (kept != kept_.end()) return kept->second;
    QByteArray bytes = make();
    if (bytes.isEmpty()) return {};
    kept_[type] = bytes;
    return bytes;
  }

  // Under the lock.
  QImage Image(const Source& bitmap) {
    if (!image_.isNull()) return image_;
    if (FaultHit(Fault::ClipboardConvert)) return {};
    QImage image = ImageOf(bitmap.bitmap);
    if (!image.isNull() && image.sizeInBytes() <= limit_) image_ = image;
    return image;
  }

  // The image in one of the formats Qt writes, by its MIME type. The
  // encoding runs without the lock: a Withdraw meanwhile does not wait for
  // it, and the form made is then dropped.
  QVariant Encoded(std::unique_lock<std::mutex>& lock, const Source& bitmap, const QString& type) {
    auto kept = kept_.find(type);
    if (kept != kept_.end()) return kept->second;
    QByteArray format;
    for (const QByteArray& name : QImageWriter::imageFormatsForMimeType(type.toLatin1())) {
      format = name;
      break;
    }
    if (format.isEmpty()) format = type.mid(6).toUpper().toLatin1();
    if (FaultHit(Fault::ClipboardConvert)) return {};
    if (!QImageWriter::supportedImageFormats().contains(format.toLower())) return {};
    const QImage image = Image(bitmap);
    if (image.isNull()) return {};
    lock.unlock();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool written = image.save(&buffer, format.constData()) && !bytes.isEmpty();
    buffer.close();
    lock.lock();
    if (!written) return {};
    if (sources_.empty()) return {};  // withdrawn meanwhile
    kept_[type] = bytes;
    return bytes;
  }

  mutable std::mutex m_;
  std::vector<Source> sources_;
  qint64 limit_ = 0;
  QImage image_;
  std::map<QString, QByteArray> kept_;
};

// What the system clipboard holds for the program on Qt's road: it answers
// from its offer at each request.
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

// On X11 the program owns the CLIPBOARD selection itself, off the GUI
// thread (qt_x11_clipboard.h); on the other platforms (Wayland, the
// offscreen platform) Qt's clipboard carries the offer.
class QtClipboard : public ClipboardBackend {
 public:
  QtClipboard() {
    QClipboard* board = Board();
    if (!board) return;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
      x11_ = X11Clipboard::Connect(&context_, [this] { Lost(); });
    if (!x11_) QObject::connect(board, &QClipboard::dataChanged, &context_, [this] { Changed(); });
  }
  ~QtClipboard() override {
    x11_.reset();  // its threads end before the offer goes
    Withdraw();
  }

  bool Publish(const std::vector<ClipboardItem>& items) override {
    QClipboard* board = Board();
    if (!board) return true;
    // The model frees the old handles once this returns.
    Withdraw();
    if (x11_) {
      if (items.empty()) {
        x11_->Release(true);
        return true;
      }
      offer_ = std::make_shared<Offer>(items);
      if (!x11_->Own(offer_)) {
        // Another client holds the selection and we could not take it.
        Withdraw();
        return false;
      }
      holding_ = true;
      return true;
    }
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

  void Forget() override {
    if (x11_) x11_->Release(false);
    Withdraw();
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

  // Another X client took the selection from our latest offer.
  void Lost() {
    if (!holding_) return;
    x11_->Release(false);
    Withdraw();
    ClipboardTakenByOthers();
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
  std::unique_ptr<X11Clipboard> x11_;
  QPointer<QMimeData> ours_;
  std::shared_ptr<Offer> offer_;
  bool holding_ = false;  // our data are on the clipboard
};

ClipboardBackend* MakeQtClipboard() { return new QtClipboard(); }
}  // namespace

void UseQtClipboard() { RegisterClipboardBackend(&MakeQtClipboard); }

}  // namespace platform
