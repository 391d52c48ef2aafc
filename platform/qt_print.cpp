// The Qt print back end: Qt's print dialog and QPrinter over CUPS.
//
// Supports: the print dialog over the owner window, starting on the
// system's default printer, print-to-file hidden; the printer in Qt's
// high-resolution mode at the driver's own resolution (the resolution chosen
// in the dialog's printer properties, else the queue's default as the
// printer back end reports it), so that one bitmap pixel is one printer
// pixel; the printable area as the page, the painter on the whole paper.
// Images are never JPEG: Qt's PDF engine keeps as it is only a 1-bit image
// whose colours are black then white, so a black and white band goes as
// exactly that; a band of two other colours goes as a 1-bit mask in the ink
// colour over a filled rectangle (the ink image with binary transparency,
// lossless); any other band as a lossless colour image.
// The job: Qt writes the document to a private temporary file, and the
// finished document goes to the queue through the print spooler
// (print_spool.h) with the options Qt itself would send (media, sides,
// orientation, the dialog's printer properties) under the document's name.
// This is because Qt cannot abort a CUPS job (its abort does nothing and the
// job is sent when painting ends): an aborted document is deleted here and
// never reaches the queue.
// Does not support: print to file, copies and page ranges from the dialog
// (the program prints each band once), printers other than CUPS queues.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "platform/print_backend.h"
#include "platform/print_spool.h"
#include "platform/printers.h"
#include "platform/qt_window.h"

namespace platform {
namespace {

// Qt's key for the CUPS options the dialog's printer properties set (name,
// value, name, value...): its private PPK_CupsOptions.
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QStringList CupsOptionsOf(QPrinter& printer) {
  return printer.printEngine()->property(kCupsOptionsKey).toStringList();
}

// "600dpi", "600x300dpi": the x and y resolution; false for anything else.
bool ParseResolution(const QString& text, int& x, int& y) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:x(\\d+))?dpi$"));
  QRegularExpressionMatch m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return false;
  x = m.captured(1).toInt();
  y = m.captured(2).isEmpty() ? x : m.captured(2).toInt();
  return x > 0 && y > 0;
}

class QtPrinterDevice final : public PrinterDevice {
 public:
  explicit QtPrinterDevice(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    name_ = printer_->printerName().toStdString();
    // The driver's own resolution: the one chosen in the printer's
    // properties, else the queue's default.
    int x = 0, y = 0;
    const QStringList options = CupsOptionsOf(*printer_);
    bool chosen = false;
    for (int i = 0; i + 1 < options.size(); i += 2)
      if (options[i].compare(QLatin1String("Resolution"), Qt::CaseInsensitive) == 0)
        chosen = ParseResolution(options[i + 1], x, y);
    PrinterResolution queue;
    if (!chosen && PrinterDeviceResolution(QueueName().toStdString(), &queue)) {
      x = queue.x;
      y = queue.y;
    } else if (!chosen) {
      x = y = printer_->resolution();
    }
    // QPrinter has one resolution; a driver with different x and y
    // resolutions is printed at its y resolution, the one the bands are cut in.
    printer_->setResolution(y);
    dpiX_ = printer_->resolution();
    dpiY_ = printer_->resolution();
    // The printable area and the paper in printer pixels. The painter works
    // on the whole paper (full-page mode), its origin at the paper's corner,
    // so that the program can put the image's left edge on the paper's edge
    // where the printer prints there; Draw moves the program's coordinates,
    // which start at the printable area's corner, by the border. Both
    // corners lie on whole printer pixels, so each bitmap pixel falls on
    // one printer pixel.
    page_ = printer_->pageLayout().paintRectPixels(printer_->resolution());
    paper_ = printer_->pageLayout().fullRectPixels(printer_->resolution());
    printer_->setFullPage(true);
  }
  ~QtPrinterDevice() override { AbortDocument(); }

