// The window system's model with no widget at all (Headless mode): classes,
// dialogs from templates, messages and the queue, controls, the list box,
// menus, rectangles, timers, message boxes, drops, resources and painting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/message_sink.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"

namespace {

// ---- test resources ------------------------------------------------------------------
const DlgItemTemplate kClassItems[] = {
    {101, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Go", 6, 136, 30, 11},
    {102, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "Stop", 40, 136, 30, 11},
    {-1, "static", WS_CHILD | WS_VISIBLE | SS_RIGHT, "Free:", 169, 123, 19, 8},
    {103, "listbox", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL, "", 4, 14, 216, 108},
    {104, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, "", 87, 124, 6, 6},
};
// The "Test_Main" field ties this template to the window class registered in SetUp, so its
// messages go to TESTPROC and no dialog procedure is passed. Its numbers are dialog units, and the
// closing 5 must be kept equal to the entries in kClassItems, the static text included.
const DlgTemplate kClassDialog = {"TESTMAIN", 0, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                  11, 30, 224, 173, nullptr, "Test_Main", "Test", "System", 10,
                                  kClassItems, 5};

// WS_GROUP marks where a radio group starts: 201 opens one that 202 joins, and 203 opens the next,
// so a click on 201 clears 202 and leaves 203 alone. Button 1 comes first and has WS_TABSTOP,
// which makes it the control offered the focus at WM_INITDIALOG.
const DlgItemTemplate kDialogItems[] = {
    {1, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Ok", 10, 40, 30, 14},
    {201, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, "A", 10, 10, 40, 10},
    {202, "button", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, "B", 10, 20, 40, 10},
    {203, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, "C", 60, 10, 40, 10},
    {204, "edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "", 60, 20, 40, 12},
};
// With no name and no class, this template is found by its number 7 and needs a dialog procedure
// from the caller.
const DlgTemplate kNumberedDialog = {nullptr, 7, WS_CAPTION | DS_MODALFRAME, 20, 20, 120, 60, nullptr,
                                     nullptr, "Numbered", "System", 10, kDialogItems, 5};

// The entry with neither text nor id becomes a separator, and it still takes a place in the popup:
// Exit is child 3, not 2.
const MenuItemTemplate kFileItems[] = {{"&Clear", 1030, nullptr, 0}, {"&Open...", 1040, nullptr, 0},
                                       {nullptr, 0, nullptr, 0}, {"E&xit", 1041, nullptr, 0}};
// An entry with a child array is a popup and has id 0 here; "About" is a plain command sitting
// directly on the bar.
const MenuItemTemplate kTopItems[] = {{"&File", 0, kFileItems, 4}, {"&About", 1031, nullptr, 0}};
// The class in SetUp asks for this menu by the string "9", which has to resolve to the number 9
// given here.
const MenuTemplate kMenu = {9, kTopItems, 2};

// Id 3 is left out on purpose of the lookup test, which expects an unknown id to load as an empty
// string.
const platform::StringEntry kStrings[] = {{1, "Scribeplot"}, {2, "scrplot.ini"}, {8, "Scribeplot contains a File !"}};
// The bare carriage return inside text 32 must come back unchanged from LoadCatalogueText.
const platform::StringEntry kTexts[] = {{5, "To EXIT, first CLEAR the file from Scribeplot."},
                                        {32, "Windows won't create this window for us.\rHmmmm."}};

const DlgTemplate* const kDialogs[] = {&kClassDialog, &kNumberedDialog};
const MenuTemplate* const kMenus[] = {&kMenu};

// The set is filled with pointers to the arrays above and with counts written by hand. The arrays
// have static storage, so the pointers outlive the returned struct; a count must be changed
// together with its array.
platform::ResourceSet TestResources() {
  platform::ResourceSet r;
  r.dialogs = kDialogs;
  r.dialogCount = 2;
  r.menus = kMenus;
  r.menuCount = 1;
  r.strings = kStrings;
  r.stringCount = 3;
  r.catalogue = kTexts;
  r.catalogueCount = 2;
  r.helpText = "<h1>Scribeplot</h1>";
  return r;
}

// ---- a recording class procedure ------------------------------------------------------------
struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // How many of the controls 101 to 104 existed when the message arrived. Comparing it with 0 or 4
  // shows whether a message came before the controls were made or before they were taken away.
  int childrenAtTheTime;
};
// One log shared by every window whose procedure is TESTPROC, in order of arrival. Tests clear it
// just before the action they examine, so that messages from creation do not get into the result.
std::vector<Seen> gSeen;
// What TESTPROC answers to WM_CREATE; -1 makes the creation fail. SetUp puts it back to 0.
LRESULT gCreateResult = 0;

// Counts the four controls with ids of their own. The static text has id -1 and is left out, so a
// complete TESTMAIN dialog gives 4 although its template has five items.
int ChildCount(HWND w) {
  int n = 0;
  for (int id : {101, 102, 103, 104}) n += GetDlgItem(w, static_cast<int16_t>(id)) != 0;
  return n;
}

// Logs each message and then answers it, passing on to DefWindowProc whatever it does not handle
// itself.
LRESULT TESTPROC(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // The entry is made before any handling, so the child count is the state on arrival and not the
  // state after the default processing.
  gSeen.push_back(Seen{w, message, wParam, lParam, ChildCount(w)});
  if (message == WM_CREATE) return gCreateResult;
  // The BeginPaint and EndPaint pair is what marks the window as painted. Without it the paint
  // request would stay open and the window would be asked again and again.
  if (message == WM_PAINT) {
    HDC dc = BeginPaint(w, nullptr);
    EndPaint(w, nullptr);
    return dc ? 0 : 1;
  }
  // WM_CLOSE is swallowed, so a close request leaves the window standing. A test that wants the
  // window destroyed calls DefWindowProc or DestroyWindow itself.
  if (message == WM_CLOSE || message == WM_COMMAND || message == WM_DESTROY) return 0;
  return DefWindowProc(w, message, wParam, lParam);
}

// The message numbers one window received, in order; its controls and other windows are filtered
// out.
std::vector<UINT> Messages(HWND w) {
  std::vector<UINT> out;
  for (const Seen& s : gSeen)
    if (s.window == w) out.push_back(s.message);
  return out;
}

// WM_COMMAND entries from all logged windows together, so a test with several TESTPROC windows has
// to look at the window field as well.
std::vector<Seen> Commands() {
  std::vector<Seen> out;
  for (const Seen& s : gSeen)
    if (s.message == WM_COMMAND) out.push_back(s);
  return out;
}

// Gives each test a freshly started headless platform with the test resources and the "Test_Main"
// class, and takes it all down afterwards. Windows, classes and timers therefore need no cleaning
// up in the tests themselves.
class WindowCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 0;
    platform::ScreenInfo screen;
    platform::Start(platform::Mode::Headless, argc, nullptr, screen);
    // The resources have to be in place before a test creates a dialog, since templates and the
    // class menu are looked up in them.
    platform::InstallResources(TestResources());
    WNDCLASS wc;
    wc.lpfnWndProc = TESTPROC;
    // A class used by a dialog template must reserve DLGWINDOWEXTRA bytes for the dialog manager's
    // own data.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "Test_Main";
    wc.lpszMenuName = "9";
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its class.
    ASSERT_TRUE(RegisterClass(&wc));
    gSeen.clear();
    gCreateResult = 0;
  }
  // Faults, the box recorder and the dialog hook are reset even when a test stopped early at an
  // ASSERT, so the next test does not inherit them.
  void TearDown() override {
    platform::ClearFaults();
    platform::RecordMessageBoxes(false);
    platform::SetDialogBoxHook(nullptr);
    platform::Stop();
  }
  // The lower-case name is deliberate input: the template is called "TESTMAIN", so each use also
  // depends on the lookup ignoring case.
  HWND Main() { return CreateDialog(1, "testmain", 0, nullptr); }
};

// ---- dialogs from templates ----------------------------------------------------------------------
TEST_F(WindowCoreTest, ClassDialogGetsCreateBeforeItsControlsExist) {
  HWND w = Main();
  ASSERT_NE(w, 0);
  ASSERT_FALSE(gSeen.empty());
  EXPECT_EQ(gSeen.front().message, static_cast<UINT>(WM_CREATE));
  // The procedure must not expect to find its controls during WM_CREATE; they are made after it
  // has returned, as the count of 4 below shows.
  EXPECT_EQ(gSeen.front().childrenAtTheTime, 0);
  EXPECT_EQ(ChildCount(w), 4);
  // No WM_INITDIALOG for a class dialog.
  for (UINT m : Messages(w)) EXPECT_NE(m, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(WindowCoreTest, CreateReturningMinusOneGivesNoWindow) {
  // Refusing WM_CREATE has to leave nothing behind: the handle is 0 and the window list is empty,
  // with no half-made window or controls in it.
  gCreateResult = -1;
  EXPECT_EQ(Main(), 0);
  EXPECT_TRUE(platform::AllWindows().empty());
}

TEST_F(WindowCoreTest, ControlsSitAtTheirDialogUnitPositions) {
  HWND w = Main();
  // Headless dialog base units: 8 x 16 pixels, so x px = du * 2, y px = du * 2.
  struct Row { int16_t id; RECT client; const char* text; };
  // Each rectangle is the template's position and size doubled. "Go" lies at 6, 136 with size 30 x
  // 11, so it runs from 12, 272 to (6 + 30) * 2 = 72 and (136 + 11) * 2 = 294.
  const Row rows[] = {
      {101, {12, 272, 72, 294}, "Go"},
      {102, {80, 272, 140, 294}, "Stop"},
      {103, {8, 28, 440, 244}, ""},
      {104, {174, 248, 186, 260}, ""},
  };
  POINT origin{0, 0};
  // GetWindowRect answers in screen coordinates, so the screen position of the client area's
  // corner is subtracted below to compare with positions inside the dialog.
  ClientToScreen(w, &origin);
  for (const Row& r : rows) {
    HWND c = GetDlgItem(w, r.id);
    ASSERT_NE(c, 0) << r.id;
    RECT got;
    GetWindowRect(c, &got);
    EXPECT_EQ(got.left - origin.x, r.client.left) << r.id;
    EXPECT_EQ(got.top - origin.y, r.client.top) << r.id;
    EXPECT_EQ(got.right - origin.x, r.client.right) << r.id;
    EXPECT_EQ(got.bottom - origin.y, r.client.bottom) << r.id;
    char text[32];
    GetWindowText(c, text, sizeof text);
    EXPECT_STREQ(text, r.text);
    EXPECT_EQ(GetDlgCtrlID(c), r.id);
    EXPECT_EQ(GetParent(c), w);
  }
  RECT client, frame;
  GetClientRect(w, &client);
  GetWindowRect(w, &frame);
  EXPECT_EQ(client.right, 448);   // 224 du
  EXPECT_EQ(client.bottom, 346);  // 173 du
  // The template's position places the frame, 11 * 2 = 22 and 30 * 2 = 60, whereas its size
  // describes the client area. The frame is added around that size.
  EXPECT_EQ(frame.left, 22);
  EXPECT_EQ(frame.top, 60);
  EXPECT_GT(frame.right - frame.left, client.right);   // the frame is outside the client area
  EXPECT_GT(frame.bottom - frame.top, client.bottom);  // caption and menu too
}

// Set by TESTDLGPROC at WM_INITDIALOG: true if button 1 already existed and was also the control
// named in wParam.
BOOL gInitSawOk = FALSE;
// Serves both modeless and modal dialogs made from template 7. It ends the dialog with 42 on the
// Ok command and returns FALSE for everything else, which leaves the message to the dialog
// manager.
BOOL TESTDLGPROC(HWND d, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    gInitSawOk = GetDlgItem(d, 1) != 0 && wParam == GetDlgItem(d, 1);
    // Picks the second button of the pair, so the test can tell this call from a default that
    // would check the first.
    CheckRadioButton(d, 201, 202, 202);
    // TRUE lets the dialog manager put the focus on the control it passed in wParam, here button
    // 1.
    return TRUE;
  }
  if (message == WM_COMMAND && wParam == IDOK) {
    EndDialog(d, 42);
    return TRUE;
  }
  return FALSE;
}

TEST_F(WindowCoreTest, DialogProcedureGetsInitDialogAfterTheControls) {
  gInitSawOk = FALSE;
  HWND d = CreateDialogById(1, 7, 0, TESTDLGPROC);
  ASSERT_NE(d, 0);
  EXPECT_TRUE(gInitSawOk);
  EXPECT_EQ(IsDlgButtonChecked(d, 202), 1u);
  EXPECT_EQ(IsDlgButtonChecked(d, 201), 0u);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1));
}

