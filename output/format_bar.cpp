// The format bar, dialog 8. The template has no controls: the bar makes a
// button for each format of the table that it offers when it opens, one
// client area high each, and sizes itself around them.
#include "output/format_bar.h"

#include "output/image_formats.h"
#include "state/app_state.h"

namespace {

// The buttons, while the bar is open: one for each format the bar offers,
// in the save list's order, labelled with its first extension ("bmp"); a
// button's id is its format's type, its answer.
constexpr int kMaxFormatButtons = 16;
HWND formatButtons[kMaxFormatButtons] = {};

void OnInitFormatBar(HWND dialog) {
  RECT parent;
  GetWindowRect(GetParent(dialog), &parent);
  const int16_t x = static_cast<int16_t>(parent.left + (parent.right - parent.left) / 2);
  const int16_t y = static_cast<int16_t>(parent.top + (parent.bottom - parent.top) / 3);

  RECT frame, client;
  GetWindowRect(dialog, &frame);
  GetClientRect(dialog, &client);
  const int16_t cw = client.right, ch = client.bottom;
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  const int16_t topFrame = static_cast<int16_t>(origin.y - frame.top);
  const int16_t sideFrame = static_cast<int16_t>(origin.x - frame.left);
  // The frame below and to the right of the client area, as the window has
  // it: a window manager's frame is often thicker at the bottom (a resize
  // handle) than at the sides, and a bar sized with the side frame there
  // would cut the last button short.
  const int16_t rightFrame = static_cast<int16_t>(frame.right - frame.left - sideFrame - cw);
  const int16_t bottomFrame = static_cast<int16_t>(frame.bottom - frame.top - topFrame - ch);

  int16_t buttons = 0;
  for (const ImageFormat& format : ImageFormats()) {
    if (!format.onFormatBar || buttons == kMaxFormatButtons) continue;
    formatButtons[buttons] = CreateWindow("button", format.extensions[0], WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                          0, static_cast<int16_t>(buttons * ch), cw, ch, dialog,
                                          static_cast<HMENU>(format.type), app.instance, nullptr);
    ++buttons;
  }

  MoveWindow(dialog, x, y, static_cast<int16_t>(sideFrame + cw + rightFrame),
             static_cast<int16_t>(topFrame + buttons * ch + bottomFrame), TRUE);
  SetFocus(formatButtons[0]);
}

void OnFormatChosen(HWND dialog, WPARAM id) {
  for (HWND& button : formatButtons) {
    if (button) DestroyWindow(button);
    button = 0;
  }
  EndDialog(dialog, static_cast<int16_t>(id));
}

}  // namespace

BOOL BUTTONBARDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitFormatBar(dialog);
      return FALSE;  // the focus is on "bmp" already
    case WM_COMMAND:
      OnFormatChosen(dialog, wParam);
      return TRUE;
    default:
      return FALSE;
  }
}
