// Start-up and the main window: WinMain, StartInstance, the window classes,
// and MAINDLGBOXPROC with the dispatch of every command of the menu and the
// buttons. The commands that produce output live in output_commands.cpp; the
// others hand over to the subsystems that own their dialogs and data.
#include "app/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"
#include "app/output_commands.h"
#include "app/program_start.h"
#include "layout/font_choice.h"
#include "layout/recompute.h"
#include "layout/set_dlg_item_float.h"
#include "layout/size_windows.h"
#include "output/colors.h"
#include "output/image_formats.h"
#include "print/resolution_dialogs.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "text/file_dialogs.h"
#include "app/selection.h"
#include "text/source_text.h"

namespace {

constexpr UINT kTimerId = 1;
constexpr UINT kTimerMilliseconds = 1000;
constexpr UINT kClassStyle = CS_HREDRAW | CS_VREDRAW;
constexpr WORD kMsgSizeWindowFailed = 32;
constexpr HINSTANCE kNoInstance = 0;
constexpr HWND kNoOwner = 0;
constexpr const char* kMainMenuName = "9";  // menu resource 9

// WM_DRAWITEM's lParam points to the owner-drawn item's record.
const DRAWITEMSTRUCT* DrawItemOf(LPARAM lParam) {
  return reinterpret_cast<const DRAWITEMSTRUCT*>(static_cast<intptr_t>(lParam));
}

// ---- window classes ------------------------------------------------------------

struct SizeWindowClass {
  const char* name;
  WNDPROC procedure;
  const char* failureMessage;
};

// Registered after the main window's class, in this order.
const SizeWindowClass kSizeWindowClasses[] = {
    {"Printed_Size", PRINTEDSIZEDLGPROC, "Windows won't Register the Printed Size Window class."},
    {"Display_Size", DISPLAYSIZEDLGPROC, "Windows won't Register the Display Size Window class."},
    {"Saved_Size", SAVEDSIZEDLGPROC, "Windows won't Register the Saved Size Window class."},
    {"Logical_Size", LOGICALSIZEDLGPROC, "Windows won't Register the Logical Size Window class."},
    {"Source_Size", SOURCESIZEDLGPROC, "Windows won't Register the Source Size Window class."},
    {"Page_Size", PAGESIZEDLGPROC, "Windows won't Register the Page Size Window class."},
};

// ---- the size windows of the View menu ------------------------------------------

struct SizeWindowCommand {
  WORD command;
  HWND AppState::*member;
  const char* templateName;
  WORD failureTitle;
};

const SizeWindowCommand kSizeWindowCommands[] = {
    {CMD_PRINTEDSIZE, &AppState::printedSizeWindow, DLG_PRINTEDSIZE, 17},
    {CMD_DISPLAYSIZE, &AppState::displaySizeWindow, DLG_DISPLAYSIZE, 18},
    {CMD_SAVEDSIZE, &AppState::savedSizeWindow, DLG_SAVEDSIZE, 21},
    {CMD_LOGICALSIZE, &AppState::logicalSizeWindow, DLG_LOGICALSIZE, 19},
    {CMD_SOURCESIZE, &AppState::sourceSizeWindow, DLG_SOURCESIZE, 16},
    {CMD_PAGESIZE, &AppState::pageSizeWindow, DLG_PAGESIZE, 20},
};

// The order in which the windows open at the last exit are opened again.
const WORD kReopenOrder[] = {CMD_PRINTEDSIZE, CMD_SAVEDSIZE,   CMD_DISPLAYSIZE,
                             CMD_LOGICALSIZE, CMD_SOURCESIZE, CMD_PAGESIZE};

const SizeWindowCommand* SizeWindowOf(WORD command) {
  for (const SizeWindowCommand& row : kSizeWindowCommands) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

// ---- small helpers ---------------------------------------------------------------

void Recompute(HWND window, int16_t reason) {
  RecomputeLayout(window, reason, app.sourceText, app.layoutResult);
}

HCURSOR ShowWaitCursor() { return SetCursor(LoadCursor(kNoInstance, IDC_WAIT)); }

HWND LineList(HWND window) { return GetDlgItem(window, IDC_LINELIST); }

// The list shows the text in the image's colours, except where they are one
// colour (Monochrome makes white of any colour but black): then it shows it
// in the window's own colours, so it stays readable; the Quality indicator
// says why the image would be blank.
bool ListInImageColours() { return app.txtColor != app.bkgColor; }
COLORREF ListBackground() { return ListInImageColours() ? app.bkgColor : GetSysColor(COLOR_WINDOW); }
COLORREF ListText() { return ListInImageColours() ? app.txtColor : GetSysColor(COLOR_WINDOWTEXT); }

// No rectangle stored (all zero), or one edited into no width or height.
bool HasNoArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void MoveToRect(HWND window, const RECT& r) {
  MoveWindow(window, r.left, r.top, static_cast<int16_t>(r.right - r.left),
             static_cast<int16_t>(r.bottom - r.top), TRUE);
}

// Refuses a second text while one is loaded (message 6); true when a load
// may go on.
bool MayLoadText(HWND window) {
  return CheckAndReport(app.sourceText.lineCount == 0, window, 6, TITLE_HASFILE, MB_ICONSTOP);
}

// The title names the loaded text ("Scribeplot - notes.txt"), the program
// alone while none is.
void ShowTextInTitle(HWND window) {
  std::string title = "Scribeplot";
  if (app.sourceText.lineCount > 0 && app.fileName[0] != 0) {
    const char* name = std::strrchr(app.fileName, '/');
    title += " - ";
    title += name ? name + 1 : app.fileName;
  }
  SetWindowText(window, title.c_str());
}

// Shared by Open and a drop: the load itself, its report and the
// measurement, with the list frozen and the wait cursor shown.
template <typename Load>
void LoadIntoList(HWND window, Load load) {
  HCURSOR previous = ShowWaitCursor();
  HWND list = LineList(window);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  app.lastResult = load();
  ReportResult(app.lastResult, window);
  MeasureLineList(app.sourceText);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  ShowTextInTitle(window);
  SetCursor(previous);
}

// ---- growing with the window -----------------------------------------------------

// The controls as the template placed them, in pixels, and the client size
// the template gives at that scale; taken once per main window, before any
// control has moved.
struct TemplateLayout {
  HWND window = 0;
  int16_t clientWidth = 0, clientHeight = 0;
  RECT list = {};
  std::vector<std::pair<HWND, RECT>> controls;
  HWND face = 0;                   // the status line's face name: it takes the room the window gains
  std::vector<HWND> rightOfFace;  // the status line's indicators and free memory: at the right edge
};
TemplateLayout gLayout;

RECT ChildRect(HWND window, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(window, &a);
  ScreenToClient(window, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// The status line under the list: the list font's size and face on the
// left; the Size and Quality indicators, then the free memory, on the
// right, as the template has them at its right end. The indicators move
// up to the free memory (the template's gap between them kept), and the
// face takes all the room left between, so that its whole name shows
// unless the window is too narrow for it (then it is cut with an ellipsis,
// the whole name as its tooltip).
void PackStatusLine(HWND window, TemplateLayout& layout) {
  RECT* face = nullptr;
  RECT* freeMemory = nullptr;
  for (auto& [child, r] : layout.controls) {
    if (child == GetDlgItem(window, IDC_FONTFACE)) face = &r;
    if (child == GetDlgItem(window, IDC_FREEMEMORY)) freeMemory = &r;
  }
  if (!face || !freeMemory) return;
  const int rowHeight = face->bottom - face->top;
  auto inRow = [&](const RECT& r) { return std::abs(r.top - face->top) <= rowHeight / 2 + 1; };
  // The label before the free memory ("Free:") ends where the figure starts.
  RECT* freeLabel = nullptr;
  for (auto& [child, r] : layout.controls)
    if (&r != freeMemory && inRow(r) && std::abs(r.right - freeMemory->left) <= 1) freeLabel = &r;
  if (!freeLabel) return;
  int groupLeft = freeLabel->left, groupRight = face->right;
  std::vector<std::pair<HWND, RECT*>> group;
  for (auto& [child, r] : layout.controls) {
    if (&r == face || &r == freeLabel || &r == freeMemory || !inRow(r)) continue;
    if (r.left < face->right || r.right > freeLabel->left) continue;
    group.emplace_back(child, &r);
    groupLeft = std::min<int>(groupLeft, r.left);
    groupRight = std::max<int>(groupRight, r.right);
  }
  if (group.empty()) return;
  const int gap = std::max(0, groupLeft - face->right);
  const int shift = std::max(0, freeLabel->left - gap - groupRight);
  layout.face = GetDlgItem(window, IDC_FONTFACE);
  for (auto& [child, r] : group) {
    r->left = static_cast<int16_t>(r->left + shift);
    r->right = static_cast<int16_t>(r->right + shift);
    layout.rightOfFace.push_back(child);
  }
  face->right = static_cast<int16_t>(groupLeft + shift - gap);
  for (auto& [child, r] : layout.controls)
    if (&r == freeLabel || &r == freeMemory) layout.rightOfFace.push_back(child);
}

bool TakeTemplateLayout(HWND window) {
  if (gLayout.window == window) return true;
  HWND list = LineList(window);
  const DlgItemTemplate* listItem = nullptr;
  for (int16_t i = 0; i < kMainDialog.itemCount; ++i)
    if (kMainDialog.items[i].id == IDC_LINELIST) listItem = &kMainDialog.items[i];
  if (!list || !listItem) return false;
  TemplateLayout layout;
  layout.window = window;
  layout.list = ChildRect(window, list);
  const double sx = (layout.list.right - layout.list.left) / static_cast<double>(listItem->cx);
  const double sy = (layout.list.bottom - layout.list.top) / static_cast<double>(listItem->cy);
  if (sx <= 0 || sy <= 0) return false;
  layout.clientWidth = static_cast<int16_t>(std::lround(kMainDialog.cx * sx));
  layout.clientHeight = static_cast<int16_t>(std::lround(kMainDialog.cy * sy));
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (child != list) layout.controls.emplace_back(child, ChildRect(window, child));
  PackStatusLine(window, layout);
  gLayout = std::move(layout);
  return true;
}

// A main window larger than its template gives the line list the room it
// gained, across and down: the name above the list widens with it, the
// controls under it move down by the height gained, each keeping its place
// across but for the status line's, whose face name widens and whose
// indicators and free memory stay at the right edge. (The window is never
// smaller than its template, but on a screen too small for it: then the
// list gives up the room, and the buttons under it close up across.)
void GrowWithWindow(HWND window) {
  if (IsIconic(window) || !TakeTemplateLayout(window)) return;
  RECT client;
  GetClientRect(window, &client);
  // Smaller than its template only where the screen is: the list then
  // gives up the room, and the controls under it move up.
  const int gainX = client.right - client.left - gLayout.clientWidth;
  const int gainY = client.bottom - client.top - gLayout.clientHeight;
  const RECT& l = gLayout.list;
  MoveWindow(LineList(window), l.left, l.top, static_cast<int16_t>(l.right - l.left + gainX),
             static_cast<int16_t>(l.bottom - l.top + gainY), TRUE);
  for (const auto& [child, r] : gLayout.controls) {
    if (!IsWindow(child)) continue;
    const bool above = r.bottom <= l.top;
    const bool widens = above || child == gLayout.face;
    const bool atRight = std::find(gLayout.rightOfFace.begin(), gLayout.rightOfFace.end(), child) !=
                         gLayout.rightOfFace.end();
    int16_t left = static_cast<int16_t>(r.left + (atRight ? gainX : 0));
    int16_t width = static_cast<int16_t>(r.right - r.left + (widens ? gainX : 0));
    if (gainX < 0 && !widens && !atRight && r.top >= l.bottom) {
      // Narrower than the template: the buttons under the list (and their
      // frame) close up in proportion, so that the last stays inside.
      const double scale = static_cast<double>(gLayout.clientWidth + gainX) / gLayout.clientWidth;
      left = static_cast<int16_t>(std::lround(r.left * scale));
      width = static_cast<int16_t>(std::lround(r.right * scale) - left);
    }
    const int16_t top = static_cast<int16_t>(r.top + (above ? 0 : gainY));
    MoveWindow(child, left, top, width, static_cast<int16_t>(r.bottom - r.top), TRUE);
  }
}

// ---- messages --------------------------------------------------------------------

// The template's place moved, where it must, just enough that the whole
// window lies on the screen's work area (a high scale factor on a small
// screen puts its lower edge below the screen's).
void KeepOnWorkArea(RECT& r) {
  MONITORINFO info;
  if (!GetMonitorInfo(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &info)) return;
  const RECT& work = info.rcWork;
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int left = std::max<int>(work.left, std::min<int>(r.left, work.right - width));
  const int top = std::max<int>(work.top, std::min<int>(r.top, work.bottom - height));
  r = RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + width),
           static_cast<int16_t>(top + height)};
}

void OnCreate(HWND window) {
  app.mainWindow = window;
  GetWindowRect(window, &app.templateRect);
  KeepOnWorkArea(app.templateRect);
  DragAcceptFiles(window, TRUE);
  LoadSettings(app.settingsFileName);
  // With no usable rectangle stored the window keeps the place and size its
  // template gave it, rather than shrinking to nothing where no control fits.
  if (HasNoArea(app.mainWindowRect)) app.mainWindowRect = app.templateRect;
  MoveToRect(window, app.mainWindowRect);

  SetRatingColors();
  app.staticBrush = CreateSolidBrush(app.RatingOff);
  app.listBrush = CreateSolidBrush(ListBackground());
  app.mainMenu = GetMenu(window);

  HDC dc = GetDC(window);
  ReadScreenFigures(dc);
  app.xDisplayRes = DisplayResolutionOf(app.xScreenPixels, app.HorzSize);
  app.yDisplayRes = DisplayResolutionOf(app.yScreenPixels, app.VertSize);
  ReleaseDC(window, dc);

  SetupFileDialog(window, app.saveDialog, kSaveFilters, kSaveDefaultExtension);
  SetupFileDialog(window, app.openDialog, kOpenFilters, "txt");

  // The settings left a non-zero mark in the member of every size window
  // that was open at the last exit: ask for it again, to be opened once the
  // message loop runs (after the first layout).
  for (WORD command : kReopenOrder) {
    HWND& member = app.*(SizeWindowOf(command)->member);
    if (member != 0) {
      member = 0;
      PostMessage(window, WM_COMMAND, command, 0);
    }
  }
}

void OnDestroy(HWND window) {
  gLayout = TemplateLayout();
  KillTimer(window, kTimerId);
  if (app.helpActive) WinHelp(window, app.helpFileName, HELP_QUIT, 0);
  DragAcceptFiles(window, FALSE);
  HFONT font = static_cast<HFONT>(SendMessage(LineList(window), WM_GETFONT, 0, 0));
  if (font) DeleteObject(font);
  app.listFontHandle = 0;
  DeleteObject(app.listBrush);
  DeleteObject(app.staticBrush);
  app.listBrush = 0;
  app.staticBrush = 0;
  PostQuitMessage(0);
}

// True (and nothing shown) when no text is loaded; otherwise message 5.
bool MayEnd(HWND window) {
  return CheckAndReport(app.sourceText.lineCount == 0, window, 5, TITLE_HASFILE, MB_ICONSTOP);
}

// The session may end when no text is loaded; what the run changed is then
// kept, as Exit keeps it (the program is ended with the session, without
// a close of its own).
LRESULT OnQueryEndSession(HWND window) {
  if (!MayEnd(window)) return 0;
  SaveSettings(app.settingsFileName);
  return 1;
}

void OnClose(HWND window) {
  if (!MayEnd(window)) return;
  // A save that fails is told once, with the file and the reason; the
  // program still ends.
  app.settingsSaveError = SaveSettings(app.settingsFileName);
  CheckAndReport(app.settingsSaveError == 0, window, MSG_SETTINGSNOTSAVED, TITLE_SETTINGSNOTSAVED,
                 MB_ICONEXCLAMATION);
  DestroyWindow(window);
}

LRESULT OnCtlColor(HDC dc, WORD kind) {
  switch (kind) {
    case CTLCOLOR_LISTBOX:
      SetBkColor(dc, ListBackground());
      SetTextColor(dc, ListText());
      return app.listBrush;
    case CTLCOLOR_STATIC:
      SetBkColor(dc, app.RatingOff);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return app.staticBrush;
    default:
      return 0;
  }
}

void OnDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON) return;
  if (item.CtlID != IDC_SIZEINDICATOR && item.CtlID != IDC_QUALITYINDICATOR) return;
  COLORREF color = item.CtlID == IDC_SIZEINDICATOR ? app.sizeColor : app.qualityColor;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(item.hDC, &item.rcItem, brush);
  FrameRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DeleteObject(brush);
}

