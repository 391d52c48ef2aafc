// scribeplot-clipview itself on a real X server (x11.clipview; the offscreen
// run skips these): another X client (xclip) puts an image on the clipboard,
// the viewer is started, and what it shows, what it costs (its peak memory,
// VmHWM) and the size of its window are read from outside, as a user sees
// them. Also its socket under a flood of connections, and the folder it
// puts its socket in (ViewerFolder, on any platform, offscreen too).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "output/bmp_format.h"
#include "output/image_common.h"
#include "output/image_formats.h"
#include "output/pcx_format.h"
#include "platform/startup.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/support/test_support.h"

using namespace readers;

namespace {

const std::string kViewer = std::string(SCRIBEPLOT_BINARY_DIR) + "/scribeplot-clipview";

// The sanitizer build's viewer takes about twice the memory (shadow memory,
// quarantine): its bounds are that much wider.
constexpr long kMemoryFactor = testing_support::kAddressSanitizer ? 2 : 1;

// Starts a program with extra environment variables and, when
// `descriptors` is not 0, that many file descriptors at most; its process id.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            rlim_t descriptors = 0) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (descriptors) {
      rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = std::min(descriptors, limit.rlim_max);
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    if (argv[0] == "xclip") ::dup2(null, 1), ::dup2(null, 2);  // it tells of every request
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Waits up to `ms` for the process to end: its exit status, -1 if it runs
// on, -2 if it is no child of ours (already waited for).
int WaitFor(pid_t pid, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (r < 0) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Ends a child that still runs. One already waited for is left alone: its
// process id may belong to another process by now (the suite runs as root,
// so a signal to it would reach whatever runs under that id).
void Stop(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) != 0) return;  // ended now, or waited for before
  ::kill(pid, SIGTERM);
  if (WaitFor(pid, 2000) == -1) {
    ::kill(pid, SIGKILL);
    WaitFor(pid, 2000);
  }
}

std::string Shell(const std::string& command) {
  int status = 0;
  return Run(command, &status);
}

class ViewerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") || !qpa || std::string(qpa) != "xcb")
      GTEST_SKIP() << "needs an X server (x11.clipview)";
    if (Shell("command -v xclip xdotool xwininfo").empty()) GTEST_SKIP() << "needs xclip, xdotool and xwininfo";
    int argc = 0;
    platform::Start(platform::Mode::Headless, argc, nullptr);  // the program's writers
    dir_ = testing_support::TempDir("viewer_x11");
  }
  void TearDown() override {
    for (pid_t pid : started_) Stop(pid);
    if (!IsSkipped()) platform::Stop();
  }

  // The program's file of a type (2: DIB, 3: PCX, 4: PNG) of an image whose
  // ink is ink(x, y); its path.
  std::string ProgramFile(WORD type, int16_t w, int16_t h, uint16_t depth, COLORREF text, COLORREF background,
                          const std::function<bool(int, int)>& ink) {
    HBITMAP bm = MakeBitmap(w, h, ink);
    HGLOBAL block = PackImage(type, bm, h, text, background, depth);
    DeleteObject(bm);
    EXPECT_NE(block, 0);
    const std::string path = dir_ + "/image." + std::to_string(type);
    EXPECT_EQ(LOWORD(WriteImageFile(type, block, path.c_str())), RESULT_OK);
    GlobalFree(block);
    return path;
  }

  // Another X client holds `file` on the clipboard under `target`. xclip
  // reads the whole file before it takes the clipboard: a large one on a
  // loaded machine takes a while. An xclip that ended, or one whose
  // clipboard was taken, is started once more; the failure says what the
  // clipboard offered instead.
  void OnTheClipboard(const std::string& file, const std::string& target) {
    std::string offered, ended;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const pid_t xclip = Start({"xclip", "-selection", "clipboard", "-quiet", "-t", target, "-i", file});
      ASSERT_GT(xclip, 0) << "fork: " << std::strerror(errno);
      started_.push_back(xclip);
      bool running = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < deadline) {
        offered = Shell("timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null");
        if (offered.find(target) != std::string::npos) return;
        int status = 0;
        if (::waitpid(xclip, &status, WNOHANG) == xclip) {
          ended = "xclip ended with status " + std::to_string(status) + "; ";
          running = false;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (running) Stop(xclip);
      started_.pop_back();
    }
    FAIL() << "xclip does not offer " << target << " (" << ended << "the clipboard offers: '" << offered << "')";
  }

  // Starts the viewer; its process id.
  pid_t Viewer(const std::vector<std::string>& env = {}, rlim_t descriptors = 0) {
    const pid_t pid = Start({kViewer}, env, descriptors);
    started_.push_back(pid);
    return pid;
  }

  // The viewer's window once its title starts with `title`: its id, empty
  // when it has none after `ms`.
  std::string WindowOf(pid_t pid, const std::string& title, int ms = 20000) {
    for (int i = 0; i < ms / 50; ++i) {
      const std::string ids =
          Shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^Scribeplot' 2>/dev/null");
      size_t at = 0;
      while (at < ids.size()) {
        const size_t end = ids.find('\n', at);
        const std::string id = ids.substr(at, end - at);
        at = end == std::string::npos ? ids.size() : end + 1;
        if (!id.empty() && Shell("xdotool getwindowname " + id).rfind(title, 0) == 0) return id;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

  static std::string Title(const std::string& window) {
    std::string t = Shell("xdotool getwindowname " + window);
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }

  // The window's size in device pixels.
  static std::pair<int, int> SizeOf(const std::string& window) {
    const std::string info = Shell("xwininfo -id " + window);
    auto value = [&](const std::string& key) {
      const size_t at = info.find(key);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
    };
    return {value("Width:"), value("Height:")};
  }

  // What the window shows.
  static bool Grab(const std::string& window, Image* seen) {
    int status = 0;
    const std::string ppm = readers::Run("/usr/bin/import -window " + window + " -depth 8 ppm:- 2>/dev/null", &status);
    std::string why;
    return status == 0 && DecodePnm(ppm, seen, &why);
  }

  std::string dir_;
  std::vector<pid_t> started_;
};

// PCX files that state far more than their data hold: 8.5 MB of runs of 63
// bytes stating a 16384 x 16384 RGB image (the runs make 268 MB of pixels, a
// third of it), and a 6 MB one that states 65535 x 65535. The viewer refuses
// them, saying why and how large, and its memory stays small (the old
// decoder made rows as far as the data went, in a QImage of the whole: 1 GB
// of address space and 358 MB, and 17 GB and 280 MB).
TEST_F(ViewerX11, PcxBombsAreRefusedWithTheirSizeAndCostLittleMemory) {
  auto runs = [](size_t pairs) {
    std::string r;
    for (size_t i = 0; i < pairs; ++i) r += "\xFF\x20";
    return r;
  };
  struct Bomb {
    const char* what;
    uint16_t side;
    std::string data;
    const char* title;
  } bombs[] = {
      {"8.5 MB stating 16384 x 16384", 16384, runs(4250000),
       "Scribeplot Clipboard Viewer - PCX (image/x-pcx), 16384 x 16384 pixels, 24 bits per pixel, not shown"},
      {"6 MB cut short stating 65535 x 65535", 65535, runs(3000000),
       "Scribeplot Clipboard Viewer - PCX (image/x-pcx), 65535 x 65535 pixels, 24 bits per pixel, not shown"},
  };
  for (const Bomb& bomb : bombs) {
    SCOPED_TRACE(bomb.what);
    std::string file(128, '\0');
    file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8, file[65] = 3;
    const uint16_t last = static_cast<uint16_t>(bomb.side - 1);
    for (size_t at : {size_t{8}, size_t{10}}) file[at] = static_cast<char>(last & 0xFF), file[at + 1] = static_cast<char>(last >> 8);
    file[66] = static_cast<char>(bomb.side & 0xFF), file[67] = static_cast<char>(bomb.side >> 8);
    file += bomb.data;
    const std::string path = testing_support::WriteFile(dir_ + "/bomb.pcx", file);
    OnTheClipboard(path, "image/x-pcx");
    const pid_t viewer = Viewer();
    const std::string window = WindowOf(viewer, "Scribeplot Clipboard Viewer");
    ASSERT_FALSE(window.empty()) << "no viewer window";
    EXPECT_EQ(Title(window), bomb.title);
    const long peak = testing_support::StatusKilobytes(viewer, "VmHWM");
    std::printf("viewer's VmHWM with the PCX %s: %ld kB\n", bomb.what, peak);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kMemoryFactor * 200L * 1024) << "kB";
    // The message fills the window, dark text on the window's colour.
    Image seen;
    if (Grab(window, &seen)) {
      int dark = 0;
      for (uint32_t p : seen.pixels) dark += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 200;
      EXPECT_GT(dark, 200) << "no text in the window";
    }
    for (pid_t pid : started_) Stop(pid);
    started_.clear();
  }
}

// The program's large images (31 MB: 2475 x 24975 at 4 bits, the size
// Qt's reader refused; at 24 bits as PCX, 185 MB) are shown: the window's
// pixels are the image's from its top left, and after Ctrl+End those of its
// bottom rows. Its memory is about the image at its own depth.
TEST_F(ViewerX11, ALargeImageIsShownPixelForPixel) {
  const int16_t w = 2475, h = 24975;
  // No pattern that repeats within a screen, so that the place is certain.
  auto ink = [](int x, int y) {
    uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    v ^= v >> 13;
    return ((v * 2246822519u) >> 29) < 3;
  };
  struct Case {
    WORD type;
    uint16_t depth;
    const char* target;
    const char* title;
    long largestKb;
  } cases[] = {
      {2, 4, "image/bmp", "Scribeplot Clipboard Viewer - DIB (image/bmp), 2475 x 24975 pixels, 4 bits per pixel",
       220L * 1024},
      // 8 bits rather than 24: xclip, which must read the whole file before
      // it offers it, took over a minute with the 185 MB one on a loaded
      // machine. The decoders' table tests cover 24-bit PCX.
      {3, 8, "image/x-pcx", "Scribeplot Clipboard Viewer - PCX (image/x-pcx), 2475 x 24975 pixels, 8 bits per pixel",
       320L * 1024},
  };
  const COLORREF text = RGB(20, 40, 160), background = RGB(250, 250, 210);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    OnTheClipboard(ProgramFile(c.type, w, h, c.depth, text, background, ink), c.target);
    const pid_t viewer = Viewer();
    const std::string window = WindowOf(viewer, "Scribeplot Clipboard Viewer - ", 60000);
    ASSERT_FALSE(window.empty()) << "no viewer window";
    ASSERT_EQ(Title(window), c.title);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first paint
    const long peak = testing_support::StatusKilobytes(viewer, "VmHWM");
    std::printf("viewer's VmHWM showing %s at %d bits: %ld kB\n", c.target, c.depth, peak);
    EXPECT_LT(peak, kMemoryFactor * c.largestKb) << "kB";

    // Where the window shows the image from rows y0 down: at some offset
    // inside the frame, every pixel of a 300 x 200 patch is the image's.
    auto shows = [&](const Image& seen, int y0) {
      for (int oy = 0; oy <= 4; ++oy)
        for (int ox = 0; ox <= 4; ++ox) {
          bool same = true;
          for (int y = 0; y < 200 && same; ++y)
            for (int x = 0; x < 300 && same; ++x)
              same = seen.At(x + ox, y + oy) == FromColorRef(ink(x, y0 + y) ? text : background);
          if (same) return true;
        }
      return false;
    };
    // A loaded machine may take a while over the first paint: look again
    // until the patch shows or ten seconds have passed.
    Image seen;
    bool top = false;
    for (int i = 0; i < 100 && !top; ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_TRUE(Grab(window, &seen));
      ASSERT_GT(seen.width, 310);
      ASSERT_GT(seen.height, 210);
      top = shows(seen, 0);
    }
    EXPECT_TRUE(top) << "the top left is not the image's";

    // At the bottom (Ctrl+End): the last rows sit at the bottom of the view.
    Shell("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool key --window " + window + " ctrl+End");
    bool bottom = false;
    int status = 0;
    for (int i = 0; i < 100 && !bottom; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!Grab(window, &seen)) continue;
      // The view's height is not known to the pixel: look for the bottom
      // rows in the lower part of the window.
      for (int top = seen.height - 200 - 32; top <= seen.height - 200 && !bottom; top += 5) {
        Image part = seen;
        part.pixels.erase(part.pixels.begin(), part.pixels.begin() + static_cast<size_t>(top) * seen.width);
        part.height -= top;
        bottom = shows(part, h - 200);
      }
    }
    if (!bottom) testing_support::WriteFile(dir_ + "/bottom.ppm", readers::Run("/usr/bin/import -window " + window + " ppm:-", &status));
    EXPECT_TRUE(bottom) << "after Ctrl+End the image's last rows are not in view (see " << dir_ << "/bottom.ppm)";
    for (pid_t pid : started_) Stop(pid);
    started_.clear();
  }
}

