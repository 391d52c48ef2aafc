// The clipboard between processes on a real X server (x11.clipboard; the
// offscreen run skips these): what xclip receives after Copy, a text that
// another program put there surviving a refused copy, and Preview starting
// scribeplot-clipview, which shows the image and is raised, not doubled, by
// a second Preview.
#include <poll.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/qt_window.h"
#include "platform/test_hooks.h"
#include "tests/clipboard/copy_fixture.h"
#include "tests/clipboard/processes.h"

using namespace readers;

namespace clipboard_tests {
namespace {

class ClipboardX11 : public CopyFixture {
 protected:
  void SetUp() override {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") || !qpa || std::string(qpa) != "xcb")
      GTEST_SKIP() << "needs an X server (x11.clipboard)";
    CopyFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
  void TearDown() override {
    for (int pid : started_) Stop(pid);
    if (!IsSkipped()) CopyFixture::TearDown();
  }

  static Output Xclip(const std::string& target) {
    return RunPumping({"xclip", "-selection", "clipboard", "-t", target, "-o"});
  }
  static std::vector<std::string> Targets() {
    Output o = Xclip("TARGETS");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < o.out.size()) {
      size_t end = o.out.find('\n', at);
      if (end == std::string::npos) end = o.out.size();
      if (end > at) lines.push_back(o.out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }

  // Another program's text on the clipboard: xclip in the foreground, serving
  // until it is stopped.
  void OtherProgramHolds(const std::string& text) {
    int pid = StartBackground({"xclip", "-selection", "clipboard", "-quiet", "-i"}, text);
    ASSERT_NE(pid, 0);
    started_.push_back(pid);
    for (int i = 0; i < 200 && Xclip("UTF8_STRING").out != text; ++i) PumpFor(10);
    ASSERT_EQ(Xclip("UTF8_STRING").out, text);
  }

  std::vector<int> started_;
};

TEST_F(ClipboardX11, AnotherProcessReceivesTheSavedFilesBytesAtEveryDepth) {
  Select({0, 1, 4, 5});
  const testing_support::DepthColours cases[] = {
      {1, RGB(0, 0, 0), RGB(255, 255, 255)},
      {4, RGB(0, 0, 160), RGB(255, 255, 220)},
      {8, RGB(128, 0, 0), RGB(220, 255, 220)},
      {24, RGB(10, 120, 30), RGB(250, 240, 250)},
  };
  for (const testing_support::DepthColours& c : cases) {
    SCOPED_TRACE(c.depth);
    UseColours(c);
    const std::string bmp = Saved("x" + std::to_string(c.depth) + ".bmp");
    const std::string pcx = Saved("x" + std::to_string(c.depth) + ".pcx");

    EXPECT_TRUE(CopyAs(2).empty());
    std::vector<std::string> targets = Targets();
    EXPECT_TRUE(Has(targets, "image/bmp"));
    EXPECT_FALSE(Has(targets, "image/png")) << "one image per transfer";
    EXPECT_FALSE(Has(targets, "image/x-pcx"));
    Output got = Xclip("image/bmp");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, bmp);

    EXPECT_TRUE(CopyAs(3).empty());
    targets = Targets();
    EXPECT_TRUE(Has(targets, "image/x-pcx"));
    EXPECT_TRUE(Has(targets, "image/vnd.zbrush.pcx"));
    EXPECT_FALSE(Has(targets, "image/bmp"));
    EXPECT_EQ(Xclip("image/x-pcx").out, pcx);
    EXPECT_EQ(Xclip("image/vnd.zbrush.pcx").out, pcx);
  }
}

TEST_F(ClipboardX11, BmpIsOfferedAsPngThatDecodesToTheImagesPixels) {
  Select({2, 3});
  const testing_support::DepthColours cases[] = {
      {1, RGB(0, 0, 0), RGB(255, 255, 255)},
      {8, RGB(128, 0, 64), RGB(220, 255, 220)},
      {24, RGB(0, 60, 200), RGB(255, 240, 200)},
  };
  for (const testing_support::DepthColours& c : cases) {
    SCOPED_TRACE(c.depth);
    UseColours(c);
    EXPECT_TRUE(CopyAs(1).empty());
    EXPECT_TRUE(Has(Targets(), "image/png"));
    Output png = Xclip("image/png");
    ASSERT_EQ(png.status, 0);
    ASSERT_GT(png.out.size(), 8u);
    EXPECT_EQ(png.out.substr(1, 3), "PNG");
    // ImageMagick decodes it, independently of Qt.
    const std::string path = dir_ + "/pasted" + std::to_string(c.depth) + ".png";
    testing_support::WriteFile(path, png.out);
    Output ppm = RunPumping({"/usr/bin/convert", path, "-depth", "8", "ppm:-"});
    if (ppm.status != 0) GTEST_SKIP() << "ImageMagick's convert is not usable here";
    Image img;
    std::string why;
    ASSERT_TRUE(DecodePnm(ppm.out, &img, &why)) << why;
    ExpectSameImage(img, Expected());
  }
}

// Another program asking for a form that cannot be made for want of memory
// gets a refused transfer, and the user sees no message; asked again once
// memory is there, the same copy serves it.
TEST_F(ClipboardX11, AFormWithoutMemoryIsRefusedToTheAskingProgram) {
  Select({2, 3});
  for (int16_t id : {1, 2}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(CopyAs(id).empty());
    const std::string target = id == 1 ? "image/png" : "image/bmp";
    platform::SetFault(platform::Fault::ClipboardConvert, -1);
    Output refused = Xclip(target);
    platform::ClearFaults();
    EXPECT_TRUE(refused.out.empty());
    EXPECT_TRUE(Boxes().empty());
    Output served = Xclip(target);
    EXPECT_EQ(served.status, 0);
    EXPECT_GT(served.out.size(), 8u);
  }
}

TEST_F(ClipboardX11, ARefusedCopyLeavesAnotherProgramsTextOnTheClipboard) {
  Select({0, 1});
  const std::string text = "text of another program";
  for (platform::Fault fault : {platform::Fault::OpenClipboard, platform::Fault::SetClipboardData}) {
    for (WORD command : {CMD_COPY, CMD_PREVIEW}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(fault)) + " / " + std::to_string(command));
      OtherProgramHolds(text);
      platform::SetFault(fault, 1);
      auto boxes = command == CMD_COPY ? CopyAs(2) : Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), 0));
      platform::ClearFaults();
      ASSERT_FALSE(boxes.empty());
      ExpectBox(boxes[0], 21, "Notice", MB_ICONEXCLAMATION);
      EXPECT_EQ(boxes.size(), command == CMD_PREVIEW ? 2u : 1u);
      EXPECT_EQ(Xclip("UTF8_STRING").out, text);
      EXPECT_FALSE(Has(Targets(), "image/bmp"));
      for (int pid : started_) Stop(pid);
      started_.clear();
    }
  }
}