TEST_F(WindowCoreTest, DialogCreationFailures) {
  // The count 1 makes the next creation fail and is then used up.
  platform::SetFault(platform::Fault::CreateDialog, 1);
  EXPECT_EQ(Main(), 0);
  EXPECT_NE(Main(), 0);  // the fault was for one call
  EXPECT_EQ(CreateDialog(1, "NOSUCHDLG", 0, nullptr), 0);
  EXPECT_EQ(CreateDialogById(1, 99, 0, TESTDLGPROC), 0);
  // DialogBox reports a missing template as -1, not 0, because 0 is a result that EndDialog could
  // have given.
  EXPECT_EQ(DialogBox(1, 99, 0, TESTDLGPROC), -1);
}

TEST_F(WindowCoreTest, RegisterClassFaultHitsOnlyTheNamedClass) {
  // Set without a count, the fault stays in force until ClearFaults.
  platform::SetFault(platform::Fault::RegisterClass);
  platform::SetFaultClassName("Saved_Size");
  WNDCLASS wc;
  wc.lpfnWndProc = TESTPROC;
  wc.lpszClassName = "Printed_Size";
  EXPECT_TRUE(RegisterClass(&wc));
  // Differs from the fault's class name only in case and must still be refused, as class names are
  // compared without case.
  wc.lpszClassName = "saved_size";
  EXPECT_FALSE(RegisterClass(&wc));
  platform::ClearFaults();
  // Success here also shows that the refused attempt registered nothing; otherwise this call would
  // fail as a duplicate, like the next one.
  EXPECT_TRUE(RegisterClass(&wc));
  EXPECT_FALSE(RegisterClass(&wc));  // already there
  // A counted fault is spent only on its own class.
  platform::SetFault(platform::Fault::RegisterClass, 1);
  platform::SetFaultClassName("Page_Size");
  wc.lpszClassName = "Logical_Size";
  // Another class passes and leaves the single count unspent. The first try for Page_Size then
  // uses it up, and the second succeeds.
  EXPECT_TRUE(RegisterClass(&wc));
  wc.lpszClassName = "Page_Size";
  EXPECT_FALSE(RegisterClass(&wc));
  EXPECT_TRUE(RegisterClass(&wc));
}

