// The format bar under a window manager (wm.clipboard runs these on an X
// server of their own with openbox; elsewhere they skip): the frame is the
// window manager's, thicker at the top than at the sides, and the bar must
// still be exactly its three buttons high.
#include <cstdlib>

#include "platform/window_core.h"
#include "tests/clipboard/copy_fixture.h"
#include "tests/clipboard/processes.h"

namespace clipboard_tests {
namespace {

class FormatBarUnderWindowManager : public CopyFixture {
 protected:
  void SetUp() override {
    if (!std::getenv("SCRIBEPLOT_WINDOW_MANAGER")) GTEST_SKIP() << "needs a window manager (wm.clipboard)";
    CopyFixture::SetUp();
  }
  void TearDown() override {
    if (!IsSkipped()) CopyFixture::TearDown();
  }
};

TEST_F(FormatBarUnderWindowManager, TheThreeButtonsFillTheBarsClientArea) {
  ShowWindow(window_, SW_SHOW);
  PumpFor(500);  // mapped and framed by the window manager
  Select({0, 1});
  bool looked = false;
  Run(CMD_COPY, 0, [&](HWND bar) {
    PumpFor(500);
    looked = true;
    RECT frame, client;
    GetWindowRect(bar, &frame);
    GetClientRect(bar, &client);
    POINT origin{0, 0};
    ClientToScreen(bar, &origin);
    const int side = origin.x - frame.left;
    const int top = origin.y - frame.top;
    const int bottom = frame.bottom - (origin.y + client.bottom);
    // A dialog has a fixed size, so the manager draws no resize handle at
    // its bottom; its title bar makes the frame uneven all the same.
    EXPECT_GT(top, side) << "the window manager's frame is thicker at the top";
    EXPECT_GE(bottom, 0);
    platform::Window* w = platform::WindowOf(bar);
    ASSERT_EQ(w->children.size(), 3u);
    RECT last;
    GetWindowRect(w->children[2], &last);
    const int ch = last.bottom - last.top;
    EXPECT_EQ(client.bottom, 3 * ch) << "exactly three buttons high";
    EXPECT_EQ(last.bottom, origin.y + client.bottom) << "the last button is whole";
    platform::ClickButton(w->children[0]);
  });
  EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace clipboard_tests
