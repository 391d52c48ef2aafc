// Messages and timers: SendMessage calls the procedure at once; posted
// messages wait in our queue, which GetMessage, the modal loops and
// RunPendingMessages empty, followed by the quit request, paint requests
// and due timers. Timers are steady-clock timers the loop fires (timer
// procedures are not supported: WM_TIMER always goes to the window); no
// message filters in GetMessage.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/platform.h"
#include "platform/hook_points.h"
#include "platform/window_internal.h"

namespace platform {
namespace windowing {

// Fetch picks the next message for GetMessage, which waits, and for PeekMessage, which does not;
// DispatchMessage then hands it to the window's procedure through SendMessage. RunPendingMessages
// has its own loop, which dispatches posted messages and paints but fires no timers and leaves the
// quit request alone. They share the one State behind S(): queue, timers and quit flag. Paint and
// timer messages are made when fetched, not when they fall due, so a busy queue holds them back.
Fetched Fetch(MSG& m, bool wait, const std::function<bool()>& stop) {
  State& s = S();
  for (;;) {
    if (s.backend) s.backend->ProcessEvents();
    // Asked before a message is taken, so a loop that stops here leaves the queue whole.
    if (stop && stop()) return Fetched::Nothing;
    while (!s.queue.empty()) {
      m = s.queue.front();
      s.queue.pop_front();
      // A window may be gone since its message was posted; such messages are dropped. Those with
      // no window go through.
      if (m.hwnd == 0 || IsWindow(m.hwnd)) return Fetched::Message;
    }
    if (s.quitPosted) {
      m = MSG{0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0};
      return Fetched::Quit;
    }
    for (HWND h : AllWindows()) {
      Window* w = WindowOf(h);
      if (w && w->needsPaint && IsWindowVisible(h)) {
        // Cleared before the message is handed out; otherwise the same window would be picked
        // again on the next pass.
        w->needsPaint = false;
        m = MSG{h, WM_PAINT, 0, 0};
        return Fetched::Message;
      }
    }
    Clock::time_point now = Clock::now();
    Timer* next = nullptr;
    for (Timer& t : s.timers)
      if (!next || t.due < next->due) next = &t;
    if (next && next->due <= now) {
      m = MSG{next->window, WM_TIMER, static_cast<WPARAM>(next->id), 0};
      // Counted from now, not from the old due time, so missed periods merge: a 100 ms timer
      // fetched 350 ms late fires once, then 100 ms later.
      next->due = now + std::chrono::milliseconds(next->interval);
      return Fetched::Message;
    }
    if (!wait) return Fetched::Nothing;
    int ms = -1;
    // The cast cuts off fractions, so 1 is added to wake after the due time: 2.4 ms left gives 3.
    // Without it, 0.4 ms would give 0 and the loop would spin.
    if (next)
      ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next->due - now).count()) + 1;
    if (s.backend) {
      s.backend->WaitForEvents(ms);
    } else if (ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
      // Nothing can ever arrive: no display, no timer, no message.
      std::fputs("scribeplot: the message loop has nothing left to wait for\n", stderr);
      return Fetched::Nothing;
    }
  }
}

}  // namespace windowing

void PostToQueue(const MSG& message) { S().queue.push_back(message); }

void RunPendingMessages() {
  State& s = S();
  // The limit ends the call even when handlers keep posting or repainting; what remains stays for
  // a later call.
  for (int round = 0; round < 100000; ++round) {
    MSG m;
    if (s.backend) s.backend->ProcessEvents();
    bool got = false;
    if (!s.queue.empty()) {
      m = s.queue.front();
      s.queue.pop_front();
      got = true;
    } else {
      for (HWND h : AllWindows()) {
        Window* w = WindowOf(h);
        if (w && w->needsPaint && IsWindowVisible(h)) {
          w->needsPaint = false;
          m = MSG{h, WM_PAINT, 0, 0};
          got = true;
          break;
        }
      }
    }
    if (!got) return;
    if (m.hwnd && !IsWindow(m.hwnd)) continue;
    HWND top = TopLevelOf(m.hwnd);
    Window* tw = WindowOf(top);
    // Keys in a dialog are offered to IsDialogMessage first; one it takes must not reach the
    // procedure too.
    if (tw && tw->isDialog && m.message == WM_KEYDOWN && IsDialogMessage(top, &m)) continue;
    DispatchMessage(&m);
  }
}

}  // namespace platform

using namespace platform;

// ============================ messages ================================================================
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(window);
  if (!w || !w->proc || S().silent) return 0;
  return w->proc(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return FALSE;
  S().queue.push_back(MSG{window, message, wParam, lParam});
  return TRUE;
}

void PostQuitMessage(int16_t exitCode) {
  // A second request before delivery only replaces the exit code; a single WM_QUIT results.
  S().quitPosted = true;
  S().quitCode = exitCode;
}

BOOL GetMessage(MSG* message, HWND, UINT, UINT) {
  MSG m;
  Fetched f = Fetch(m, true, {});
  if (f == Fetched::Message) {
    if (message) *message = m;
    return TRUE;
  }
  if (f == Fetched::Quit) {
    // Cleared on delivery, so that a later message loop does not end at once.
    S().quitPosted = false;
    if (message) *message = m;
    return FALSE;
  }
  // Nothing left to wait for ends the caller's loop too, as a quit with code 0.
  if (message) *message = MSG{0, WM_QUIT, 0, 0};
  return FALSE;
}

BOOL PeekMessage(MSG* message, HWND, UINT, UINT, UINT remove) {
  MSG m;
  // The quit request stays for GetMessage (Fetch leaves it posted).
  if (Fetch(m, false, {}) != Fetched::Message) return FALSE;
  // Fetch has already cleared the paint flag or moved the timer on, so a message that is only
  // looked at must go back in front or it would be lost.
  if (!(remove & PM_REMOVE)) S().queue.push_front(m);
  if (message) *message = m;
  return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* message) {
  if (!message || !IsWindow(message->hwnd)) return 0;
  return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

// ============================ timers ==================================================================
UINT SetTimer(HWND window, UINT id, UINT milliseconds, void*) {
  if (FaultHit(Fault::SetTimer)) return 0;
  if (window && !IsWindow(window)) return 0;
  // An interval of 0 would leave the timer due on every pass.
  UINT ms = milliseconds ? milliseconds : 1;
  State& s = S();
  for (Timer& t : s.timers)
    if (t.window == window && t.id == id) {
      // The same window and id restart the existing timer, so KillTimer has one entry to erase.
      t.interval = ms;
      t.due = Clock::now() + std::chrono::milliseconds(ms);
      return id ? id : 1;
    }
  s.timers.push_back(Timer{window, id, ms, Clock::now() + std::chrono::milliseconds(ms)});
  return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT id) {
  State& s = S();
  auto it = std::find_if(s.timers.begin(), s.timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == s.timers.end()) return FALSE;
  s.timers.erase(it);
  return TRUE;
}
