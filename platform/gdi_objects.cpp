// GDI object and device-context tables.
//
// Supports: handles for fonts, bitmaps, brushes and rectangular regions in
// one table; device contexts for windows, memory and the display; stock
// objects (white, light grey, grey, black and null brushes, the system font);
// SelectObject, DeleteObject, GetObject; the context's colours and modes;
// GetDeviceCaps for the screen's logical resolution and size; CreateDC for
// the display and for a printer (a queue of the print system), whose context
// reports the queue's resolution as its LOGPIXELSX and LOGPIXELSY (a
// printer's context from PrintDlg answers through printing.cpp: its page,
// resolution and raster capabilities).
// Fault switch: CreatePrinterDC.
// Does not support: pens, palettes, non-rectangular regions, mapping modes
// other than MM_TEXT.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/printers.h"
#include "platform/hook_points.h"

namespace platform {
namespace {

// An ordinary handle is its index in the object table, and a stock handle is kStockBase + 1 + its
// stock index, so stock index 0 is 0xFF01. NewGdiObject stops growing the table at this size,
// which keeps the highest ordinary handle at 0xFEFF and the two ranges apart.
constexpr HGDIOBJ kStockBase = 0xFF00;  // stock objects live above this
// Lies in the stock range, so IsStockObject accepts it, but its index would be 254 and GdiObjectOf
// finds nothing there. SelectObject has to test for it before looking the handle up.
constexpr HGDIOBJ kNoBitmap = 0xFFFF;   // "the 1x1 bitmap a new memory context holds"

// A handle is an index into objects or dcs. A freed slot stays as a null pointer and its number
// waits in the matching free list. The {1} is a size: one null slot, so that handle 0 can mean
// "none". Because each entry is held by pointer, an object's address survives growth of the vector
// and stays good until the object is deleted.
struct Tables {
  std::vector<std::unique_ptr<GdiObject>> objects{1};   // slot 0 unused
  std::vector<std::unique_ptr<DeviceContext>> dcs{1};
  std::vector<HGDIOBJ> freeObjects;
  std::vector<HDC> freeDcs;
  GdiObject stock[SYSTEM_FONT + 1];
  bool stockReady = false;
};

// The stock objects are filled in on the first call and outlive ResetGdi, which leaves stockReady
// set. Brush colours are 0x00BBGGRR.
Tables& T() {
  static Tables tables;
  if (!tables.stockReady) {
    tables.stockReady = true;
    tables.stock[WHITE_BRUSH] = BrushObject{0x00FFFFFF, false};
    tables.stock[LTGRAY_BRUSH] = BrushObject{0x00C0C0C0, false};
    tables.stock[GRAY_BRUSH] = BrushObject{0x00808080, false};
    tables.stock[3] = BrushObject{0x00404040, false};
    tables.stock[BLACK_BRUSH] = BrushObject{0x00000000, false};
    tables.stock[NULL_BRUSH] = BrushObject{0, true};
    LOGFONT system{};
    system.lfHeight = 16;
    system.lfWeight = FW_BOLD;
    system.lfPitchAndFamily = VARIABLE_PITCH;
    std::strcpy(system.lfFaceName, "System");
    // The face stays null here; FaceOf opens it when text first needs it, so building the tables
    // opens no font.
    tables.stock[SYSTEM_FONT] = FontObject{system, nullptr};
  }
  return tables;
}

}  // namespace

bool IsStockObject(HGDIOBJ handle) { return handle > kStockBase; }

// Takes over the object and returns its handle. The most recently freed number is used first, so a
// handle kept after DeleteObject may soon name a different object, even one of another kind.
HGDIOBJ NewGdiObject(GdiObject object) {
  Tables& t = T();
  if (!t.freeObjects.empty()) {
    HGDIOBJ h = t.freeObjects.back();
    t.freeObjects.pop_back();
    t.objects[h] = std::make_unique<GdiObject>(std::move(object));
    return h;
  }
  if (t.objects.size() >= kStockBase) return 0;
  t.objects.push_back(std::make_unique<GdiObject>(std::move(object)));
  return static_cast<HGDIOBJ>(t.objects.size() - 1);
}

// Null for 0, for a freed slot and for a number out of range. The pointer belongs to the table and
// must not be kept past DeleteObject or ResetGdi.
GdiObject* GdiObjectOf(HGDIOBJ h) {
  Tables& t = T();
  if (IsStockObject(h)) {
    // Undoes the sum in GetStockObject: 0xFF05 gives 4, while 0xFFFF gives 254 and is turned away
    // by the range check.
    int index = h - kStockBase - 1;
    if (index < 0 || index > SYSTEM_FONT) return nullptr;
    return &t.stock[index];
  }
  if (h == 0 || h >= t.objects.size()) return nullptr;
  return t.objects[h].get();
}

// As in the three lookups below, a live handle of another kind gives null just as an unknown one
// does, so a caller needs only one test.
FontObject* FontOf(HFONT h) {
  GdiObject* o = GdiObjectOf(h);
  return o ? std::get_if<FontObject>(o) : nullptr;
}
BitmapObject* BitmapOf(HBITMAP h) {
  GdiObject* o = GdiObjectOf(h);
  return o ? std::get_if<BitmapObject>(o) : nullptr;
}
BrushObject* BrushOf(HBRUSH h) {
  GdiObject* o = GdiObjectOf(h);
  return o ? std::get_if<BrushObject>(o) : nullptr;
}
RegionObject* RegionOf(HRGN h) {
  GdiObject* o = GdiObjectOf(h);
  return o ? std::get_if<RegionObject>(o) : nullptr;
}

HDC NewDeviceContext(const DeviceContext& dc) {
  Tables& t = T();
  if (!t.freeDcs.empty()) {
    HDC h = t.freeDcs.back();
    t.freeDcs.pop_back();
    t.dcs[h] = std::make_unique<DeviceContext>(dc);
    return h;
  }
  // The last number handed out is 0xFFFE. Contexts have their own numbering, so a context and an
  // object can share the same value.
  if (t.dcs.size() >= 0xFFFF) return 0;
  t.dcs.push_back(std::make_unique<DeviceContext>(dc));
  return static_cast<HDC>(t.dcs.size() - 1);
}

DeviceContext* DeviceContextOf(HDC h) {
  Tables& t = T();
  if (h == 0 || h >= t.dcs.size()) return nullptr;
  return t.dcs[h].get();
}

static void FreeDc(HDC h) {
  Tables& t = T();
  // Only a live context goes on the free list. A number queued twice would later be given to two
  // contexts, the second replacing the first.
  if (DeviceContextOf(h)) {
    t.dcs[h].reset();
    t.freeDcs.push_back(h);
  }
}

// Opens the face on first use and keeps it in the font object, so all contexts with that font
// share it. A font handle that no longer finds a font falls back to the system font, as 0 does.
// The reference relies on the font object staying alive.
const FontFace& FaceOf(const DeviceContext& dc) {
  FontObject* font = FontOf(dc.font);
  if (!font) font = FontOf(GetStockObject(SYSTEM_FONT));
  if (!font->face) font->face = OpenFontFace(font->logFont);
  return *font->face;
}

BitmapObject* TargetOf(const DeviceContext& dc) { return BitmapOf(dc.bitmap); }

ScreenCaps& Screen() {
  static ScreenCaps caps;
  return caps;
}

// Freed slots and slot 0 are null and not counted; stock objects live outside this table and are
// not counted either.
int LiveGdiObjectCount() {
  int n = 0;
  for (const auto& o : T().objects) n += o ? 1 : 0;
  return n;
}

int LiveDeviceContextCount() {
  int n = 0;
  for (const auto& dc : T().dcs) n += dc ? 1 : 0;
  return n;
}

void ResetGdi() {
  ResetPrinting();
  Tables& t = T();
  // The free lists are emptied along with the tables, since an old entry would index past the
  // shortened vectors. Slot 0 is put back so that 0 still means "none" and the next handle is 1.
  t.objects.clear();
  t.objects.resize(1);
  t.dcs.clear();
  t.dcs.resize(1);
  t.freeObjects.clear();
  t.freeDcs.clear();
  if (FontObject* f = std::get_if<FontObject>(&t.stock[SYSTEM_FONT])) f->face.reset();
}

}  // namespace platform

