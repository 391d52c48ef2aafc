// Types, records and constants of the platform layer.
//
// The program is written against the shapes of the old 16-bit windowing API.
// This header declares our own versions of those shapes: integer widths as
// the program's model has them, handles as small 16-bit numbers kept in
// tables inside the platform layer, and the constants the program uses.
// Numbers that belong to a file format, a clipboard format or the program's
// own ids have their traditional values; the rest are simply ours.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- integer types ---------------------------------------------------------
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using BOOL = int16_t;
using LONG = int32_t;
using WPARAM = uint16_t;
// Pointer-wide, so that messages can carry a pointer (text, buffers, the
// owner-draw record) as the old API did; the low and high words keep their
// meaning for every numeric lParam.
using LPARAM = intptr_t;
using LRESULT = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// ---- handles ----------------------------------------------------------------
// Every handle is a 16-bit number; 0 is "none". Each kind has its own table
// inside the platform layer, so a handle of one kind never names an object of
// another kind by accident.
using HANDLE = uint16_t;
using HWND = uint16_t;
using HINSTANCE = uint16_t;
using HGLOBAL = uint16_t;
using HDC = uint16_t;
using HFONT = uint16_t;
using HBITMAP = uint16_t;
using HBRUSH = uint16_t;
using HRGN = uint16_t;
using HGDIOBJ = uint16_t;
using HMENU = uint16_t;
using HMONITOR = uint16_t;  // 1 + the monitor's index, the primary first
using HCURSOR = uint16_t;
using HICON = uint16_t;
using HDROP = uint16_t;
using HFILE = int16_t;
constexpr HFILE HFILE_ERROR = -1;

// ---- helpers of the old API --------------------------------------------------
constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
  return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// ---- records -----------------------------------------------------------------
struct RECT {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
};
struct POINT {
  int16_t x = 0, y = 0;
};

// A 32-bit extent (GetTextExtentPoint32).
struct SIZE {
  LONG cx = 0, cy = 0;
};

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

constexpr int LF_FACESIZE = 32;
// 50 bytes in the old layout; GetObject on a font copies this whole record.
struct LOGFONT {
  int16_t lfHeight = 0;
  int16_t lfWidth = 0;
  int16_t lfEscapement = 0;
  int16_t lfOrientation = 0;
  int16_t lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC {
  int16_t tmHeight = 0;
  int16_t tmAscent = 0;
  int16_t tmDescent = 0;
  int16_t tmInternalLeading = 0;
  int16_t tmExternalLeading = 0;
  int16_t tmAveCharWidth = 0;
  int16_t tmMaxCharWidth = 0;
  int16_t tmWeight = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmFirstChar = 0;
  BYTE tmLastChar = 0;
  BYTE tmDefaultChar = 0;
  BYTE tmBreakChar = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
  int16_t tmOverhang = 0;
  int16_t tmDigitizedAspectX = 0;
  int16_t tmDigitizedAspectY = 0;
};

// GetObject on a bitmap fills this record.
struct BITMAP {
  int16_t bmType = 0;
  int16_t bmWidth = 0;
  int16_t bmHeight = 0;
  int16_t bmWidthBytes = 0;  // row length in bytes, always even
  BYTE bmPlanes = 0;
  BYTE bmBitsPixel = 0;
  void* bmBits = nullptr;
};

struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = 0;
  HDC hDC = 0;
  RECT rcItem;
  DWORD itemData = 0;
};

// Window procedures: the program's class procedures and dialog procedures.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int16_t cbClsExtra = 0;
  int16_t cbWndExtra = 0;
  HINSTANCE hInstance = 0;
  HICON hIcon = 0;
  HCURSOR hCursor = 0;
  HBRUSH hbrBackground = 0;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

// ---- dialog templates (held as data in resources/) ----------------------------
// One control of a template. Positions and sizes are in dialog units.
struct DlgItemTemplate {
  int16_t id;
  const char* className;  // "button", "static", "edit", "listbox", "combobox"
  uint32_t style;
  const char* text;
  int16_t x, y, cx, cy;
};

struct DlgTemplate {
  const char* name;     // looked up by name (e.g. "Scribeplot", "SAVEDSIZEDLG") ...
  int16_t numericId;    // ... or by number (2, 4, 6, 8); 0 when named only
  uint32_t style;
  int16_t x, y, cx, cy;
  const char* menu;       // menu resource name or nullptr (class menu applies)
  const char* className;  // window class for class-procedure dialogs, or nullptr
  const char* caption;
  const char* fontName;
  int16_t pointSize;
  const DlgItemTemplate* items;
  int16_t itemCount;
};

