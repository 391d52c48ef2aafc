// The six size information windows: one behaviour for all, a table of what
// each shows.
#include "layout/size_windows.h"

#include "state/ids.h"
#include "layout/set_dlg_item_float.h"
#include "settings/settings.h"

namespace {

constexpr WORD kWindowSection = 89;  // "Window"
constexpr char kInches[] = "%.2f\"  ";

struct SizeWindow {
  HWND AppState::*handle;
  RECT AppState::*rect;
  WORD placementKey;  // string id of the rectangle's key
  WORD viewCommand;   // the View menu item
  void (*paint)(HWND);
};

void Int(HWND w, int16_t id, unsigned value) { SetDlgItemInt(w, id, static_cast<UINT>(value), FALSE); }

void Float(HWND w, int16_t id, const char* format, double value) {
  float v = static_cast<float>(value);
  SetDlgItemFloat(w, id, format, &v);
}

// How a figure held at the 16-bit limit is marked: '>' when the real one
// is larger, '<' when it is smaller, 0 when it is not held.
char HeldMark(double shown, double real) {
  if (real > 32767.0 && real > shown) return '>';
  if (real < -32768.0 && real < shown) return '<';
  return 0;
}

// The control's text after the mark, without the blanks a format put in
// front: ">32767", ">341.32\"  ".
void Mark(HWND w, int16_t id, char mark) {
  if (!mark) return;
  char text[24];
  GetDlgItemText(w, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  char marked[26] = {mark};
  lstrcpy(marked + 1, p);
  SetDlgItemText(w, id, marked);
}

// A signed pixel figure; a held one shows the limit marked as too large.
void Pixels(HWND w, int16_t id, int16_t value, double real) {
  SetDlgItemInt(w, id, static_cast<UINT>(static_cast<int>(value)), TRUE);
  Mark(w, id, HeldMark(value, real));
}

// A figure of a held one (inches, bytes), marked as the held one is.
void FloatOf(HWND w, int16_t id, const char* format, double value, char mark) {
  Float(w, id, format, value);
  Mark(w, id, mark);
}

void PaintDisplaySize(HWND w) {
  Int(w, IDC_DISPLAY_WIDTH, app.xScreenPixels);
  Int(w, IDC_DISPLAY_HEIGHT, app.yScreenPixels);
  Int(w, IDC_DISPLAY_XDPI, app.xDisplayRes);
  Int(w, IDC_DISPLAY_YDPI, app.yDisplayRes);
}

void PaintSourceSize(HWND w) {
  const SourceText& s = app.sourceText;
  Int(w, IDC_SOURCE_COLS, s.longestLine);
  Int(w, IDC_SOURCE_ROWS, s.lineCount);
  Int(w, IDC_SOURCE_CHARS, s.charCount);
}

void PaintLogicalSize(HWND w) {
  const SourceText& s = app.sourceText;
  uint16_t height = static_cast<uint16_t>(s.selectionHeight);  // taken as unsigned
  // The selection's height is held at 32767 when the lines would reach past it.
  const char held = HeldMark(height, static_cast<double>(s.lineHeight) * s.selectedCount);
  Int(w, IDC_LOGICAL_WIDTH, s.widestLine);
  Float(w, IDC_LOGICAL_XINCHES, kInches, app.xTextInches);
  Int(w, IDC_LOGICAL_HEIGHT, height);
  Mark(w, IDC_LOGICAL_HEIGHT, held);
  FloatOf(w, IDC_LOGICAL_YINCHES, kInches, app.yTextInches, held);
  FloatOf(w, IDC_LOGICAL_BYTES, "%8.0f",
          static_cast<double>(s.widestLine) * height * app.bitsPerPixel / 8.0, held);
  Int(w, IDC_LOGICAL_XDPI, app.xLogicalRes);
  Int(w, IDC_LOGICAL_YDPI, app.yLogicalRes);
}

void PaintSavedSize(HWND w) {
  const LayoutResult& r = app.layoutResult;
  const char wide = HeldMark(r.PageWidth, app.realPageWidth);
  const char tall = HeldMark(r.PageHeight, app.realPageHeight);
  Pixels(w, IDC_SAVED_WIDTH, r.PageWidth, app.realPageWidth);
  Pixels(w, IDC_SAVED_HEIGHT, r.PageHeight, app.realPageHeight);
  FloatOf(w, IDC_SAVED_BYTES, "%8.0f",
          static_cast<double>(r.PageWidth) * r.PageHeight * app.bitsPerPixel / 8.0,
          wide ? wide : tall);
  Int(w, IDC_SAVED_XDPI, app.xSaveRes);
  Int(w, IDC_SAVED_YDPI, app.ySaveRes);
}

void PaintPrintedSize(HWND w) {
  const LayoutResult& r = app.layoutResult;
  FloatOf(w, IDC_PRINTED_WIDTH, kInches, static_cast<double>(r.PageWidth) / app.xPrintRes,
          HeldMark(r.PageWidth, app.realPageWidth));
  FloatOf(w, IDC_PRINTED_HEIGHT, kInches, static_cast<double>(r.PageHeight) / app.yPrintRes,
          HeldMark(r.PageHeight, app.realPageHeight));
  Int(w, IDC_PRINTED_XDPI, app.xPrintRes);
  Int(w, IDC_PRINTED_YDPI, app.yPrintRes);
}

void PaintPageSize(HWND w) {
  const LayoutResult& r = app.layoutResult;
  FloatOf(w, IDC_PAGESIZE_WIDTH, kInches, static_cast<double>(r.PageWidth) / app.xSaveRes,
          HeldMark(r.PageWidth, app.realPageWidth));
  FloatOf(w, IDC_PAGESIZE_TEXT, kInches, static_cast<double>(app.drawWidth) / app.xSaveRes,
          HeldMark(app.drawWidth, app.realDrawWidth));
  FloatOf(w, IDC_PAGESIZE_HEIGHT, kInches, static_cast<double>(r.PageHeight) / app.ySaveRes,
          HeldMark(r.PageHeight, app.realPageHeight));
  Float(w, IDC_PAGESIZE_SCALED, "%.2fx  ", app.fontScale);
  FloatOf(w, IDC_PAGESIZE_CLIPPED, kInches, static_cast<double>(app.clippedWidth) / app.xSaveRes,
          HeldMark(app.clippedWidth, app.realClippedWidth));
}

const SizeWindow kDisplaySize = {&AppState::displaySizeWindow, &AppState::displaySizeRect, 102,
                                 CMD_DISPLAYSIZE, PaintDisplaySize};
const SizeWindow kSourceSize = {&AppState::sourceSizeWindow, &AppState::sourceSizeRect, 103,
                                CMD_SOURCESIZE, PaintSourceSize};
const SizeWindow kLogicalSize = {&AppState::logicalSizeWindow, &AppState::logicalSizeRect, 98,
                                 CMD_LOGICALSIZE, PaintLogicalSize};
const SizeWindow kSavedSize = {&AppState::savedSizeWindow, &AppState::savedSizeRect, 99,
                               CMD_SAVEDSIZE, PaintSavedSize};
const SizeWindow kPrintedSize = {&AppState::printedSizeWindow, &AppState::printedSizeRect, 101,
                                 CMD_PRINTEDSIZE, PaintPrintedSize};
const SizeWindow kPageSize = {&AppState::pageSizeWindow, &AppState::pageSizeRect, 100,
                              CMD_PAGESIZE, PaintPageSize};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The place a window's settings hold, while the window is open, when the
// window opened elsewhere because no screen shows that place at this scale
// (a place stored at scale 1 lies past the edge of a small screen at scale
// 2): stored again as it was unless the user moves the window.
struct StoredPlace {
  HWND window = 0;
  RECT stored{};  // the place as the settings have it
  RECT opened{};  // where the window opened instead
};
StoredPlace gStoredPlaces[6];

StoredPlace& StoredPlaceOf(const SizeWindow& s) {
  return gStoredPlaces[static_cast<size_t>(s.placementKey - 98) % 6];
}

// The stored fields over the template's rectangle, as the settings read
// them, before they bring it onto a screen.
RECT StoredFields(const SizeWindow& s, RECT r) {
  char section[32] = {};
  LoadString(app.instance, kWindowSection, section, sizeof section);
  SettingValue v = ReadSetting(app.settingsFileName, section, s.placementKey, SettingKind::Text);
  uint16_t fields[4];
  const int scanned = ScanSettingNumbers(v.text.c_str(), 4, fields);
  int16_t* edges[4] = {&r.left, &r.top, &r.right, &r.bottom};
  for (int i = 0; i < scanned; ++i) *edges[i] = static_cast<int16_t>(fields[i]);
  return r;
}

void OnCreate(const SizeWindow& s, HWND window) {
  RECT& r = app.*(s.rect);
  GetWindowRect(window, &r);
  const RECT stored = StoredFields(s, r);
  LoadWindowPlacement(app.settingsFileName, kWindowSection, s.placementKey, r);
  MoveWindow(window, r.left, r.top, static_cast<int16_t>(r.right - r.left),
             static_cast<int16_t>(r.bottom - r.top), TRUE);
  StoredPlace& place = StoredPlaceOf(s);
  place = StoredPlace{};
  const bool sameSize = stored.right - stored.left == r.right - r.left && stored.bottom - stored.top == r.bottom - r.top;
  if (sameSize && !SameRect(stored, r)) place = StoredPlace{window, stored, app.*(s.rect)};
}

LRESULT OnMoveOrSize(const SizeWindow& s, HWND window, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  GetWindowRect(window, &(app.*(s.rect)));
  return DefWindowProc(window, message, wParam, lParam);
}

void OnPaint(const SizeWindow& s, HWND window) {
  char paint[64];
  BeginPaint(window, paint);
  s.paint(window);
  EndPaint(window, paint);
}

void OnClose(const SizeWindow& s, HWND window) {
  DestroyWindow(window);
  CheckMenuItem(app.mainMenu, s.viewCommand, MF_BYCOMMAND | MF_UNCHECKED);
  app.*(s.handle) = 0;
}

void OnDestroy(const SizeWindow& s, HWND window) {
  // Restoring a minimised window brings back its normal rectangle, which
  // the move and size notifications record.
  ShowWindow(window, SW_RESTORE);
  const StoredPlace& place = StoredPlaceOf(s);
  const bool untouched = place.window == window && SameRect(place.opened, app.*(s.rect));
  SaveWindowPlacement(app.settingsFileName, kWindowSection, s.placementKey, untouched ? place.stored : app.*(s.rect));
  ShowWindow(window, SW_HIDE);
  // Destroyed with its owner at the end of a run: the handle names nothing
  // any more (the settings have recorded the window as open already).
  if (app.*(s.handle) == window) app.*(s.handle) = 0;
}

// The figures of the Page Size window that the layout could not honour are
// shown in red; everything else in the window's own colours, as in the
// other size windows (the image's colours could make them unreadable).
LRESULT OnPageSizeCtlColor(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(static_cast<DWORD>(lParam)) != CTLCOLOR_STATIC) return 0;
  HDC dc = static_cast<HDC>(wParam);
  int16_t id = GetDlgCtrlID(static_cast<HWND>(LOWORD(static_cast<DWORD>(lParam))));
  bool red = (id == IDC_PAGESIZE_SCALED && app.scaleNotApplied == 1) ||
             (id == IDC_PAGESIZE_CLIPPED && app.textClipped == 1);
  SetTextColor(dc, red ? app.RatingRed : GetSysColor(COLOR_WINDOWTEXT));
  // The face colour the windows are drawn in, as the main window's statics
  // have it.
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return app.staticBrush;
}

LRESULT SizeWindowProc(const SizeWindow& s, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(s, window); return 0;
    case WM_MOVE:
    case WM_SIZE: return OnMoveOrSize(s, window, message, wParam, lParam);
    case WM_PAINT: OnPaint(s, window); return 0;
    case WM_CLOSE: OnClose(s, window); return 0;
    case WM_DESTROY: OnDestroy(s, window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

LRESULT DISPLAYSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return SizeWindowProc(kDisplaySize, w, m, wp, lp);
}
LRESULT SOURCESIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return SizeWindowProc(kSourceSize, w, m, wp, lp);
}
LRESULT LOGICALSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return SizeWindowProc(kLogicalSize, w, m, wp, lp);
}
LRESULT SAVEDSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return SizeWindowProc(kSavedSize, w, m, wp, lp);
}
LRESULT PRINTEDSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return SizeWindowProc(kPrintedSize, w, m, wp, lp);
}
LRESULT PAGESIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CTLCOLOR) return OnPageSizeCtlColor(wp, lp);
  return SizeWindowProc(kPageSize, w, m, wp, lp);
}