void OnTimer(HWND window, WPARAM id) {
  if (id != kTimerId) return;
  // Kilobytes asked directly: a byte count in 32 bits stops at 4 GB.
  float kilobytes = static_cast<float>(GetFreeKilobytes());
  if (kilobytes == app.freeSpaceShown) return;
  char text[20];
  FormatFreeMemory(text, kilobytes);
  SetDlgItemText(window, IDC_FREEMEMORY, text);
  app.freeSpaceShown = kilobytes;
}

LRESULT OnSysCommand(HWND window, WPARAM command, LPARAM lParam) {
  if ((command & 0xFFF0) == SC_MAXIMIZE) {
    // The window never maximises: it goes back to its template's place.
    ShowWindow(window, SW_RESTORE);
    MoveToRect(window, app.templateRect);
    return 0;
  }
  GetWindowRect(window, &app.mainWindowRect);
  return DefWindowProc(window, WM_SYSCOMMAND, command, lParam);
}

void OnDropFiles(HWND window, HDROP drop) {
  if (MayLoadText(window)) {
    LoadIntoList(window, [drop] { return LoadDroppedFile(drop, app.sourceText); });
  }
  DragFinish(drop);
  Recompute(window, REASON_NEWTEXT);
}

// ---- commands --------------------------------------------------------------------