// Menus as data: a tree of items. A popup has children and id 0; a separator
// has text nullptr.
struct MenuItemTemplate {
  const char* text;  // nullptr for a separator
  UINT id;
  const MenuItemTemplate* children;  // non-null for a popup
  int16_t childCount;
};
struct MenuTemplate {
  int16_t id;
  const MenuItemTemplate* items;
  int16_t itemCount;
};

// ---- printers ---------------------------------------------------------------------
// A printer's device mode. Its fields are the old layout's; the platform's
// printer drivers fill what the program reads (the name, the fields mask,
// the default resolution).
constexpr int CCHDEVICENAME = 32;
struct DEVMODE {
  char dmDeviceName[CCHDEVICENAME] = {};
  UINT dmSpecVersion = 0x0300;
  UINT dmDriverVersion = 0;
  UINT dmSize = 0;
  UINT dmDriverExtra = 0;
  DWORD dmFields = 0;
  int16_t dmOrientation = 0;
  int16_t dmPaperSize = 0;
  int16_t dmPaperLength = 0;
  int16_t dmPaperWidth = 0;
  int16_t dmScale = 0;
  int16_t dmCopies = 0;
  int16_t dmDefaultSource = 0;
  int16_t dmPrintQuality = 0;  // x resolution in dpi, or a quality class when negative
  int16_t dmColor = 0;
  int16_t dmDuplex = 0;
  int16_t dmYResolution = 0;
  int16_t dmTTOption = 0;
};

// A procedure of a loaded module (GetProcAddress); cast to its own type.
using FARPROC = void (*)();
// The exports of a printer driver, asked for by ordinal.
using DEVICECAPABILITIESPROC = DWORD (*)(const char* device, const char* port, WORD index,
                                         char* output, const DEVMODE* mode);
using EXTDEVICEMODEPROC = int16_t (*)(HWND owner, HINSTANCE driver, DEVMODE* output,
                                      const char* device, const char* port, const DEVMODE* input,
                                      const char* profile, WORD mode);
// An ordinal in place of a procedure name (GetProcAddress).
inline const char* MAKEINTRESOURCE(WORD ordinal) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(ordinal));
}
constexpr WORD ORD_EXTDEVICEMODE = 90;
constexpr WORD ORD_DEVICECAPABILITIES = 91;

// ---- common dialog records ------------------------------------------------------
// Paths are not limited to 80 characters: the buffers the program hands over
// hold any path the system accepts.
constexpr int PATH_BUFFER = 4096;

struct OPENFILENAME {
  DWORD lStructSize = 0;
  HWND hwndOwner = 0;
  HINSTANCE hInstance = 0;
  const char* lpstrFilter = nullptr;  // pairs of 0-terminated strings, then an empty one
  char* lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;
  char* lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  char* lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  DWORD Flags = 0;
  UINT nFileOffset = 0;
  UINT nFileExtension = 0;
  const char* lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  const char* lpTemplateName = nullptr;
};

struct CHOOSEFONT {
  DWORD lStructSize = 0;
  HWND hwndOwner = 0;
  HDC hDC = 0;
  LOGFONT* lpLogFont = nullptr;
  int16_t iPointSize = 0;
  DWORD Flags = 0;
  COLORREF rgbColors = 0;
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  const char* lpTemplateName = nullptr;
  HINSTANCE hInstance = 0;
  char* lpszStyle = nullptr;
  UINT nFontType = 0;
  int16_t nSizeMin = 0;
  int16_t nSizeMax = 0;
};

struct CHOOSECOLOR {
  DWORD lStructSize = 0;
  HWND hwndOwner = 0;
  HWND hInstance = 0;
  COLORREF rgbResult = 0;
  COLORREF* lpCustColors = nullptr;
  DWORD Flags = 0;
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  const char* lpTemplateName = nullptr;
};

// ---- printing -------------------------------------------------------------------------
// The abort procedure the printing calls run while they work (SetAbortProc);
// FALSE asks for the job to stop.
using ABORTPROC = BOOL (*)(HDC, int16_t);

// Offsets of the driver, device and port names in the block that follows.
struct DEVNAMES {
  WORD wDriverOffset = 0;
  WORD wDeviceOffset = 0;
  WORD wOutputOffset = 0;
  WORD wDefault = 0;
};

// 52 bytes in the old layout.
struct PRINTDLG {
  DWORD lStructSize = 0;
  HWND hwndOwner = 0;
  HGLOBAL hDevMode = 0;   // a DEVMODE block, the caller frees it
  HGLOBAL hDevNames = 0;  // a DEVNAMES block, the caller frees it
  HDC hDC = 0;            // with PD_RETURNDC: the printer's context, the caller deletes it
  DWORD Flags = 0;
  UINT nFromPage = 0;
  UINT nToPage = 0;
  UINT nMinPage = 0;
  UINT nMaxPage = 0;
  UINT nCopies = 0;
  HINSTANCE hInstance = 0;
  LPARAM lCustData = 0;
  void* lpfnPrintHook = nullptr;
  void* lpfnSetupHook = nullptr;
  const char* lpPrintTemplateName = nullptr;
  const char* lpSetupTemplateName = nullptr;
  HGLOBAL hPrintTemplate = 0;
  HGLOBAL hSetupTemplate = 0;
};