TEST_F(ClipboardX11, DataTakenByAnotherProgramAreReleased) {
  Select({0});
  EXPECT_TRUE(CopyAs(2).empty());
  const int blocks = platform::LiveGlobalBlocks();
  OtherProgramHolds("taken over");
  PumpFor(100);
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks - 1) << "the DIB left with the clipboard";
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_EQ(GetClipboardData(CF_DIB), 0);
  CloseClipboard();
}

xcb_atom_t AtomOf(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

// A window manager's question to a window, "are you still answering?"
// (_NET_WM_PING, which the program's event loop answers on the root
// window), asked over and over from a thread and an X connection of its own
// while this thread runs the event loop. It records how long each answer
// took.
class Pinger {
 public:
  explicit Pinger(xcb_window_t window) : window_(window) {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    protocols_ = AtomOf(c_, "WM_PROTOCOLS");
    ping_ = AtomOf(c_, "_NET_WM_PING");
    // The answer goes to the root window for its structure's listeners.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
  }
  ~Pinger() {
    Stop();
    if (c_) xcb_disconnect(c_);
  }
  bool Usable() const { return c_ && !xcb_connection_has_error(c_) && ping_ != XCB_ATOM_NONE; }

  // One question and the wait for its answer: milliseconds, or -1 when
  // none came within `limitMs`.
  int Ping(int limitMs) {
    const uint32_t serial = ++serial_;
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window_;
    e.type = protocols_;
    e.data.data32[0] = ping_;
    e.data.data32[1] = serial;
    e.data.data32[2] = window_;
    xcb_send_event(c_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
        bool answer = false;
        if ((ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
          const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev);
          answer = m->window == root_ && m->type == protocols_ && m->data.data32[0] == ping_ &&
                   m->data.data32[1] == serial;
        }
        std::free(ev);
        if (answer)
          return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
      }
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (waited > limitMs || xcb_connection_has_error(c_)) return -1;
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      ::poll(&p, 1, 10);
    }
  }

  // Pings every 50 ms on a thread of its own until Stop.
  void Start() {
    stop_ = false;
    ended_ = false;
    answers_.clear();
    thread_ = std::thread([this] {
      while (!stop_) {
        const int ms = Ping(30000);
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(ms);
        if (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ended_ = true;
    });
  }
  // The answer times, in milliseconds (-1: no answer within 30 s). The
  // event loop runs on while the last question waits for its answer.
  std::vector<int> Stop() {
    stop_ = true;
    while (thread_.joinable() && !ended_) PumpFor(10);
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0, root_ = 0;
  xcb_atom_t protocols_ = XCB_ATOM_NONE, ping_ = XCB_ATOM_NONE;
  uint32_t serial_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false}, ended_{false};
  std::mutex mutex_;
  std::vector<int> answers_;
};

// A clipboard manager's way with the clipboard, on a thread and an X
// connection of its own: each time another client becomes the CLIPBOARD's
// owner it takes the selection for itself, at once or after reading the
// owner's TARGETS and the first image form offered (then it owns the
// selection with a window of its own, serving nothing).
class ClipboardTaker {
 public:
  explicit ClipboardTaker(bool readsFirst) : readsFirst_(readsFirst) {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    clipboard_ = AtomOf(c_, "CLIPBOARD");
    targets_ = AtomOf(c_, "TARGETS");
    property_ = AtomOf(c_, "TAKER_DATA");
    xcb_flush(c_);
    thread_ = std::thread([this] { Run(); });
  }
  ~ClipboardTaker() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (c_) xcb_disconnect(c_);
  }
  int Taken() const { return taken_; }
  // Bytes of the image forms it read, one entry a reading.
  std::vector<size_t> Read() {
    std::lock_guard<std::mutex> lock(mutex_);
    return read_;
  }

 private:
  xcb_window_t Owner() {
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
    xcb_window_t owner = r ? r->owner : XCB_NONE;
    std::free(r);
    return owner;
  }

  // The owner's form of `target`, as it sits in one property (empty when
  // refused or sent in pieces).
  std::string Fetch(xcb_atom_t target) {
    xcb_convert_selection(c_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&p, 1, 10);
        continue;
      }
      const bool notify = (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
      const xcb_atom_t property = notify ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
      std::free(e);
      if (!notify) continue;
      if (property == XCB_NONE) return {};
      xcb_get_property_reply_t* r =
          xcb_get_property_reply(c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                       64 * 1024 * 1024),
                                 nullptr);
      std::string bytes;
      if (r) {
        const int unit = r->format / 8;
        bytes.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<size_t>(xcb_get_property_value_length(r)) * (unit ? 1 : 0));
      }
      std::free(r);
      return bytes;
    }
    return {};
  }

  void Run() {
    xcb_window_t seen = Owner();
    while (!stop_) {
      const xcb_window_t owner = Owner();
      if (owner != XCB_NONE && owner != window_ && owner != seen) {
        if (readsFirst_) {
          const std::string list = Fetch(targets_);
          const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list.data());
          for (size_t i = 0; i < list.size() / 4; ++i) {
            xcb_get_atom_name_reply_t* n = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atoms[i]), nullptr);
            const std::string name = n ? std::string(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n)) : "";
            std::free(n);
            if (name.rfind("image/", 0) != 0) continue;
            const size_t got = Fetch(atoms[i]).size();
            std::lock_guard<std::mutex> lock(mutex_);
            read_.push_back(got);
            break;
          }
        }
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        ++taken_;
        seen = window_;
      } else if (owner != window_) {
        seen = owner;
      }
      // Events are not wanted; the queue is kept short.
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  const bool readsFirst_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, property_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> taken_{0};
  std::mutex mutex_;
  std::vector<size_t> read_;
};

