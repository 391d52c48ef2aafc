// The Qt window back end's painting, cursor and system colours.
//
// Supports: owner-drawn buttons painted from WM_DRAWITEM on a colour
// surface (with a focus frame of ours), statics and list boxes coloured
// through WM_CTLCOLOR, list lines drawn with the list font's own glyphs
// (the very shaped line TextOut draws into an image; UTF-8, a stray byte as
// its Windows-1252 character, control characters as the font's default
// glyph; a right-to-left line ends at the right edge),
// the focus on an empty list drawn by us; repaints asked for by the model;
// the wait cursor (an override cursor), the arrow over a window that takes
// input while the others wait; system colours from the palette.
// Does not support: partial invalidation (a repaint is always of the whole
// widget), other cursors than the arrow and the wait cursor.

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/qt_widgets.h"
#include "platform/qt_window.h"
#include "platform/text_codec.h"

namespace platform::qtwin {

CtlColors AskCtlColor(HWND control, WORD kind) {
  CtlColors out;
  Window* w = WindowOf(control);
  if (!w || !w->parent) return out;
  HDC dc = GetDC(control);
  LRESULT brush = SendMessage(w->parent, WM_CTLCOLOR, dc, MAKELPARAM(control, kind));
  DeviceContext* c = DeviceContextOf(dc);
  BrushObject* b = BrushOf(static_cast<HBRUSH>(brush));
  if (c && b && !b->null) {
    out.set = true;
    out.background = ColorOf(b->color);
    out.textBack = ColorOf(c->bkColor);
    out.text = ColorOf(c->textColor);
  }
  ReleaseDC(control, dc);
  return out;
}

void OwnerDrawButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Window* w = WindowOf(hwnd);
  if (!w || width() <= 0 || height() <= 0) return;
  InHandler in;
  BitmapObject surface;
  surface.width = static_cast<int16_t>(width());
  surface.height = static_cast<int16_t>(height());
  surface.widthBytes = static_cast<int16_t>(width() * 4);
  surface.mono = false;
  surface.pixels.assign(static_cast<size_t>(width()) * height(), RefOf(palette().color(QPalette::Button)));
  HBITMAP bitmap = NewGdiObject(surface);
  DeviceContext context;
  context.window = hwnd;
  context.bitmap = bitmap;
  HDC dc = NewDeviceContext(context);
  DRAWITEMSTRUCT item;
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(w->id);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0);
  item.hwndItem = hwnd;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, surface.width, surface.height};
  SendMessage(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&item));
  if (BitmapObject* b = BitmapOf(bitmap)) {
    QImage image(b->width, b->height, QImage::Format_RGB32);
    for (int y = 0; y < b->height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < b->width; ++x) {
        COLORREF c = b->pixels[static_cast<size_t>(y) * b->width + x];
        row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
      }
    }
    p.drawImage(0, 0, image);
    // The procedure draws no focus (the indicators' does not), yet a
    // Tab stop must show that it has it: a dotted frame just inside,
    // dark on a light colour and light on a dark one.
    if (hasFocus() && width() > 6 && height() > 6) {
      QColor under = image.pixelColor(width() / 2, height() / 2);
      QPen pen(under.lightness() > 110 ? Qt::black : Qt::white, 1, Qt::DotLine);
      p.setPen(pen);
      p.drawRect(QRect(2, 2, width() - 5, height() - 5));
    }
  }
  DeleteDC(dc);
  DeleteObject(bitmap);
}

void StaticLabel::paintEvent(QPaintEvent*) {
  CtlColors colors;
  {
    InHandler in;
    colors = AskCtlColor(hwnd, CTLCOLOR_STATIC);
  }
  // A text wider than the label is cut with an ellipsis (in the middle for
  // a centred one, a path), never in the middle of a letter, and the whole
  // text is the label's tooltip.
  const QString whole = text();
  const QFontMetrics metrics(font());
  const bool cut = metrics.horizontalAdvance(whole) > width();
  const QString shown =
      cut ? metrics.elidedText(whole, (alignment() & Qt::AlignHCenter) ? Qt::ElideMiddle : Qt::ElideRight, width())
          : whole;
  if (toolTip() != (cut ? whole : QString())) setToolTip(cut ? whole : QString());
  QPainter p(this);
  if (colors.set) p.fillRect(rect(), colors.background);
  // Plain text as the label shows it uncoloured: an ampersand in a path
  // is a character, not a mnemonic prefix (no label here has one).
  QRect bounds = p.boundingRect(rect(), static_cast<int>(alignment()), shown);
  if (colors.set) p.fillRect(bounds.intersected(rect()), colors.textBack);
  p.setPen(colors.set ? colors.text : palette().color(foregroundRole()));
  p.drawText(rect(), static_cast<int>(alignment()), shown);
}

// A line drawn with the face's glyphs as TextOut places them (glyph tops
// from the cell's top, whole-pixel advances), in one colour.
const FontFace& ListDelegate::FaceAt(qreal ratio) const {
  if (ratio <= 1.0 || !face) return *face;
  if (!scaledFace || scaledRatio != ratio) {
    LOGFONT scaled = logFont;
    scaled.lfHeight = static_cast<int16_t>(std::lround(logFont.lfHeight * ratio));
    scaled.lfWidth = static_cast<int16_t>(std::lround(logFont.lfWidth * ratio));
    scaledFace = OpenFontFace(scaled);
    scaledRatio = ratio;
  }
  return scaledFace ? *scaledFace : *face;
}

