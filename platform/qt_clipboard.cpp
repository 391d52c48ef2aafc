// The Qt back end of the clipboard: what the program set goes on the
// system clipboard (QClipboard: X11, Wayland, or the offscreen platform's
// in-process clipboard) in forms other programs paste.
//
// Supports:
//  - CF_BITMAP as an image (QMimeData::setImageData): Qt offers it under its
//    image targets (image/png first, and the other formats Qt can write),
//    each encoded by Qt, with the bitmap's pixels;
//  - CF_DIB as "image/bmp": a 14-byte file header before the packed DIB,
//    i.e. the bytes of a .bmp file;
//  - CF_DSPBITMAP (the PCX block) as "image/x-pcx" and
//    "image/vnd.zbrush.pcx", the block's bytes as they stand;
//  - an emptied clipboard as QClipboard::clear();
//  - another program taking the clipboard: the model is told, and frees
//    what it held.
// The bytes are copied when they are published, so they stay pasteable
// while the program runs; without a clipboard manager they go with it.
// Does not support: the primary selection, reading other programs' data.
// The desktop program and the tests choose it (UseQtClipboard, backends.h).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <cstring>
#include <memory>
#include <new>

#include "platform/backends.h"
#include "platform/clipboard_backend.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"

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

QImage ImageOf(HANDLE bitmapHandle) {
  const BitmapObject* b = BitmapOf(bitmapHandle);
  if (!b || b->width <= 0 || b->height <= 0) return {};
  QImage image(b->width, b->height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < b->height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < b->width; ++x) {
      if (b->mono) {
        bool white = (b->bits[static_cast<size_t>(y) * b->widthBytes + x / 8] >> (7 - x % 8)) & 1;
        line[x] = white ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      } else {
        COLORREF c = b->pixels[static_cast<size_t>(y) * b->width + x];
        line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
      }
    }
  }
  return image;
}

class QtClipboard : public ClipboardBackend {
 public:
  QtClipboard() {
    if (QClipboard* board = Board())
      QObject::connect(board, &QClipboard::dataChanged, &context_, [this] { Changed(); });
  }

  bool Publish(const std::vector<ClipboardItem>& items) override {
    QClipboard* board = Board();
    if (!board) return true;
    if (items.empty()) {
      holding_ = false;
      ours_ = nullptr;
      board->clear();
      return true;
    }
    // Everything is converted before the clipboard is touched, so that a
    // conversion that runs out of memory leaves it as it was.
    auto mime = std::make_unique<QMimeData>();
    try {
      for (const ClipboardItem& item : items) {
        switch (item.format) {
          case CF_BITMAP: {
            QImage image = ImageOf(item.handle);
            if (image.isNull()) return false;
            mime->setImageData(image);
            break;
          }
          case CF_DIB: {
            QByteArray bmp = BmpFileOf(item.handle);
            if (bmp.isEmpty()) return false;
            mime->setData(QStringLiteral("image/bmp"), bmp);
            break;
          }
          case CF_DSPBITMAP: {
            QByteArray pcx = BlockBytes(item.handle);
            if (pcx.isEmpty()) return false;
            mime->setData(QStringLiteral("image/x-pcx"), pcx);
            mime->setData(QStringLiteral("image/vnd.zbrush.pcx"), pcx);
            break;
          }
          default:
            break;
        }
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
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

  // Our data left the clipboard when it is no longer what the clipboard
  // answers with (Qt deletes it when another program takes over).
  void Changed() {
    if (!holding_) return;
    if (!ours_.isNull() && Board()->mimeData() == ours_.data()) return;
    holding_ = false;
    ours_ = nullptr;
    ClipboardTakenByOthers();
  }

  QObject context_;
  QPointer<QMimeData> ours_;
  bool holding_ = false;  // our data are on the clipboard
};

ClipboardBackend* MakeQtClipboard() { return new QtClipboard(); }
}  // namespace

void UseQtClipboard() { RegisterClipboardBackend(&MakeQtClipboard); }

}  // namespace platform