void OnLineList(HWND window, LPARAM lParam) { OnLineListNotify(window, HIWORD(lParam)); }

void OnHelp(HWND window, LPARAM) {
  if (app.helpActive) return;
  app.helpActive = 1;
  WinHelp(window, app.helpFileName, HELP_INDEX, 0);
  app.helpActive = 0;
}

void OnSaveCommand(HWND window, LPARAM) { OnSave(window); }
void OnCopyCommand(HWND window, LPARAM lParam) { OnCopy(window, lParam); }
void OnPrintCommand(HWND window, LPARAM) { OnPrint(window); }
void OnPreviewCommand(HWND window, LPARAM) { OnPreview(window); }

void OnClear(HWND window, LPARAM) {
  SourceText& text = app.sourceText;
  HWND list = text.listBox;
  text = SourceText();
  text.listBox = list;
  // The toggle starts over, and so does the caption that shows it.
  text.selectAll = 0;
  SetDlgItemText(window, IDC_SELECTALL, "Select All");
  app.saveTextWidth = 0.0f;
  app.fontScale = 1.0f;
  app.fileName[0] = 0;
  ResetLineList(text);
  ShowTextInTitle(window);
  Recompute(window, REASON_CLEARED);
}

void OnAbout(HWND window, LPARAM) { CheckAndReport(0, window, 3, TITLE_ABOUT, MB_ICONINFORMATION); }

