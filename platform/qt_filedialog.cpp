// GetOpenFileName and GetSaveFileName on Qt's file dialog.
//
// Supports: the record's filter list (pairs of a description and a pattern,
// several patterns separated by ';'; "*.*" matches every file, as it did on
// the old platform), the filter index read from nFilterIndex (1 for the
// first pair) and written back, the initial name from lpstrFile, the initial
// directory, the title, the extension added to a name typed without one when
// saving (the chosen filter's when it names one, else the default one),
// OFN_PATHMUSTEXIST (the chosen folder must exist), OFN_FILEMUSTEXIST
// (opening: only existing files), OFN_OVERWRITEPROMPT (saving: confirmation
// before replacing). The chosen path is written to lpstrFile with
// nFileOffset and nFileExtension; a path that does not fit nMaxFile is
// refused (FALSE) rather than cut.
// Not supported: custom filters, file-title buffers, hooks and templates,
// multiple selection, the read-only check box (there is none to hide).
// Reached through the desktop back end (common_dialogs.cpp), after a test's
// hook has had its say.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QStringList>
#include <QTreeView>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_dialog_rules.h"
#include "platform/platform.h"
#include "platform/qt_internal.h"

namespace {

struct FilterPair {
  QString description;
  QString qtFilter;  // what the Qt dialog is given; shows as the description
};

// "*.*" is "every file" on the old platform; in Qt it would ask for a dot.
QString QtPatterns(const char* pattern) {
  QStringList out;
  for (const QString& p : QString::fromLocal8Bit(pattern).split(';', Qt::SkipEmptyParts)) {
    QString t = p.trimmed();
    out << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
  }
  if (out.isEmpty()) out << QStringLiteral("*");
  return out.join(' ');
}

std::vector<FilterPair> ReadFilters(const char* list) {
  std::vector<FilterPair> pairs;
  const char* p = list;
  while (p && *p) {
    const char* description = p;
    p += std::strlen(p) + 1;
    if (!*p) break;
    const char* pattern = p;
    p += std::strlen(p) + 1;
    FilterPair pair;
    pair.description = QString::fromLocal8Bit(description);
    // The dialog hides the part in parentheses that carries the patterns, so
    // the user sees the description exactly as the record has it.
    pair.qtFilter = pair.description + QStringLiteral(" (") + QtPatterns(pattern) + ')';
    pairs.push_back(pair);
  }
  return pairs;
}

// The chosen path into the record: the path, the offset of its file name and
// the offset of the extension (the terminator's when the name has none).
void StoreChosenPath(OPENFILENAME& record, const QByteArray& path) {
  std::memcpy(record.lpstrFile, path.constData(), static_cast<size_t>(path.size()));
  record.lpstrFile[path.size()] = 0;
  int nameStart = path.lastIndexOf('/') + 1;
  int dot = path.lastIndexOf('.');
  record.nFileOffset = static_cast<UINT>(nameStart);
  record.nFileExtension = static_cast<UINT>(dot > nameStart ? dot + 1 : path.size());
}

// Qt's dialog does not itself insist on an existing folder for a new name.
class FileDialog : public QFileDialog {
 public:
  FileDialog(QWidget* parent, bool pathMustExist)
      : QFileDialog(parent), pathMustExist_(pathMustExist) {}

  // Runs first when the user accepts, before the chosen name is read.
  std::function<void()> beforeAccept;

  void accept() override {
    if (beforeAccept) beforeAccept();
    QStringList files = selectedFiles();
    if (pathMustExist_ && !files.isEmpty()) {
      QFileInfo info(files.first());
      if (!info.isDir() && !QFileInfo(info.absolutePath()).isDir()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("%1\nThe folder does not exist.\nCheck the path and try again.")
                                 .arg(info.absolutePath()));
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  bool pathMustExist_;
};

// The detail view's columns: the name takes the room the others leave, and
// size, type and date are as wide as what they show. Qt's own widths are
// set for a smaller dialog than the one opened here (see the placement of
// common dialogs in qt_window.cpp): they cut "105.4 MiB", "Windows BMP
// image" and the dates short while half the list stays empty.
void FitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view || !view->header()) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

namespace platform {

BOOL QtFileDialog(OPENFILENAME* record, bool save) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  if (!record->lpstrFile || record->nMaxFile == 0) return FALSE;

  std::vector<FilterPair> filters = ReadFilters(record->lpstrFilter);
  FileDialog dialog(QApplication::activeWindow(), (record->Flags & OFN_PATHMUSTEXIST) != 0);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(record->Flags & OFN_OVERWRITEPROMPT));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile
                          : (record->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
  if (record->lpstrTitle && *record->lpstrTitle)
    dialog.setWindowTitle(QString::fromLocal8Bit(record->lpstrTitle));
  else
    dialog.setWindowTitle(save ? QObject::tr("Save As") : QObject::tr("Open"));
  QStringList names;
  for (const FilterPair& f : filters) names << f.qtFilter;
  // With the patterns hidden, Qt may answer a filter as it is shown.
  auto indexOf = [&names, &filters](const QString& selected) {
    int picked = names.indexOf(selected);
    for (size_t k = 0; picked < 0 && k < filters.size(); ++k)
      if (filters[k].description == selected) picked = static_cast<int>(k);
    return picked;
  };
  // A name typed without an extension gets, when saving, the one of the
  // filter chosen at that moment (or the default one). An existing file
  // chosen for opening is taken as it is, extension or not.
  auto suffixFor = [record](int picked) {
    OPENFILENAME chosen = *record;
    chosen.nFilterIndex = static_cast<DWORD>(picked + 1);
    return QString::fromLocal8Bit(platform::SaveNameExtension(chosen).c_str());
  };
  if (!names.isEmpty()) {
    dialog.setNameFilters(names);
    DWORD index = record->nFilterIndex;
    if (index < 1 || index > names.size()) index = 1;
    dialog.selectNameFilter(names[static_cast<int>(index - 1)]);
    if (save) {
      dialog.setDefaultSuffix(suffixFor(static_cast<int>(index - 1)));
      dialog.beforeAccept = [&dialog, &indexOf, &suffixFor] {
        int picked = indexOf(dialog.selectedNameFilter());
        if (picked >= 0) dialog.setDefaultSuffix(suffixFor(picked));
      };
    }
  } else if (save && record->lpstrDefExt && *record->lpstrDefExt) {
    dialog.setDefaultSuffix(QString::fromLocal8Bit(record->lpstrDefExt));
  }

  dialog.setDirectory(record->lpstrInitialDir && *record->lpstrInitialDir
                          ? QString::fromLocal8Bit(record->lpstrInitialDir)
                          : QDir::currentPath());
  // The buffer's text is the initial name (a bare name or a whole path).
  size_t initialLength = strnlen(record->lpstrFile, record->nMaxFile);
  if (initialLength > 0 && initialLength < record->nMaxFile) {
    QString initial = QFile::decodeName(QByteArray(record->lpstrFile, static_cast<int>(initialLength)));
    QFileInfo info(initial);
    if (info.isAbsolute() && QFileInfo(info.absolutePath()).isDir()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }

  FitDetailColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return FALSE;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return FALSE;

  int picked = indexOf(dialog.selectedNameFilter());
  if (picked >= 0) record->nFilterIndex = static_cast<DWORD>(picked + 1);

  QByteArray path = QFile::encodeName(QDir::cleanPath(chosen.first()));
  if (path.isEmpty() || static_cast<DWORD>(path.size()) + 1 > record->nMaxFile) return FALSE;
  StoreChosenPath(*record, path);
  return TRUE;
}

}  // namespace platform
