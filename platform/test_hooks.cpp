// The tests' side of the hook points (test_hooks.h): fault counters, the
// message-box recorder, the dialog answers and the record of printing calls.
// Built into scribeplot_test_hooks, which only the test programs link.
#include "platform/test_hooks.h"

#include <array>
#include <cstring>

#include "platform/message_sink.h"
#include "platform/raster_stretch.h"
#include "platform/window_core.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

struct Hooks {
  std::array<int, static_cast<size_t>(Fault::Count)> faults{};
  std::array<int, static_cast<size_t>(Fault::Count)> passes{};
  std::string faultClass;
  bool recordBoxes = false;
  int16_t boxAnswer = IDOK;
  std::vector<MessageBoxRecord> boxes;
  std::vector<PrintCall> printCalls;
  PrintCallHook printCallHook;
};

Hooks& H() {
  static Hooks hooks;
  return hooks;
}

// True when this call must fail (and counts it down). RegisterClass fails
// only for the class named by SetFaultClassName, when one is named.
bool HitFault(Fault fault, const char* name) {
  if (fault == Fault::RegisterClass && !H().faultClass.empty() && !SameName(H().faultClass, name))
    return false;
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

int16_t RecordBox(HWND owner, const char* text, const char* caption, UINT style) {
  H().boxes.push_back(MessageBoxRecord{owner, text, caption, style});
  return H().boxAnswer;
}

// A call with no name is a new printer context: the record starts again.
void RecordPrintCall(const PrintCall& call) {
  if (call.call.empty()) {
    H().printCalls.clear();
    return;
  }
  H().printCalls.push_back(call);
  if (H().printCallHook) H().printCallHook(call);
}

// The points are filled once any hook is used; empty counters and hooks
// then behave as the empty points do.
void FillPoints() {
  faultPoint = HitFault;
  printCallPoint = RecordPrintCall;
}

}  // namespace

void SetFault(Fault fault, int count) {
  FillPoints();
  H().faults[static_cast<size_t>(fault)] = count;
  H().passes[static_cast<size_t>(fault)] = 0;
}

void SetFaultAfter(Fault fault, int pass, int count) {
  FillPoints();
  H().faults[static_cast<size_t>(fault)] = count;
  H().passes[static_cast<size_t>(fault)] = pass;
}

void ClearFaults() {
  H().faults.fill(0);
  H().passes.fill(0);
  H().faultClass.clear();
}

void SetFaultClassName(const std::string& className) {
  FillPoints();
  H().faultClass = className;
}
const std::string& FaultClassName() { return H().faultClass; }

void UseBitGatherInstructions(bool on) { bitGatherAllowed.store(on); }
bool GathersBitsWithInstructions() { return bitGatherAllowed.load() && raster::ProcessorGathersBitsFast(); }

void RecordMessageBoxes(bool on, int16_t answer) {
  H().recordBoxes = on;
  H().boxAnswer = answer;
  H().boxes.clear();
  SetMessageSink(on ? RecordBox : nullptr);
}
std::vector<MessageBoxRecord>& RecordedMessageBoxes() { return H().boxes; }
bool RecordingMessageBoxes() { return H().recordBoxes; }
int16_t RecordedMessageBoxAnswer() { return H().boxAnswer; }

void SetFileDialogHook(FileDialogHook hook) { DialogHooks().file = std::move(hook); }
void SetFontDialogHook(FontDialogHook hook) { DialogHooks().font = std::move(hook); }
void SetColorDialogHook(ColorDialogHook hook) { DialogHooks().color = std::move(hook); }
const FileDialogHook& GetFileDialogHook() { return DialogHooks().file; }
const FontDialogHook& GetFontDialogHook() { return DialogHooks().font; }
const ColorDialogHook& GetColorDialogHook() { return DialogHooks().color; }

void SetPrintDialogHook(PrintDialogHook hook) { DialogHooks().print = std::move(hook); }
const PrintDialogHook& GetPrintDialogHook() { return DialogHooks().print; }

std::vector<PrintCall>& RecordedPrintCalls() {
  FillPoints();
  return H().printCalls;
}
void SetPrintCallHook(PrintCallHook hook) {
  FillPoints();
  H().printCallHook = std::move(hook);
}
std::string PrintCallNames() {
  std::string names;
  for (const PrintCall& c : H().printCalls) {
    if (!names.empty()) names += ' ';
    names += c.call;
  }
  return names;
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