void OnSizeWindow(HWND window, WORD command) {
  const SizeWindowCommand& row = *SizeWindowOf(command);
  HWND& member = app.*(row.member);
  if (member != 0) {
    // The size window destroys itself, unchecks its item and clears member.
    PostMessage(member, WM_CLOSE, 0, 0);
    return;
  }
  member = CreateDialog(app.instance, row.templateName, window, nullptr);
  if (CheckAndReport(member != 0, window, kMsgSizeWindowFailed, row.failureTitle,
                     MB_ICONEXCLAMATION)) {
    CheckMenuItem(app.mainMenu, command, MF_CHECKED);
  }
}

void OnSavedSize(HWND window, LPARAM) { OnSizeWindow(window, CMD_SAVEDSIZE); }
void OnPageSize(HWND window, LPARAM) { OnSizeWindow(window, CMD_PAGESIZE); }
void OnPrintedSize(HWND window, LPARAM) { OnSizeWindow(window, CMD_PRINTEDSIZE); }
void OnDisplaySize(HWND window, LPARAM) { OnSizeWindow(window, CMD_DISPLAYSIZE); }
void OnLogicalSize(HWND window, LPARAM) { OnSizeWindow(window, CMD_LOGICALSIZE); }
void OnSourceSize(HWND window, LPARAM) { OnSizeWindow(window, CMD_SOURCESIZE); }

