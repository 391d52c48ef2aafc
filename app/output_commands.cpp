// The commands that produce output. Save renders the selection, packs it
// for the file type its name asks for and writes it; Copy packs it in the
// form the format bar (or the command it runs for) asks for and puts it on
// the clipboard; Preview copies a DIB and starts the clipboard viewer;
// Print copies the display bitmap and hands it to the print job.
// Every block and bitmap a command makes is released on every path unless
// the clipboard took it, and the wait cursor is shown from the rendering to
// the end.
#include "app/output_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"
#include "output/clipboard.h"
#include "output/format_bar.h"
#include "output/image_formats.h"
#include "layout/image_checks.h"
#include "print/print_job.h"
#include "render/renderer.h"
#include "text/file_dialogs.h"

bool MaySave(HWND window) {
  if (!CheckAndReport(app.sourceText.selectedCount, window, 7, TITLE_NOTICE, MB_ICONINFORMATION)) return false;
  // An image that cannot be made is refused before a name is asked for.
  return CheckAndReportImage(app, window) == kResultOk;
}

namespace {

// The type Save writes for `name` (givenType, else its extension) when the
// format holds the depth; otherwise 0, with message 10 (a name outside the
// save list, erased by FileTypeOf) or the depth's message shown.
WORD SaveTypeOf(HWND window, OPENFILENAME& dialog, char* name, int16_t givenType) {
  int16_t type = givenType > 0 ? givenType : FileTypeOf(dialog, name, kSaveFileTypes, kSaveFileTypeCount);
  if (!(type > 0)) {
    CheckAndReport(0, window, 10, TITLE_FILESYSTEM, MB_ICONEXCLAMATION);
    return 0;
  }
  // A format that does not hold the depth (.pbm holds depth 1 only).
  if (!FormatHoldsDepth(static_cast<WORD>(type), app.bitsPerPixel)) {
    CheckAndReport(0, window, MSG_DEPTHNOTHELD, TITLE_DEPTHNOTHELD, MB_ICONEXCLAMATION);
    return 0;
  }
  return static_cast<WORD>(type);
}

// A writer's outcome: memory that ran short (before anything was written)
// is message 4, as for the packing; any other is reported as it is.
void ReportSaved(HWND window, DWORD result) {
  if (result == ResultPair(TITLE_MEMORY, 4)) {
    CheckAndReport(0, window, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
  } else {
    app.lastResult = result;
    ReportResult(app.lastResult, window);
  }
}

}  // namespace

void SaveSelectionAs(HWND window, OPENFILENAME& dialog, char* name, int16_t givenType) {
  SourceText& source = app.sourceText;
  LayoutResult& layout = app.layoutResult;

  HBITMAP bitmap = RenderSelection(source, layout);
  if (!bitmap) {
    CheckAndReport(0, window, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    return;
  }
  const WORD type = SaveTypeOf(window, dialog, name, givenType);
  if (!type) {
    DeleteObject(bitmap);
    return;
  }

  // Packed from the rendered bitmap straight into the file, a band of rows
  // at a time. A failed write leaves an existing file as it was and nothing
  // partial.
  ReportSaved(window, SaveImageFile(type, bitmap, layout.PageHeight, app.txtColor, app.bkgColor,
                                    app.bitsPerPixel, app.xSaveRes, app.ySaveRes, name));
  DeleteObject(bitmap);
}

std::vector<int32_t> SelectionPageEnds(int32_t pageHeight) {
  if (app.layoutTooLarge || pageHeight <= 0) return {};
  return PageEnds(LineEndRows(app.sourceText, app.layoutResult), app.layoutResult.PageHeight, pageHeight);
}

void SaveSelectionPages(HWND window, OPENFILENAME& dialog, char* name, int16_t givenType,
                        const std::vector<int32_t>& pageEnds, const std::vector<std::string>& pageNames) {
  SourceText& source = app.sourceText;
  LayoutResult& layout = app.layoutResult;

  HBITMAP bitmap = RenderSelection(source, layout);
  if (!bitmap) {
    CheckAndReport(0, window, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    return;
  }
  const WORD type = SaveTypeOf(window, dialog, name, givenType);
  if (!type) {
    DeleteObject(bitmap);
    return;
  }
  if (FormatHoldsPages(type)) {
    ReportSaved(window, SaveImagePages(type, bitmap, layout.PageHeight, pageEnds, app.txtColor, app.bkgColor,
                                       app.bitsPerPixel, app.xSaveRes, app.ySaveRes, name));
    DeleteObject(bitmap);
    return;
  }
  // One file a page, in order; the first that fails ends the save (the
  // pages before it stay written).
  DWORD result = ResultPair(TITLE_FILESYSTEM, 16);
  for (size_t page = 0; page < pageEnds.size() && page < pageNames.size(); ++page) {
    const int32_t top = page ? pageEnds[page - 1] : 0;
    HBITMAP rows = CopyBitmapRows(bitmap, top, static_cast<int16_t>(pageEnds[page] - top));
    if (!rows) {
      result = ResultPair(TITLE_MEMORY, 4);
      break;
    }
    result = SaveImageFile(type, rows, static_cast<int16_t>(pageEnds[page] - top), app.txtColor, app.bkgColor,
                           app.bitsPerPixel, app.xSaveRes, app.ySaveRes, pageNames[page].c_str());
    DeleteObject(rows);
    if (LOWORD(result) != RESULT_OK) break;
  }
  ReportSaved(window, result);
  DeleteObject(bitmap);
}

void OnSave(HWND window) {
  if (!MaySave(window)) return;
  // Until a first image is saved, the dialog starts in the text's folder;
  // after that, beside the last image saved.
  std::string textFolder;
  if (app.saveFileBuffer[0] == 0) {
    if (const char* slash = std::strrchr(app.fileName, '/')) {
      textFolder.assign(app.fileName, slash == app.fileName ? 1 : static_cast<size_t>(slash - app.fileName));
    }
  }
  app.saveDialog.lpstrInitialDir = textFolder.empty() ? nullptr : textFolder.c_str();
  BOOL chosen = ChooseSaveFile(window, app.saveDialog, app.saveFileBuffer);
  app.saveDialog.lpstrInitialDir = nullptr;
  if (!CheckAndReport(chosen, window, 9, TITLE_NOTICE, MB_ICONINFORMATION)) return;
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
  SaveSelectionAs(window, app.saveDialog, app.saveFileBuffer);
  SetCursor(previous);
}

// lParam: the sending control in the low word (0 from the menu), and the
// type asked for in the high word when the sender is not the Copy button.
void OnCopy(HWND window, LPARAM lParam) {
  SourceText& source = app.sourceText;
  LayoutResult& layout = app.layoutResult;
  const DWORD noMemory = ResultPair(TITLE_MEMORY, 4);

  if (!CheckAndReport(source.selectedCount, window, 7, TITLE_NOTICE, MB_ICONINFORMATION)) return;

  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));

  // An image that cannot be made is refused where the rendering would fail;
  // Print and Preview read the refusal back from lastResult.
  const DWORD refusal = CheckAndReportImage(app, window);
  if (refusal != kResultOk) {
    app.lastResult = refusal;
    SetCursor(previous);
    return;
  }

  HBITMAP bitmap = RenderSelection(source, layout);
  if (!bitmap) {
    CheckAndReport(0, window, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    app.lastResult = noMemory;
    SetCursor(previous);
    return;
  }

  // The menu and the Copy button ask for the format; Print and Preview name it.
  const HWND sender = LOWORD(static_cast<DWORD>(lParam));
  WORD type;
  if (sender == 0 || sender == GetDlgItem(window, CMD_COPY))
    type = static_cast<WORD>(DialogBox(app.instance, DLG_FORMATBAR, window, BUTTONBARDLGPROC));
  else
    type = HIWORD(static_cast<DWORD>(lParam));
  type = CopyTypeOf(type);  // as the table says: "bmp" copies the display bitmap

  // For type 0 PackImage deletes the rendered bitmap itself.
  HANDLE image = PackImage(type, bitmap, layout.PageHeight, app.txtColor, app.bkgColor,
                           app.bitsPerPixel);
  if (!image) {
    CheckAndReport(0, window, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    app.lastResult = noMemory;
    if (type != OUTPUT_DISPLAY) DeleteObject(bitmap);
    SetCursor(previous);
    return;
  }

  app.lastResult = PutOnClipboard(window, type, image);
  CheckAndReport(LOWORD(app.lastResult) == RESULT_OK, window, HIWORD(app.lastResult),
                 LOWORD(app.lastResult), MB_ICONEXCLAMATION);

  if (LOWORD(app.lastResult) == RESULT_OK) {
    if (type != OUTPUT_DISPLAY) DeleteObject(bitmap);  // the image is the clipboard's
  } else if (type == OUTPUT_DISPLAY) {
    DeleteObject(image);
  } else {
    GlobalFree(image);
    DeleteObject(bitmap);
  }
  SetCursor(previous);
}

BOOL CopyForCommand(HWND window, int16_t buttonId, WORD outputType) {
  SendMessage(window, WM_COMMAND, CMD_COPY, MAKELPARAM(GetDlgItem(window, buttonId), outputType));
  return CheckAndReport(LOWORD(app.lastResult) == RESULT_OK, window, HIWORD(app.lastResult),
                        LOWORD(app.lastResult), MB_ICONEXCLAMATION);
}

// Print copies the display bitmap (type 0, no format bar) and prints what
// is on the clipboard; the job's own result is not reported.
void OnPrint(HWND window) {
  if (!CheckAndReport(app.sourceText.selectedCount, window, 7, TITLE_NOTICE, MB_ICONINFORMATION))
    return;
  if (!CopyForCommand(window, CMD_PRINT, OUTPUT_DISPLAY)) return;
  // The image Copy just made: where its lines end, for the page cuts, and
  // its left margin, for its place on the paper.
  PrintImageLayout image;
  image.lineEnds = LineEndRows(app.sourceText, app.layoutResult);
  image.leftMargin = app.layoutResult.LeftMargin;
  PrintJob(window, app.printDlg, app.docInfo, image);
}

void OnPreview(HWND window) {
  if (!CheckAndReport(app.sourceText.selectedCount, window, 7, TITLE_NOTICE, MB_ICONINFORMATION))
    return;
  if (!CopyForCommand(window, CMD_PREVIEW, OUTPUT_DIB)) return;
  // The viewer shows the clipboard on its own; nothing waits for it.
  const UINT started = WinExec(app.clipboardViewerName, SW_SHOW);
  CheckAndReport(started > 31, window, 22, STR_CLIPBOARDVIEWER, MB_ICONEXCLAMATION);
}