using namespace platform;

// Works out the handle from the index without creating anything: index 4 gives 0xFF05. Such a
// handle needs no DeleteObject.
HGDIOBJ GetStockObject(int16_t index) {
  if (index < 0 || index > SYSTEM_FONT) return 0;
  GdiObject& o = T().stock[index];
  if (std::holds_alternative<BrushObject>(o) && index != 3 && index > NULL_BRUSH) return 0;
  return static_cast<HGDIOBJ>(kStockBase + 1 + index);
}

HDC GetDC(HWND window) {
  DeviceContext dc;
  dc.window = window;
  return NewDeviceContext(dc);
}

// The window is ignored. Memory contexts are refused with 0 and stay alive; they end through
// DeleteDC.
int16_t ReleaseDC(HWND, HDC dc) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c || c->memory) return 0;
  FreeDc(dc);
  return 1;
}

// The context passed in is not consulted. The new one has no bitmap, so TargetOf gives null until
// SelectObject puts one in.
HDC CreateCompatibleDC(HDC) {
  DeviceContext dc;
  dc.memory = true;
  return NewDeviceContext(dc);
}

HDC CreateDC(const char* driver, const char* device, const char*, const void*) {
  DeviceContext dc;
  if (driver && ::strcasecmp(driver, "DISPLAY") != 0) {
    // A printer: the device names the queue (the driver does too, here).
    std::string queue = device && *device ? device : driver;
    PrinterResolution resolution;
    // The fault switch is tested first, so when it hits, the queue is not queried and the caller
    // sees the same 0 as for a queue without a resolution.
    if (FaultHit(Fault::CreatePrinterDC) || !PrinterDeviceResolution(queue, &resolution)) return 0;
    dc.printer = true;
    dc.queue = queue;
    dc.printerDpiX = resolution.x;
    dc.printerDpiY = resolution.y;
  }
  return NewDeviceContext(dc);
}