// The window fits its image at every device pixel ratio: a 300 x 40 image
// gives a window its size and the scroll area's frame (the viewer used to
// keep a 320 x 120 window and the scroll area's minimum height, so that at
// scale 2 most of it was empty).
TEST_F(ViewerX11, TheWindowFitsItsImageAtEveryScale) {
  OnTheClipboard(ProgramFile(4, 300, 40, 24, RGB(0, 0, 0), RGB(255, 255, 255), Pattern), "image/png");
  for (const char* scale : {"1", "2", "1.5"}) {
    SCOPED_TRACE(scale);
    const pid_t viewer = Viewer({std::string("QT_SCALE_FACTOR=") + scale});
    const std::string window = WindowOf(viewer, "Scribeplot Clipboard Viewer - Bitmap (image/png), 300 x 40");
    ASSERT_FALSE(window.empty());
    const auto [width, height] = SizeOf(window);
    const int frame = 2 * static_cast<int>(std::ceil(std::atof(scale)));  // the frame on both sides
    EXPECT_GE(width, 300);
    EXPECT_LE(width, 300 + frame + 1);
    EXPECT_GE(height, 40);
    EXPECT_LE(height, 40 + frame + 1);
    Stop(viewer);
  }
}

// 10,000 connections to the running viewer's socket, held open, do not
// take it off its socket: it still runs, and the next start (Preview) hands
// over to it and ends, leaving one viewer window. The viewer has the 1024
// descriptors of a desktop session (the old one kept every client's, ran
// out, and Qt then closed its server).
TEST_F(ViewerX11, AFloodOfConnectionsLeavesTheViewerFindable) {
  OnTheClipboard(ProgramFile(2, 200, 30, 8, RGB(0, 0, 0), RGB(255, 255, 255), Pattern), "image/bmp");
  const pid_t viewer = Viewer({}, 1024);
  ASSERT_FALSE(WindowOf(viewer, "Scribeplot Clipboard Viewer - DIB").empty());

  std::string display = std::getenv("DISPLAY");
  for (char& c : display)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/scribeplot-clipview-" + display;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlimit kept = limit;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 10100);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  // 10,000 where this process may hold them, and at least twice the viewer's
  // descriptors.
  const int flood = static_cast<int>(std::min<rlim_t>(10000, limit.rlim_cur - 100));
  ASSERT_GE(flood, 2048) << "this process cannot hold enough connections";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  std::vector<int> held;
  int refused = 0;
  for (int i = 0; i < flood; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    timeval wait{10, 0};  // a busy machine: the viewer takes them off the queue in its own time
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      held.push_back(fd);
    } else {
      ++refused;
      ::close(fd);
    }
  }
  std::printf("connections made: %zu, refused: %d\n", held.size(), refused);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(WaitFor(viewer, 500), -1) << "the viewer still runs";
  // The next Preview, while the flood is still held.
  const pid_t second = Start({kViewer});
  EXPECT_EQ(WaitFor(second, 10000), 0) << "the second start found the running viewer and ended";
  Stop(second);
  for (int fd : held) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &kept);
  const std::string all = Shell("xdotool search --onlyvisible --name '^Scribeplot Clipboard Viewer'");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << all;
  // And after it.
  const pid_t third = Start({kViewer});
  EXPECT_EQ(WaitFor(third, 10000), 0);
  Stop(third);
}

