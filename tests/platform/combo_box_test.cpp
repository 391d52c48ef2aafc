// Drop-down list combo boxes (the model with no widget, then the QComboBox
// on the offscreen platform), DialogBoxParam's parameter and GetDlgItemInt
// through a real edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/qt_window.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"

namespace {

constexpr int16_t kList = 401;
constexpr int16_t kEditCombo = 402;
constexpr int16_t kField = 403;

// Button 1 is the default button and ends the dialog. The two combo boxes differ in style:
// CBS_DROPDOWNLIST gets a list of entries, CBS_DROPDOWN is treated as an edit field. The list's
// height of 60 includes the part that drops down.
const DlgItemTemplate kItems[] = {
    {1, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Ok", 90, 40, 30, 14},
    {kList, "combobox", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, "", 10, 10,
     70, 60},
    {kEditCombo, "combobox", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, "", 10, 26, 70, 60},
    {kField, "edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "", 90, 10, 30, 12},
};
// 12 is the number the tests create the dialog by. The last 4 is the count of kItems and must
// change with that table.
const DlgTemplate kDialog = {nullptr, 12, WS_CAPTION | DS_MODALFRAME, 20, 20, 130, 60, nullptr, nullptr,
                             "Combo", "System", 10, kItems, 4};
const DlgTemplate* const kDialogs[] = {&kDialog};

// The set points at the static tables above, so they have to outlive the platform's use of them.
platform::ResourceSet Resources() {
  platform::ResourceSet r;
  r.dialogs = kDialogs;
  r.dialogCount = 1;
  return r;
}

// What the dialog procedure heard.
std::vector<std::pair<WPARAM, WORD>> gCommands;  // id, notification
// -1 means that no WM_INITDIALOG has come; 0 would not do, as DialogBox passes 0 itself.
LPARAM gInitParam = -1;

// A WM_COMMAND carries the control's number in wParam and the notification in the high word of
// lParam. Both are kept, in order of arrival, in globals, since a dialog procedure has no object
// to write to.
BOOL RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    gInitParam = lParam;
    return TRUE;
  }
  if (message == WM_COMMAND) {
    gCommands.emplace_back(wParam, HIWORD(static_cast<DWORD>(lParam)));
    // 77 is just a result the modal tests can recognise when DialogBoxParam returns it.
    if (wParam == 1) EndDialog(dialog, 77);
    return TRUE;
  }
  return FALSE;
}

LRESULT Cb(HWND combo, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(combo, message, wParam, lParam);
}
LPARAM Str(const char* text) { return reinterpret_cast<LPARAM>(text); }
// All bits set, that is -1. Inserting takes it as "at the end", selecting as "no entry", and
// searching as "start from the top".
constexpr WPARAM kEnd = static_cast<WPARAM>(-1);

// Reads the entries back one by one through messages, so it works the same with and without a
// widget.
std::vector<std::string> Items(HWND combo) {
  std::vector<std::string> items;
  for (LRESULT i = 0, n = Cb(combo, CB_GETCOUNT); i < n; ++i) {
    // CB_GETLBTEXT is given no buffer size, so entries used with this helper must stay under 64
    // characters with their closing zero.
    char text[64] = {};
    // Both messages must report the same length, so each entry read checks one against the other.
    EXPECT_EQ(Cb(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)),
              Cb(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
    items.emplace_back(text);
  }
  return items;
}

// Each test of this fixture runs once per mode, against the same expectations, which keeps the
// model and the Qt widget in step.
class ComboBoxTest : public ::testing::TestWithParam<platform::Mode> {
 protected:
  void SetUp() override {
    int argc = 0;
    platform::Start(GetParam(), argc, nullptr);
    platform::InstallResources(Resources());
    // The globals outlive a test, so they are reset before the dialog is created: creating it
    // already sends WM_INITDIALOG, and a later reset would wipe what was heard.
    gCommands.clear();
    gInitParam = -1;
    dialog_ = CreateDialogById(1, 12, 0, RecordingProc);
    ASSERT_NE(dialog_, 0);
    list_ = GetDlgItem(dialog_, kList);
  }
  void TearDown() override {
    // The hook is global as well; left in place it would click a button in some later test's
    // dialog.
    platform::SetDialogBoxHook(nullptr);
    platform::Stop();
  }
  HWND dialog_ = 0, list_ = 0;
};

TEST_P(ComboBoxTest, KeepsItsEntriesWithTheirItemData) {
  EXPECT_EQ(Cb(list_, CB_INSERTSTRING, kEnd, Str("PDF")), 0);
  EXPECT_EQ(Cb(list_, CB_INSERTSTRING, kEnd, Str("Draft")), 1);
  // MAKELONG(300, 300) is 0x012C012C, so both halves of the item data are in use and a value cut
  // to 16 bits would show.
  EXPECT_EQ(Cb(list_, CB_SETITEMDATA, 0, MAKELONG(300, 300)), CB_OKAY);
  EXPECT_EQ(Cb(list_, CB_SETITEMDATA, 1, MAKELONG(75, 150)), CB_OKAY);
  EXPECT_EQ(Cb(list_, CB_INSERTSTRING, 0, Str("First")), 0);  // before the others
  EXPECT_EQ(Items(list_), (std::vector<std::string>{"First", "PDF", "Draft"}));
  // An entry inserted without data starts with 0; it does not take over the data of the entry it
  // pushed down.
  EXPECT_EQ(Cb(list_, CB_GETITEMDATA, 0), 0);
  EXPECT_EQ(Cb(list_, CB_GETITEMDATA, 1), MAKELONG(300, 300));  // the data moved with its entry
  EXPECT_EQ(Cb(list_, CB_GETITEMDATA, 2), MAKELONG(75, 150));
  // With three entries the valid indexes are 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(Cb(list_, CB_GETITEMDATA, 3), CB_ERR);
  EXPECT_EQ(Cb(list_, CB_SETITEMDATA, 3, 1), CB_ERR);
  EXPECT_EQ(Cb(list_, CB_INSERTSTRING, 9, Str("far")), CB_ERR);
  EXPECT_EQ(Cb(list_, CB_GETLBTEXT, 5, 0), CB_ERR);
  EXPECT_EQ(Cb(list_, CB_ADDSTRING, 0, Str("Added")), 3);  // unsorted: at the end
  // The result is the number of entries left, 4 - 1 = 3, not an index. The entries behind move up
  // with their data, so index 0 now has PDF's 300 by 300.
  EXPECT_EQ(Cb(list_, CB_DELETESTRING, 0), 3);
  EXPECT_EQ(Cb(list_, CB_GETITEMDATA, 0), MAKELONG(300, 300));
  EXPECT_EQ(Cb(list_, CB_RESETCONTENT), CB_OKAY);
  EXPECT_EQ(Cb(list_, CB_GETCOUNT), 0);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), CB_ERR);
}