BOOL DeleteDC(HDC dc) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c) return FALSE;
  // Must come before FreeDc, which erases the context and lets the next new one take the same
  // handle.
  if (c->printer) ReleasePrinter(dc);
  FreeDc(dc);
  return TRUE;
}

namespace {

// The result has at least one entry, so callers may use index 0 unchecked. The stand-by monitor's
// work area is its whole area.
std::vector<ScreenCaps::Monitor> Monitors() {
  const ScreenCaps& s = Screen();
  if (!s.monitors.empty()) return s.monitors;
  RECT all{0, 0, static_cast<int16_t>(s.pixelsX), static_cast<int16_t>(s.pixelsY)};
  return {ScreenCaps::Monitor{all, all}};
}

int32_t OverlapArea(const RECT& a, const RECT& b) {
  int32_t w = std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left);
  int32_t h = std::min<int32_t>(a.bottom, b.bottom) - std::max<int32_t>(a.top, b.top);
  // Both spans must be positive; otherwise two negative ones would multiply to a positive area.
  // Rectangles that only share an edge give 0.
  return w > 0 && h > 0 ? w * h : 0;
}

// How far a rectangle is from a monitor (0 when they touch or overlap).
int32_t Distance(const RECT& a, const RECT& m) {
  // The horizontal and vertical gaps are added, not measured diagonally. For a monitor 0, 0, 1024,
  // 768 and a rectangle starting at 1034, 788, that is 10 + 20 = 30.
  int32_t dx = std::max<int32_t>({0, m.left - a.right, a.left - m.right});
  int32_t dy = std::max<int32_t>({0, m.top - a.bottom, a.top - m.bottom});
  return dx + dy;
}

}  // namespace