struct DOCINFO {
  int16_t cbSize = 0;
  const char* lpszDocName = nullptr;  // the job's title in the print queue
  const char* lpszOutput = nullptr;   // nullptr: to the printer
};

constexpr DWORD PD_RETURNDC = 0x00000100u;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000u;

// Failure codes of StartPage, EndPage and the other document calls.
constexpr int16_t SP_ERROR = -1;
constexpr int16_t SP_APPABORT = -2;
constexpr int16_t SP_USERABORT = -3;
constexpr int16_t SP_OUTOFDISK = -4;

// ---- messages ------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_USER = 0x0400;

// WM_SYSCOMMAND codes
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// ShowWindow
constexpr int16_t SW_HIDE = 0;
constexpr int16_t SW_SHOWNORMAL = 1;
constexpr int16_t SW_SHOWMINIMIZED = 2;
constexpr int16_t SW_SHOWMAXIMIZED = 3;
constexpr int16_t SW_SHOW = 5;
constexpr int16_t SW_MINIMIZE = 6;
constexpr int16_t SW_RESTORE = 9;

// list box messages and results
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;  // 1034
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
constexpr UINT LB_GETSELITEMS = WM_USER + 18;  // 1042
constexpr UINT LB_GETHORIZONTALEXTENT = WM_USER + 20;
constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

// combo box messages and results
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_DELETESTRING = WM_USER + 4;
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
constexpr UINT CB_INSERTSTRING = WM_USER + 10;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_FINDSTRING = WM_USER + 12;
constexpr UINT CB_SELECTSTRING = WM_USER + 13;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_GETITEMDATA = WM_USER + 16;
constexpr UINT CB_SETITEMDATA = WM_USER + 17;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// combo box notifications
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_DROPDOWN = 7;

// list box notifications (high word of WM_COMMAND's lParam)
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// button notifications and messages
constexpr WORD BN_CLICKED = 0;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// edit messages
constexpr UINT EM_LIMITTEXT = WM_USER + 21;

// WM_CTLCOLOR kinds (high word of lParam)
constexpr WORD CTLCOLOR_MSGBOX = 0;
constexpr WORD CTLCOLOR_EDIT = 1;
constexpr WORD CTLCOLOR_LISTBOX = 2;
constexpr WORD CTLCOLOR_BTN = 3;
constexpr WORD CTLCOLOR_DLG = 4;
constexpr WORD CTLCOLOR_SCROLLBAR = 5;
constexpr WORD CTLCOLOR_STATIC = 6;

// owner draw
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODA_SELECT = 2;
constexpr UINT ODA_FOCUS = 4;
constexpr UINT ODS_SELECTED = 1;
constexpr UINT ODS_FOCUS = 0x10;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// dialog results and standard command ids
constexpr int16_t IDOK = 1;
constexpr int16_t IDCANCEL = 2;

// ---- window, control and class styles -------------------------------------------------
constexpr uint32_t WS_OVERLAPPED = 0x00000000u;
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_MINIMIZE = 0x20000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_MAXIMIZE = 0x01000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_BORDER = 0x00800000u;
constexpr uint32_t WS_VSCROLL = 0x00200000u;
constexpr uint32_t WS_HSCROLL = 0x00100000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u;
constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;
constexpr uint32_t DS_MODALFRAME = 0x80u;

constexpr uint32_t BS_PUSHBUTTON = 0x0u;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1u;
constexpr uint32_t BS_CHECKBOX = 0x2u;
constexpr uint32_t BS_AUTOCHECKBOX = 0x3u;
constexpr uint32_t BS_RADIOBUTTON = 0x4u;
constexpr uint32_t BS_GROUPBOX = 0x7u;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9u;
constexpr uint32_t BS_OWNERDRAW = 0xBu;
constexpr uint32_t BS_TYPEMASK = 0xFu;

constexpr uint32_t SS_LEFT = 0x0u;
constexpr uint32_t SS_CENTER = 0x1u;
constexpr uint32_t SS_RIGHT = 0x2u;
constexpr uint32_t SS_NOTIFY = 0x100u;
constexpr WORD STN_CLICKED = 0;

constexpr uint32_t ES_LEFT = 0x0u;
constexpr uint32_t ES_RIGHT = 0x2u;
constexpr uint32_t ES_AUTOHSCROLL = 0x80u;