TEST_P(ComboBoxTest, SelectsOneEntryAndShowsIt) {
  for (const char* t : {"Draft", "PDF", "pdf-two"}) Cb(list_, CB_INSERTSTRING, kEnd, Str(t));
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), CB_ERR);  // nothing at first
  EXPECT_EQ(Cb(list_, CB_SETCURSEL, 1), 1);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), 1);
  char text[32] = {};
  // The window text of a drop-down list is the text of the selected entry.
  GetWindowText(list_, text, sizeof text);
  EXPECT_STREQ(text, "PDF");
  // CB_ERR is the result although clearing the selection worked, so only the CB_GETCURSEL that
  // follows tells what happened.
  EXPECT_EQ(Cb(list_, CB_SETCURSEL, kEnd), CB_ERR);  // none
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(Cb(list_, CB_SETCURSEL, 7), CB_ERR);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), CB_ERR);
  EXPECT_TRUE(gCommands.empty());  // the program's own changes notify nobody
}

// CB_FINDSTRING and CB_SELECTSTRING: the first entry after the start that
// begins with the text, letter case ignored, round to the top.
TEST_P(ComboBoxTest, FindsAnEntryByTheBeginningOfItsText) {
  for (const char* t : {"Draft", "PDF", "pdf-two", "Laser"}) Cb(list_, CB_INSERTSTRING, kEnd, Str(t));
  struct Row {
    WPARAM start;
    const char* text;
    LRESULT found;
  };
  // The search begins at start + 1. From 1, "pdf" is first met at 2; from 2 it looks at 3, goes
  // round past 0 and finds 1; from 3, "d" goes round to 0. An empty text begins every entry, so
  // the first one is found.
  const Row rows[] = {{kEnd, "pdf", 1}, {kEnd, "PDF-", 2}, {1, "pdf", 2}, {2, "pdf", 1},
                      {kEnd, "las", 3}, {3, "d", 0},       {kEnd, "x", CB_ERR}, {kEnd, "", 0}};
  for (const Row& row : rows) {
    // The cast to 16 signed bits makes kEnd read as -1 in a failure message.
    SCOPED_TRACE(std::string(row.text) + " after " + std::to_string(static_cast<int16_t>(row.start)));
    EXPECT_EQ(Cb(list_, CB_FINDSTRING, row.start, Str(row.text)), row.found);
  }
  EXPECT_EQ(Cb(list_, CB_SELECTSTRING, kEnd, Str("LASER")), 3);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), 3);
  EXPECT_EQ(Cb(list_, CB_SELECTSTRING, kEnd, Str(",,,")), CB_ERR);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), 3);  // not found: the selection stays
}

