// ChooseColor on Qt's colour dialog.
//
// Supports: the initial colour (CC_RGBINIT; without it the dialog starts on
// black), the 16 custom colours of the record (shown in the dialog's custom
// colour wells, and copied back when the user confirms), and
// CC_PREVENTFULLOPEN, which leaves only the basic and custom colour wells:
// the part that defines new colours (the spectrum, the luminance bar, the
// numeric fields, "Pick Screen Color" with its line of cursor information
// and "Add to Custom Colors") is hidden.
// The dialog is modal over the active modal dialog (or the active window).
// Reached through the desktop back end (common_dialogs.cpp), after a test's
// hook has had its say.
// Does not support: CC_FULLOPEN's open-at-start, hooks and templates of the
// record.
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "platform/platform.h"
#include "platform/qt_internal.h"

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF ToColorRef(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

void HideDefinitionPart(QColorDialog& dialog) {
  static const char* const kDefining[] = {"QColorPicker", "QColorLuminancePicker", "QColorShower"};
  for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const char* name = w->metaObject()->className();
    bool defining = qobject_cast<QPushButton*>(w) != nullptr;  // screen pick, add to custom
    for (const char* d : kDefining)
      if (qstrcmp(name, d) == 0 || qstrcmp(name, (QByteArray("QtPrivate::") + d).constData()) == 0)
        defining = true;
    // The line under "Pick Screen Color" that tells where the cursor is
    // while picking: blank until then, it would leave a gap of two empty
    // lines between the basic and the custom colours.
    if (auto* label = qobject_cast<QLabel*>(w); label && label->text().trimmed().isEmpty()) defining = true;
    if (defining) w->hide();
  }
  if (dialog.layout()) dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace

namespace platform {

BOOL QtColorDialog(CHOOSECOLOR* record) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;

  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  QColorDialog dialog(parent);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (record->lpCustColors)
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(record->lpCustColors[i]));
  dialog.setCurrentColor((record->Flags & CC_RGBINIT) ? ToQColor(record->rgbResult) : QColor(Qt::black));
  if (record->Flags & CC_PREVENTFULLOPEN) HideDefinitionPart(dialog);

  if (dialog.exec() != QDialog::Accepted) return FALSE;
  record->rgbResult = ToColorRef(dialog.selectedColor());
  if (record->lpCustColors)
    for (int i = 0; i < 16; ++i) record->lpCustColors[i] = ToColorRef(QColorDialog::customColor(i));
  return TRUE;
}

}  // namespace platform