void OnFonts(HWND window, LPARAM) {
  ChooseListFont(window, IDC_LINELIST, app.listFont);
  HCURSOR previous = ShowWaitCursor();
  MeasureLineList(app.sourceText);
  SetCursor(previous);
  Recompute(window, REASON_SELECTION);
}

void OnColors(HWND window, LPARAM) {
  ShowColorDialog(window);
  DeleteObject(app.listBrush);
  app.listBrush = CreateSolidBrush(ListBackground());
  InvalidateRect(LineList(window), nullptr, TRUE);
  Recompute(window, REASON_NEWTEXT);
}

void OnOpen(HWND window, LPARAM) {
  if (!MayLoadText(window)) return;
  LoadIntoList(window, [window] { return OpenTextFile(window, app.sourceText); });
  Recompute(window, REASON_NEWTEXT);
}

void OnExit(HWND window, LPARAM) { PostMessage(window, WM_CLOSE, 0, 0); }

void OnSelectAllCommand(HWND window, LPARAM) { OnSelectAll(window); }

// Each indicator explains itself: by its own message when it is red
// because the image cannot be made, else by the rating message.
void OnSizeIndicator(HWND window, LPARAM) {
  WORD message = static_cast<WORD>(app.sizeProblemMessage ? app.sizeProblemMessage : app.ratingMessage);
  CheckAndReport(0, window, message, STR_PROGRAM, MB_ICONINFORMATION);
}

