#include "layout/size_windows.h"

LRESULT PRINTEDSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT DISPLAYSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT SAVEDSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT LOGICALSIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT SOURCESIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT PAGESIZEDLGPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
BOOL SIZEDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL ACTSIZEDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