TEST_P(ComboBoxTest, TheUsersChoiceNotifiesTheParentWhenItChangesTheSelection) {
  for (const char* t : {"Draft", "PDF"}) Cb(list_, CB_INSERTSTRING, kEnd, Str(t));
  // Selecting by message notifies nobody, so the single command expected below can only come from
  // the user's choice.
  Cb(list_, CB_SETCURSEL, 1);
  platform::UserSelectComboItem(list_, 0);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), 0);
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(gCommands[0], (std::pair<WPARAM, WORD>{kList, CBN_SELCHANGE}));
  platform::UserSelectComboItem(list_, 0);  // the same entry again: no change
  EXPECT_EQ(gCommands.size(), 1u);
  EnableWindow(list_, FALSE);
  // A disabled list ignores the user: neither the selection nor the number of commands changes.
  platform::UserSelectComboItem(list_, 1);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), 0);
  EXPECT_EQ(gCommands.size(), 1u);
}

// A combo box that is not a drop-down list stays an edit field.
TEST_P(ComboBoxTest, AnEditableComboBoxIsAnEditField) {
  HWND combo = GetDlgItem(dialog_, kEditCombo);
  SetWindowText(combo, "typed");
  char text[16] = {};
  GetWindowText(combo, text, sizeof text);
  EXPECT_STREQ(text, "typed");
  // A null list shows that no entries are kept for this style, not merely that the text could be
  // set.
  EXPECT_EQ(platform::WindowOf(combo)->list, nullptr);
}

TEST_P(ComboBoxTest, GetDlgItemIntReadsTheField) {
  struct Row {
    const char* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
  };
  // The value is 0 in each row that fails, so only the flag tells a failure from a field that
  // holds 0. A minus sign is accepted only when a signed number is asked for, and -300 comes back
  // converted to UINT.
  const Row rows[] = {{"150", TRUE, TRUE, 150},   {"-300", TRUE, TRUE, static_cast<UINT>(-300)},
                      {"-300", FALSE, FALSE, 0},  {"abc", TRUE, FALSE, 0},
                      {"", TRUE, FALSE, 0},       {"65535", FALSE, TRUE, 65535}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    SetDlgItemText(dialog_, kField, row.text);
    // 7 is neither TRUE nor FALSE, so a call that left the flag unwritten would be noticed.
    BOOL translated = 7;
    EXPECT_EQ(GetDlgItemInt(dialog_, kField, &translated, row.isSigned), row.value);
    EXPECT_EQ(translated, row.translated);
  }
  BOOL translated = 7;
  EXPECT_EQ(GetDlgItemInt(dialog_, 999, &translated, TRUE), 0);  // no such control
  EXPECT_EQ(translated, FALSE);
  // A message to a control that does not exist gives 0, not CB_ERR, and so looks like an empty
  // list.
  EXPECT_EQ(SendDlgItemMessage(dialog_, 999, CB_GETCOUNT, 0, 0), 0);
}

TEST_P(ComboBoxTest, DialogBoxParamHandsItsParameterToWmInitDialog) {
  // Only the address is used, as a value that could not turn up by accident.
  int record = 0;
  // DialogBoxParam returns only when the dialog ends, so the hook has to press the button from
  // inside; RecordingProc then ends the dialog with 77.
  platform::SetDialogBoxHook([](HWND d) { platform::ClickButton(GetDlgItem(d, 1)); });
  EXPECT_EQ(DialogBoxParam(1, 12, 0, RecordingProc, reinterpret_cast<LPARAM>(&record)), 77);
  EXPECT_EQ(gInitParam, reinterpret_cast<LPARAM>(&record));
  EXPECT_EQ(DialogBox(1, 12, 0, RecordingProc), 77);
  // The previous call left the address of record here, so 0 proves that DialogBox sent a parameter
  // of its own.
  EXPECT_EQ(gInitParam, 0);
  EXPECT_EQ(DialogBoxParam(1, 99, 0, RecordingProc, 5), -1);  // no such template
}

