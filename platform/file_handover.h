// Files named on the desktop program's command line, and files handed over
// by a second copy of the program.
//
// The copy that holds the instance lock listens on a local socket beside the
// lock ("scribeplot.sock" in the user's runtime folder). A second copy
// started with files connects, sends their paths and waits for the answer;
// the first copy posts them as a drop (WM_DROPFILES) to its top-level window
// that accepts files, brings that window forward and answers. Files named
// at the first copy's own start become such a drop once the message loop
// runs. Both sides make sure the other end belongs to the same user.
//
// The core does the socket work with POSIX calls; waiting for a connection
// is the event loop's, so a desktop back end registers a HandoverWatcher
// (qt_handover.cpp). Without one, ServeHandedFiles takes what is waiting.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace platform {

class HandoverWatcher {
 public:
  virtual ~HandoverWatcher() = default;
  // Calls ServeHandedFiles whenever fd (a listening socket) is readable;
  // fd -1 stops watching.
  virtual void Watch(int fd) = 0;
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

// In a second copy: hands the paths (made absolute) to the copy that holds
// the lock. True when it took them; false when there is no such copy
// listening, it answered no, or it did not answer within timeoutMs.
bool HandFilesToRunningCopy(const std::vector<std::string>& paths, int timeoutMs = 5000);

// In the copy that holds the lock: starts listening (a stale socket file is
// replaced). False when the socket cannot be made; the program runs on
// without it.
bool ListenForHandedFiles();
// Stops listening and removes the socket file.
void StopListening();
// Accepts every connection waiting on the socket and delivers its files.
void ServeHandedFiles();

// Files named at start: delivered as one drop once the message loop runs.
void QueueStartFiles(const std::vector<std::string>& paths);
void DeliverStartFiles();

// Posts the paths as one drop to the top-level window that accepts files
// (the first made) and brings it forward; false when no window accepts them
// or that window is disabled (a modal dialog is open over it).
bool DeliverFiles(const std::vector<std::string>& paths);

}  // namespace platform