void ListDelegate::DrawGlyphs(QPainter* p, const QRect& rect, const QByteArray& bytes, const QColor& fore) const {
  const qreal ratio = p->device() ? std::max<qreal>(1.0, p->device()->devicePixelRatioF()) : 1.0;
  const FontFace& drawn = FaceAt(ratio);
  const ShapedLine line = drawn.Shape(bytes.constData(), static_cast<int>(bytes.size()));
  const int32_t width = std::min<int32_t>(line.width, 32767);
  const int height = static_cast<int>(std::lround(rect.height() * ratio));
  if (width <= 0 || height <= 0) return;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const QRgb ink = fore.rgba();
  for (const PlacedGlyph& placed : line.glyphs) {
    const Glyph& g = *placed.glyph;
    const int32_t pen = placed.x;
    if (pen >= width) break;
    for (int r = 0; r < g.height; ++r) {
      const int y = g.top + placed.dy + r;
      if (y < 0 || y >= height) continue;
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      const uint8_t* row = g.bits.data() + static_cast<size_t>(r) * g.rowBytes;
      for (int col = 0; col < g.width; ++col) {
        if (!(row[col / 8] & (0x80 >> (col % 8)))) continue;
        const int32_t x = pen + g.left + col;
        if (x >= 0 && x < width) out[x] = ink;
      }
    }
  }
  image.setDevicePixelRatio(ratio);
  // A right-to-left line ends at the list's right edge, as in the image.
  QPoint at = rect.topLeft();
  const int shownWidth = static_cast<int>(std::ceil(width / ratio));
  if (line.rightToLeft && shownWidth < rect.width()) at.rx() = rect.right() + 1 - shownWidth;
  p->drawImage(at, image);
}

void ListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  bool selected = option.state & QStyle::State_Selected;
  const QPalette& pal = option.palette;
  QColor back = selected ? pal.color(QPalette::Highlight) : (colors.set ? colors.textBack : pal.color(QPalette::Base));
  QColor fore = selected ? pal.color(QPalette::HighlightedText) : (colors.set ? colors.text : pal.color(QPalette::Text));
  p->save();
  p->fillRect(option.rect, back);
  p->setPen(fore);
  if (face) {
    p->setClipRect(option.rect);
    DrawGlyphs(p, option.rect, index.data(kLineBytesRole).toByteArray(), fore);
    p->setClipping(false);
  } else {
    p->setFont(option.font);
    p->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
  }
  if (option.state & QStyle::State_HasFocus) {
    QPen pen(fore, 1, Qt::DotLine);
    p->setPen(pen);
    p->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  p->restore();
}

void ListBoxView::paintEvent(QPaintEvent* e) {
  CtlColors colors;
  {
    InHandler in;
    colors = AskCtlColor(hwnd, CTLCOLOR_LISTBOX);
  }
  if (delegate) delegate->colors = colors;
  if (colors.set) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), colors.background);
  }
  QListView::paintEvent(e);
  // With no line to stand on, the focus shows as an empty first row.
  if (hasFocus() && model() && model()->rowCount() == 0 && delegate) {
    QPainter p(viewport());
    QColor ink = colors.set ? colors.text : palette().color(QPalette::Text);
    p.setPen(QPen(ink, 1, Qt::DotLine));
    p.drawRect(QRect(0, 0, viewport()->width() - 1, std::max(1, delegate->lineHeight - 1)));
  }
}

void QtBackend::Invalidated(Window& w, bool) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->widget) return;
  r->widget->update();
  if (r->list) r->list->viewport()->update();
}

void QtBackend::Updated(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (r && r->widget && r->widget->isVisible()) r->widget->repaint();
}

// The wait cursor shows over every window of the program but one that
// still takes the user's input while the others wait: a modeless window
// whose owner is disabled for it (the print job's cancel window). The
// pointer over it shows the arrow, and the wait cursor again once it
// leaves.
namespace {
bool gWaitCursorUp = false;
QPointer<TopWindow> gPointerOver;  // the program's window the pointer is over

bool TakesInputWhileOthersWait(HWND window) {
  Window* w = WindowOf(window);
  return w && !w->child && !w->modal && w->parent && w->enabled && !IsWindowEnabled(w->parent);
}

Qt::CursorShape WaitShape() {
  return gPointerOver && TakesInputWhileOthersWait(gPointerOver->hwnd) ? Qt::ArrowCursor : Qt::WaitCursor;
}

}  // namespace

void ShowWaitShape() {
  if (!gWaitCursorUp || !QApplication::overrideCursor()) return;
  if (QApplication::overrideCursor()->shape() != WaitShape()) QApplication::changeOverrideCursor(WaitShape());
}

void TopWindow::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  gPointerOver = this;
  ShowWaitShape();
}

void TopWindow::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (gPointerOver == this) gPointerOver = nullptr;
  ShowWaitShape();
}

void QtBackend::CursorChanged(uint16_t cursorId) {
  if (cursorId == IDC_WAIT && !overrideCursor_) {
    QApplication::setOverrideCursor(WaitShape());
    overrideCursor_ = true;
  } else if (cursorId != IDC_WAIT && overrideCursor_) {
    QApplication::restoreOverrideCursor();
    overrideCursor_ = false;
  }
  gWaitCursorUp = overrideCursor_;
}

bool QtBackend::SysColor(int16_t index, COLORREF& color) {
  QPalette p = QApplication::palette();
  switch (index) {
    case COLOR_BTNFACE: color = RefOf(p.color(QPalette::Button)); return true;
    case COLOR_BTNTEXT: color = RefOf(p.color(QPalette::ButtonText)); return true;
    case COLOR_WINDOW: color = RefOf(p.color(QPalette::Base)); return true;
    case COLOR_WINDOWTEXT: color = RefOf(p.color(QPalette::WindowText)); return true;
    default: return false;
  }
}

}  // namespace platform::qtwin