// The lambda gives each run a readable suffix in place of an index; test names allow only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Modes, ComboBoxTest,
                         ::testing::Values(platform::Mode::Headless, platform::Mode::Desktop),
                         [](const auto& info) {
                           return info.param == platform::Mode::Headless ? "Headless" : "Desktop";
                         });

// ---- the QComboBox -----------------------------------------------------------------------------
class ComboBoxQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 0;
    platform::Start(platform::Mode::Desktop, argc, nullptr);
    platform::InstallResources(Resources());
    gCommands.clear();
    dialog_ = CreateDialogById(1, 12, 0, RecordingProc);
    ASSERT_NE(dialog_, 0);
    ShowWindow(dialog_, SW_SHOW);
    list_ = GetDlgItem(dialog_, kList);
    // The cast gives null if the control is backed by some other kind of widget, and the check
    // below then stops the test before the pointer is used.
    widget_ = qobject_cast<QComboBox*>(platform::WidgetOf(list_));
    ASSERT_NE(widget_, nullptr);
  }
  void TearDown() override { platform::Stop(); }
  HWND dialog_ = 0, list_ = 0;
  QComboBox* widget_ = nullptr;
};

TEST_F(ComboBoxQtTest, TheWidgetShowsTheEntriesAndTheSelection) {
  for (const char* t : {"  75,   75", "  150,  150", "  300,  300"}) Cb(list_, CB_INSERTSTRING, kEnd, Str(t));
  Cb(list_, CB_SETCURSEL, 2);
  // Pending messages are run first, so that a change which reaches the widget through the queue
  // has arrived before it is looked at.
  platform::ProcessPendingMessages();
  ASSERT_EQ(widget_->count(), 3);
  // The leading spaces that line up the columns must come through untrimmed.
  EXPECT_EQ(widget_->itemText(0), QStringLiteral("  75,   75"));
  EXPECT_EQ(widget_->currentIndex(), 2);
  EXPECT_FALSE(widget_->isEditable());
  Cb(list_, CB_RESETCONTENT);
  platform::ProcessPendingMessages();
  EXPECT_EQ(widget_->count(), 0);
  EXPECT_EQ(widget_->currentIndex(), -1);
  // QComboBox signals index changes made by code as well as by the user, so this checks that the
  // fills and resets above were not passed on as CBN_SELCHANGE.
  EXPECT_TRUE(gCommands.empty());
}

// Closed, the drop-down list is as high as its text, not as the template's
// 60 units, which include the list that drops down.
TEST_F(ComboBoxQtTest, AClosedListIsAsHighAsOneLine) {
  // The size hint of a QComboBox is that of the closed box, one line high.
  EXPECT_EQ(widget_->height(), widget_->sizeHint().height());
  RECT r;
  GetWindowRect(list_, &r);
  EXPECT_GT(r.bottom - r.top, widget_->height());  // the model keeps the template's size
}

TEST_F(ComboBoxQtTest, KeysAndTheMouseChooseAnEntry) {
  for (const char* t : {"Draft", "PDF", "Laser"}) Cb(list_, CB_INSERTSTRING, kEnd, Str(t));
  Cb(list_, CB_SETCURSEL, 0);
  platform::ProcessPendingMessages();
  // Down in a closed list moves the selection by one without opening it, here from 0 to 1. The
  // model and the parent must both hear of it.
  QTest::keyClick(widget_, Qt::Key_Down);
  platform::ProcessPendingMessages();
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), 1);
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(gCommands[0], (std::pair<WPARAM, WORD>{kList, CBN_SELCHANGE}));
  // A choice in the list that drops down, as the test hook makes it.
  platform::UserSelectComboItem(list_, 2);
  EXPECT_EQ(widget_->currentIndex(), 2);
  EXPECT_EQ(Cb(list_, CB_GETCURSEL), 2);
  // One command for the key and one for the choice: a change passed back and forth between widget
  // and model would be counted twice.
  EXPECT_EQ(gCommands.size(), 2u);
}

// Enter in the closed list is the dialog's: its default button.
TEST_F(ComboBoxQtTest, EnterGoesToTheDialogManager) {
  Cb(list_, CB_INSERTSTRING, kEnd, Str("PDF"));
  // The list has the key sent to it, yet must not keep it: the command expected is that of button
  // 1, which has BS_DEFPUSHBUTTON.
  QTest::keyClick(widget_, Qt::Key_Return);
  platform::ProcessPendingMessages();
  // ASSERT and not EXPECT, because back() on an empty vector is undefined.
  ASSERT_FALSE(gCommands.empty());
  EXPECT_EQ(gCommands.back().first, 1u);
}

}  // namespace
