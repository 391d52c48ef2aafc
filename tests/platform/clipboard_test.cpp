// The clipboard model with no system clipboard behind it (headless): the
// open/close rules, handing handles over, what a session changes and when,
// and the fault switches.
#include <gtest/gtest.h>

#include "platform/clipboard_backend.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"

namespace platform {
int LiveGlobalBlocks();
}

namespace {

// Asks for each handle number from 1 to 0xFEFF and counts those that name a live object; 0 is left
// out because it means "no handle". Only the difference between two counts matters to the tests.
int LiveGdiObjects() {
  int n = 0;
  for (uint32_t h = 1; h < 0xFF00; ++h)
    if (platform::GdiObjectOf(static_cast<HGDIOBJ>(h))) ++n;
  return n;
}

// Gives a block that is unlocked again and belongs to the caller. That lasts until a set and its
// close both succeed; on a refusal the test must free the block itself.
HGLOBAL Block(BYTE fill) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  BYTE* p = GlobalLock(h);
  for (int i = 0; i < 16; ++i) p[i] = fill;
  GlobalUnlock(h);
  return h;
}

// The handle returned is still the clipboard's, so a caller must not free it; 0 means the format
// is not held. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
HANDLE Read(UINT format) {
  EXPECT_TRUE(OpenClipboard(1));
  HANDLE h = GetClipboardData(format);
  EXPECT_TRUE(CloseClipboard());
  return h;
}

// Opens, empties, sets one format, closes; the result of the set.
HANDLE Put(UINT format, HANDLE data) {
  EXPECT_TRUE(OpenClipboard(1));
  EXPECT_TRUE(EmptyClipboard());
  HANDLE r = SetClipboardData(format, data);
  // The close is expected to succeed even when the set was refused and r is 0. A refused commit,
  // where the close itself fails, therefore cannot be tested through this helper.
  EXPECT_TRUE(CloseClipboard());
  return r;
}

// Each test is bracketed by two counts, memory blocks and GDI objects, so a handle freed too
// seldom fails the test even where its body does not look.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 0;
    platform::Start(platform::Mode::Headless, argc, nullptr);
    // Counted after the start, so that whatever starting allocates belongs to the baseline.
    blocks_ = platform::LiveGlobalBlocks();
    objects_ = LiveGdiObjects();
  }
  // Stop has to come before the counts: tests may end with data still on the clipboard, and those
  // would otherwise look like a leak. Faults are cleared first so that none stays armed for the
  // stop or the next test.
  void TearDown() override {
    platform::ClearFaults();
    platform::Stop();  // frees what the clipboard holds
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_) << "the clipboard left a block";
    EXPECT_EQ(LiveGdiObjects(), objects_) << "the clipboard left a bitmap";
  }
  int blocks_ = 0, objects_ = 0;
};

TEST_F(ClipboardTest, OnlyOneSessionIsOpenAtATime) {
  EXPECT_FALSE(EmptyClipboard()) << "not open";
  EXPECT_FALSE(CloseClipboard()) << "not open";
  EXPECT_EQ(GetClipboardData(CF_DIB), 0);
  ASSERT_TRUE(OpenClipboard(1));
  // The second open comes from another window number and is refused; after the close the same call
  // succeeds.
  EXPECT_FALSE(OpenClipboard(2)) << "held open already";
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(OpenClipboard(2));
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, AnOpenFaultActsAsAnotherProgramHoldingIt) {
  // Armed for one call only, so the next open goes through without clearing the fault.
  platform::SetFault(platform::Fault::OpenClipboard, 1);
  EXPECT_FALSE(OpenClipboard(1));
  EXPECT_FALSE(CloseClipboard()) << "the failed open left nothing open";
  EXPECT_TRUE(OpenClipboard(1));
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, TheHandleIsHandedOverAndFreedWhenReplaced) {
  HGLOBAL first = Block(1);
  EXPECT_EQ(Put(CF_DIB, first), first);
  EXPECT_EQ(Read(CF_DIB), first);
  // One block more than at the start: reading gave back the same handle and made no copy.
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_ + 1);

  // A bitmap counts as a GDI object and not as a memory block, so once it replaces the DIB the
  // block count falls back to the baseline.
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  EXPECT_EQ(Put(CF_BITMAP, bitmap), bitmap);
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_) << "the emptying freed the DIB";
  EXPECT_EQ(Read(CF_BITMAP), bitmap);
  EXPECT_EQ(Read(CF_DIB), 0) << "one format per transfer";

  // Under CF_DSPBITMAP the clipboard holds a memory block, not a bitmap handle, and must release
  // it as memory. The counts in TearDown check that.
  HGLOBAL pcx = Block(3);
  EXPECT_EQ(Put(CF_DSPBITMAP, pcx), pcx);
  EXPECT_EQ(LiveGdiObjects(), objects_) << "the emptying deleted the bitmap";
  EXPECT_EQ(Read(CF_DSPBITMAP), pcx);
  EXPECT_EQ(Read(CF_BITMAP), 0);
}