TEST_F(WindowCoreTest, ModalDialogRunsUntilEndDialogWithItsOwnerDisabled) {
  HWND owner = Main();
  bool ownerEnabledInside = true;
  // The hook stands in for the user while the dialog is up. The click on button 1 sends the Ok
  // command, TESTDLGPROC calls EndDialog with 42, and DialogBox returns that number.
  platform::SetDialogBoxHook([&](HWND d) {
    ownerEnabledInside = IsWindowEnabled(owner);
    platform::ClickButton(GetDlgItem(d, 1));
  });
  EXPECT_EQ(DialogBox(1, 7, owner, TESTDLGPROC), 42);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Six windows remain: the owner and its five controls, the static text among them.
  EXPECT_EQ(platform::AllWindows().size(), 6u);  // the dialog and its controls are gone
}

TEST_F(WindowCoreTest, ModalDialogKeysReachTheDefaultButtonThroughTheQueue) {
  platform::SetDialogBoxHook([](HWND d) {
    // The key is posted, not sent, so it waits until the dialog's own message loop fetches it. An
    // edit field is no push button, so Return falls to the default button, whose command ends the
    // dialog.
    PostMessage(GetDlgItem(d, 204), WM_KEYDOWN, platform::VK_RETURN, 0);
  });
  EXPECT_EQ(DialogBox(1, 7, 0, TESTDLGPROC), 42);
}

// Ends the dialog from inside WM_INITDIALOG, before the modal loop has begun.
BOOL ENDATONCEPROC(HWND d, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    EndDialog(d, 9);
    return TRUE;
  }
  return FALSE;
}

TEST_F(WindowCoreTest, ModalDialogEndedWhileStartingIsNeverShown) {
  bool hookRan = false;
  // The flag takes the dialog's visibility, so it stays false both when the hook is not called and
  // when it is called with the dialog still hidden.
  platform::SetDialogBoxHook([&](HWND d) { hookRan = IsWindowVisible(d); });
  EXPECT_EQ(DialogBox(1, 7, 0, ENDATONCEPROC), 9);
  EXPECT_FALSE(hookRan);
  EXPECT_TRUE(platform::AllWindows().empty());
}

TEST_F(WindowCoreTest, ModalDialogThatNothingEndsReturnsMinusOne) {
  // No hook is set and nothing is posted, so no message can lead to EndDialog. Headless mode then
  // gives up with -1 and does not hang.
  EXPECT_EQ(DialogBox(1, 7, 0, TESTDLGPROC), -1);
}

TEST_F(WindowCoreTest, HeadlessModalDialogDoesNotWaitForTimers) {
  HWND owner = Main();
  SetTimer(owner, 1, 5, nullptr);  // a timer cannot end a dialog
  EXPECT_EQ(DialogBox(1, 7, owner, TESTDLGPROC), -1);
  // The owner has to be enabled again on the failure path too, or the program would be left with a
  // window that takes no input.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(WindowCoreTest, StopTakesTheWindowsWithoutTellingTheirProcedures) {
  HWND w = Main();
  gSeen.clear();
  // TearDown calls Stop once more after this, so a second Stop on a stopped platform has to be
  // harmless.
  platform::Stop();
  EXPECT_FALSE(IsWindow(w));
  // Not even WM_DESTROY arrives: a procedure cannot count on it for cleaning up when the platform
  // is stopped.
  EXPECT_TRUE(gSeen.empty());
  EXPECT_TRUE(platform::AllWindows().empty());
}

// Answers 0 to the end-session question, which is a refusal, and treats all else in the default
// way.
LRESULT REFUSEENDPROC(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUERYENDSESSION) return 0;
  return DefWindowProc(w, message, wParam, lParam);
}

TEST_F(WindowCoreTest, SessionEndsOnlyWhenEveryTopLevelWindowAgrees) {
  HWND w = Main();
  // TESTPROC does not handle WM_QUERYENDSESSION itself, so the agreement comes from the default
  // procedure it falls back on.
  EXPECT_TRUE(platform::UserEndSession());  // DefWindowProc agrees
  EXPECT_EQ(Messages(w).back(), static_cast<UINT>(WM_QUERYENDSESSION));
  WNDCLASS wc;
  wc.lpfnWndProc = REFUSEENDPROC;
  wc.lpszClassName = "Refuser";
  ASSERT_TRUE(RegisterClass(&wc));
  ASSERT_NE(CreateWindow("Refuser", "", WS_CAPTION, 0, 0, 50, 50, 0, 0, 1, nullptr), 0);
  // The main window would still agree, so a single refusal is enough to keep the session going.
  EXPECT_FALSE(platform::UserEndSession());
}

// ---- messages and the queue --------------------------------------------------------------------------
TEST_F(WindowCoreTest, PostedMessagesArriveInOrderThenQuit) {
  HWND w = Main();
  PostMessage(w, WM_COMMAND, 1034, 0);
  PostMessage(w, WM_COMMAND, 1032, 0);
  PostQuitMessage(3);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, 1034);
  // Just the first command is dispatched. The second is taken from the queue and dropped, which is
  // why TESTPROC's log ends up with one command, 1034.
  DispatchMessage(&m);
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, 1032);
  int painted = 0;
  while (GetMessage(&m, 0, 0, 0)) painted += m.message == WM_PAINT;
  // GetMessage returns false for WM_QUIT but still fills in the message, with the number given to
  // PostQuitMessage in wParam.
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3);
  EXPECT_EQ(painted, 0);  // the quit request comes before paint requests
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wParam, 1034);
  // Posting to a handle that names no window is reported as a failure at once.
  EXPECT_FALSE(PostMessage(0x7777, WM_CLOSE, 0, 0));
}