// Several targets in one request (MULTIPLE), as some programs ask: each
// pair's property gets its form, and a target not offered gets None in the
// list. Asked from a thread of its own while this one runs the event loop.
TEST_F(ClipboardX11, SeveralTargetsInOneRequestAreAnsweredEach) {
  Select({0, 1});
  const std::string bmp = Saved("multiple.bmp");
  ASSERT_TRUE(CopyAs(2).empty());
  struct Answer {
    std::vector<xcb_atom_t> pairs;
    std::string targets, image, text;
    bool notified = false;
  } answer;
  std::atomic<bool> done{false};
  std::thread asker([&] {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t p1 = AtomOf(c, "ASK_ONE"), p2 = AtomOf(c, "ASK_TWO"), p3 = AtomOf(c, "ASK_THREE"),
                     list = AtomOf(c, "ASK_LIST");
    const xcb_atom_t asked[6] = {AtomOf(c, "TARGETS"), p1, AtomOf(c, "image/bmp"), p2, AtomOf(c, "text/plain"), p3};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, list, AtomOf(c, "ATOM_PAIR"), 32, 6, asked);
    xcb_convert_selection(c, w, AtomOf(c, "CLIPBOARD"), AtomOf(c, "MULTIPLE"), list, XCB_CURRENT_TIME);
    xcb_flush(c);
    auto read = [c, w](xcb_atom_t property) {
      xcb_get_property_reply_t* r = xcb_get_property_reply(
          c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64 * 1024 * 1024), nullptr);
      std::string bytes;
      if (r)
        bytes.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<size_t>(xcb_get_property_value_length(r)));
      std::free(r);
      return bytes;
    };
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      xcb_generic_event_t* e = xcb_poll_for_event(c);
      if (!e) {
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, 10);
        continue;
      }
      const bool notify = (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                          reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == list;
      std::free(e);
      if (!notify) continue;
      answer.notified = true;
      const std::string pairs = read(list);
      answer.pairs.assign(reinterpret_cast<const xcb_atom_t*>(pairs.data()),
                          reinterpret_cast<const xcb_atom_t*>(pairs.data()) + pairs.size() / 4);
      answer.targets = read(p1);
      answer.image = read(p2);
      answer.text = read(p3);
      break;
    }
    xcb_disconnect(c);
    done = true;
  });
  for (int i = 0; i < 1200 && !done; ++i) PumpFor(10);
  asker.join();
  ASSERT_TRUE(answer.notified);
  ASSERT_EQ(answer.pairs.size(), 6u);
  EXPECT_NE(answer.pairs[1], xcb_atom_t{XCB_NONE});
  EXPECT_NE(answer.pairs[3], xcb_atom_t{XCB_NONE});
  EXPECT_EQ(answer.pairs[5], xcb_atom_t{XCB_NONE}) << "text/plain is not offered";
  EXPECT_GE(answer.targets.size(), 3 * 4u);
  EXPECT_TRUE(answer.image == bmp) << answer.image.size() << " bytes, the file " << bmp.size();
  EXPECT_TRUE(answer.text.empty());
}