void OnQualityIndicator(HWND window, LPARAM) {
  WORD message =
      static_cast<WORD>(app.qualityProblemMessage ? app.qualityProblemMessage : app.ratingMessage);
  CheckAndReport(0, window, message, STR_PROGRAM, MB_ICONINFORMATION);
}

void OnSaveResolution(HWND window, LPARAM) {
  ShowSaveResDialog(window);
  Recompute(window, REASON_SAVERES);
}

void OnPrintResolution(HWND window, LPARAM) {
  ShowPrintResDialog(window);
  if (app.SaveResChoice == IDC_SAVERES_PRINT) {
    app.xSaveRes = app.xPrintRes;
    app.ySaveRes = app.yPrintRes;
    Recompute(window, REASON_SAVERES);
  }
  if (app.printedSizeWindow) InvalidateRect(app.printedSizeWindow, nullptr, FALSE);
}

void OnPageSetup(HWND window, LPARAM) {
  DialogBox(app.instance, DLG_PAGESETUP, window, SIZEDLGPROC);
  Recompute(window, REASON_PAGESETUP);
}

void OnCalibrate(HWND window, LPARAM) {
  DialogBox(app.instance, DLG_CALIBRATE, window, ACTSIZEDLGPROC);
  if (app.SaveResChoice == IDC_SAVERES_DISPLAY) {
    app.xSaveRes = app.xDisplayRes;
    app.ySaveRes = app.yDisplayRes;
    Recompute(window, REASON_SAVERES);
  }
  if (app.displaySizeWindow) InvalidateRect(app.displaySizeWindow, nullptr, FALSE);
}