  const std::string& Name() const override { return name_; }
  std::string FailureReason() const override { return reason_; }
  int32_t PageWidth() const override { return page_.width(); }
  int32_t PageHeight() const override { return page_.height(); }
  int32_t PaperWidth() const override { return paper_.width(); }
  int32_t PaperHeight() const override { return paper_.height(); }
  int32_t OffsetX() const override { return page_.left() - paper_.left(); }
  int32_t OffsetY() const override { return page_.top() - paper_.top(); }
  int32_t DpiX() const override { return dpiX_; }
  int32_t DpiY() const override { return dpiY_; }
  bool TakesBitmaps() const override { return true; }

  bool BeginDocument(const std::string& title) override {
    if (painter_) return false;
    spool_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/scribeplot-print-XXXXXX"));
    if (!spool_->isValid()) return false;
    title_ = QString::fromLocal8Bit(title.c_str());
    printer_->setDocName(title_);
    printer_->setCreator(QStringLiteral("Scribeplot"));
    // Not ".pdf": Qt would change to its own PDF printer and forget the queue.
    printer_->setOutputFileName(spool_->filePath(QStringLiteral("document.job")));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
      painter_.reset();
      spool_.reset();
      return false;
    }
    return true;
  }

  bool NewPage() override { return painter_ && printer_->newPage(); }

  bool Draw(const PrintBand& band, int32_t x, int32_t y) override {
    if (!painter_) return false;
    const QPoint at(x + OffsetX(), y + OffsetY());
    const int rowBytes = band.MaskRowBytes();
    auto inked = [&](int r, int c) {
      return (band.mask[static_cast<size_t>(r) * rowBytes + c / 8] >> (7 - c % 8)) & 1;
    };
    if (band.twoTone && IsBlackAndWhite(band)) {
      // Qt's PDF engine keeps exactly this image as it is: 1 bit per pixel,
      // black as colour 0, white as colour 1.
      QImage image(band.width, band.height, QImage::Format_Mono);
      if (image.isNull()) return false;
      image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
      // A bit is 1 where the pixel is white.
      const uint8_t inkBits = (band.ink & 0x00FFFFFF) ? 0xFF : 0x00;
      const uint8_t fillBits = (band.fill & 0x00FFFFFF) ? 0xFF : 0x00;
      for (int r = 0; r < band.height; ++r) {
        uchar* line = image.scanLine(r);
        const uint8_t* from = band.mask.data() + static_cast<size_t>(r) * rowBytes;
        for (int k = 0; k < rowBytes; ++k)
          line[k] = static_cast<uchar>((from[k] & inkBits) | (~from[k] & fillBits));
      }
      painter_->drawImage(at, image);
    } else if (band.twoTone) {
      // Other colours: the ink through a 1-bit mask (the image's binary
      // transparency, which the engine writes as a 1-bit mask) over the
      // filled background; lossless, as every image here.
      QImage image(band.width, band.height, QImage::Format_ARGB32);
      if (image.isNull()) return false;
      const QRgb ink = qRgb(GetRValue(band.ink), GetGValue(band.ink), GetBValue(band.ink));
      for (int r = 0; r < band.height; ++r) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int c = 0; c < band.width; ++c) line[c] = inked(r, c) ? ink : qRgba(0, 0, 0, 0);
      }
      // The fill's edges stay a hair inside the band: a rasteriser that
      // fills every pixel an edge touches would otherwise widen it by one.
      constexpr double kHair = 1.0 / 64;
      painter_->fillRect(QRectF(at.x() + kHair, at.y() + kHair, band.width - 2 * kHair,
                                band.height - 2 * kHair),
                         ToQColor(band.fill));
      painter_->setRenderHint(QPainter::LosslessImageRendering, true);
      painter_->drawImage(at, image);
    } else {
      QImage image(band.width, band.height, QImage::Format_RGB32);
      if (image.isNull()) return false;
      for (int r = 0; r < band.height; ++r) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(r));
        const COLORREF* from = band.pixels.data() + static_cast<size_t>(r) * band.width;
        for (int c = 0; c < band.width; ++c)
          line[c] = qRgb(GetRValue(from[c]), GetGValue(from[c]), GetBValue(from[c]));
      }
      painter_->setRenderHint(QPainter::LosslessImageRendering, true);
      painter_->drawImage(at, image);
    }
    return true;
  }

  bool EndDocument() override {
    if (!painter_) return false;
    const bool painted = painter_->end();
    painter_.reset();
    const QString file = printer_->outputFileName();
    printer_->setOutputFileName(QString());
    reason_.clear();
    const bool sent = painted && Submit(file);
    spool_.reset();
    return sent;
  }

  void AbortDocument() override {
    if (!painter_) return;
    painter_->end();  // writes the temporary file, which goes with the folder
    painter_.reset();
    printer_->setOutputFileName(QString());
    spool_.reset();
  }

 private:
  static QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
  static bool IsBlackAndWhite(const PrintBand& band) {
    const COLORREF ink = band.ink & 0x00FFFFFF, fill = band.fill & 0x00FFFFFF;
    return (ink == 0 && fill == 0x00FFFFFF) || (ink == 0x00FFFFFF && fill == 0) ||
           (ink == fill && (ink == 0 || ink == 0x00FFFFFF));
  }

  // Hands the finished document to the queue with the options Qt sends.
  bool Submit(const QString& file) {
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer_->pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    switch (printer_->duplex()) {
      case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
      case QPrinter::DuplexAuto:
        options.emplace_back("sides", layout.orientation() == QPageLayout::Portrait
                                          ? "two-sided-long-edge"
                                          : "two-sided-short-edge");
        break;
      case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
      case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (layout.orientation() == QPageLayout::Landscape) options.emplace_back("landscape", "");
    const QStringList chosen = CupsOptionsOf(*printer_);
    for (int i = 0; i + 1 < chosen.size(); i += 2)
      options.emplace_back(chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit());

    PrintSpooler* spooler = Spooler();
    if (!spooler) return false;
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& [key, value] : options) list.emplace_back(key.toStdString(), value.toStdString());
    return spooler->Submit(QueueName().toStdString(), QFile::encodeName(file).toStdString(),
                           title_.toLocal8Bit().toStdString(), list, &reason_);
  }

  // The queue, without a "/instance" of its destination.
  QString QueueName() const { return printer_->printerName().section('/', 0, 0); }

  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QTemporaryDir> spool_;
  std::string name_;
  std::string reason_;  // the print system's words for the last refusal
  QString title_;
  QRect page_, paper_;
  int dpiX_ = 0, dpiY_ = 0;
};