TEST_F(WindowCoreTest, CloseDestroysParentFirstWhileChildrenStillExist) {
  HWND w = Main();
  HWND list = GetDlgItem(w, 103);
  // An owned window goes before its owner.
  HWND owned = CreateDialog(1, "TESTMAIN", w, nullptr);
  gSeen.clear();
  // Called directly because TESTPROC would swallow WM_CLOSE; the default procedure answers it by
  // destroying the window.
  EXPECT_EQ(DefWindowProc(w, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(IsWindow(owned));
  std::vector<HWND> destroyed;
  for (const Seen& s : gSeen)
    if (s.message == WM_DESTROY) {
      destroyed.push_back(s.window);
      // Each procedure can still reach all its controls in WM_DESTROY, since the children are
      // removed after their parent has been told.
      EXPECT_EQ(s.childrenAtTheTime, 4);
    }
  EXPECT_EQ(destroyed, (std::vector<HWND>{owned, w}));
}

TEST_F(WindowCoreTest, TextFontAndRedrawGoThroughMessages) {
  HWND w = Main();
  SetDlgItemText(w, 102, "UnSelect All");
  // Eight bytes hold seven characters and the terminator, so "UnSelect All" comes back as
  // "UnSelec" and the returned length is 7.
  char text[8];
  EXPECT_EQ(GetDlgItemText(w, 102, text, sizeof text), 7);  // cut to the buffer
  EXPECT_STREQ(text, "UnSelec");
  SetDlgItemInt(w, 102, 65535, FALSE);
  GetDlgItemText(w, 102, text, sizeof text);
  EXPECT_STREQ(text, "65535");
  // The value is 16 bits wide: 65535 is 0xFFFF, which reads as -1 once the last argument asks for
  // a signed number.
  SetDlgItemInt(w, 102, 65535, TRUE);
  GetDlgItemText(w, 102, text, sizeof text);
  EXPECT_STREQ(text, "-1");
  HWND list = GetDlgItem(w, 103);
  EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), 0);
  // 77 is just a number here; the control keeps the value it was sent and hands it back on
  // WM_GETFONT.
  SendMessage(list, WM_SETFONT, 77, 0);
  EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), 77);
  // The flag is read from the window model, because WM_SETREDRAW has no message that asks for the
  // current state.
  EXPECT_TRUE(platform::WindowOf(list)->redraw);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  EXPECT_FALSE(platform::WindowOf(list)->redraw);
}

TEST_F(WindowCoreTest, ButtonsAndChecks) {
  HWND d = CreateDialogById(1, 7, 0, TESTDLGPROC);
  ASSERT_NE(d, 0);
  // Sets the mark directly, so the click that follows has a checked box to flip back to 0.
  EXPECT_TRUE(CheckDlgButton(d, 203, 1));
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 1u);
  platform::ClickButton(GetDlgItem(d, 203));  // automatic check box flips
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 0u);
  platform::ClickButton(GetDlgItem(d, 201));  // automatic radio button takes its group
  EXPECT_EQ(IsDlgButtonChecked(d, 201), 1u);
  EXPECT_EQ(IsDlgButtonChecked(d, 202), 0u);
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 0u);  // another group
  EXPECT_FALSE(CheckDlgButton(d, 999, 1));
  HWND edit = GetDlgItem(d, 204);
  SendMessage(edit, EM_LIMITTEXT, 3, 0);
  // Typed text is held to the limit set before it: of "12345" the first three characters are kept.
  platform::UserEditedText(edit, "12345");
  char text[16];
  GetDlgItemText(d, 204, text, sizeof text);
  EXPECT_STREQ(text, "123");
}

TEST_F(WindowCoreTest, ClickSendsCommandWithNotificationUnlessDisabled) {
  HWND w = Main();
  HWND go = GetDlgItem(w, 101);
  platform::ClickButton(go);
  // The second click falls on a disabled button and must send nothing, which leaves one command in
  // the log.
  EnableWindow(go, FALSE);
  platform::ClickButton(go);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wParam, 101);
  // Notifications use the 16-bit layout: the control id is in wParam, its window handle in the low
  // word of lParam and the notification code in the high word.
  EXPECT_EQ(LOWORD(Commands()[0].lParam), go);
  EXPECT_EQ(HIWORD(Commands()[0].lParam), BN_CLICKED);
  // EnableWindow returns the earlier disabled state, so nonzero means the window had been disabled
  // before the call.
  EXPECT_NE(EnableWindow(go, TRUE), 0);  // it was disabled
  EXPECT_EQ(EnableWindow(go, TRUE), 0);
}

TEST_F(WindowCoreTest, DialogKeyboardInterface) {
  HWND w = Main();
  HWND go = GetDlgItem(w, 101), stop = GetDlgItem(w, 102), list = GetDlgItem(w, 103),
       ind = GetDlgItem(w, 104);
  SetFocus(go);
  struct Row { WPARAM key; LPARAM flags; HWND focusAfter; };
  // Tab follows the order of the template's items. The static text lies between Stop and the list
  // but has no WS_TABSTOP, so it is passed over. After 104 the order wraps to 101, and Shift+Tab
  // from there wraps back to 104.
  const Row rows[] = {{platform::VK_TAB, 0, stop}, {platform::VK_TAB, 0, list}, {platform::VK_TAB, 0, ind},
                      {platform::VK_TAB, 0, go},   {platform::VK_TAB, platform::KEY_SHIFT, ind}};
  for (const Row& r : rows) {
    // The key goes to whichever control has the focus now, so each row starts where the one before
    // it ended.
    MSG m{GetFocus(), WM_KEYDOWN, r.key, r.flags};
    EXPECT_TRUE(IsDialogMessage(w, &m));
    EXPECT_EQ(GetFocus(), r.focusAfter);
  }
  gSeen.clear();
  SetFocus(list);
  MSG enter{list, WM_KEYDOWN, platform::VK_RETURN, 0};
  EXPECT_TRUE(IsDialogMessage(w, &enter));  // the default button
  SetFocus(stop);
  MSG enter2{stop, WM_KEYDOWN, platform::VK_RETURN, 0};
  EXPECT_TRUE(IsDialogMessage(w, &enter2));  // the focused push button
  MSG escape{stop, WM_KEYDOWN, platform::VK_ESCAPE, 0};
  EXPECT_TRUE(IsDialogMessage(w, &escape));
  std::vector<WPARAM> ids;
  for (const Seen& s : Commands())
    if (s.window == w && s.wParam != 103) ids.push_back(s.wParam);  // not the list's focus news
  // Return gives 101 from the list and 102 from the focused Stop button. Escape gives IDCANCEL
  // even though the template has no control with that id.
  EXPECT_EQ(ids, (std::vector<WPARAM>{101, 102, IDCANCEL}));
  HWND other = CreateDialogById(1, 7, 0, TESTDLGPROC);
  // A message for another dialog's control must be left unhandled, so that the caller's loop can
  // go on to dispatch it normally.
  MSG foreign{GetDlgItem(other, 1), WM_KEYDOWN, platform::VK_TAB, 0};
  EXPECT_FALSE(IsDialogMessage(w, &foreign));
}

// ---- the list box model -----------------------------------------------------------------------------------
LRESULT Lb(HWND list, UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessage(list, message, w, l); }
// Carries a pointer through lParam, for strings going in and for buffers being filled. SendMessage
// returns after the message is handled, so a local buffer lives long enough.
LPARAM Text(const char* s) { return reinterpret_cast<LPARAM>(s); }

