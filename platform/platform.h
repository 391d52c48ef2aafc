// The calls the program makes into the platform layer.
//
// This is the only platform header the program's folders include. It names
// the calls by their old API names and keeps their calling shapes, return
// values and failure values. Behind it: POSIX files, our own movable memory
// blocks, an INI store, a window system over Qt widgets (that also works with
// no widget shown), and raster code over FreeType glyphs.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

// ============================ kernel ==========================================
// Movable memory blocks. Blocks may be far larger than 64 KB; positions inside
// them are flat 32-bit byte offsets.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
BYTE* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
DWORD GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // 0 on success, the block on failure

// Files.
HFILE _lopen(const char* path, int16_t mode);
HFILE _lcreat(const char* path, int16_t attribute);
UINT _lread(HFILE file, void* buffer, UINT bytes);          // FILE_IO_ERROR on error
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);   // count written
LONG _hread(HFILE file, void* buffer, LONG bytes);
LONG _hwrite(HFILE file, const void* buffer, LONG bytes);   // count written, -1 on error
LONG _llseek(HFILE file, LONG offset, int16_t origin);       // -1 on error
HFILE _lclose(HFILE file);                                    // 0, or HFILE_ERROR

// Opens for reading what _lopen refuses: a FIFO (waiting for its writer), a
// pipe or a device, and a regular file as well; with
// platform::SetStandardStreamNames on, "-" is standard input. A folder is
// refused (EISDIR). Closed with _lclose. HandleIsStream tells whether an open
// file is no regular file (its size cannot be known before it is read).
HFILE OpenStreamForReading(const char* path);
BOOL HandleIsStream(HFILE file);

// Replacing a file safely. CreateReplacement opens a file, written with
// _lwrite/_hwrite, that takes the path's place only when committed: for a
// regular file (or a name not yet taken) a temporary file in the same folder,
// which CommitReplacement flushes and renames over the old one, keeping the
// old file's mode; through a symbolic link the link's target is replaced,
// not the link, but only a link the kernel's sticky-folder rule would follow
// (ours, the folder owner's, or in a folder that is not sticky and writable
// by all). A path that is no regular file (a device, a FIFO) is opened and
// written directly (see platform::SetDeviceWrites), and one of our open
// descriptors named through /proc (/dev/stdout, /dev/fd/N: see
// platform::NamedDescriptor) is written through, a regular file at its
// offset, in place. HFILE_ERROR when the
// file cannot be made (also for an existing file we may not write); then
// GetLastError gives the reason: EACCES for a link or FIFO refused by that
// rule, ELOOP for too many links, ENXIO for a FIFO without a reader, EBADF
// for a descriptor name that is no descriptor of ours open for writing.
// CommitReplacement returns FALSE when the data could not be flushed, closed
// or renamed into place: then nothing was replaced and no temporary file is
// left. DiscardReplacement leaves the old file as it was and removes the
// temporary file. Either of the two ends the handle; never _lclose it.
HFILE CreateReplacement(const char* path);
BOOL CommitReplacement(HFILE file);
void DiscardReplacement(HFILE file);
// What an open replacement does to the name, so that a failure can say what
// it left: REPLACE_DIRECT (a device or FIFO written directly), REPLACE_NEW
// (the name was free: a failure leaves no file there) or REPLACE_EXISTING (a
// file of that name stays as it was until the commit). REPLACE_NEW for a
// handle that is no open replacement.
constexpr int16_t REPLACE_DIRECT = 0;
constexpr int16_t REPLACE_NEW = 1;
constexpr int16_t REPLACE_EXISTING = 2;
int16_t ReplacementKind(HFILE file);