bool HaveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

class QtPrint final : public PrintBackend {
 public:
  std::unique_ptr<PrinterDevice> ChoosePrinter(HWND owner, const PRINTDLG& record) override {
    if (!HaveApplication()) return nullptr;
    // The default printer (Qt's QPrinter starts on it).
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat) return nullptr;
    QWidget* parent = WidgetOf(owner);
    if (!parent) parent = QApplication::activeWindow();
    QPrintDialog dialog(printer.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, !(record.Flags & PD_HIDEPRINTTOFILE));
    if (record.nMaxPage >= 1 && record.nMinPage <= record.nMaxPage)
      dialog.setMinMax(record.nMinPage < 1 ? 1 : record.nMinPage, record.nMaxPage);
    if (record.nFromPage >= 1 && record.nToPage >= record.nFromPage)
      printer->setFromTo(record.nFromPage, record.nToPage);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    if (printer->outputFormat() != QPrinter::NativeFormat) return nullptr;
    return std::make_unique<QtPrinterDevice>(std::move(printer));
  }

  bool HasPrinters() override { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

  std::unique_ptr<PrinterDevice> OpenPrinter(const std::string& name) override {
    if (!HaveApplication()) return nullptr;
    QPrinterInfo info = name.empty() ? QPrinterInfo::defaultPrinter()
                                     : QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat) return nullptr;
    return std::make_unique<QtPrinterDevice>(std::move(printer));
  }
};

QtPrint gPrint;
}  // namespace

void UseQtPrinting() { RegisterPrintBackend(&gPrint); }
}  // namespace platform