TEST_F(WindowCoreTest, ListBoxMessages) {
  HWND list = CreateWindow("ListBox", "", WS_VSCROLL | LBS_EXTENDEDSEL | LBS_HASSTRINGS, 0, 0, 100, 100, 0, 0, 1,
                           nullptr);
  ASSERT_NE(list, 0);
  // The text in "what" is printed with a failure, since the message numbers alone would not say
  // which step went wrong.
  struct Row { const char* what; UINT message; WPARAM wParam; LPARAM lParam; LRESULT expected; };
  const Row rows[] = {
      {"insert at end", LB_INSERTSTRING, 0xFFFF, Text("beta"), 0},
      {"insert at 0", LB_INSERTSTRING, 0, Text("alpha"), 0},
      {"add (unsorted) at end", LB_ADDSTRING, 0, Text("gamma"), 2},
      {"insert past end", LB_INSERTSTRING, 9, Text("x"), LB_ERR},
      {"count", LB_GETCOUNT, 0, 0, 3},
      {"text length", LB_GETTEXTLEN, 2, 0, 5},
      {"text length bad index", LB_GETTEXTLEN, 3, 0, LB_ERR},
      {"no selection", LB_GETSELCOUNT, 0, 0, 0},
      {"select 1", LB_SETSEL, TRUE, 1, LB_OKAY},
      {"select bad", LB_SETSEL, TRUE, 7, LB_ERR},
      {"one selected", LB_GETSELCOUNT, 0, 0, 1},
      {"get sel 1", LB_GETSEL, 1, 0, 1},
      {"get sel 0", LB_GETSEL, 0, 0, 0},
      {"get sel bad", LB_GETSEL, 5, 0, LB_ERR},
      {"select all", LB_SETSEL, TRUE, -1, LB_OKAY},
      {"all selected", LB_GETSELCOUNT, 0, 0, 3},
      {"cursel refused for multi", LB_SETCURSEL, 0, 0, LB_ERR},
      {"deselect all", LB_SETSEL, FALSE, -1, LB_OKAY},
      {"none selected", LB_GETSELCOUNT, 0, 0, 0},
      {"extent starts 0", LB_GETHORIZONTALEXTENT, 0, 0, 0},
      {"set extent", LB_SETHORIZONTALEXTENT, 640, 0, 0},
      {"extent kept", LB_GETHORIZONTALEXTENT, 0, 0, 640},
      {"delete 0", LB_DELETESTRING, 0, 0, 2},
      {"delete bad", LB_DELETESTRING, 2, 0, LB_ERR},
      {"top index", LB_SETTOPINDEX, 1, 0, LB_OKAY},
      {"top index read", LB_GETTOPINDEX, 0, 0, 1},
      {"reset", LB_RESETCONTENT, 0, 0, LB_OKAY},
      {"empty", LB_GETCOUNT, 0, 0, 0},
      {"extent survives reset", LB_GETHORIZONTALEXTENT, 0, 0, 640},
  };
  for (const Row& r : rows) EXPECT_EQ(Lb(list, r.message, r.wParam, r.lParam), r.expected) << r.what;
}

