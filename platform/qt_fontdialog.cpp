// The font chooser on Qt's font dialog.
//
// Supports: ChooseFont with CF_INITTOLOGFONTSTRUCT (the dialog opens on the
// record's LOGFONT) and CF_SCREENFONTS; the chosen font comes back as a
// LOGFONT with a negative character height from the point size at the
// screen's logical resolution, its face, weight, slant and pitch, and
// iPointSize in tenths of a point. Reached through the desktop back end
// (common_dialogs.cpp), after a test's hook has had its say.
// Does not support: hooks and templates of the caller, colours and effects
// (underline, strike-out), printer fonts, the size limits of CF_LIMITSIZE.
#include <QApplication>
#include <QFont>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/qt_internal.h"

namespace {

QFont QFontOf(const LOGFONT& lf) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  // Show the family the font really has (a "FixedSys" list font is drawn in
  // the system's monospace).
  std::shared_ptr<platform::FontFace> realised = platform::OpenFontFace(lf);
  QString family = realised && !realised->Family().empty()
                       ? QString::fromStdString(realised->Family())
                       : QString::fromLatin1(face);
  QFont font(family);
  int dpi = std::max<int>(1, platform::Screen().logicalDpiY);
  double em = 0;
  if (lf.lfHeight < 0) {
    em = -static_cast<double>(lf.lfHeight);
  } else if (realised) {
    const TEXTMETRIC& m = realised->Metrics();
    em = m.tmHeight - m.tmInternalLeading;
  }
  if (em > 0) font.setPointSize(std::max(1, static_cast<int>(std::lround(em * 72.0 / dpi))));
  if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 100, 900)));
  font.setItalic(lf.lfItalic != 0);
  if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) font.setFixedPitch(true);
  return font;
}

void StoreLogFont(const QFont& font, CHOOSEFONT& record) {
  LOGFONT lf{};
  int points = font.pointSize() > 0 ? font.pointSize()
                                    : std::max(1, static_cast<int>(std::lround(font.pointSizeF())));
  lf.lfHeight = static_cast<int16_t>(-MulDiv(static_cast<int16_t>(points),
                                             static_cast<int16_t>(platform::Screen().logicalDpiY), 72));
  lf.lfWeight = static_cast<int16_t>(std::clamp<int>(font.weight(), 100, 900));
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = QFontInfo(font).fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH;
  QByteArray family = font.family().toUtf8();
  std::strncpy(lf.lfFaceName, family.constData(), LF_FACESIZE - 1);
  *record.lpLogFont = lf;
  record.iPointSize = static_cast<int16_t>(std::min(points * 10, 32767));
}

}  // namespace

namespace platform {

BOOL QtFontDialog(CHOOSEFONT* record) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  QFont initial = (record->Flags & CF_INITTOLOGFONTSTRUCT) ? QFontOf(*record->lpLogFont) : QFont();
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, initial, QApplication::activeWindow(), QString(),
                                      QFontDialog::DontUseNativeDialog);
  if (!ok) return FALSE;
  StoreLogFont(chosen, *record);
  return TRUE;
}

}  // namespace platform