// A monitor's handle is its place in the list plus one, so the primary, listed first, is 1. The
// largest overlap wins, and on a tie the earlier monitor; the flags matter only when nothing
// overlaps or rect is null.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  std::vector<ScreenCaps::Monitor> monitors = Monitors();
  if (!rect) return flags == MONITOR_DEFAULTTONULL ? 0 : 1;
  size_t best = 0;
  int32_t bestArea = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    int32_t area = OverlapArea(*rect, monitors[i].area);
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  if (bestArea > 0) return static_cast<HMONITOR>(best + 1);
  if (flags == MONITOR_DEFAULTTOPRIMARY) return 1;
  if (flags != MONITOR_DEFAULTTONEAREST) return 0;
  // Nothing overlapped, so best is still 0 and the search starts by comparing against the primary.
  // Equal distances keep the earlier monitor.
  for (size_t i = 1; i < monitors.size(); ++i)
    if (Distance(*rect, monitors[i].area) < Distance(*rect, monitors[best].area)) best = i;
  return static_cast<HMONITOR>(best + 1);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  std::vector<ScreenCaps::Monitor> monitors = Monitors();
  if (!info || monitor == 0 || monitor > monitors.size()) return FALSE;
  info->rcMonitor = monitors[monitor - 1].area;
  info->rcWork = monitors[monitor - 1].work;
  info->dwFlags = monitor == 1 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

int16_t GetDeviceCaps(HDC handle, int16_t index) {
  const DeviceContext* dc = DeviceContextOf(handle);
  if (!dc) return 0;
  if (dc->printer) {
    int16_t value = 0;
    // The printing code answers first; the resolution stored by CreateDC serves only for an index
    // it declines. Screen values are never given for a printer.
    if (PrinterDeviceCaps(handle, index, &value)) return value;
    switch (index) {
      case LOGPIXELSX: return static_cast<int16_t>(dc->printerDpiX);
      case LOGPIXELSY: return static_cast<int16_t>(dc->printerDpiY);
      default: return 0;
    }
  }
  const ScreenCaps& s = Screen();
  switch (index) {
    case LOGPIXELSX: return static_cast<int16_t>(s.logicalDpiX);
    case LOGPIXELSY: return static_cast<int16_t>(s.logicalDpiY);
    case HORZRES: return static_cast<int16_t>(s.pixelsX);
    case VERTRES: return static_cast<int16_t>(s.pixelsY);
    default: return 0;
  }
}

int16_t SetMapMode(HDC dc, int16_t mode) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c) return 0;
  int16_t old = c->mapMode;
  c->mapMode = mode;
  return old;
}

// The context stores only the handle of a font, bitmap or brush and does not own the object. The
// previous handle is returned so that the caller can select it back; where the default was in use,
// its stock handle is returned instead of 0.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* c = DeviceContextOf(dc);
  // Selecting bitmap 5 into a fresh memory context returns 0xFFFF; selecting 0xFFFF later returns
  // 5 and leaves the context without a bitmap.
  if (c && c->memory && object == kNoBitmap) {  // the value a fresh context gave back
    HGDIOBJ old = c->bitmap;
    c->bitmap = 0;
    return old;
  }
  GdiObject* o = GdiObjectOf(object);
  if (!c || !o) return 0;
  if (std::holds_alternative<FontObject>(*o)) {
    HGDIOBJ old = c->font ? c->font : GetStockObject(SYSTEM_FONT);
    c->font = object;
    return old;
  }
  if (std::holds_alternative<BitmapObject>(*o)) {
    if (!c->memory) return 0;
    HGDIOBJ old = c->bitmap;
    c->bitmap = object;
    // Selecting back the "nothing" a fresh context had is done by selecting
    // the value returned first; 0 then means no bitmap.
    return old ? old : kNoBitmap;
  }
  if (std::holds_alternative<BrushObject>(*o)) {
    HGDIOBJ old = c->brush ? c->brush : GetStockObject(WHITE_BRUSH);
    c->brush = object;
    return old;
  }
  if (auto* r = std::get_if<RegionObject>(o)) {
    c->hasClip = true;
    // The rectangle is copied, so the region can be deleted straight away. No earlier region is
    // returned; SelectClipRgn with 0 removes the clip.
    c->clip = r->rect;
    return 1;  // SIMPLEREGION
  }
  return 0;
}

