// The file hand-over between two copies of the desktop program, within one
// process: a client thread sends, the test's thread serves as the first
// copy's event loop would.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "platform/file_handover.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/window_core.h"

namespace {

// Sends file paths from a client thread to a window of the same process over a local socket and
// checks what arrives. The fixture creates a window that takes drops and then starts listening.
// Serve runs the client on its own thread while the test's thread answers the socket and pumps
// messages, and DropProc copies the paths of each drop into gDrops. The test reads gDrops once
// Serve has returned, when the client is done and the queue has been run.
std::vector<std::vector<std::string>> gDrops;

LRESULT DropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    HDROP drop = static_cast<HDROP>(wParam);
    std::vector<std::string> paths;
    // Index 0xFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char buffer[4200] = {};
      DragQueryFile(drop, i, buffer, sizeof buffer);
      paths.push_back(buffer);
    }
    gDrops.push_back(paths);
    // Ends the drop handle, so the names have to be copied out before this call.
    DragFinish(drop);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class HandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = DropProc;
    wc.lpszClassName = "Drop_Target";
    RegisterClass(&wc);
    window_ = CreateWindow("Drop_Target", "target", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, 1, nullptr);
    ASSERT_NE(window_, 0);
    DragAcceptFiles(window_, TRUE);
    gDrops.clear();
    ASSERT_TRUE(platform::ListenForHandedFiles());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the socket goes before the window that would receive its files.
    platform::StopListening();
    DestroyWindow(window_);
    platform::Stop();
  }

  // Runs `send` on a thread while this thread serves the socket and runs
  // posted messages, as the first copy's loop does; its result.
  template <typename F>
  auto Serve(F send) {
    // The async policy forces a real thread; a deferred task would never report ready and the loop
    // below would not end.
    auto result = std::async(std::launch::async, send);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      platform::ServeHandedFiles();
      platform::ProcessPendingMessages();
    }
    // The client may have its answer while the drop is still queued, so one last round delivers
    // it.
    platform::ProcessPendingMessages();
    return result.get();
  }

  HWND window_ = 0;
};

TEST_F(HandoverTest, HandedFilesArriveAsOneDropWithAbsolutePaths) {
  char* cwd = getcwd(nullptr, 0);
  const std::string here = cwd;
  free(cwd);
  EXPECT_TRUE(Serve([] { return platform::HandFilesToRunningCopy({"notes.txt", "/tmp/other file.txt"}); }));
  ASSERT_EQ(gDrops.size(), 1u);
  EXPECT_EQ(gDrops[0], (std::vector<std::string>{here + "/notes.txt", "/tmp/other file.txt"}));
  // A second hand-over is a second drop.
  EXPECT_TRUE(Serve([] { return platform::HandFilesToRunningCopy({"/tmp/caf\xC3\xA9.txt"}); }));
  ASSERT_EQ(gDrops.size(), 2u);
  EXPECT_EQ(gDrops[1], std::vector<std::string>{"/tmp/caf\xC3\xA9.txt"});
}

TEST_F(HandoverTest, RefusedWhenNoWindowCanTakeTheFiles) {
  EnableWindow(window_, FALSE);  // as under a modal dialog
  EXPECT_FALSE(Serve([] { return platform::HandFilesToRunningCopy({"/tmp/a.txt"}); }));
  // Enabled again first, so that the second refusal comes from the window no longer accepting
  // drops.
  EnableWindow(window_, TRUE);
  DragAcceptFiles(window_, FALSE);
  EXPECT_FALSE(Serve([] { return platform::HandFilesToRunningCopy({"/tmp/a.txt"}); }));
  EXPECT_TRUE(gDrops.empty());
}

TEST_F(HandoverTest, AMessageThatBreaksTheRulesIsAnsweredNo) {
  auto raw = [](std::string message) {
    return [message] {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::string path = platform::HandoverSocketPath();
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      // 'x' stands for no answer at all, so a failed connection cannot pass for a refusal, which
      // is '0'.
      char answer = 'x';
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // Without MSG_NOSIGNAL, a peer that closes early would raise SIGPIPE and end the whole
        // test program.
        send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        // Closing the sending half marks the end of the message, while the answer can still be
        // received.
        shutdown(fd, SHUT_WR);
        if (recv(fd, &answer, 1, 0) != 1) answer = 'x';
      }
      close(fd);
      return answer;
    };
  };
  // The text has 16 characters; a length of 17 takes in the literal's closing zero byte as part of
  // the mark.
  const std::string magic("scribeplot-files", 17);
  EXPECT_EQ(Serve(raw("hello")), '0');
  EXPECT_EQ(Serve(raw(magic)), '0');                                   // no path
  EXPECT_EQ(Serve(raw(magic + "/tmp/a.txt")), '0');                    // not ended by a 0 byte
  EXPECT_EQ(Serve(raw(magic + std::string("\0", 1))), '0');            // an empty path
  EXPECT_EQ(Serve(raw(magic + std::string(5000, 'a') + std::string("\0", 1))), '0');  // too long
  EXPECT_TRUE(gDrops.empty());
  // A well-formed message still gets through, so the refusals before it did not stop the listener.
  EXPECT_EQ(Serve(raw(magic + "/tmp/a.txt" + std::string("\0", 1))), '1');
  EXPECT_EQ(gDrops.size(), 1u);
}

TEST_F(HandoverTest, NoListenerMeansNoHandOver) {
  platform::StopListening();
  EXPECT_NE(access(platform::HandoverSocketPath().c_str(), F_OK), 0);  // the socket file is gone
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::HandFilesToRunningCopy({"/tmp/a.txt"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // A socket file left by a copy that died: nobody answers on it, and the
  // next listener replaces it.
  int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = platform::HandoverSocketPath();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind creates the socket file and close leaves it behind; as listen was never called, a
  // connection is refused.
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(dead);
  ASSERT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_FALSE(platform::HandFilesToRunningCopy({"/tmp/a.txt"}));
  ASSERT_TRUE(platform::ListenForHandedFiles());
  EXPECT_TRUE(Serve([] { return platform::HandFilesToRunningCopy({"/tmp/b.txt"}); }));
}

}  // namespace
