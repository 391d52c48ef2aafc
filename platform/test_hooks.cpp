// Fault switches, the message-box recorder and the dialog answer hooks.
#include "platform/test_hooks.h"
#include "platform/file_dialog_rules.h"
#include "platform/window_core.h"

#include <array>
#include <cstring>

namespace platform {
namespace {

// One shared record holds the fault switches, recordings and dialog hooks, so a setting made
// through one function stays in force for later calls until it is set again or cleared. H() builds
// it on first use, and nothing here locks it.
struct Hooks {
  // Zero means off, a positive number is the hits still to come, and a negative number hits
  // without running out.
  std::array<int, static_cast<size_t>(Fault::Count)> faults{};
  // Calls to let through before the fault starts to hit.
  std::array<int, static_cast<size_t>(Fault::Count)> passes{};
  std::string faultClass;
  bool recordBoxes = false;
  int16_t boxAnswer = IDOK;
  std::vector<MessageBoxRecord> boxes;
  void (*boxObserver)(const MessageBoxRecord&) = nullptr;
  FileDialogHook fileHook;
  FontDialogHook fontHook;
  ColorDialogHook colorHook;
  PrintDialogHook printHook;
  std::vector<PrintCall> printCalls;
  PrintCallHook printCallHook;
};

Hooks& H() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

// Zeroing the pass count makes the fault hit from the next call, even if an earlier SetFaultAfter
// left passes unused.
void SetFault(Fault fault, int count) {
  H().faults[static_cast<size_t>(fault)] = count;
  H().passes[static_cast<size_t>(fault)] = 0;
}

// With pass 2 and count 1, the first two FaultHit calls return false, the third returns true and
// the fourth false again.
void SetFaultAfter(Fault fault, int pass, int count) {
  H().faults[static_cast<size_t>(fault)] = count;
  H().passes[static_cast<size_t>(fault)] = pass;
}

void ClearFaults() {
  H().faults.fill(0);
  H().passes.fill(0);
  H().faultClass.clear();
}

// Asking uses the switch up: each call spends a pass or a hit, so call it once per operation that
// may fail. A switch that is off spends no passes.
bool FaultHit(Fault fault) {
  int& n = H().faults[static_cast<size_t>(fault)];
  if (n == 0) return false;
  int& pass = H().passes[static_cast<size_t>(fault)];
  if (pass > 0) {
    --pass;
    return false;
  }
  if (n > 0) --n;
  return true;
}

void SetFaultClassName(const std::string& className) { H().faultClass = className; }
const std::string& FaultClassName() { return H().faultClass; }

// Switching either way empties the list, so read the recorded boxes before turning recording off.
void RecordMessageBoxes(bool on, int16_t answer) {
  H().recordBoxes = on;
  H().boxAnswer = answer;
  H().boxes.clear();
}
std::vector<MessageBoxRecord>& RecordedMessageBoxes() { return H().boxes; }
bool RecordingMessageBoxes() { return H().recordBoxes; }
int16_t RecordedMessageBoxAnswer() { return H().boxAnswer; }
void SetMessageBoxObserver(void (*observer)(const MessageBoxRecord& box)) { H().boxObserver = observer; }
void ObserveMessageBox(const MessageBoxRecord& box) {
  if (H().boxObserver) H().boxObserver(box);
}

void SetFileDialogHook(FileDialogHook hook) { H().fileHook = std::move(hook); }
void SetFontDialogHook(FontDialogHook hook) { H().fontHook = std::move(hook); }
void SetColorDialogHook(ColorDialogHook hook) { H().colorHook = std::move(hook); }
const FileDialogHook& GetFileDialogHook() { return H().fileHook; }
const FontDialogHook& GetFontDialogHook() { return H().fontHook; }
const ColorDialogHook& GetColorDialogHook() { return H().colorHook; }

void SetPrintDialogHook(PrintDialogHook hook) { H().printHook = std::move(hook); }
const PrintDialogHook& GetPrintDialogHook() { return H().printHook; }

std::vector<PrintCall>& RecordedPrintCalls() { return H().printCalls; }
void SetPrintCallHook(PrintCallHook hook) { H().printCallHook = std::move(hook); }
std::string PrintCallNames() {
  std::string names;
  for (const PrintCall& c : H().printCalls) {
    if (!names.empty()) names += ' ';
    names += c.call;
  }
  return names;
}
// Used by the printing calls.
void RecordPrintCall(const PrintCall& call) {
  // Stored before the hook runs, so the hook finds this call last in RecordedPrintCalls().
  H().printCalls.push_back(call);
  if (H().printCallHook) H().printCallHook(call);
}

// With "/tmp/a.b/plot" and the extension "plt", the last dot (6) lies before the name (9), so the
// path becomes "/tmp/a.b/plot.plt", with name offset 9 and extension offset 14.
void FillFileDialogResult(OPENFILENAME& record, const std::string& chosen) {
  std::string path = chosen;
  size_t slash = path.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  // A dot that opens the name, as in ".profile", doesn't count as an extension.
  bool hasExtension = dot != std::string::npos && dot > nameStart;
  const std::string extension = SaveNameExtension(record);
  if (!hasExtension && !extension.empty()) {
    path += ".";
    path += extension;
    dot = path.find_last_of('.');
    hasExtension = true;
  }
  if (record.lpstrFile && record.nMaxFile > 0) {
    // One place is kept for the closing zero; the test for nMaxFile > 0 keeps the subtraction from
    // going below zero.
    size_t n = path.size() < record.nMaxFile - 1 ? path.size() : record.nMaxFile - 1;
    std::memcpy(record.lpstrFile, path.data(), n);
    record.lpstrFile[n] = 0;
  }
  record.nFileOffset = static_cast<UINT>(nameStart);
  // Without an extension the offset points at the end of the full path.
  record.nFileExtension = static_cast<UINT>(hasExtension ? dot + 1 : path.size());
}

// The tables' own counts (memory.cpp, gdi_objects.cpp, posix_file.cpp).
int LiveGlobalBlocks();
int LiveGdiObjectCount();
int LiveDeviceContextCount();
int OpenFileCount();

HandleCounts CurrentHandleCounts() {
  HandleCounts c;
  c.windows = static_cast<int>(AllWindows().size());
  c.gdiObjects = LiveGdiObjectCount();
  c.deviceContexts = LiveDeviceContextCount();
  c.memoryBlocks = LiveGlobalBlocks();
  c.openFiles = OpenFileCount();
  return c;
}

std::string DescribeHandleCounts(const HandleCounts& c) {
  return "windows " + std::to_string(c.windows) + ", gdi objects " + std::to_string(c.gdiObjects) +
         ", device contexts " + std::to_string(c.deviceContexts) + ", memory blocks " +
         std::to_string(c.memoryBlocks) + ", open files " + std::to_string(c.openFiles);
}

}  // namespace platform