TEST_F(ClipboardTest, ARefusedSetLeavesTheClipboardAsItWas) {
  HGLOBAL before = Block(1);
  ASSERT_EQ(Put(CF_DIB, before), before);

  HGLOBAL refused = Block(2);
  // Put empties before it sets, so the fault strikes when the emptying is already pending. The
  // close must then commit neither step.
  platform::SetFault(platform::Fault::SetClipboardData, 1);
  EXPECT_EQ(Put(CF_DIB, refused), 0);
  EXPECT_EQ(Read(CF_DIB), before) << "the emptying was dropped with the refused set";
  // Locking serves as the test for life here: a freed block would give null. Each lock is paired
  // with an unlock to leave the block as it was.
  EXPECT_NE(GlobalLock(before), nullptr) << "the old data were not freed";
  GlobalUnlock(before);
  EXPECT_NE(GlobalLock(refused), nullptr) << "the refused block is still the caller's";
  GlobalUnlock(refused);
  GlobalFree(refused);
}

TEST_F(ClipboardTest, HandlesThatNameNothingAreRefused) {
  HBITMAP deletedBitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  DeleteObject(deletedBitmap);
  HGLOBAL block = Block(2);
  HGLOBAL freedBlock = Block(1);  // freed last, so nothing takes its number
  GlobalFree(freedBlock);
  struct Case {
    const char* what;
    UINT format;
    HANDLE data;
  } cases[] = {
      {"a deleted bitmap", CF_BITMAP, deletedBitmap},
      {"a freed block", CF_DIB, freedBlock},
      {"no handle (no rendering on demand)", CF_DSPBITMAP, 0},
      {"a format the clipboard does not know", 1, block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Put(c.format, c.data), 0);
  }
  // The unknown format was refused, so this live block was not taken over and is still the test's
  // to free.
  GlobalFree(block);
}

TEST_F(ClipboardTest, AnEmptyingAloneClearsTheClipboard) {
  // The print job's step: read the bitmap, empty the clipboard.
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  ASSERT_EQ(Put(CF_BITMAP, bitmap), bitmap);
  ASSERT_TRUE(OpenClipboard(1));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
  EXPECT_TRUE(EmptyClipboard());
  // Within a session a read sees the pending state, before the close commits it.
  EXPECT_EQ(GetClipboardData(CF_BITMAP), 0) << "emptied within the session";
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(Read(CF_BITMAP), 0);
  // The test does not delete the bitmap; the committed emptying does.
  EXPECT_EQ(LiveGdiObjects(), objects_);
}

TEST_F(ClipboardTest, ASessionWithoutChangesKeepsTheContents) {
  HGLOBAL block = Block(1);
  ASSERT_EQ(Put(CF_DIB, block), block);
  ASSERT_TRUE(OpenClipboard(1));
  // A close with neither an emptying nor a set before it commits nothing, so the block stays.
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(Read(CF_DIB), block);
}

TEST_F(ClipboardTest, ASecondSetOfAFormatInOneSessionReplacesTheFirst) {
  HGLOBAL one = Block(1), two = Block(2);
  ASSERT_TRUE(OpenClipboard(1));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_DIB, one), one);
  EXPECT_EQ(SetClipboardData(CF_DIB, two), two);
  // The read gives the pending second block. The first was accepted too, so the clipboard owned it
  // and has to free it although it was never committed.
  EXPECT_EQ(GetClipboardData(CF_DIB), two);
  CloseClipboard();
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_ + 1) << "the first was freed";
  EXPECT_EQ(Read(CF_DIB), two);
}

TEST_F(ClipboardTest, DataTakenByAnotherProgramAreReleased) {
  HGLOBAL block = Block(1);
  ASSERT_EQ(Put(CF_DIB, block), block);
  // No session is open, so no reader can still be using the handle and the block is freed at once.
  platform::ClipboardTakenByOthers();
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_);
  EXPECT_EQ(Read(CF_DIB), 0);
}