TEST_F(WindowCoreTest, ListBoxTextAndSelectedItems) {
  HWND list = CreateWindow("listbox", "", LBS_EXTENDEDSEL, 0, 0, 100, 100, 0, 0, 1, nullptr);
  for (const char* s : {"one", "two", "three", "four"}) Lb(list, LB_INSERTSTRING, 0xFFFF, Text(s));
  char buffer[256];
  // The returned length leaves out the terminator: 5 for "three".
  EXPECT_EQ(Lb(list, LB_GETTEXT, 2, Text(buffer)), 5);
  EXPECT_STREQ(buffer, "three");
  EXPECT_EQ(Lb(list, LB_GETTEXT, 4, Text(buffer)), LB_ERR);
  Lb(list, LB_SETSEL, TRUE, 3);
  Lb(list, LB_SETSEL, TRUE, 1);
  // The filler -9 shows which entries the list box wrote. The entries must be 16 bits wide, as
  // that is how LB_GETSELITEMS stores its indexes.
  int16_t items[4] = {-9, -9, -9, -9};
  EXPECT_EQ(Lb(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 3);
  EXPECT_EQ(items[2], -9);
  EXPECT_EQ(Lb(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(items)), 1);  // at most wParam
  Lb(list, LB_INSERTSTRING, 0, Text("zero"));  // selection moves with its lines
  EXPECT_EQ(Lb(list, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(Lb(list, LB_GETSEL, 1, 0), 0);
}

TEST_F(WindowCoreTest, SingleSelectionListBox) {
  HWND list = CreateWindow("listbox", "", LBS_SORT, 0, 0, 100, 100, 0, 0, 1, nullptr);
  // LB_ADDSTRING obeys LBS_SORT, giving Apple, fig, pear. A comparison with case would also put
  // the capital A first.
  for (const char* s : {"pear", "Apple", "fig"}) Lb(list, LB_ADDSTRING, 0, Text(s));
  char buffer[16];
  Lb(list, LB_GETTEXT, 0, Text(buffer));
  EXPECT_STREQ(buffer, "Apple");  // sorted without case
  EXPECT_EQ(Lb(list, LB_GETCURSEL), LB_ERR);
  EXPECT_EQ(Lb(list, LB_SETCURSEL, 2), 2);
  EXPECT_EQ(Lb(list, LB_GETCURSEL), 2);
  // LB_SETSEL and LB_GETSELCOUNT belong to multiple selection and are refused here, just as
  // LB_SETCURSEL is refused by the extended selection list above.
  EXPECT_EQ(Lb(list, LB_SETSEL, TRUE, 0), LB_ERR);
  EXPECT_EQ(Lb(list, LB_GETSELCOUNT), LB_ERR);
}

TEST_F(WindowCoreTest, ListBoxRefusesLinesPastItsCapacityAndUnderTheFault) {
  HWND list = CreateWindow("listbox", "", LBS_EXTENDEDSEL, 0, 0, 100, 100, 0, 0, 1, nullptr);
  std::string line(255, 'x');
  int stored = 0;
  LRESULT r = 0;
  while ((r = Lb(list, LB_INSERTSTRING, 0xFFFF, Text(line.c_str()))) >= 0) ++stored;
  // A full list has its own code, LB_ERRSPACE. The loop stops at any negative result, so this line
  // checks that it stopped for lack of room and not for a bad index.
  EXPECT_EQ(r, LB_ERRSPACE);
  EXPECT_EQ(stored, 65535 / 255);  // 257 lines: 65535 characters exactly
  std::string rest(65535 - 257 * 255, 'y');
  // The list is full to the last character, but a line of no characters adds nothing to the sum
  // and gets the next index, 257.
  EXPECT_EQ(Lb(list, LB_INSERTSTRING, 0xFFFF, Text("")), 257);  // an empty line still fits
  Lb(list, LB_RESETCONTENT);
  platform::SetFault(platform::Fault::ListBoxFull, 1);
  // The list is empty at this point, so the refusal comes from the fault alone; it is spent at
  // once and the same line then goes in at index 0.
  EXPECT_EQ(Lb(list, LB_ADDSTRING, 0, Text("a")), LB_ERRSPACE);
  EXPECT_EQ(Lb(list, LB_ADDSTRING, 0, Text("a")), 0);
  EXPECT_EQ(Lb(list, LB_GETCOUNT), 1);
}

// The capacity counts characters, not the bytes of their UTF-8 form: 257
// lines of 255 two-byte characters fit, one character more does not.
TEST_F(WindowCoreTest, ListBoxCapacityIsInCharacters) {
  HWND list = CreateWindow("listbox", "", LBS_EXTENDEDSEL, 0, 0, 100, 100, 0, 0, 1, nullptr);
  std::string line;
  // One two-byte character per turn, so the finished line has 255 characters in 510 bytes. Counted
  // in bytes, the list would be full after about half of the 257 lines.
  for (int k = 0; k < 255; ++k) line += "\xC3\xA9";
  for (int k = 0; k < 257; ++k) ASSERT_EQ(Lb(list, LB_ADDSTRING, 0, Text(line.c_str())), k);
  EXPECT_EQ(Lb(list, LB_ADDSTRING, 0, Text("\xE2\x82\xAC")), LB_ERRSPACE);
  // A line taken out gives its characters back.
  EXPECT_EQ(Lb(list, LB_DELETESTRING, 0), 256);
  // Deleting one line left 256 lines and 255 free characters. A line of exactly that length fits
  // at index 256, and the next single character is refused again.
  EXPECT_EQ(Lb(list, LB_ADDSTRING, 0, Text(line.c_str())), 256);
  EXPECT_EQ(Lb(list, LB_ADDSTRING, 0, Text("a")), LB_ERRSPACE);
  DestroyWindow(list);
}

TEST_F(WindowCoreTest, ListNotificationsReachTheParent) {
  HWND w = Main();
  HWND list = GetDlgItem(w, 103);
  // Lines inserted by the program cause no notification; the log below holds nothing but what the
  // user actions and focus changes produced.
  for (const char* s : {"a", "b", "c"}) Lb(list, LB_INSERTSTRING, 0xFFFF, Text(s));
  platform::UserSelectListItems(list, {0, 2});
  platform::UserSelectListItems(list, {0, 2});  // no change, no notification
  platform::UserDoubleClickList(list);
  // The focus enters the list and leaves it again, which yields the last two codes in this order.
  SetFocus(list);
  SetFocus(GetDlgItem(w, 101));
  std::vector<WORD> codes;
  for (const Seen& s : Commands()) {
    EXPECT_EQ(s.wParam, 103);
    EXPECT_EQ(LOWORD(s.lParam), list);
    codes.push_back(HIWORD(s.lParam));
  }
  EXPECT_EQ(codes, (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS}));
  EXPECT_EQ(Lb(list, LB_GETSELCOUNT), 2);
}

// ---- menus ---------------------------------------------------------------------------------------------------
TEST_F(WindowCoreTest, MenuFromTheClassChecksItems) {
  HWND w = Main();
  HMENU menu = GetMenu(w);
  ASSERT_NE(menu, 0);
  // A control has no menu of its own and does not report that of its parent.
  EXPECT_EQ(GetMenu(GetDlgItem(w, 101)), 0);
  struct Row { UINT id; UINT flags; UINT previous; UINT stateAfter; };
  // CheckMenuItem returns the state before the call, so setting a check twice gives MF_CHECKED the
  // second time. Item 1040 sits inside the File popup and 1031 on the bar itself, so the search by
  // command has to enter submenus. An unknown id gives 0xFFFF from both calls.
  const Row rows[] = {{1040, MF_CHECKED, MF_UNCHECKED, MF_CHECKED},
                      {1040, MF_CHECKED, MF_CHECKED, MF_CHECKED},
                      {1040, MF_UNCHECKED, MF_CHECKED, MF_UNCHECKED},
                      {1031, MF_CHECKED, MF_UNCHECKED, MF_CHECKED},
                      {4444, MF_CHECKED, 0xFFFF, 0xFFFF}};
  for (const Row& r : rows) {
    EXPECT_EQ(CheckMenuItem(menu, r.id, MF_BYCOMMAND | r.flags), r.previous) << r.id;
    EXPECT_EQ(GetMenuState(menu, r.id, MF_BYCOMMAND), r.stateAfter) << r.id;
  }
  const platform::Menu* m = platform::MenuOf(menu);
  ASSERT_EQ(m->items.size(), 2u);
  EXPECT_EQ(m->items[0].text, "&File");
  ASSERT_EQ(m->items[0].children.size(), 4u);
  EXPECT_TRUE(m->items[0].children[2].separator);
  EXPECT_EQ(m->items[0].children[3].id, 1041u);
}

// ---- rectangles and showing ---------------------------------------------------------------------------------
TEST_F(WindowCoreTest, MoveWindowTellsTheWindowWhereItsClientAreaIs) {
  HWND w = Main();
  RECT before;
  GetWindowRect(w, &before);
  gSeen.clear();
  // The last numbers are a width and a height of the whole frame: the right edge is 100 + 300 =
  // 400 and the bottom edge 50 + 200 = 250.
  MoveWindow(w, 100, 50, 300, 200, TRUE);
  RECT r, c;
  GetWindowRect(w, &r);
  GetClientRect(w, &c);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 250);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  std::vector<Seen> moves;
  for (const Seen& s : gSeen)
    if (s.message == WM_MOVE || s.message == WM_SIZE) moves.push_back(s);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].message, static_cast<UINT>(WM_MOVE));
  // Both messages describe the client area, not the frame: WM_MOVE has its corner in screen
  // coordinates and WM_SIZE its width and height, x or width in the low word.
  EXPECT_EQ(LOWORD(moves[0].lParam), origin.x);
  EXPECT_EQ(HIWORD(moves[0].lParam), origin.y);
  EXPECT_EQ(moves[1].message, static_cast<UINT>(WM_SIZE));
  EXPECT_EQ(LOWORD(moves[1].lParam), c.right);
  EXPECT_EQ(HIWORD(moves[1].lParam), c.bottom);
  gSeen.clear();
  // The same rectangle again must not produce WM_MOVE or WM_SIZE; a procedure that moves its
  // window while handling them would otherwise not come to rest.
  MoveWindow(w, 100, 50, 300, 200, FALSE);  // nothing changed
  for (const Seen& s : gSeen) EXPECT_TRUE(s.message != WM_MOVE && s.message != WM_SIZE);
}

TEST_F(WindowCoreTest, MinimiseAndRestore) {
  HWND w = Main();
  EXPECT_FALSE(IsIconic(w));
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  gSeen.clear();
  // ShowWindow returns the earlier visibility, and a minimised window still counts as visible.
  EXPECT_TRUE(ShowWindow(w, SW_RESTORE));  // it was visible
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, 101)));  // children go with their parent
  // FALSE is not a failure here: it says that the window was hidden before the call. The button
  // shows again with its parent, without a call of its own.
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, 101)));
}