struct CommandEntry {
  WORD id;
  void (*handler)(HWND window, LPARAM lParam);
};

// Menu items and buttons that do the same share an id. An id without a row
// does nothing.
const CommandEntry kCommands[] = {
    {CMD_LINELIST, OnLineList},
    {CMD_HELP, OnHelp},
    {CMD_SIZELABEL, OnSizeIndicator},
    {CMD_QUALITYLABEL, OnQualityIndicator},
    {CMD_SAVE, OnSaveCommand},
    {CMD_CLEAR, OnClear},
    {CMD_ABOUT, OnAbout},
    {CMD_SAVEDSIZE, OnSavedSize},
    {CMD_PAGESIZE, OnPageSize},
    {CMD_PRINTEDSIZE, OnPrintedSize},
    {CMD_DISPLAYSIZE, OnDisplaySize},
    {CMD_FONTS, OnFonts},
    {CMD_COLORS, OnColors},
    {CMD_COPY, OnCopyCommand},
    {CMD_PRINT, OnPrintCommand},
    {CMD_OPEN, OnOpen},
    {CMD_EXIT, OnExit},
    {CMD_PREVIEW, OnPreviewCommand},
    {CMD_SELECTALL, OnSelectAllCommand},
    {CMD_LOGICALSIZE, OnLogicalSize},
    {CMD_SOURCESIZE, OnSourceSize},
    {CMD_SIZEINDICATOR, OnSizeIndicator},
    {CMD_QUALITYINDICATOR, OnQualityIndicator},
    {CMD_SAVERES, OnSaveResolution},
    {CMD_PAGESETUP, OnPageSetup},
    {CMD_PRINTRES, OnPrintResolution},
    {CMD_CALIBRATE, OnCalibrate},
};

void OnCommand(HWND window, WPARAM id, LPARAM lParam) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.id == id) {
      entry.handler(window, lParam);
      return;
    }
  }
}

}  // namespace

// ---- start-up ----------------------------------------------------------------------

void RegisterWindowClasses(HINSTANCE instance) {
  WNDCLASS mainClass;
  mainClass.style = kClassStyle;
  mainClass.lpfnWndProc = MAINDLGBOXPROC;
  mainClass.cbClsExtra = 0;
  mainClass.cbWndExtra = DLGWINDOWEXTRA;
  mainClass.hInstance = instance;
  mainClass.hIcon = LoadIcon(instance, STR_PROGRAM);
  mainClass.hCursor = LoadCursor(kNoInstance, IDC_ARROW);
  mainClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  mainClass.lpszMenuName = kMainMenuName;
  mainClass.lpszClassName = app.programName;
  RegisterClass(&mainClass);  // a failure shows as the main window's failure

  for (const SizeWindowClass& row : kSizeWindowClasses) {
    WNDCLASS size;
    size.style = kClassStyle;
    size.lpfnWndProc = row.procedure;
    size.cbClsExtra = 0;
    size.cbWndExtra = DLGWINDOWEXTRA;
    size.hInstance = instance;
    size.hIcon = LoadIcon(kNoInstance, IDI_ASTERISK);
    size.hCursor = LoadCursor(kNoInstance, IDC_ARROW);
    size.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    size.lpszMenuName = nullptr;
    size.lpszClassName = row.name;
    if (!RegisterClass(&size)) MessageBox(kNoOwner, row.failureMessage, app.programName, MB_ICONSTOP);
  }
}

void ReadScreenFigures(HDC dc) {
  app.xLogicalRes = static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSX));
  app.yLogicalRes = static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSY));
  app.xScreenPixels = static_cast<uint16_t>(GetDeviceCaps(dc, HORZRES));
  app.yScreenPixels = static_cast<uint16_t>(GetDeviceCaps(dc, VERTRES));
}

void CreateStartingListFont() {
  // The font the settings file gave (LoadSettings), else the first run's.
  LOGFONT& font = app.listFont;
  if (font.lfFaceName[0] == 0) {
    font = LOGFONT();
    font.lfHeight = kStartingListFontHeight;
    font.lfPitchAndFamily = FIXED_PITCH;
    lstrcpy(font.lfFaceName, kStartingListFontFace);
  }
  app.listFontHandle = CreateFontIndirect(&font);
}

