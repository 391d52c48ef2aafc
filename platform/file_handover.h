// Files named on the desktop program's command line, and files handed over
// by a second copy of the program.
//
// The copy that holds the instance lock listens on a local socket beside the
// lock ("scribeplot.sock" in the user's runtime folder). A second copy
// started with files connects, sends their paths and waits for the verdict;
// the first copy posts them as a drop (WM_DROPFILES) to its top-level window
// that accepts files and brings that window forward. The verdict is given
// when that window has handled the drop: taken, or refused with the text of
// the first message box it showed while handling it (before DragFinish):
// its title, then its text. Files
// named at the first copy's own start become such a drop once the message
// loop runs. Both sides make sure the other end belongs to the same user.
//
// The core does the socket work with POSIX calls and never waits: the event
// loop watches the sockets and a deadline, so a desktop back end registers a
// HandoverWatcher (qt_handover.cpp). Without one, ServeHandedFiles is called
// by hand (tests).
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace platform {

class HandoverWatcher {
 public:
  virtual ~HandoverWatcher() = default;
  // Calls ServeHandedFiles whenever fd is readable, until it is watched off.
  virtual void Watch(int fd, bool on) = 0;
  // Calls ServeHandedFiles once after ms milliseconds (replacing an earlier
  // call not yet made); ms < 0 cancels it.
  virtual void WakeIn(int ms) = 0;
  // Calls DeliverStartFiles once the event loop runs.
  virtual void Later() = 0;
  // Brings a top-level window forward (restored, raised, activated).
  virtual void BringForward(HWND window) = 0;
};
// Registers the watcher (it lives as long as the process); returns true so
// that a static object can do it.
bool RegisterHandoverWatcher(HandoverWatcher* watcher);

// The socket's path beside the instance lock; empty when the lock has no
// private folder (then there is no hand-over).
std::string HandoverSocketPath();

// What the running copy said to files handed to it.
enum class HandoverOutcome {
  NoCopy,    // no copy listens (none runs, or it has no hand-over)
  Taken,     // its window took the files
  Refused,   // its window refused them; `refusal` says why
  NoAnswer,  // a copy listens but gave no verdict in the time
};
struct HandoverAnswer {
  HandoverOutcome outcome = HandoverOutcome::NoCopy;
  std::string refusal;  // lines ended by '\n'
};

// In a second copy: hands the paths (made absolute) to the copy that holds
// the lock and waits up to timeoutMs for its verdict. Needs no window
// system: the desktop program calls it before starting one.
HandoverAnswer HandFilesOver(const std::vector<std::string>& paths, int timeoutMs = 30000);
// The same, true only when the files were taken.
bool HandFilesToRunningCopy(const std::vector<std::string>& paths, int timeoutMs = 30000);

// In the copy that holds the lock: starts listening (a stale socket file is
// replaced). False when the socket cannot be made; the program runs on
// without it.
bool ListenForHandedFiles();
// Stops listening, closes every connection and removes the socket file.
void StopListening();
// Takes the connections waiting on the socket (beyond 8 still sending, one
// is closed at once), reads what each has sent so far, delivers a complete
// message's files, and closes those that sent nothing whole within 2 s.
// Never waits.
void ServeHandedFiles();
// Connections open now: still sending, and waiting for a verdict.
int HandoverConnectionsSending();
int HandoverConnectionsWaitingForVerdict();

// Files named at start: delivered as one drop once the message loop runs.
void QueueStartFiles(const std::vector<std::string>& paths);
void DeliverStartFiles();

// Posts the paths as one drop to the top-level window that accepts files
// (the first made) and brings it forward; false when no window accepts them
// or that window is disabled (a modal dialog is open over it).
bool DeliverFiles(const std::vector<std::string>& paths);
// The same, giving the drop posted, or why none was.
bool DeliverFiles(const std::vector<std::string>& paths, HDROP* posted, std::string* why);

// The window core's side of the verdict: a drop is being dispatched (and
// when it returns), a message box is shown, a drop is finished.
void DropDispatchBegins(HDROP drop);
void DropDispatchEnds(HDROP drop);
void DropMessageBoxShown(const char* caption, const char* text);
void DropFinished(HDROP drop);

}  // namespace platform
