// The commands that produce output. Save renders the selection, packs it
// for the file type its name asks for and writes it; every block and bitmap
// it makes is released on every path, and the wait cursor is shown from the
// rendering to the end.
#include "app/output_commands.h"

#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"
#include "output/image_files.h"
#include "output/image_packing.h"
#include "render/renderer.h"
#include "text/file_dialogs.h"

void OnSave(HWND window) {
  SourceText& source = app.sourceText;
  LayoutResult& layout = app.layoutResult;

  if (!CheckAndReport(source.selectedCount, window, 7, TITLE_NOTICE, MB_ICONINFORMATION)) return;
  if (!CheckAndReport(ChooseSaveFile(window, app.saveDialog, app.saveFileBuffer), window, 9,
                      TITLE_NOTICE, MB_ICONINFORMATION))
    return;

  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));

  HBITMAP bitmap = RenderSelection(source, layout);
  if (!bitmap) {
    CheckAndReport(0, window, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    SetCursor(previous);
    return;
  }

  // The type follows the name's extension; a name outside the save list is
  // erased by FileTypeOf.
  int16_t type = FileTypeOf(app.saveDialog, app.saveFileBuffer, kSaveFileTypes, kSaveFileTypeCount);
  if (!(type > 0)) {
    CheckAndReport(0, window, 10, TITLE_FILESYSTEM, MB_ICONEXCLAMATION);
    DeleteObject(bitmap);
    SetCursor(previous);
    return;
  }

  HGLOBAL image = PackImage(static_cast<WORD>(type), bitmap, layout.PageHeight, app.txtColor,
                            app.bkgColor, app.bitsPerPixel, app.xSaveRes, app.ySaveRes);
  if (!image) {
    CheckAndReport(0, window, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    DeleteObject(bitmap);
    SetCursor(previous);
    return;
  }

  // A failed write leaves an existing file as it was and nothing partial.
  app.lastResult = WriteImageFile(static_cast<WORD>(type), image, app.saveFileBuffer);
  CheckAndReport(LOWORD(app.lastResult) == RESULT_OK, window, HIWORD(app.lastResult),
                 LOWORD(app.lastResult), MB_ICONEXCLAMATION);

  GlobalFree(image);
  DeleteObject(bitmap);
  SetCursor(previous);
}

// Copy, Print and Preview come with the clipboard and printing.
void OnCopy(HWND, LPARAM) {}
void OnPrint(HWND) {}
void OnPreview(HWND) {}