TEST_F(WindowCoreTest, MaximiseRequestGoesThroughTheProcedure) {
  HWND w = Main();
  platform::UserCloseWindow(w);  // WM_SYSCOMMAND SC_CLOSE -> WM_CLOSE, which TESTPROC ignores
  EXPECT_TRUE(IsWindow(w));
  std::vector<UINT> m = Messages(w);
  ASSERT_GE(m.size(), 2u);
  // TESTPROC passes WM_SYSCOMMAND to the default procedure, which sends WM_CLOSE back to the same
  // window. Both therefore stand in the log, one after the other.
  EXPECT_EQ(m[m.size() - 2], static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(m.back(), static_cast<UINT>(WM_CLOSE));
}

TEST_F(WindowCoreTest, InvalidatedWindowsGetPaint) {
  HWND w = Main();
  // A new visible window already has paint requests waiting. They are worked off before the log is
  // cleared, so the paint counted below belongs to the InvalidateRect calls.
  platform::ProcessPendingMessages();
  gSeen.clear();
  InvalidateRect(w, nullptr, FALSE);
  InvalidateRect(w, nullptr, FALSE);  // one paint for both requests
  platform::ProcessPendingMessages();
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_PAINT}));
  gSeen.clear();
  InvalidateRect(w, nullptr, TRUE);
  // UpdateWindow sends the paint straight away, without a message loop. The second call finds
  // nothing left to paint and sends nothing.
  UpdateWindow(w);
  UpdateWindow(w);
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_PAINT}));
  ShowWindow(w, SW_HIDE);
  gSeen.clear();
  InvalidateRect(w, nullptr, TRUE);
  platform::ProcessPendingMessages();
  EXPECT_TRUE(Messages(w).empty());  // hidden windows do not paint
}

// ---- timers, cursor, boxes -------------------------------------------------------------------------------------
TEST_F(WindowCoreTest, TimerTicksThroughTheLoopAndCanFail) {
  HWND w = Main();
  // Waiting paint requests are cleared first, so the next message that GetMessage can return is
  // the timer's.
  platform::ProcessPendingMessages();
  EXPECT_EQ(SetTimer(w, 1, 20, nullptr), 1u);
  EXPECT_EQ(platform::TimerInterval(w, 1), 20u);
  MSG m;
  // Nothing else is waiting, so this call blocks for the 20 ms interval until the timer is due.
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, 1);
  // The first call removes the timer, and the second reports that there is none left to remove.
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  platform::SetFault(platform::Fault::SetTimer);
  EXPECT_EQ(SetTimer(w, 1, 1000, nullptr), 0u);
  // A SetTimer that failed must leave no trace: the interval reads 0, as for a timer that does not
  // exist.
  EXPECT_EQ(platform::TimerInterval(w, 1), 0u);
}

TEST_F(WindowCoreTest, SetCursorReturnsThePreviousOne) {
  HCURSOR wait = LoadCursor(0, IDC_WAIT);
  ASSERT_NE(wait, 0);
  HCURSOR before = SetCursor(wait);
  // The arrow is the cursor in force at the start, before a program sets one.
  EXPECT_EQ(before, LoadCursor(0, IDC_ARROW));
  EXPECT_EQ(SetCursor(before), wait);
  EXPECT_EQ(platform::CurrentCursor(), before);
}

TEST_F(WindowCoreTest, MessageBoxRecorderTakesTheBox) {
  // From here the recorder answers for the user, with IDCANCEL, and no box appears.
  platform::RecordMessageBoxes(true, IDCANCEL);
  EXPECT_EQ(MessageBox(9, "Only one copy may run at a time.", "Scribeplot", MB_ICONSTOP), IDCANCEL);
  ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
  const auto& r = platform::RecordedMessageBoxes()[0];
  // Owner 9 is no window of this test; the recorder notes the handle as it was given.
  EXPECT_EQ(r.owner, 9);
  EXPECT_EQ(r.text, "Only one copy may run at a time.");
  EXPECT_EQ(r.caption, "Scribeplot");
  EXPECT_EQ(r.style, MB_ICONSTOP);
  platform::RecordMessageBoxes(false);
  testing::internal::CaptureStderr();
  // With the recorder off, headless mode writes "caption: text" to stderr, turns the carriage
  // return into a line feed and answers IDOK by itself.
  EXPECT_EQ(MessageBox(0, "a\rb", "T", MB_ICONSTOP), IDOK);  // headless: told on stderr
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "T: a\nb\n");
}

// A program's own sink (scribeplot-render keeps its boxes for stderr) gets
// every box as it stands, missing texts as empty ones, and answers for it;
// with no sink the platform's own box is back.
struct SinkBox {
  HWND owner;
  std::string text, caption;
  UINT style;
};
std::vector<SinkBox> gSinkBoxes;
// The button the sink claims was pressed; the test changes it between boxes to see each answer
// come back through MessageBox.
int16_t gSinkAnswer = IDOK;
// Builds strings straight from both pointers, which must therefore not be null. This relies on the
// platform replacing missing texts with empty ones before it calls a sink.
int16_t KeepInSink(HWND owner, const char* text, const char* caption, UINT style) {
  gSinkBoxes.push_back(SinkBox{owner, text, caption, style});
  return gSinkAnswer;
}

TEST_F(WindowCoreTest, MessageBoxGoesToTheInstalledSink) {
  gSinkBoxes.clear();
  gSinkAnswer = IDCANCEL;
  platform::SetMessageSink(KeepInSink);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(7, "line one\rline two", "Title", MB_SYSTEMMODAL | MB_ICONQUESTION), IDCANCEL);
  gSinkAnswer = IDOK;
  EXPECT_EQ(MessageBox(0, nullptr, nullptr, MB_ICONSTOP), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a box in the sink is not shown";
  // TearDown does not reset the sink, so the test takes it out itself; otherwise boxes in later
  // tests would still land in gSinkBoxes.
  platform::SetMessageSink(nullptr);
  ASSERT_EQ(gSinkBoxes.size(), 2u);
  EXPECT_EQ(gSinkBoxes[0].owner, 7);
  EXPECT_EQ(gSinkBoxes[0].text, "line one\rline two") << "the text as the program gave it";
  EXPECT_EQ(gSinkBoxes[0].caption, "Title");
  EXPECT_EQ(gSinkBoxes[0].style, MB_SYSTEMMODAL | MB_ICONQUESTION);
  EXPECT_EQ(gSinkBoxes[1].text, "");
  EXPECT_EQ(gSinkBoxes[1].caption, "");

  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(0, "back", "T", MB_ICONSTOP), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "T: back\n");
  EXPECT_EQ(gSinkBoxes.size(), 2u) << "the sink is gone";
}

TEST_F(WindowCoreTest, SystemColours) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x00C0C0C0u);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), 0u);
}

