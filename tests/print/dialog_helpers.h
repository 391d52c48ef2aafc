// Helpers for the tests of the printing dialogs: driving nested modal
// dialogs by their captions, reading combo boxes and fields.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/printers.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"

namespace print_tests {

inline std::string Caption(HWND window) {
  char text[80] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}

inline std::string Text(HWND dialog, int16_t id) {
  char text[256] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

inline void Click(HWND dialog, int16_t id) { platform::ClickButton(GetDlgItem(dialog, id)); }
inline void Type(HWND dialog, int16_t id, const char* text) { SetDlgItemText(dialog, id, text); }

inline std::vector<std::string> ComboItems(HWND dialog, int16_t id) {
  std::vector<std::string> items;
  LRESULT n = SendDlgItemMessage(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[256] = {};
    SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

inline LRESULT ComboSelection(HWND dialog, int16_t id) {
  return SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
}

inline std::string ComboSelectedText(HWND dialog, int16_t id) {
  LRESULT i = ComboSelection(dialog, id);
  if (i < 0) return {};
  return ComboItems(dialog, id)[static_cast<std::size_t>(i)];
}

// Which of the five rows 1025..1029 are checked, as a string of 0 and 1.
inline std::string CheckedRows(HWND dialog) {
  std::string rows;
  for (int16_t id = 1025; id <= 1029; ++id) rows += IsDlgButtonChecked(dialog, id) ? '1' : '0';
  return rows;
}

// Drives each modal dialog by its caption while it is up; a dialog with no
// driver is left open (and the test fails when nothing ends it).
class Dialogs {
 public:
  using Driver = std::function<void(HWND)>;
  Dialogs() {
    platform::SetDialogBoxHook([this](HWND dialog) {
      std::string caption = Caption(dialog);
      seen_.push_back(caption);
      auto it = drivers_.find(caption);
      if (it != drivers_.end()) it->second(dialog);
    });
  }
  ~Dialogs() { platform::SetDialogBoxHook(nullptr); }
  void On(const std::string& caption, Driver driver) { drivers_[caption] = std::move(driver); }
  // Every dialog shown so far, by caption, in order.
  const std::vector<std::string>& Seen() const { return seen_; }

 private:
  std::map<std::string, Driver> drivers_;
  std::vector<std::string> seen_;
};

constexpr const char* kSaveCaption = "SAVE RESOLUTION";
constexpr const char* kPrintCaption = "ULTIMATE PRINT RESOLUTION";
constexpr const char* kQueryCaption = "Select Printer  & Resolution";

}  // namespace print_tests