// The viewer's socket folder must be a real folder (no symbolic link at its
// name), ours and of mode 0700: else the viewer says so on stderr and runs
// without a socket, binding nothing anywhere, not through the link either.
// Runs on the offscreen platform, no X server needed.
TEST(ViewerFolder, OnlyAPrivateFolderOfOursGetsTheSocket) {
  const std::string dir = testing_support::TempDir("viewer_folder");
  struct Row {
    const char* name;
    bool needsRoot;
    std::function<std::string(const std::string& at)> make;  // XDG_RUNTIME_DIR
    std::string refusal;  // what the message gives as the reason; empty: the socket is made
  };
  auto folder = [](const std::string& path, mode_t mode) {
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
  };
  const std::vector<Row> rows = {
      {"a real folder of ours, mode 0700", false, [&](const std::string& at) { return folder(at + "/run", 0700); }, ""},
      {"a link to a folder of ours", false,
       [&](const std::string& at) {
         folder(at + "/real", 0700);
         std::filesystem::create_symlink(at + "/real", at + "/run");
         return at + "/run";
       },
       "a symbolic link"},
      {"a folder of mode 0750", false, [&](const std::string& at) { return folder(at + "/run", 0750); },
       "mode 0750, not 0700"},
      {"another user's folder", true,
       [&](const std::string& at) {
         const std::string run = folder(at + "/run", 0700);
         ::chown(run.c_str(), 65534, 65534);
         return run;
       },
       "owned by user 65534"},
  };
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    SCOPED_TRACE(row.name);
    if (row.needsRoot && ::geteuid() != 0) {
      std::printf("  [ skipped ] %s: needs root to make another user's folder\n", row.name);
      continue;
    }
    const std::string at = dir + "/" + std::to_string(k);
    std::filesystem::create_directories(at);
    const std::string runtime = row.make(at);
    const std::string err = at + "/stderr";
    // Qt's own stand-in for a runtime folder it finds unfit goes under TMPDIR:
    // into the case's folder too.
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + at};
    const pid_t viewer = Start({"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", kViewer, err}, env);
    ASSERT_GT(viewer, 0);
    // Sockets anywhere below the case's folder (also behind the link).
    auto sockets = [&] {
      std::vector<std::string> found;
      for (const auto& e : std::filesystem::recursive_directory_iterator(at))
        if (e.is_socket()) found.push_back(e.path().string());
      return found;
    };
    const std::string said = "scribeplot-clipview: " + runtime + ": not a private folder (" + row.refusal + ")";
    bool settled = false;
    for (int i = 0; i < 2000 && !settled; ++i) {
      settled = row.refusal.empty() ? !sockets().empty()
                                    : testing_support::ReadFile(err).find(said) != std::string::npos;
      if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(settled) << (row.refusal.empty() ? "no socket was made" : "no message; stderr: " + testing_support::ReadFile(err));
    EXPECT_EQ(WaitFor(viewer, 200), -1) << "the viewer runs on";
    if (row.refusal.empty()) {
      ASSERT_EQ(sockets().size(), 1u);
      EXPECT_EQ(std::filesystem::path(sockets()[0]).parent_path().string(), runtime);
      EXPECT_EQ(testing_support::ReadFile(err).find("not a private folder"), std::string::npos);
      // A second start finds the first through it and ends.
      const pid_t second = Start({kViewer}, env);
      EXPECT_EQ(WaitFor(second, 10000), 0) << "the second start did not hand over to the first";
      Stop(second);
    } else {
      EXPECT_EQ(sockets(), std::vector<std::string>{});
    }
    Stop(viewer);
  }
}

}  // namespace
