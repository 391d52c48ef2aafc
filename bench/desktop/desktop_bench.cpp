// The desktop program's own times, seen from outside as a user sees them,
// on an X server of its own (bench/desktop/run.sh starts Xvfb):
//
//   start        from starting scribeplot (no file) to its main window drawn
//   start+file   the same with a text file named on the command line: to the
//                window drawn with the file's lines in it
//   select all   with the file loaded and the six size windows open: from the
//                key of the menu item Bitmap > Select All (E, once Alt+B has
//                shown the menu) until the last size window whose figures
//                hang on the selection has repainted (no window changes for
//                300 ms after it); then UnSelect All, the same way
//
// A window counts as drawn when its pixels, read back from the server,
// are no longer of one colour; as repainted when they differ from what they
// were before the key press. The server is polled (XGetImage) every 0.2 ms;
// the times are medians of ROUNDS runs, each a fresh process with settings
// of its own (an empty configuration folder).
//
//   scribeplot-desktop-bench PROGRAM TEXTFILE [ROUNDS]
//
// Keys and pointer go through the XTEST extension (libXtst, loaded at run
// time: no development package needed).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

Display* display = nullptr;
using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
FakeKey fakeKey = nullptr;
FakeMotion fakeMotion = nullptr;

// A top-level window of the program and what its pixels were.
struct Shown {
  Window window = 0;
  int width = 0, height = 0;
  unsigned long long print = 0;  // a hash of its pixels
  bool uniform = true;
};

// Reads the window's pixels: a hash and whether they are all one colour.
// False when the window is gone or not viewable.
bool Look(Shown* s) {
  XImage* image = XGetImage(display, s->window, 0, 0, static_cast<unsigned>(s->width),
                            static_cast<unsigned>(s->height), AllPlanes, ZPixmap);
  if (!image) return false;
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
  const auto* p = reinterpret_cast<const unsigned char*>(image->data);
  unsigned long long h = 1469598103934665603ull;
  bool uniform = true;
  const unsigned long first = XGetPixel(image, 0, 0);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  for (int y = 0; y < image->height && uniform; y += 1)
    for (int x = 0; x < image->width; x += 1)
      if (XGetPixel(image, x, y) != first) {
        uniform = false;
        break;
      }
  XDestroyImage(image);
  s->print = h;
  s->uniform = uniform;
  return true;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Top-level windows mapped since the last call; override-redirect ones
// (menus, tooltips) are left out and only counted in *popups.
std::vector<Shown> NewlyMapped(int* popups = nullptr) {
  std::vector<Shown> mapped;
  while (XPending(display)) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type != MapNotify) continue;
    if (e.xmap.override_redirect) {
      if (popups) ++*popups;
      continue;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, e.xmap.window, &a)) continue;
    Shown s;
    s.window = e.xmap.window;
    s.width = a.width;
    s.height = a.height;
    mapped.push_back(s);
  }
  return mapped;
}

// Polls until done() or the time limit; false on the limit.
bool PollUntil(const std::function<bool()>& done, double limitMs = 20000) {
  const auto start = Clock::now();
  while (!done()) {
    if (Ms(start, Clock::now()) > limitMs) return false;
    usleep(200);
  }
  return true;
}

struct Program {
  pid_t pid = 0;
  std::vector<Shown> windows;  // in the order they were drawn
};