// A clipboard manager that takes the clipboard after each Copy, at once or
// after reading the image: a normal end of the program's ownership, not a
// failure. Copy reports nothing, and the data the program held are released.
TEST_F(ClipboardX11, AClipboardManagerTakingTheClipboardAfterCopyIsNoFailure) {
  Select({0, 1, 2});
  for (bool readsFirst : {false, true}) {
    SCOPED_TRACE(readsFirst ? "reads the image first" : "takes it at once");
    ClipboardTaker taker(readsFirst);
    for (int16_t button : {2, 3, 1, 2, 3}) {
      SCOPED_TRACE(button);
      const int before = taker.Taken();
      EXPECT_TRUE(CopyAs(button).empty()) << "no message 21";
      EXPECT_EQ(app.lastResult, kResultOk);
      for (int i = 0; i < 500 && taker.Taken() == before; ++i) PumpFor(10);
      EXPECT_EQ(taker.Taken(), before + 1);
      // The program hears of it and lets its data go.
      UINT format = button == 1 ? CF_BITMAP : button == 2 ? CF_DIB : CF_DSPBITMAP;
      HANDLE held = 1;
      for (int i = 0; i < 300 && held != 0; ++i) {
        PumpFor(10);
        ASSERT_TRUE(OpenClipboard(window_));
        held = GetClipboardData(format);
        CloseClipboard();
      }
      EXPECT_EQ(held, 0) << "the data left with the clipboard";
    }
    if (readsFirst) {
      const std::vector<size_t> read = taker.Read();
      EXPECT_EQ(read.size(), 5u);
      for (size_t bytes : read) EXPECT_GT(bytes, 100u) << "the manager got the image";
    }
  }
}