HWND StartInstance(HINSTANCE instance, HINSTANCE previousInstance) {
  LoadProgramStrings(instance);

  if (previousInstance) {
    MessageBox(kNoOwner, "Only one copy may run at a time.", app.programName, MB_ICONSTOP);
    return 0;
  }
  if (!(GetWinFlags() & WF_ENHANCED)) {
    MessageBox(kNoOwner, "This program requires 386-Enhanced Mode.", app.programName, MB_ICONSTOP);
    return 0;
  }
  RegisterWindowClasses(instance);

  HWND window = CreateDialog(instance, app.programName, 0, nullptr);
  if (!window) {
    MessageBox(kNoOwner, "Windows won't create the Main Window.", app.programName, MB_ICONSTOP);
    return 0;
  }
  app.mainWindow = window;
  GrowWithWindow(window);  // a stored rectangle larger than the template

  if (!SetTimer(window, kTimerId, kTimerMilliseconds, nullptr)) {
    MessageBox(window, "Can't start: too many active timers.", app.programName,
               MB_ICONEXCLAMATION);
    DestroyWindow(window);  // its WM_DESTROY runs; the settings stay as they were
    app.mainWindow = 0;
    return 0;
  }

  CreateStartingListFont();
  SendMessage(GetDlgItem(window, IDC_LINELIST), WM_SETFONT, app.listFontHandle, 0);
  return window;
}

HWND StartProgram(HINSTANCE instance, HINSTANCE previousInstance) {
  app.instance = instance;
  HWND window = StartInstance(instance, previousInstance);
  if (!window) return 0;

  app.sourceText.listBox = GetDlgItem(window, IDC_LINELIST);
  ResetLineList(app.sourceText);
  MeasureLineList(app.sourceText);
  Recompute(window, REASON_NEWTEXT);
  return window;
}

int16_t WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char*, int16_t) {
  if (!StartProgram(instance, previousInstance)) return 0;

  // Only the main window gets the dialog keyboard interface.
  MSG message;
  while (GetMessage(&message, 0, 0, 0)) {
    if (app.mainWindow && IsWindow(app.mainWindow) && IsDialogMessage(app.mainWindow, &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return static_cast<int16_t>(message.wParam);
}

void FormatFreeMemory(char (&text)[20], float kilobytes) {
  if (kilobytes < 1.0e7f) {
    FormatDlgFloat(text, "%7.0f k", &kilobytes);
    return;
  }
  float megabytes = kilobytes / 1024.0f;
  FormatDlgFloat(text, "%7.0f M", &megabytes);
}

void SetRatingColors() {
  app.RatingRed = 0x000000C0;
  app.RatingYellow = 0x0000E0E0;
  app.RatingDarkGreen = 0x0000B000;
  app.RatingGreen = 0x0000E000;
  app.RatingOff = GetSysColor(COLOR_BTNFACE);
  app.sizeColor = app.RatingOff;
  app.qualityColor = app.RatingOff;
}

LRESULT MAINDLGBOXPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_CLOSE: OnClose(window); return 0;
    case WM_QUERYENDSESSION: return OnQueryEndSession(window);
    case WM_CTLCOLOR: return OnCtlColor(static_cast<HDC>(wParam), HIWORD(lParam));
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = DrawItemOf(lParam);
      if (item) OnDrawItem(*item);
      return 0;
    }
    case WM_TIMER: OnTimer(window, wParam); return 0;
    case WM_SYSCOMMAND: return OnSysCommand(window, wParam, lParam);
    case WM_SIZE: GrowWithWindow(window); [[fallthrough]];
    case WM_MOVE:
      GetWindowRect(window, &app.mainWindowRect);
      return DefWindowProc(window, message, wParam, lParam);
    case WM_DROPFILES: OnDropFiles(window, static_cast<HDROP>(wParam)); return 0;
    case WM_COMMAND: OnCommand(window, wParam, lParam); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