// Commit groups, for a run that writes many files (scribeplot-render's
// batches): the flushes of many commits gathered into a few. Between
// BeginCommitGroup and CommitGroup, CommitReplacement of a temporary file
// (the replacement of a regular file or of a free name) only checks that the
// file was written and holds it, neither flushed nor named: the old file is
// still in place, and nothing of the new one survives a crash. CommitGroup
// then, in this order, flushes every held file (one syncfs per file system;
// where that fails, a flush of each file, so that the files it concerns are
// told apart), renames each flushed one over its name, and flushes each
// folder once; only then is a file durable under its name. A device, a FIFO
// or standard output is written and closed directly as ever. Without a group
// every commit flushes, renames and flushes its folder at once.
struct GroupedCommit {
  std::string target;       // the name in its folder, for a failure's message
  int16_t kind = REPLACE_NEW;  // what a failure leaves under the name (ReplacementKind)
  DWORD error = 0;          // 0: durable under its name; else the reason nothing was replaced
};
void BeginCommitGroup();
// How many files the open group holds (0 without a group).
int CommitGroupSize();
// Ends the group: the outcome of each file it held, in the order they joined.
std::vector<GroupedCommit> CommitGroup();

// Strings and resources.
int16_t LoadString(HINSTANCE instance, UINT id, char* buffer, int16_t bufferSize);
// The catalogue text of a message id (lines separated by CR bytes), or
// nullptr when the catalogue has no such text. Stands in for
// FindResource/LoadResource/LockResource on RT_RCDATA.
const char* LoadCatalogueText(HINSTANCE instance, UINT messageId);

DWORD GetWinFlags();
DWORD GetFreeSpace(UINT flags);  // bytes of memory available, held at 4 GB - 1
// Kilobytes of memory available. Today's machines have more than the 4 GB a
// 32-bit byte count can tell, so the free-memory display asks in kilobytes.
DWORD GetFreeKilobytes();
int16_t MulDiv(int16_t number, int16_t numerator, int16_t denominator);

// Profile calls: a private INI file. A file name without a directory lives
// in the user's configuration folder ($XDG_CONFIG_HOME/scribeplot/).
int16_t GetPrivateProfileString(const char* section, const char* key, const char* defaultText,
                                char* buffer, int16_t bufferSize, const char* fileName);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);
int16_t GetProfileString(const char* section, const char* key, const char* defaultText,
                         char* buffer, int16_t bufferSize);
// The full path the profile calls use for a file name; its length.
int16_t GetPrivateProfilePath(const char* fileName, char* buffer, int16_t bufferSize);

// Why the last failing file call (open, read, seek, replacement, write),
// profile write or printing call failed: a system error number (0 when none
// is known). FormatErrorText gives the system's wording of one.
// A reason the system gives in words instead of a number (the print
// system's, or a file refused for not being a regular file) is
// GetLastErrorText's, "" otherwise; SetLastError clears it, and
// SetLastErrorText sets the number to 0.
DWORD GetLastError();
void SetLastError(DWORD error);
int16_t FormatErrorText(DWORD error, char* buffer, int16_t bufferSize);
const char* GetLastErrorText();
void SetLastErrorText(const char* text);

// Printer drivers. The system's printers are the print system's queues:
// GetProfileString answers [windows] device (the default queue as
// "QUEUE,QUEUE,URI") and [devices] (every queue as a key, its value
// "QUEUE,URI"), and the driver file QUEUE.DRV names the queue again.
// LoadLibrary returns a module above 32, or 2 when there is no such driver;
// GetProcAddress takes an ordinal (MAKEINTRESOURCE) or a name and gives the
// driver's DeviceCapabilities (91) and ExtDeviceMode (90), or nullptr.
HINSTANCE LoadLibrary(const char* fileName);
void FreeLibrary(HINSTANCE module);
FARPROC GetProcAddress(HINSTANCE module, const char* procName);

// Starting another program. Returns a value above 31 on success.
UINT WinExec(const char* commandLine, int16_t show);

// lstr* helpers of the old API.
int16_t lstrlen(const char* text);
int16_t lstrcmp(const char* a, const char* b);
char* lstrcpy(char* to, const char* from);
char* AnsiLower(char* text);