// The viewer's window with this title, once it is up (xdotool answers
// while this process serves the clipboard to the viewer).
std::string ViewerWindow(const std::string& title, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    Output o = RunPumping({"xdotool", "search", "--name", "^" + title + "$"});
    if (o.status == 0 && !o.out.empty()) return o.out;
    PumpFor(50);
  }
  return "";
}

// Which of two top-level windows (decimal ids) is higher in the stacking
// order: xwininfo lists the root's children from the top down.
std::string TopOf(const std::string& a, const std::string& b) {
  const std::string tree = RunPumping({"xwininfo", "-root", "-children"}).out;
  auto hex = [](const std::string& id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx ", std::stoul(id));
    return std::string(text);
  };
  size_t pa = tree.find(hex(a)), pb = tree.find(hex(b));
  if (pa == std::string::npos || pb == std::string::npos) return "";
  return pa < pb ? a : b;
}

// Where a top-level window (decimal id) is on the screen, from xwininfo.
QRect ScreenRectOf(const std::string& id) {
  const std::string info = RunPumping({"xwininfo", "-id", id}).out;
  auto value = [&info](const std::string& key) {
    size_t at = info.find(key);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
  };
  return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
               value("Height:"));
}

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Twenty programs asking at once for a large image's form after a Copy:
// each gets all of it, and meanwhile the window keeps answering (the form
// is made once, and neither making nor sending it holds up the event loop
// for seconds).
TEST_F(ClipboardX11, TwentyProgramsReceiveALargeImageAtOnceWhileTheWindowAnswers) {
  std::vector<int16_t> all;
  for (int16_t i = 0; i < 10; ++i) all.push_back(i);
  Select(all);
  UseColours({24, RGB(10, 120, 30), RGB(250, 240, 250)});
  app.xSaveRes = app.ySaveRes = 2400;
  RecomputeLayout(window_, REASON_NEWTEXT, app.sourceText, app.layoutResult);
  const long pixels = long{app.layoutResult.PageWidth} * app.layoutResult.PageHeight;
  ASSERT_GT(pixels, 10'000'000L) << app.layoutResult.PageWidth << " x " << app.layoutResult.PageHeight;
  const std::string bmp = Saved("large.bmp");
  Image want;
  std::string why;
  ASSERT_TRUE(DecodeBmp(bmp, &want, &why)) << why;

  ShowWindow(window_, SW_SHOW);
  PumpFor(200);
  Pinger pinger(static_cast<xcb_window_t>(platform::WidgetOf(window_)->winId()));
  ASSERT_TRUE(pinger.Usable());
  pinger.Start();
  PumpFor(500);
  const std::vector<int> idle = pinger.Stop();
  ASSERT_FALSE(idle.empty());
  ASSERT_GE(*std::min_element(idle.begin(), idle.end()), 0) << "the window answers a ping at all";

  struct Case {
    int16_t button;  // of the format bar
    const char* target;
  };
  for (const Case& c : {Case{1, "image/png"}, Case{1, "image/bmp"}, Case{2, "image/bmp"}}) {
    SCOPED_TRACE(std::to_string(c.button) + " " + c.target);
    ASSERT_TRUE(CopyAs(c.button).empty());
    // The DIB's readers compare what they get with the saved file as it
    // comes (cmp), the others' bytes are kept here.
    const std::string xclip = std::string("xclip -selection clipboard -t ") + c.target + " -o";
    const std::vector<std::string> reader =
        c.button == 2 ? std::vector<std::string>{"sh", "-c", xclip + " | cmp - \"$0\"", dir_ + "/large.bmp"}
                      : std::vector<std::string>{"sh", "-c", xclip};
    pinger.Start();
    const std::vector<Output> got = RunAllPumping(std::vector<std::vector<std::string>>(20, reader));
    const std::vector<int> answers = pinger.Stop();

    // What they got is the whole image: the DIB's file as Save writes it,
    // or the picture in its pixels (PNG read by netpbm, BMP by the test's
    // own reader).
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].status, 0) << "reader " << i << ": " << got[i].out;
      EXPECT_TRUE(got[i].out == got[0].out) << "reader " << i << " got " << got[i].out.size() << " bytes, the first "
                                            << got[0].out.size();
    }
    if (c.button != 2) {
      Image img;
      if (std::string(c.target) == "image/png") {
        const std::string path = dir_ + "/pasted.png";
        testing_support::WriteFile(path, got[0].out);
        Output pbm = RunPumping({"pngtopnm", path}, "", 120000);
        ASSERT_EQ(pbm.status, 0) << "netpbm reads the PNG " << path;
        ASSERT_TRUE(DecodePnm(pbm.out, &img, &why)) << why;
      } else {
        ASSERT_TRUE(DecodeBmp(got[0].out, &img, &why)) << why;
      }
      ExpectSameImage(img, want);
    }

    // The window answered all along.
    ASSERT_FALSE(answers.empty());
    int longest = 0;
    for (int ms : answers) longest = ms < 0 ? 30000 : std::max(longest, ms);
    std::printf("%s after Copy as %d: %zu pings, the longest answer %d ms\n", c.target, c.button, answers.size(),
                longest);
    EXPECT_LT(longest, 1000) << "the window stopped answering while the image went out";
  }
}