// ---- drops and help ------------------------------------------------------------------------------------------------
TEST_F(WindowCoreTest, DropsNameTheirFiles) {
  HWND w = Main();
  // A window has to call DragAcceptFiles first; until then a drop gives no handle and sends
  // nothing.
  EXPECT_EQ(platform::DropFiles(w, {"/tmp/a.txt"}), 0);  // not accepted yet
  DragAcceptFiles(w, TRUE);
  HDROP drop = platform::DropFiles(w, {"/tmp/first file.txt", "/tmp/b.txt", "/tmp/c.txt"});
  ASSERT_NE(drop, 0);
  bool sent = false;
  // The drop handle travels in wParam of WM_DROPFILES, and the window's procedure would use it for
  // the queries below.
  for (const Seen& s : gSeen) sent |= s.message == WM_DROPFILES && s.wParam == drop;
  EXPECT_TRUE(sent);
  char buffer[80];
  // Index 0xFFFF asks for the number of files instead of a name; a real index with a null buffer
  // asks for the length of that name.
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 3u);
  EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), 19u);
  EXPECT_EQ(DragQueryFile(drop, 0, buffer, sizeof buffer), 19u);
  EXPECT_STREQ(buffer, "/tmp/first file.txt");
  // A size of 6 leaves room for 5 characters and the terminator, and the return value is the
  // number copied, not the full length of 19.
  EXPECT_EQ(DragQueryFile(drop, 0, buffer, 6), 5u);
  EXPECT_STREQ(buffer, "/tmp/");
  EXPECT_EQ(DragQueryFile(drop, 3, buffer, sizeof buffer), 0u);
  EXPECT_TRUE(platform::DropAlive(drop));
  // Ends the life of the handle. Names must be copied out before this call, since a query
  // afterwards gives 0.
  DragFinish(drop);
  EXPECT_FALSE(platform::DropAlive(drop));
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u);
}

TEST_F(WindowCoreTest, HelpOpensAndQuits) {
  HWND w = Main();
  EXPECT_TRUE(WinHelp(w, "scrplot.hlp", HELP_INDEX, 0));
  EXPECT_TRUE(platform::HelpWindowOpen());
  EXPECT_TRUE(WinHelp(w, "scrplot.hlp", HELP_QUIT, 0));
  EXPECT_FALSE(platform::HelpWindowOpen());
}

// ---- resources --------------------------------------------------------------------------------------------------------
TEST_F(WindowCoreTest, StringsAreCutToTheBuffer) {
  struct Row { UINT id; int16_t size; const char* text; int16_t length; };
  // The size includes the terminator: 11 just holds the ten letters of "Scribeplot", 5 cuts it to
  // "Scri", and 1 leaves room for the terminator alone. Id 3 is not in the table and gives an
  // empty string.
  const Row rows[] = {{1, 11, "Scribeplot", 10}, {1, 5, "Scri", 4}, {2, 16, "scrplot.ini", 11},
                      {3, 16, "", 0}, {1, 1, "", 0}};
  for (const Row& r : rows) {
    char buffer[32];
    // The filler makes a forgotten terminator show up, because the comparison would then run on
    // into the Zs.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(LoadString(1, r.id, buffer, r.size), r.length) << r.id << "/" << r.size;
    EXPECT_STREQ(buffer, r.text);
  }
  EXPECT_STREQ(LoadCatalogueText(1, 32), "Windows won't create this window for us.\rHmmmm.");
  EXPECT_EQ(LoadCatalogueText(1, 53), nullptr);
  // The lookup returns the installed template itself, not a copy, so addresses can be compared.
  EXPECT_EQ(platform::FindDialogTemplate("testMAIN"), &kClassDialog);
  EXPECT_EQ(platform::FindDialogTemplate(int16_t{7}), &kNumberedDialog);
  EXPECT_EQ(platform::FindMenuTemplate(9), &kMenu);
  EXPECT_EQ(platform::FindMenuTemplate(10), nullptr);
}

// ---- instance lock (one process; two real processes are tested under X) -------------------------------------------------
TEST_F(WindowCoreTest, InstanceLockFaultReportsAPreviousInstance) {
  // 0 means that no other instance was found, and asking again from the same process must not
  // count as another one.
  EXPECT_EQ(platform::AcquireInstanceLock(), 0);
  EXPECT_EQ(platform::AcquireInstanceLock(), 0);  // this process holds it already
  platform::SetFault(platform::Fault::PreviousInstance, 1);
  EXPECT_NE(platform::AcquireInstanceLock(), 0);
}

// ---- painting ---------------------------------------------------------------------------------------------------------------
TEST_F(WindowCoreTest, FillAndFrameOnColourAndMonoBitmapsHonourTheClip) {
  platform::BitmapObject colour;
  colour.width = 6;
  colour.height = 5;
  colour.mono = false;
  // One 32-bit value per pixel, 6 * 5 = 30, all white at the start.
  colour.pixels.assign(30, 0x00FFFFFF);
  HBITMAP cb = platform::NewGdiObject(colour);
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, cb);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 6, 5};
  // Filling comes first and the frame second, so the black border, one pixel wide, replaces the
  // outermost red pixels.
  EXPECT_NE(FillRect(dc, &all, red), 0);
  EXPECT_NE(FrameRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  const auto& px = platform::BitmapOf(cb)->pixels;
  std::string picture;
  for (int y = 0; y < 5; ++y) {
    // Colours are stored with red in the lowest byte, so pure red reads as 0x0000FF. A '?' marks
    // any other colour, such as white that was not painted over.
    for (int x = 0; x < 6; ++x) picture += px[y * 6 + x] == 0 ? 'B' : px[y * 6 + x] == 0x0000FF ? 'r' : '?';
    picture += '/';
  }
  EXPECT_EQ(picture, "BBBBBB/BrrrrB/BrrrrB/BrrrrB/BBBBBB/");

  platform::BitmapObject mono;
  mono.width = 10;
  mono.height = 2;
  // Ten pixels at one bit each need two bytes per row, so the two rows take the four bytes
  // assigned below.
  mono.widthBytes = 2;
  mono.bits.assign(4, 0x00);
  HBITMAP mb = platform::NewGdiObject(mono);
  SelectObject(dc, mb);
  // The right and bottom edges are not part of the region: 2, 0, 9, 1 covers columns 2 to 8 of row
  // 0.
  HRGN clip = CreateRectRgn(2, 0, 9, 1);
  SelectClipRgn(dc, clip);
  // Larger than the bitmap on all sides, so the fill has to be cut to the bitmap as well as to the
  // clip region.
  RECT wide{-5, -5, 40, 40};
  FillRect(dc, &wide, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const auto& bits = platform::BitmapOf(mb)->bits;
  // The leftmost pixel is the highest bit. With columns 0 and 1 clipped off, the first byte is
  // 00111111, or 0x3F, and column 8 is the top bit of the second byte.
  EXPECT_EQ(bits[0], 0x3F);  // columns 2..7 of row 0
  EXPECT_EQ(bits[1], 0x80);  // column 8
  EXPECT_EQ(bits[2], 0x00);  // row 1 is outside the clip
  EXPECT_EQ(bits[3], 0x00);
  // Removing the clip opens row 1 to drawing, so the zero found there afterwards is due to the
  // brush and not to the region.
  SelectClipRgn(dc, 0);
  FillRect(dc, &wide, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(bits[2], 0x00);  // the null brush draws nothing
  DeleteDC(dc);
}

}  // namespace
