// The message catalogue: every message the user sees after start-up is a
// numbered text with a numbered title, shown by ShowCatalogueMessage.
#include "state/catalogue.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "state/app_state.h"
#include "state/ids.h"

namespace {

std::string WholePixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", std::trunc(value));
  return text;
}

// The value a placeholder of the catalogue stands for, from the state the
// message is about.
std::string PlaceholderValue(const std::string& name) {
  if (name == "width") return WholePixels(app.realPageWidth);
  if (name == "height") return WholePixels(app.realPageHeight);
  if (name == "path") {
    char path[PATH_BUFFER];
    GetPrivateProfilePath(app.settingsFileName, path, sizeof path);
    return path;
  }
  if (name == "reason") {
    char reason[256];
    FormatErrorText(app.settingsSaveError, reason, sizeof reason);
    return reason;
  }
  return "{" + name + "}";
}

// The reason noted for the message about to be shown.
struct FailureNote {
  WORD messageId = 0;  // 0: none
  std::string where;
  std::string reason;
};
FailureNote& Noted() {
  static FailureNote note;
  return note;
}

// Stands in for any message that cannot be loaded or shown. System-modal, so
// that it shows even when memory is short.
void ShowFallbackBox(HWND owner) {
  MessageBox(owner, "Can't show Application Message", "Memory Shortage",
             MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
}

}  // namespace

std::string ExpandCatalogueText(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    const char* end = *p == '{' ? std::strchr(p, '}') : nullptr;
    if (!end) {
      out += *p;
      continue;
    }
    out += PlaceholderValue(std::string(p + 1, end));
    p = end;
  }
  return out;
}

void NoteFailure(WORD messageId, const std::string& where, const std::string& reason) {
  if (reason.empty()) {
    ForgetFailure();
    return;
  }
  Noted() = FailureNote{messageId, where, reason};
}

void ForgetFailure() { Noted() = FailureNote{}; }

std::string LastErrorReason() {
  if (const char* said = GetLastErrorText(); said && *said) return said;
  const DWORD error = GetLastError();
  if (error == 0) return "";
  char reason[256];
  FormatErrorText(error, reason, sizeof reason);
  return reason;
}

std::string ComposeMessageText(WORD messageId, const char* text) {
  std::string shown = ExpandCatalogueText(text);
  const FailureNote note = Noted();
  ForgetFailure();
  if (note.messageId == messageId && messageId != 0) {
    shown += '\n';
    if (!note.where.empty()) shown += note.where + ": ";
    shown += note.reason;
  }
  return shown;
}

int16_t ShowCatalogueMessage(HWND owner, WORD messageId, WORD titleId, UINT style) {
  char title[64];
  LoadString(app.instance, titleId, title, 63);
  return ShowCatalogueMessageTitled(owner, messageId, title, style);
}

int16_t ShowCatalogueMessageTitled(HWND owner, WORD messageId, const char* title, UINT style) {
  const char* text = LoadCatalogueText(app.instance, messageId);
  int16_t pressed = 0;
  if (text) pressed = MessageBox(owner, ComposeMessageText(messageId, text).c_str(), title, style);
  else ForgetFailure();
  // No text for the id, or no memory to show the box (MessageBox gives 0).
  if (!text || pressed == 0) ShowFallbackBox(owner);
  return pressed;
}

int16_t CheckAndReport(int16_t condition, HWND owner, WORD messageId, WORD titleId, UINT style) {
  if (condition == 0) ShowCatalogueMessage(owner, messageId, titleId, style);
  return condition;
}

int16_t ReportResult(DWORD result, HWND owner) {
  return CheckAndReport(LOWORD(result) == RESULT_OK, owner, HIWORD(result), LOWORD(result),
                        MB_ICONEXCLAMATION);
}
