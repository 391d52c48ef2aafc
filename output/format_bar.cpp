// The format bar, dialog 8. The template has no controls: the bar makes its
// three buttons when it opens, one client area high each, and sizes itself
// around them.
#include "output/format_bar.h"

#include "state/app_state.h"

namespace {

// The save list's patterns without their "*.", in its order; a button's id
// is its answer, the output type it names.
const char* const kFormatLabels[3] = {"bmp", "dib", "pcx"};

// The buttons, while the bar is open.
HWND formatButtons[3] = {};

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

  for (int16_t i = 0; i < 3; ++i)
    formatButtons[i] = CreateWindow("button", kFormatLabels[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                                    static_cast<int16_t>(i * ch), cw, ch, dialog,
                                    static_cast<HMENU>(OUTPUT_BMP + i), app.instance, nullptr);

  MoveWindow(dialog, x, y, static_cast<int16_t>(sideFrame + cw + rightFrame),
             static_cast<int16_t>(topFrame + 3 * ch + bottomFrame), TRUE);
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