TEST_F(ClipboardTest, AHandleGivenOutStaysValidUntilTheCloseWhenAnotherProgramTakesOver) {
  // The print job reads the bitmap, then copies it; the event loop may run
  // in between.
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  ASSERT_EQ(Put(CF_BITMAP, bitmap), bitmap);
  ASSERT_TRUE(OpenClipboard(1));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
  // The session is open and has given the handle out, so the release must wait for the close.
  // Freeing here would leave the reader with a dead bitmap.
  platform::ClipboardTakenByOthers();
  BITMAP info;
  EXPECT_NE(GetObject(bitmap, sizeof info, &info), 0) << "still alive while open";
  CloseClipboard();
  EXPECT_EQ(LiveGdiObjects(), objects_) << "released at the close";
  EXPECT_EQ(Read(CF_BITMAP), 0);

  // Taken while open, then replaced by this program in the same session:
  // the new data stay.
  HGLOBAL dib = Block(1);
  ASSERT_TRUE(OpenClipboard(1));
  platform::ClipboardTakenByOthers();
  // The emptying after the takeover begins a new change of this program's own. The close must
  // commit it, not drop it along with the data that were taken.
  EmptyClipboard();
  SetClipboardData(CF_DIB, dib);
  CloseClipboard();
  EXPECT_EQ(Read(CF_DIB), dib);
}

// A system clipboard that records what it is given, and can refuse it.
class RecordingBackend : public platform::ClipboardBackend {
 public:
  // Keeps its own copy of the list, so tests can look at it after the call. A refused publish is
  // recorded as well.
  bool Publish(const std::vector<platform::ClipboardItem>& items) override {
    calls.push_back(items);
    return accept;
  }
  std::vector<std::vector<platform::ClipboardItem>> calls;
  bool accept = true;
};

TEST_F(ClipboardTest, TheSystemClipboardHearsOfEachCommittedChangeOnce) {
  RecordingBackend system;
  // The backend is a local variable, so it must be detached at the end of the test, before it goes
  // out of scope; TearDown runs the platform again after that.
  platform::SetClipboardBackend(&system);
  HGLOBAL dib = Block(1);
  ASSERT_TRUE(OpenClipboard(1));
  EmptyClipboard();
  SetClipboardData(CF_DIB, dib);
  EXPECT_TRUE(system.calls.empty()) << "nothing goes out before the close";
  CloseClipboard();
  ASSERT_EQ(system.calls.size(), 1u);
  ASSERT_EQ(system.calls[0].size(), 1u);
  EXPECT_EQ(system.calls[0][0].format, CF_DIB);
  EXPECT_EQ(system.calls[0][0].handle, dib);

  Read(CF_DIB);  // a session that changes nothing
  EXPECT_EQ(system.calls.size(), 1u);
  platform::SetFault(platform::Fault::SetClipboardData, 1);
  HGLOBAL refused = Block(2);
  // Put empties, is refused and closes: the dropped emptying must not reach the system clipboard
  // either.
  Put(CF_DIB, refused);
  EXPECT_EQ(system.calls.size(), 1u) << "a refused set sends nothing";
  GlobalFree(refused);

  ASSERT_TRUE(OpenClipboard(1));
  EmptyClipboard();
  CloseClipboard();
  ASSERT_EQ(system.calls.size(), 2u);
  // An emptying is published as a list with no items, which differs from no call at all.
  EXPECT_TRUE(system.calls[1].empty()) << "the emptying";
  platform::SetClipboardBackend(nullptr);
}

TEST_F(ClipboardTest, DataTheSystemClipboardDoesNotTakeStayTheCallers) {
  RecordingBackend system;
  platform::SetClipboardBackend(&system);
  HGLOBAL before = Block(1);
  ASSERT_EQ(Put(CF_DIB, before), before);

  system.accept = false;
  HGLOBAL next = Block(2);
  ASSERT_TRUE(OpenClipboard(1));
  EmptyClipboard();
  // The set still succeeds, because the system clipboard is asked only at the close. A caller must
  // check the close as well before it gives up the block.
  EXPECT_EQ(SetClipboardData(CF_DIB, next), next);
  EXPECT_FALSE(CloseClipboard());
  // The two are the block held before and the refused one: the old data may be freed only once the
  // new are accepted.
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_ + 2) << "neither block was freed";
  system.accept = true;
  EXPECT_EQ(Read(CF_DIB), before) << "the clipboard keeps what it held";
  // The refused block is freed here by its owner; the earlier one is left to the stop in TearDown.
  GlobalFree(next);
  platform::SetClipboardBackend(nullptr);
}

}  // namespace
