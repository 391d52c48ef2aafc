/*
 * Turns a change in the list's selection into a line count, a height and a new layout; Select All
 * takes the same path through a posted notification.
 */
#include "app/selection.h"

#include "layout/recompute.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "text/source_text.h"

void OnLineListNotify(HWND mainWindow, WORD code) {
  SourceText& source = app.sourceText;
  switch (code) {
    case LBN_SELCHANGE:
      source.selectedCount = static_cast<int16_t>(SendMessage(source.listBox, LB_GETSELCOUNT, 0, 0));
      break;
    case LBN_DBLCLK:
      SendMessage(source.listBox, LB_SETSEL, FALSE, -1);
      // LB_SETSEL sends no notification, so the count is cleared here.
      source.selectedCount = 0;
      break;
    default:
      break;
  }
  source.selectionHeight = SelectionHeightOf(source.selectedCount, source.lineHeight);
  RecomputeLayout(mainWindow, REASON_SELECTION, source, app.layoutResult);
}

void OnSelectAll(HWND mainWindow) {
  SourceText& source = app.sourceText;
  // Chosen before the flag flips, as it names the next click's action: selectAll 0 gives "UnSelect
  // All", then becomes 1.
  SetWindowText(GetDlgItem(mainWindow, IDC_SELECTALL), source.selectAll ? "Select All" : "UnSelect All");
  source.selectAll = source.selectAll ? 0 : 1;
  SendMessage(source.listBox, LB_SETSEL, static_cast<WPARAM>(source.selectAll), -1);
  // The count is taken as for a change the user made, once this command is over.
  PostMessage(mainWindow, WM_COMMAND, CMD_LINELIST, MAKELPARAM(source.listBox, LBN_SELCHANGE));
}
