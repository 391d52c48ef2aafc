#include "layout/image_checks.h"

#include "state/catalogue.h"
#include "state/ids.h"

bool ImageHasNoRoom(const AppState& s) {
  if (s.sourceText.selectedCount <= 0 || s.SizeIgnore == SIZE_IGNORE) return false;
  const LayoutResult& r = s.layoutResult;
  return r.PageWidth <= 0 || r.TextAreaWidth <= 0 || r.LeftMargin < 0 || r.RightMargin < 0;
}

bool ImageIsTooLarge(const AppState& s) {
  return s.sourceText.selectedCount > 0 && s.layoutTooLarge != 0;
}

bool ImageIsBlank(const AppState& s) {
  // The packers draw ink in the text colour and paper in the background
  // colour, exactly as stored; the top byte is no part of a colour.
  return s.sourceText.selectedCount > 0 && (s.txtColor & 0x00FFFFFF) == (s.bkgColor & 0x00FFFFFF);
}

std::vector<DWORD> ImageProblems(const AppState& s) {
  std::vector<DWORD> problems;
  if (ImageHasNoRoom(s)) problems.push_back(ResultPair(TITLE_PAGESETUP, MSG_NOROOM));
  if (ImageIsTooLarge(s)) problems.push_back(ResultPair(TITLE_TOOLARGE, MSG_IMAGETOOLARGE));
  if (ImageIsBlank(s)) problems.push_back(ResultPair(TITLE_BLANKIMAGE, MSG_BLANKIMAGE));
  return problems;
}

DWORD CheckImageCanBeMade(const AppState& s) {
  std::vector<DWORD> problems = ImageProblems(s);
  return problems.empty() ? kResultOk : problems.front();
}

DWORD CheckAndReportImage(const AppState& s, HWND owner) {
  DWORD result = CheckImageCanBeMade(s);
  // A refusal, not a failure: the stop icon.
  CheckAndReport(result == kResultOk, owner, HIWORD(result), LOWORD(result), MB_ICONSTOP);
  return result;
}