// Stock objects are left alone but reported as deleted. Contexts are not searched for the handle,
// so an object should be selected out of them first. A second delete finds an empty slot and
// returns FALSE, which keeps the number from being queued twice.
BOOL DeleteObject(HGDIOBJ object) {
  if (object == 0 || IsStockObject(object)) return object != 0;
  Tables& t = T();
  if (object >= t.objects.size() || !t.objects[object]) return FALSE;
  t.objects[object].reset();
  t.freeObjects.push_back(object);
  return TRUE;
}

// Fonts and bitmaps are copied up to the smaller of the buffer and the structure, so a short
// buffer gets the leading part. A brush gives its colour whole or not at all, and a region gives
// 0.
int16_t GetObject(HGDIOBJ object, int16_t bytes, void* buffer) {
  GdiObject* o = GdiObjectOf(object);
  if (!o || !buffer || bytes <= 0) return 0;
  if (auto* f = std::get_if<FontObject>(o)) {
    int16_t n = bytes < static_cast<int16_t>(sizeof(LOGFONT)) ? bytes
                                                                : static_cast<int16_t>(sizeof(LOGFONT));
    std::memcpy(buffer, &f->logFont, n);
    return n;
  }
  if (auto* b = std::get_if<BitmapObject>(o)) {
    BITMAP bm;
    bm.bmType = 0;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = b->widthBytes;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = b->mono ? 1 : 32;
    bm.bmBits = nullptr;
    int16_t n = bytes < static_cast<int16_t>(sizeof(BITMAP)) ? bytes
                                                               : static_cast<int16_t>(sizeof(BITMAP));
    std::memcpy(buffer, &bm, n);
    return n;
  }
  if (auto* br = std::get_if<BrushObject>(o)) {
    if (bytes < static_cast<int16_t>(sizeof(COLORREF))) return 0;
    std::memcpy(buffer, &br->color, sizeof(COLORREF));
    return sizeof(COLORREF);
  }
  return 0;
}

// Region 0 lifts the clip. A handle that is not a region returns ERROR_REGION and leaves the
// current clip as it was.
int16_t SelectClipRgn(HDC dc, HRGN region) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c) return ERROR_REGION;
  if (region == 0) {
    c->hasClip = false;
    return 1;
  }
  RegionObject* r = RegionOf(region);
  if (!r) return ERROR_REGION;
  c->hasClip = true;
  c->clip = r->rect;
  return 1;
}

HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  RegionObject r;
  r.rect = RECT{left, top, right, bottom};
  return NewGdiObject(r);
}

// The top byte is dropped, so 0x01FF8040 is stored as 0x00FF8040.
HBRUSH CreateSolidBrush(COLORREF color) { return NewGdiObject(BrushObject{color & 0x00FFFFFF, false}); }

COLORREF SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* c = DeviceContextOf(dc);
  // Marks a bad context; no 0x00BBGGRR colour has this bit set, so it cannot be mistaken for
  // black, which is 0. SetTextColor does the same.
  if (!c) return 0x80000000u;
  COLORREF old = c->bkColor;
  c->bkColor = color;
  return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c) return 0x80000000u;
  COLORREF old = c->textColor;
  c->textColor = color;
  return old;
}

int16_t SetBkMode(HDC dc, int16_t mode) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c) return 0;
  int16_t old = c->bkMode;
  c->bkMode = mode;
  return old;
}

// Returns the mode it replaces so that the caller can restore it, or 0 for a bad context. The mode
// is stored without a check.
int16_t SetStretchBltMode(HDC dc, int16_t mode) {
  DeviceContext* c = DeviceContextOf(dc);
  if (!c) return 0;
  int16_t old = c->stretchMode;
  c->stretchMode = mode;
  return old;
}

// On a true-colour screen every colour shows as itself.
COLORREF GetNearestColor(HDC, COLORREF color) { return color & 0x00FFFFFF; }