constexpr uint32_t LBS_NOTIFY = 0x0001u;
constexpr uint32_t LBS_SORT = 0x0002u;
constexpr uint32_t LBS_NOREDRAW = 0x0004u;
constexpr uint32_t LBS_MULTIPLESEL = 0x0008u;
constexpr uint32_t LBS_HASSTRINGS = 0x0040u;
constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x0100u;
constexpr uint32_t LBS_EXTENDEDSEL = 0x0800u;

constexpr uint32_t CBS_SIMPLE = 0x0001u;
constexpr uint32_t CBS_DROPDOWN = 0x0002u;
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003u;
constexpr uint32_t CBS_SORT = 0x0100u;
constexpr uint32_t CBS_HASSTRINGS = 0x0200u;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr int16_t DLGWINDOWEXTRA = 30;

// ---- menus ------------------------------------------------------------------------------
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_ENABLED = 0x0000;

// ---- message boxes ------------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONHAND = MB_ICONSTOP;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;

// ---- cursors, icons, stock objects, system colours -----------------------------------------
constexpr uint16_t IDC_ARROW = 32512;
constexpr uint16_t IDC_WAIT = 32514;
constexpr uint16_t IDI_ASTERISK = 32516;

constexpr int16_t WHITE_BRUSH = 0;
constexpr int16_t LTGRAY_BRUSH = 1;
constexpr int16_t GRAY_BRUSH = 2;
constexpr int16_t BLACK_BRUSH = 4;
constexpr int16_t NULL_BRUSH = 5;
constexpr int16_t SYSTEM_FONT = 13;

constexpr int16_t COLOR_WINDOW = 5;
constexpr int16_t COLOR_WINDOWTEXT = 8;
constexpr int16_t COLOR_BTNFACE = 15;
constexpr int16_t COLOR_BTNTEXT = 18;

// ---- GDI ---------------------------------------------------------------------------------------
constexpr DWORD PATCOPY = 0x00F00021u;
constexpr DWORD SRCCOPY = 0x00CC0020u;
constexpr int16_t HORZRES = 8;
constexpr int16_t VERTRES = 10;
constexpr int16_t RASTERCAPS = 38;
constexpr int16_t RC_BITBLT = 0x0001;
constexpr int16_t LOGPIXELSX = 88;
constexpr int16_t LOGPIXELSY = 90;
// A printer's paper and where its printable area (the origin of its
// context) sits on it, in printer pixels.
constexpr int16_t PHYSICALWIDTH = 110;
constexpr int16_t PHYSICALHEIGHT = 111;
constexpr int16_t PHYSICALOFFSETX = 112;
constexpr int16_t PHYSICALOFFSETY = 113;
// DeviceCapabilities and ExtDeviceMode
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DM_OUT_BUFFER = 2;
constexpr DWORD DM_PRINTQUALITY = 0x00000400u;
constexpr DWORD DM_YRESOLUTION = 0x00002000u;
constexpr int16_t MM_TEXT = 1;
constexpr int16_t BLACKONWHITE = 1;
constexpr int16_t WHITEONBLACK = 2;
constexpr int16_t COLORONCOLOR = 3;
constexpr int16_t OPAQUE = 2;
constexpr int16_t TRANSPARENT = 1;
constexpr DWORD CBM_INIT = 4;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int16_t ERROR_REGION = 0;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr int16_t FW_NORMAL = 400;
constexpr int16_t FW_BOLD = 700;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE ANSI_CHARSET = 0;

// ---- kernel ----------------------------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;

constexpr int16_t OF_READ = 0x0000;
constexpr int16_t OF_WRITE = 0x0001;
constexpr int16_t OF_READWRITE = 0x0002;
constexpr int16_t OF_SHARE_DENY_WRITE = 0x0020;
constexpr int16_t SEEK_FROM_START = 0;
constexpr int16_t SEEK_FROM_CURRENT = 1;
constexpr int16_t SEEK_FROM_END = 2;
constexpr UINT FILE_IO_ERROR = 0xFFFF;  // _lread/_lwrite failure value

// ---- common dialogs ------------------------------------------------------------------------------------
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002u;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004u;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800u;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000u;

constexpr DWORD CF_SCREENFONTS = 0x00000001u;
constexpr DWORD CF_EFFECTS = 0x00000100u;  // offer strike-out and underline
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040u;

constexpr DWORD CC_RGBINIT = 0x00000001u;
constexpr DWORD CC_FULLOPEN = 0x00000002u;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004u;

// ---- help -----------------------------------------------------------------------------------------------
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;

// ---- clipboard formats --------------------------------------------------------------------------------
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_DSPBITMAP = 0x0082;