// ============================ user ============================================
BOOL RegisterClass(const WNDCLASS* description);
HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc);
HWND CreateDialogById(HINSTANCE instance, int16_t templateId, HWND parent, DLGPROC proc);
int16_t DialogBox(HINSTANCE instance, int16_t templateId, HWND parent, DLGPROC proc);
// DialogBox with a creation parameter: the lParam of WM_INITDIALOG.
int16_t DialogBoxParam(HINSTANCE instance, int16_t templateId, HWND parent, DLGPROC proc,
                       LPARAM param);
BOOL EndDialog(HWND dialog, int16_t result);
HWND CreateWindow(const char* className, const char* text, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                  void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int16_t exitCode);
BOOL GetMessage(MSG* message, HWND filter, UINT first, UINT last);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
BOOL IsDialogMessage(HWND dialog, MSG* message);
// Takes the next waiting message without waiting (the desktop's events are
// handled first). FALSE when there is none. The quit request is left for
// GetMessage.
BOOL PeekMessage(MSG* message, HWND filter, UINT first, UINT last, UINT remove);

HWND GetDlgItem(HWND dialog, int16_t id);
// SendMessage to a dialog's control (0 when there is no such control).
LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam);
int16_t GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);
void SetWindowText(HWND window, const char* text);
int16_t GetWindowText(HWND window, char* buffer, int16_t bufferSize);
void SetDlgItemText(HWND dialog, int16_t id, const char* text);
int16_t GetDlgItemText(HWND dialog, int16_t id, char* buffer, int16_t bufferSize);
void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned);
// The control's text as a decimal number: blanks around it, a minus sign
// when signed, digits; anything else, or a number outside 16 bits (signed
// or unsigned), gives 0 and *translated FALSE.
UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned);
BOOL CheckRadioButton(HWND dialog, int16_t first, int16_t last, int16_t check);
BOOL CheckDlgButton(HWND dialog, int16_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int16_t id);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int16_t command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
void GetWindowRect(HWND window, RECT* rect);
void GetClientRect(HWND window, RECT* rect);
void ClientToScreen(HWND window, POINT* point);
void ScreenToClient(HWND window, POINT* point);
// A window's first child (GW_CHILD) or its next sibling (GW_HWNDNEXT), in
// the order they were created (a dialog's: its template's); 0 when none.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND window, UINT relation);
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void UpdateWindow(HWND window);
HDC BeginPaint(HWND window, void* paint);
void EndPaint(HWND window, const void* paint);
HWND SetFocus(HWND window);
HWND GetFocus();

HMENU GetMenu(HWND window);
UINT CheckMenuItem(HMENU menu, UINT id, UINT flags);  // previous state, or 0xFFFF
UINT GetMenuState(HMENU menu, UINT id, UINT flags);   // MF_CHECKED etc., 0xFFFF if none

int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT style);

UINT SetTimer(HWND window, UINT id, UINT milliseconds, void* timerProc);  // 0 on failure
BOOL KillTimer(HWND window, UINT id);

HCURSOR LoadCursor(HINSTANCE instance, uint16_t id);
HCURSOR SetCursor(HCURSOR cursor);  // returns the previous cursor
HICON LoadIcon(HINSTANCE instance, uint16_t id);

DWORD GetSysColor(int16_t index);

// Drag and drop of files.
void DragAcceptFiles(HWND window, BOOL accept);
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT bufferSize);
void DragFinish(HDROP drop);

// The clipboard. One window at a time holds it open; what it sets there
// belongs to the clipboard from then on. Changes reach the system clipboard
// together, at CloseClipboard: the emptying and every format set since the
// open. A session in which a set failed changes nothing (the clipboard
// keeps what it held; the caller still owns the handle that was refused).
// CloseClipboard fails when the system clipboard did not take the data:
// nothing changed, and the handles set in that session are the caller's.
// CF_BITMAP takes a bitmap; CF_DIB and CF_DSPBITMAP take a memory block.
BOOL OpenClipboard(HWND owner);                // FALSE while it is open already
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);  // the handle, or 0 on failure
HANDLE GetClipboardData(UINT format);          // 0 when the format is not there
BOOL CloseClipboard();                         // FALSE: not open, or not taken

