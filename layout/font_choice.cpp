#include "layout/font_choice.h"

void ChooseListFont(HWND mainWindow, int16_t listId, LOGFONT& listFont) {
  HWND list = GetDlgItem(mainWindow, listId);
  HDC dc = GetDC(list);  // held while the chooser runs, not given to it

  CHOOSEFONT choose{};
  choose.lStructSize = 46;
  choose.hwndOwner = mainWindow;
  choose.hDC = 0;
  choose.lpLogFont = &listFont;
  choose.iPointSize = 0;
  choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;

  // The chooser opens on the font the list has now.
  HFONT current = static_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0));
  if (current) GetObject(current, sizeof(LOGFONT), &listFont);

  // OK and Cancel alike: listFont then describes the font to use.
  ChooseFont(&choose);

  HFONT chosen = CreateFontIndirect(&listFont);
  if (chosen) {
    SendMessage(list, WM_SETFONT, chosen, FALSE);
    if (current) DeleteObject(current);
    app.listFontHandle = chosen;
  }

  ReleaseDC(list, dc);
  InvalidateRect(list, nullptr, TRUE);
}