// Starts the program (with FILE when given) and waits until one of its
// top-level windows is drawn; returns the milliseconds to it, or -1.
double Start(const char* program, const char* file, Program* p) {
  XSync(display, False);
  NewlyMapped();
  const auto t0 = Clock::now();
  p->pid = fork();
  if (p->pid == 0) {
    execl(program, program, file, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::vector<Shown> waiting;
  double at = -1;
  PollUntil([&] {
    for (const Shown& s : NewlyMapped()) waiting.push_back(s);
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (!Look(&*it)) {
        it = waiting.erase(it);
        continue;
      }
      if (!it->uniform) {
        if (at < 0) at = Ms(t0, Clock::now());
        p->windows.push_back(*it);
        it = waiting.erase(it);
        continue;
      }
      ++it;
    }
    return at >= 0;
  });
  return at;
}

void Stop(Program* p) {
  if (p->pid > 0) {
    kill(p->pid, SIGKILL);
    waitpid(p->pid, nullptr, 0);
  }
  p->pid = 0;
  p->windows.clear();
  XSync(display, False);
  NewlyMapped();
}

void Key(KeySym modifier, KeySym key) {
  const KeyCode m = modifier ? XKeysymToKeycode(display, modifier) : 0;
  const KeyCode k = XKeysymToKeycode(display, key);
  if (m) fakeKey(display, m, True, 0);
  fakeKey(display, k, True, 0);
  fakeKey(display, k, False, 0);
  if (m) fakeKey(display, m, False, 0);
  XFlush(display);
}

// Opens a menu of the main window with Alt+MENU and waits until it is shown.
bool OpenMenu(KeySym menu) {
  XSync(display, False);
  NewlyMapped();
  Key(XK_Alt_L, menu);
  int popups = 0;
  return PollUntil([&] {
    NewlyMapped(&popups);
    return popups > 0;
  }, 5000);
}

// Gives the main window the keyboard: the pointer over it and the focus.
void FocusMain(const Shown& main) {
  XWindowAttributes a;
  XGetWindowAttributes(display, main.window, &a);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, main.window, DefaultRootWindow(display), a.width / 2, 4, &x, &y, &child);
  fakeMotion(display, -1, x, y, 0);
  XSetInputFocus(display, main.window, RevertToParent, CurrentTime);
  XSync(display, False);
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Report(const char* what, const std::vector<double>& v, int rounds) {
  std::printf("%-28s %9.1f ms   (median of %zu; %d asked; min %.1f, max %.1f)\n", what, Median(v), v.size(),
              rounds, v.empty() ? -1.0 : *std::min_element(v.begin(), v.end()),
              v.empty() ? -1.0 : *std::max_element(v.begin(), v.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: scribeplot-desktop-bench PROGRAM TEXTFILE [ROUNDS]\n");
    return 2;
  }
  const char* program = argv[1];
  const char* text = argv[2];
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "scribeplot-desktop-bench: no X display\n");
    return 1;
  }
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  fakeKey = xtst ? reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
  fakeMotion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
  if (!fakeKey || !fakeMotion) {
    std::fprintf(stderr, "scribeplot-desktop-bench: libXtst.so.6 is missing (Debian package libxtst6)\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  std::vector<double> bare, withFile, select, unselect;
  size_t repainted = 0;
  for (int r = 0; r < rounds; ++r) {
    Program p;
    const double t = Start(program, nullptr, &p);
    if (t >= 0) bare.push_back(t);
    Stop(&p);
  }
  for (int r = 0; r < rounds; ++r) {
    Program p;
    const double t = Start(program, text, &p);
    if (t < 0) {
      Stop(&p);
      continue;
    }
    withFile.push_back(t);
    // Wait for the list to be drawn with its lines: the window stops changing.
    Shown main = p.windows.front();
    unsigned long long last = 0;
    int still = 0;
    PollUntil([&] {
      Look(&main);
      still = main.print == last ? still + 1 : 0;
      last = main.print;
      return still >= 100;  // 20 ms unchanged
    });
    // The six size windows: View > Display, Page, Source, Logical, Saved and
    // Printed Size.
    const KeySym sizeKeys[] = {XK_d, XK_p, XK_s, XK_l, XK_a, XK_r};
    std::vector<Shown> sizes;
    for (KeySym k : sizeKeys) {
      FocusMain(main);
      if (!OpenMenu(XK_v)) {
        std::fprintf(stderr, "round %d: the View menu did not open\n", r + 1);
        break;
      }
      usleep(20000);
      Key(0, k);
      std::vector<Shown> waiting;
      PollUntil([&] {
        for (const Shown& s : NewlyMapped()) waiting.push_back(s);
        for (Shown& s : waiting)
          if (Look(&s) && !s.uniform) {
            sizes.push_back(s);
            return true;
          }
        return false;
      }, 5000);
    }
    if (sizes.size() != 6) {
      std::fprintf(stderr, "round %d: %zu of the 6 size windows came up\n", r + 1, sizes.size());
      Stop(&p);
      continue;
    }
    // Side by side below the main window, none covering another: a covered
    // window's pixels cannot be read back.
    {
      XWindowAttributes a;
      XGetWindowAttributes(display, main.window, &a);
      int x = 0, y = a.y + a.height + 8;
      for (Shown& s : sizes) {
        if (x + s.width > DisplayWidth(display, DefaultScreen(display))) {
          x = 0;
          y += 8 + std::max_element(sizes.begin(), sizes.end(), [](const Shown& a, const Shown& b) {
                     return a.height < b.height;
                   })->height;
        }
        if (getenv("DESKTOP_BENCH_DEBUG"))
          std::fprintf(stderr, "size window %lx %dx%d to %d,%d\n", s.window, s.width, s.height, x, y);
        XMoveWindow(display, s.window, x, y);
        x += s.width + 8;
      }
      XSync(display, False);
    }
    usleep(300000);
    for (int toggle = 0; toggle < 2; ++toggle) {
      FocusMain(main);
      for (Shown& s : sizes) Look(&s);
      std::vector<unsigned long long> before;
      for (const Shown& s : sizes) before.push_back(s.print);
      if (!OpenMenu(XK_b)) {
        std::fprintf(stderr, "round %d: the Bitmap menu did not open\n", r + 1);
        break;
      }
      usleep(20000);
      // From the menu item's key.
      const auto t0 = Clock::now();
      Key(0, XK_e);
      // Some figures do not hang on the selection (the screen's, the whole
      // text's): the repaint is over when no window has changed for 300 ms,
      // and its time is that of the last change seen.
      std::vector<unsigned long long> seen = before;
      double at = -1;
      size_t windowsChanged = 0;
      std::vector<bool> changed(sizes.size(), false);
      PollUntil([&] {
        const auto now = Clock::now();
        for (size_t i = 0; i < sizes.size(); ++i)
          if (Look(&sizes[i]) && sizes[i].print != seen[i]) {
            seen[i] = sizes[i].print;
            at = Ms(t0, now);
            if (!changed[i]) ++windowsChanged;
            changed[i] = true;
          }
        return at >= 0 && Ms(t0, Clock::now()) - at > 300;
      }, 10000);
      if (at >= 0) {
        (toggle == 0 ? select : unselect).push_back(at);
        repainted = windowsChanged;
      } else {
        std::fprintf(stderr, "round %d: no size window repainted\n", r + 1);
      }
      usleep(100000);
    }
    Stop(&p);
  }
  Report("start, no file", bare, rounds);
  Report("start with a file", withFile, rounds);
  std::printf("(%zu of the 6 size windows show figures of the selection)\n", repainted);
  Report("Select All to size windows", select, rounds);
  Report("UnSelect All to size windows", unselect, rounds);
  XCloseDisplay(display);
  return bare.empty() || withFile.empty() || select.empty() ? 1 : 0;
}
