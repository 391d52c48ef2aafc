// The font chooser on Qt's font dialog.
//
// Supports: ChooseFont with CF_INITTOLOGFONTSTRUCT (the dialog opens on the
// record's LOGFONT) and CF_SCREENFONTS; the chosen font comes back as a
// LOGFONT with a negative character height from the point size at the
// screen's logical resolution, its face, weight, slant and pitch, and
// iPointSize in tenths of a point. Reached through the desktop back end
// (common_dialogs.cpp), after a test's hook has had its say.
// Does not support: hooks and templates of the caller, colours and effects
// (underline, strike-out: without CF_EFFECTS, as with the old chooser, the
// dialog does not offer them either; they are greyed), printer fonts, the
// size limits of CF_LIMITSIZE.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/qt_internal.h"
#include "platform/text_codec.h"

namespace {

QFont QFontOf(const LOGFONT& lf) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  // Show the family the font really has (a "FixedSys" list font is drawn in
  // the system's monospace).
  std::shared_ptr<platform::FontFace> realised = platform::OpenFontFace(lf);
  QString family = realised && !realised->Family().empty()
                       ? QString::fromStdString(realised->Family())
                       : QString::fromStdString(platform::TextToUtf8(face, std::strlen(face)));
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

// The names a family's regular style goes by, the likeliest first.
const char* const kRegularStyles[] = {"Regular", "Book", "Normal", "Roman", "Medium"};

// Qt's dialog keeps the style list's first entry when the user picks or
// types another family, and for DejaVu Sans Mono that is "Oblique": an
// image in italics nobody asked for. A family chosen starts on its regular
// style instead; the user's own choice of a style is left alone. The
// dialog's lists are, in the order it makes them, families, styles, sizes.
// Notes while the user's key or mouse button acts on a list, so that a
// change it makes is told from one the dialog makes itself.
class UserInput : public QObject {
 public:
  explicit UserInput(QAbstractItemView* list) : QObject(list) {
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
  }
  bool acting = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress ||
        e->type() == QEvent::MouseButtonRelease) {
      acting = true;
      QTimer::singleShot(0, this, [this] { acting = false; });
    }
    return false;
  }
};

void SelectRegularStyle(QListView* styles) {
  QAbstractItemModel* model = styles->model();
  if (!model) return;
  for (const char* name : kRegularStyles)
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->index(row, 0).data().toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
        if (styles->currentIndex().row() != row) styles->setCurrentIndex(model->index(row, 0));
        return;
      }
}

void StartFamiliesOnTheirRegularStyle(QFontDialog& dialog, const QFont& initial) {
  QList<QListView*> lists = dialog.findChildren<QListView*>();
  QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
  if (lists.size() < 2 || edits.isEmpty() || !lists[0]->selectionModel()) return;
  QListView* families = lists[0];
  QListView* styles = lists[1];
  // Opening on an upright font of normal weight: its regular style (Qt's
  // own match of "Book" or "Regular" may miss and show the first).
  if (!initial.italic() && initial.weight() <= QFont::Medium) SelectRegularStyle(styles);
  // The user's choice of a family (a click, the arrows in the list, typing
  // its name); the styles are filled by then or just after.
  auto later = [styles] { QTimer::singleShot(0, styles, [styles] { SelectRegularStyle(styles); }); };
  auto* user = new UserInput(families);
  QObject::connect(families->selectionModel(), &QItemSelectionModel::currentChanged, styles,
                   [user, later] {
                     if (user->acting) later();
                   });
  QObject::connect(edits[0], &QLineEdit::textEdited, styles, later);
}

}  // namespace

namespace platform {

BOOL QtFontDialog(CHOOSEFONT* record) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  QFont initial = (record->Flags & CF_INITTOLOGFONTSTRUCT) ? QFontOf(*record->lpLogFont) : QFont();
  QFontDialog dialog(initial, QApplication::activeWindow());
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  StartFamiliesOnTheirRegularStyle(dialog, initial);
  // Strike-out and underline would be offered and then have no effect on
  // the list or the image: the chooser offers them only when asked to. The
  // box stays (greyed): the sample beside it takes its height from it.
  if (!(record->Flags & CF_EFFECTS))
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
      if (!group->findChildren<QCheckBox*>().isEmpty()) group->setEnabled(false);
  if (dialog.exec() != QDialog::Accepted) return FALSE;
  StoreLogFont(dialog.selectedFont(), *record);
  return TRUE;
}

}  // namespace platform