// Help.
BOOL WinHelp(HWND window, const char* helpFile, UINT command, DWORD data);

// ============================ gdi =============================================
HDC GetDC(HWND window);
int16_t ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
HDC CreateDC(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC dc);
int16_t GetDeviceCaps(HDC dc, int16_t index);
// Monitors, as later versions of the old API gave them: the monitor a
// rectangle lies on most (0 with MONITOR_DEFAULTTONULL when it lies on
// none), and a monitor's rectangle and work area in screen coordinates.
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;  // MONITORINFOF_PRIMARY
};
constexpr DWORD MONITORINFOF_PRIMARY = 1;
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
int16_t SetMapMode(HDC dc, int16_t mode);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int16_t index);
int16_t GetObject(HGDIOBJ object, int16_t bytes, void* buffer);
int16_t SelectClipRgn(HDC dc, HRGN region);

HFONT CreateFontIndirect(const LOGFONT* font);
// The face the font system chose for a LOGFONT, as the font file names it
// (UTF-8): its family and style, and the file's path. All empty when no font
// file could be used (the font is then drawn blank).
struct MatchedFont {
  std::string family;
  std::string style;
  std::string file;
};
MatchedFont MatchedFontOf(const LOGFONT& font);
// Makes every font from now on (whatever its LOGFONT asks for) from face
// `index` of the font file at path, without asking the system's font
// configuration, which is then never set up for it. False, with nothing
// changed, when FreeType cannot open the file as a scalable face.
bool UseFontFile(const char* path, int index);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
DWORD GetTextExtent(HDC dc, const char* text, int16_t count);  // width low, height high
// The same extent in 32 bits: a width past 65535 pixels is told as it is.
BOOL GetTextExtentPoint32(HDC dc, const char* text, int16_t count, SIZE* size);
BOOL TextOut(HDC dc, int16_t x, int16_t y, const char* text, int16_t count);
// The rows, from y on, that TextOut(dc, x, y, text, count) may change:
// [*top, *bottom), its cell (the font's height) and every row its glyphs
// reach above or below it. FALSE for no context.
BOOL GetTextOutRows(HDC dc, const char* text, int16_t count, int32_t* top, int32_t* bottom);
// True when a line of text (UTF-8) reads from right to left: its first
// strong character is of a right-to-left script. Such a line is placed so
// that it ends at the right edge of its area.
BOOL TextIsRightToLeft(const char* text, int16_t count);
// Where the grapheme clusters of a text (UTF-8) begin, as byte offsets, the
// first 0: a line is never broken inside one (a letter and its marks, an
// emoji sequence, a Hangul syllable).
std::vector<size_t> GraphemeBreaks(const char* text, size_t count);
// False for a character that begins a grapheme cluster whatever comes before
// it, true for one that joins the cluster before it in some text: a mark, a
// joiner, a variation selector, an emoji modifier or tag, a regional
// indicator, a Hangul jamo or syllable, a pictograph (after a ZWJ). Below
// U+0300 only the pictographs U+00A9 and U+00AE are ever joined.
bool CanContinueCluster(char32_t c);
// Which fonts draw the characters of texts in a font (its own face, and
// the installed fonts it borrows glyphs from), and which characters no
// installed font has. AddFontUse adds one text's characters.
struct FontUse {
  std::string family;
  std::string style;
  std::string file;
  uint32_t chars = 0;  // characters this font drew
};
struct TextFontUse {
  std::vector<FontUse> fonts;          // in the order first used
  uint32_t missingCount = 0;           // characters no installed font has
  std::vector<char32_t> firstMissing;  // the first 20 different ones
};
void AddFontUse(const LOGFONT& font, const char* text, int count, TextFontUse& use);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
int16_t SetBkMode(HDC dc, int16_t mode);
COLORREF GetNearestColor(HDC dc, COLORREF color);

HBRUSH CreateSolidBrush(COLORREF color);
int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel,
                     const void* bits);