TEST_F(ClipboardX11, PreviewStartsTheViewerWhichShowsTheDibAndASecondPreviewRaisesIt) {
  Select({0, 1, 2});
  app.bitsPerPixel = 4;
  app.txtColor = RGB(255, 255, 255);
  app.bkgColor = RGB(0, 0, 128);
  const char* old = std::getenv("PATH");
  const std::string keptPath = old ? old : "";
  ::setenv("PATH", (std::string(SCRIBEPLOT_BINARY_DIR) + ":" + keptPath).c_str(), 1);
  ShowWindow(window_, SW_SHOW);
  PumpFor(200);

  EXPECT_TRUE(Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), 0)).empty());
  const int viewer = platform::LastWinExecProcess();
  ASSERT_NE(viewer, 0);
  started_.push_back(viewer);
  const std::string title = "Scribeplot Clipboard Viewer - DIB \\(image/bmp\\), " +
                            std::to_string(app.layoutResult.PageWidth) + " x " +
                            std::to_string(app.layoutResult.PageHeight) + " pixels, 4 bits per pixel";
  std::string window = ViewerWindow(title, 10000);
  ASSERT_FALSE(window.empty()) << "no viewer window titled " << title;
  EXPECT_EQ(Lines(window), 1);
  window.erase(window.find('\n'));
  PumpFor(300);  // the first paint

  // Without a window manager nobody places the viewer, and nothing can move
  // it: it must not open over the program's window (at the top left of the
  // screen, where X puts a window of no place), hiding it.
  if (!platform::WindowManagerRuns()) {
    const QRect mine = platform::WidgetOf(window_)->frameGeometry();
    const QRect covered = ScreenRectOf(window).intersected(mine);
    const long long area = covered.isEmpty() ? 0 : static_cast<long long>(covered.width()) * covered.height();
    EXPECT_LT(area * 10, static_cast<long long>(mine.width()) * mine.height())
        << "the viewer at " << ScreenRectOf(window).x() << "," << ScreenRectOf(window).y()
        << " covers the program's window";
  }

  // Its window shows the image at one pixel per pixel, from the top left of
  // its view (inside the scroll area's frame).
  Output shot = RunPumping({"/usr/bin/import", "-window", window, "-depth", "8", "ppm:-"});
  if (shot.status == 0) {
    Image seen;
    std::string why;
    ASSERT_TRUE(DecodePnm(shot.out, &seen, &why)) << why;
    const Image want = Expected();
    // The part inside the view: the window's frame and scroll bars cover
    // its edges.
    const int w = std::min(want.width, seen.width - 24), h = std::min(want.height, seen.height - 24);
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 20);
    bool found = false;
    for (int oy = 0; oy <= 4 && !found; ++oy)
      for (int ox = 0; ox <= 4 && !found; ++ox) {
        bool same = true;
        for (int y = 0; y < h && same; ++y)
          for (int x = 0; x < w && same; ++x)
            same = seen.At(x + ox, y + oy) == want.At(x, y);
        found = same;
      }
    if (!found) testing_support::WriteFile(dir_ + "/viewer.ppm", shot.out);
    EXPECT_TRUE(found) << "the viewer's window does not show the image (see " << dir_ << "/viewer.ppm)";
  }

  // A second Preview raises the running viewer instead of opening another:
  // first the main window goes on top and takes the focus.
  ShowWindow(window_, SW_SHOW);
  const std::string mainId = std::to_string(platform::WidgetOf(window_)->winId());
  RunPumping({"xdotool", "windowraise", mainId});
  RunPumping({"xdotool", "windowfocus", "--sync", mainId});
  PumpFor(100);
  ASSERT_EQ(TopOf(mainId, window), mainId) << RunPumping({"xwininfo", "-root", "-children"}).out;
  ASSERT_NE(RunPumping({"xdotool", "getwindowfocus", "-f"}).out, window + "\n");
  EXPECT_TRUE(Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), 0)).empty());
  const int second = platform::LastWinExecProcess();
  EXPECT_NE(second, viewer);
  started_.push_back(second);
  for (int i = 0; i < 300 && Alive(second); ++i) PumpFor(10);
  EXPECT_FALSE(Alive(second)) << "the second viewer handed over and ended";
  EXPECT_TRUE(Alive(viewer));
  Output all = RunPumping({"xdotool", "search", "--name", "^Scribeplot Clipboard Viewer"});
  EXPECT_EQ(Lines(all.out), 1) << all.out;
  // It was activated: the keyboard focus is in its window.
  Output focus;
  for (int i = 0; i < 100; ++i) {
    focus = RunPumping({"xdotool", "getwindowfocus", "-f"});
    if (focus.out == window + "\n") break;
    PumpFor(20);
  }
  EXPECT_EQ(focus.out, window + "\n");
  EXPECT_EQ(TopOf(mainId, window), window) << "raised above the main window";

  // It follows the clipboard: a Copy as PCX changes what it shows.
  EXPECT_TRUE(CopyAs(3).empty());
  const std::string pcxTitle = "Scribeplot Clipboard Viewer - PCX \\(image/x-pcx\\), " +
                               std::to_string(app.layoutResult.PageWidth) + " x " +
                               std::to_string(app.layoutResult.PageHeight) + " pixels, 4 bits per pixel";
  EXPECT_EQ(ViewerWindow(pcxTitle, 5000), window + "\n");
  // ... and a Copy as bmp shows as the picture it is, not as a DIB.
  EXPECT_TRUE(CopyAs(1).empty());
  const std::string bitmapTitle = "Scribeplot Clipboard Viewer - Bitmap \\(image/png\\), " +
                                  std::to_string(app.layoutResult.PageWidth) + " x " +
                                  std::to_string(app.layoutResult.PageHeight) + " pixels";
  EXPECT_EQ(ViewerWindow(bitmapTitle, 5000), window + "\n");

  ::setenv("PATH", keptPath.c_str(), 1);
}

}  // namespace
}  // namespace clipboard_tests