// A bitmap of the description GetObject gave: 1 bit per pixel makes a
// monochrome bitmap, any other depth a colour one. Its pixels start white.
HBITMAP CreateBitmapIndirect(const BITMAP* description);
BOOL BitBlt(HDC to, int16_t x, int16_t y, int16_t width, int16_t height, HDC from, int16_t fromX,
            int16_t fromY, DWORD rop);
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits);
// An addition of ours: a two-tone bitmap's bits read in place, rows top-down
// as GetBitmapBits gives them (bmWidthBytes apart), so that a writer can
// pack rows straight from it. Null for a bitmap that is not two-tone or when
// its bits cannot be read (the GetBitmapBits fault switch). Valid until the
// bitmap is drawn into or deleted.
const BYTE* PeekBitmapBits(HBITMAP bitmap);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const void* info, UINT usage);
BOOL PatBlt(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop);
BOOL StretchBlt(HDC to, int16_t x, int16_t y, int16_t width, int16_t height, HDC from,
                int16_t fromX, int16_t fromY, int16_t fromWidth, int16_t fromHeight, DWORD rop);
int16_t SetStretchBltMode(HDC dc, int16_t mode);
HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom);

// ============================ common dialogs ==================================
BOOL GetOpenFileName(OPENFILENAME* record);
BOOL GetSaveFileName(OPENFILENAME* record);
BOOL ChooseFont(CHOOSEFONT* record);
BOOL ChooseColor(CHOOSECOLOR* record);
// The print dialog. With PD_RETURNDC the chosen printer's context comes back
// in hDC; hDevMode names the printer (dmDeviceName) and its resolution. 0
// when the user cancels or there is no printer.
BOOL PrintDlg(PRINTDLG* record);

// ============================ printing ========================================
// On a printer's context (from PrintDlg). GetDeviceCaps answers RASTERCAPS,
// HORZRES and VERTRES (the printable page in printer pixels) and LOGPIXELSX
// and LOGPIXELSY (the printer's resolution). A document is pages; each page
// starts at the printable area's top left corner, one pixel per printer
// pixel. StretchBlt onto a printer's context draws a bitmap's rectangle there
// (only unscaled). EndDoc hands the document to the print system; AbortDoc
// throws it away, so that nothing is printed. The abort procedure runs inside
// StartPage, StretchBlt (also between the pieces of a long band) and EndPage.
int16_t SetAbortProc(HDC printer, ABORTPROC proc);
int16_t StartDoc(HDC printer, const DOCINFO* document);  // > 0 on success
int16_t StartPage(HDC printer);                          // > 0 on success
int16_t EndPage(HDC printer);                            // > 0, or an SP_ code
int16_t EndDoc(HDC printer);                             // > 0 on success
int16_t AbortDoc(HDC printer);                           // > 0 on success

// ============================ PNG (an addition, on libpng) ====================
// What one PNG image is: a palette image of 1, 4 or 8 bits per pixel (the
// palette's entries are COLORREFs), or an RGB image of 24. Resolutions in
// pixels per metre go into the file's pHYs chunk; 0 leaves it out.
struct PNGINFO {
  int32_t width = 0, height = 0;
  uint16_t bitsPerPixel = 0;      // 1, 4, 8 (palette) or 24 (RGB)
  const COLORREF* palette = nullptr;
  uint16_t paletteEntries = 0;    // at most 2^bitsPerPixel
  uint32_t xPixelsPerMeter = 0, yPixelsPerMeter = 0;
};
// Fills the image's row number `row` (0 the top) at `out`, in PNG's own
// layout: (width x bitsPerPixel + 7) / 8 bytes, the leftmost pixel in the
// highest bits; at 24 bits red, green, blue. FALSE stops the encoding.
using PNGROWPROC = BOOL (*)(void* context, int32_t row, BYTE* out);
// Encodes the image, row by row through rows(), into a new unlocked block
// holding the whole file and nothing after it. 0 when the description is not
// one PNG can hold, memory runs short, or rows() gives up.
HGLOBAL CreatePngImage(const PNGINFO* info, PNGROWPROC rows, void* context);
