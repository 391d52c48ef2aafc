// The program's resources as data: the main window's template, menu 9, the
// other dialogs' control ids and the string table as the platform finds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources_registry.h"
#include "resources/resources.h"
#include "tests/support/app_fixture.h"

namespace {

// Compares the program's resource tables with expected tables written out here, without starting
// the main window. The main template and menu 9 are found by walking the set that
// ProgramResources() returns, whereas the other dialogs and the strings go through the platform's
// own lookups, by name or number. Where entries are indexed side by side, the counts are asserted
// first, and the comparisons go by position, so order matters as much as content. The last tests
// search the help text for its anchors and for what it says about opening files.
struct ControlRow {
  int16_t id;
  const char* className;
  // Read according to className: compared under BS_TYPEMASK for a button and under the two lowest
  // bits for a static. The list box has 0 here, and its style has a test of its own.
  uint32_t kind;  // BS_ / SS_ type bits
  const char* text;
  int16_t x, y, cx, cy;
  bool tabStop;
};

// In template order, which is also the keyboard order.
const ControlRow kControls[] = {
    {1028, "button", BS_DEFPUSHBUTTON, "Help", 6, 136, 30, 11, true},
    {1031, "button", BS_PUSHBUTTON, "About...", 6, 148, 30, 11, true},
    {1036, "button", BS_PUSHBUTTON, "Fonts", 40, 136, 30, 11, true},
    {1037, "button", BS_PUSHBUTTON, "Colors", 40, 148, 30, 11, true},
    {1040, "button", BS_PUSHBUTTON, "Open", 74, 136, 45, 11, true},
    {1045, "button", BS_PUSHBUTTON, "Select All", 74, 148, 45, 11, true},
    {1029, "button", BS_PUSHBUTTON, "Save", 123, 136, 30, 11, true},
    {1038, "button", BS_PUSHBUTTON, "Copy", 123, 148, 30, 11, true},
    {1039, "button", BS_PUSHBUTTON, "Print", 153, 136, 30, 11, true},
    {1042, "button", BS_PUSHBUTTON, "Preview", 153, 148, 30, 11, true},
    {1030, "button", BS_PUSHBUTTON, "Clear", 187, 136, 30, 11, true},
    {1041, "button", BS_PUSHBUTTON, "Exit", 187, 148, 30, 11, true},
    {1048, "button", BS_OWNERDRAW, "", 87, 124, 6, 6, true},
    {-1, "button", BS_GROUPBOX, "", 3, 130, 217, 31, false},
    {1026, "listbox", 0, "", 4, 14, 216, 108, true},
    {1025, "static", SS_CENTER, "", 5, 3, 212, 8, false},
    {-1, "static", SS_LEFT, " pt", 15, 123, 11, 8, false},
    {1089, "static", SS_LEFT, "FixedSys", 26, 123, 57, 8, false},
    {1090, "static", SS_RIGHT, "9", 4, 123, 11, 8, false},
    {-1, "static", SS_RIGHT, "Free:", 169, 123, 19, 8, false},
    {1097, "static", SS_LEFT, "", 188, 123, 32, 8, false},
    {1091, "static", SS_LEFT, "Size", 94, 123, 16, 8, false},
    {1092, "static", SS_LEFT, "Quality", 121, 123, 25, 8, false},
    {1049, "button", BS_OWNERDRAW, "", 114, 124, 6, 6, true},
};

// Adds no SetUp of its own and so no StartProgram: the tables can be read without a window.
class ResourcesTest : public testing_support::AppFixture {};

// Walks the set until the name matches and returns nullptr if none does, which the callers assert.
// The name is tested for null first, because building a std::string from a null pointer is
// undefined.
const DlgTemplate* MainTemplate() {
  const platform::ResourceSet& set = ProgramResources();
  for (int i = 0; i < set.dialogCount; ++i) {
    if (set.dialogs[i]->name && std::string(set.dialogs[i]->name) == "Scribeplot") return set.dialogs[i];
  }
  return nullptr;
}

// Menus are told apart by number, so the search compares ids; nullptr means that no menu 9 exists.
const MenuTemplate* Menu9() {
  const platform::ResourceSet& set = ProgramResources();
  for (int i = 0; i < set.menuCount; ++i) {
    if (set.menus[i]->id == 9) return set.menus[i];
  }
  return nullptr;
}

TEST_F(ResourcesTest, MainTemplateHasEveryControlInOrder) {
  const DlgTemplate* t = MainTemplate();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->caption, "Scribeplot");
  EXPECT_STREQ(t->className, "Scribeplot");
  EXPECT_STREQ(t->fontName, "System");
  EXPECT_EQ(t->pointSize, 10);
  EXPECT_EQ(t->menu, nullptr);  // the class brings menu 9
  EXPECT_EQ((std::vector<int16_t>{t->x, t->y, t->cx, t->cy}),
            (std::vector<int16_t>{11, 30, 224, 173}));
  // WS_CAPTION consists of two bits, so the style is compared with the complete mask; a test for
  // "not zero" would pass with only some of the bits set.
  const uint32_t frame = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                         WS_MAXIMIZEBOX;
  EXPECT_EQ(t->style & frame, frame);
  // Neither child nor popup makes it an ordinary overlapped window.
  EXPECT_EQ(t->style & (WS_CHILD | WS_POPUP), 0u);

  const size_t n = sizeof kControls / sizeof kControls[0];
  // Must hold before the loop, which reads both arrays with the same index.
  ASSERT_EQ(static_cast<size_t>(t->itemCount), n);
  for (size_t i = 0; i < n; ++i) {
    const ControlRow& want = kControls[i];
    const DlgItemTemplate& got = t->items[i];
    SCOPED_TRACE("item " + std::to_string(i) + " id " + std::to_string(want.id));
    EXPECT_EQ(got.id, want.id);
    EXPECT_STREQ(got.className, want.className);
    EXPECT_STREQ(got.text, want.text);
    // These are the places as stored, before start-up moves anything: indicator 1048 is at 87
    // here, while the test of the running window expects it at 87 + 19 = 106.
    EXPECT_EQ((std::vector<int16_t>{got.x, got.y, got.cx, got.cy}),
              (std::vector<int16_t>{want.x, want.y, want.cx, want.cy}));
    EXPECT_TRUE(got.style & WS_CHILD);
    EXPECT_TRUE(got.style & WS_VISIBLE);
    EXPECT_EQ((got.style & WS_TABSTOP) != 0, want.tabStop);
    // A button's type is a number in the low bits, not a set of flags: BS_OWNERDRAW (0xB) contains
    // the bit of BS_DEFPUSHBUTTON (1), so only the masked value as a whole tells them apart.
    if (std::string(want.className) == "button") { EXPECT_EQ(got.style & BS_TYPEMASK, want.kind); }
    if (std::string(want.className) == "static") {
      // Two bits are enough for the three alignments in the table: SS_LEFT is 0, SS_CENTER 1 and
      // SS_RIGHT 2.
      EXPECT_EQ(got.style & 0x3u, want.kind);
      // Only the indicators' labels hear clicks.
      EXPECT_EQ((got.style & SS_NOTIFY) != 0, want.id == 1091 || want.id == 1092);
    }
  }
}

TEST_F(ResourcesTest, LineListStyle) {
  const DlgTemplate* t = MainTemplate();
  ASSERT_NE(t, nullptr);
  const DlgItemTemplate* list = nullptr;
  for (int i = 0; i < t->itemCount; ++i) {
    if (t->items[i].id == 1026) list = &t->items[i];
  }
  ASSERT_NE(list, nullptr);
  // Extended selection allows ranges with Shift and Ctrl, and LBS_NOINTEGRALHEIGHT keeps the
  // height the template gives instead of cutting it to whole lines.
  const uint32_t wanted = LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
                          WS_VSCROLL | WS_HSCROLL;
  EXPECT_EQ(list->style & wanted, wanted);
  // LBS_SORT would put the lines in alphabetical order as they are added and so lose the order of
  // the text.
  EXPECT_EQ(list->style & (LBS_SORT | LBS_MULTIPLESEL), 0u);
}

// A null text marks the separator; its id of 0 is a filler that the test does not compare.
struct MenuRow {
  const char* text;  // nullptr: separator
  UINT id;
};
struct PopupRow {
  const char* text;
  std::vector<MenuRow> items;
};

// A tab in a text divides the label from the shortcut shown at the right edge, and an ampersand
// marks the letter to underline; both belong to the stored string and are compared with it.
const std::vector<PopupRow> kMenu = {
    {"&File", {{"&Clear", 1030}, {"&Open...\tCtrl+O", 1040}, {"E&xit\tCtrl+Q", 1041}}},
    {"&Bitmap",
     {{"S&elect All", 1045}, {nullptr, 0}, {"&Save...\tCtrl+S", 1029}, {"&Copy...\tCtrl+C", 1038},
      {"&Print...\tCtrl+P", 1039}, {"Pre&view", 1042}}},
    {"&View",
     {{"&Display Size", 1035}, {"&Page Size", 1033}, {"&Source Size", 1047},
      {"&Logical Size", 1046}, {"S&aved Size", 1032}, {"P&rinted Size", 1034}}},
    {"&Settings",
     {{"C&alibrate Display", 1088}, {nullptr, 0}, {"Page Se&tup...", 1068}, {nullptr, 0},
      {"&Colors", 1037}, {"&Fonts", 1036}, {nullptr, 0}, {"&Save Resolution", 1057},
      {"&Print Resolution", 1083}}},
    {"&Help", {{"&Help\tF1", 1028}, {"&About", 1031}}},
};

TEST_F(ResourcesTest, Menu9IsTheMenuTree) {
  const MenuTemplate* menu = Menu9();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(static_cast<size_t>(menu->itemCount), kMenu.size());
  for (size_t p = 0; p < kMenu.size(); ++p) {
    const MenuItemTemplate& popup = menu->items[p];
    SCOPED_TRACE(kMenu[p].text);
    EXPECT_STREQ(popup.text, kMenu[p].text);
    // A popup only opens its children and sends no command, hence id 0.
    EXPECT_EQ(popup.id, 0);
    ASSERT_NE(popup.children, nullptr);
    ASSERT_EQ(static_cast<size_t>(popup.childCount), kMenu[p].items.size());
    for (size_t i = 0; i < kMenu[p].items.size(); ++i) {
      const MenuItemTemplate& item = popup.children[i];
      const MenuRow& want = kMenu[p].items[i];
      if (!want.text) {
        EXPECT_EQ(item.text, nullptr) << "separator " << i;
        continue;
      }
      EXPECT_STREQ(item.text, want.text);
      EXPECT_EQ(item.id, want.id);
      // The tree is two levels deep: an entry inside a popup must not open another one.
      EXPECT_EQ(item.children, nullptr);
    }
  }
}

// The other dialogs as the program opens them, by number or by name: the
// caption tells which dialog was found, and the ids of its controls, in
// template order, are the numbers the dialog procedures and the settings
// rely on (-1: a control nothing addresses).
struct DialogIdsRow {
  // Decides how the row is looked up: with a name, the number is ignored and left at 0.
  const char* name;  // nullptr: found by number
  int16_t number;
  const char* caption;
  std::vector<int16_t> ids;
};

// Ids are compared by position, so one may occur twice, as 1029 does in dialog 6. The empty list
// of dialog 8 is a demand too: it must have no controls at all.
const DialogIdsRow kDialogIds[] = {
    {nullptr, 2, "Page Sizing Options",
     {-1, 1025, -1, 1035, -1, 1036, -1, 1026, -1, 1027, -1, 1028, -1, 1029, -1, 1030, 1031, -1,
      1032, 1033, 1034, -1, 1037, -1, -1, 1038, -1, 1123}},
    {nullptr, 3, "SAVE RESOLUTION", {1123, 1025, 1026, 1027, 1028, 1029, 1030, 1031, -1, -1, -1}},
    {nullptr, 4, "Actual Screen Size (Inches)", {-1, 1025, -1, -1, 1026, -1, 1123}},
    {nullptr, 5, "ULTIMATE PRINT RESOLUTION",
     {1123, 1025, 1026, 1027, 1028, 1029, 1030, 1031, -1, -1, -1}},
    {nullptr, 6, "Change Colors", {1123, 1026, 1025, 1028, 1027, 1029, 1030, 1031, 1032, 1029}},
    {nullptr, 7, "Select Printer  & Resolution", {1122, 1123, 1026, 1029, -1, -1}},
    {nullptr, 8, "Format", {}},
    {"DISPLAYSIZEDLG", 0, "Display Size", {-1, 1084, -1, 1085, -1, 1086, -1, 1087}},
    {"SOURCESIZEDLG", 0, "Source Text", {-1, 1094, -1, 1095, -1, 1096}},
    {"LOGICALSIZEDLG", 0, "Logical Size",
     {-1, -1, 1049, 1052, -1, 1050, 1053, -1, 1051, -1, 1054, -1, 1056}},
    {"SAVEDSIZEDLG", 0, "Saved Size", {-1, 1059, -1, 1060, -1, 1061, -1, 1062, -1, 1063}},
    {"PRINTEDSIZEDLG", 0, "Printed Size", {-1, 1079, -1, 1080, -1, 1081, -1, 1082}},
    {"PAGESIZEDLG", 0, "Page Size", {-1, 1069, -1, 1070, -1, 1071, -1, -1, 1072, -1, 1073}},
    {"SP_CANCELPRINTDLG", 0, "", {1122, 1123}},
};

TEST_F(ResourcesTest, EveryDialogIsFoundAndAddressesItsControlsByTheirIds) {
  for (const DialogIdsRow& row : kDialogIds) {
    SCOPED_TRACE(row.name ? row.name : std::to_string(row.number));
    const DlgTemplate* t = row.name ? platform::FindDialogTemplate(row.name)
                                    : platform::FindDialogTemplate(row.number);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->caption, row.caption);
    std::vector<int16_t> ids;
    // Collecting the ids first lets one comparison cover both their number and their order, with
    // no index that could run past the shorter list.
    for (int i = 0; i < t->itemCount; ++i) ids.push_back(t->items[i].id);
    EXPECT_EQ(ids, row.ids);
  }
}

TEST_F(ResourcesTest, StringTableNamesAndTitles) {
  const std::pair<UINT, const char*> rows[] = {
      {1, "Scribeplot"},         {2, "scrplot.ini"},
      {3, "scrplot.hlp"},        {4, "clipbrd.exe"},
      {5, "About Scribeplot"},   {6, "Memory Shortage"},
      {7, "Notice"},             {8, "Scribeplot contains a File !"},
      {9, "Problem"},            {11, "File System"},
      {16, "Source Size Window"}, {17, "Printed Size Window"},
      {18, "Display Size Window"}, {19, "Logical Size Window"},
      {20, "Map to Page Size"},  {21, "Saved Size Window"},
  };
  for (const auto& [id, text] : rows) {
    // Cleared anew in each round, so that text left from the previous string cannot pass for the
    // one asked for.
    char buffer[64] = {};
    // LoadString returns the number of characters copied without the closing zero, so it must
    // equal the string's length: 28 for string 8, well within the 64 bytes.
    EXPECT_EQ(LoadString(1, id, buffer, sizeof buffer), static_cast<int16_t>(std::string(text).size()));
    EXPECT_STREQ(buffer, text) << "string " << id;
  }
}

TEST_F(ResourcesTest, StringTableSettingsNames) {
  // Spelling counts, CompromizeQuality included: the session-end test finds xSaveRes= and MainWnd=
  // in the saved settings, spelled as strings 81 and 97 are here.
  const std::pair<UINT, const char*> rows[] = {
      {32, "PageSizeDlg"},  {33, "SizeIgnore"},   {34, "SizeEnlarge"},
      {35, "SizeReduce"},   {36, "PadBlanks"},    {37, "ScaleUp"},
      {38, "Truncate"},     {39, "ScaleDown"},    {40, "Pagewidth"},
      {41, "Leftmargin"},   {42, "Rightmargin"},  {43, "CompromizeQuality"},
      {44, "MaxFontExtentError"}, {48, "ActSizeDlg"}, {49, "HorzSize"},
      {50, "VertSize"},     {64, "ColorDlg"},     {65, "BkgColor"},
      {66, "TxtColor"},     {67, "BitsPerPixel"}, {80, "SaveResDlg"},
      {81, "xSaveRes"},     {82, "ySaveRes"},     {83, "PrintResDlg"},
      {84, "xPrintRes"},    {85, "yPrintRes"},    {86, "FileFormats"},
      {87, "DefExtSaveAs"}, {88, "DefExtOpen"},   {89, "Window"},
      {97, "MainWnd"},      {98, "LogicalSize"},  {99, "SavedSize"},
      {100, "PageSize"},    {101, "PrintedSize"}, {102, "DisplaySize"},
      {103, "SourceSize"},  {104, "LogSize"},     {105, "SavSize"},
      {106, "PgeSize"},     {107, "PrtSize"},     {108, "DspSize"},
      {109, "SrcSize"},
  };
  for (const auto& [id, text] : rows) {
    char buffer[32] = {};
    LoadString(1, id, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, text) << "string " << id;
  }
}

TEST_F(ResourcesTest, ProgramNameIsCutToItsBuffer) {
  // programName is an 11-byte buffer: 10 characters fit exactly.
  char buffer[11];
  EXPECT_EQ(LoadString(1, 1, buffer, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "Scribeplot");
  char small[5];
  // With 5 bytes, 4 characters are copied and the fifth byte takes the closing zero, so
  // "Scribeplot contains a File !" ends as "Scri".
  LoadString(1, 8, small, sizeof small);
  EXPECT_STREQ(small, "Scri");
}

TEST_F(ResourcesTest, HelpTextHasAnIndex) {
  const std::string help = ProgramResources().helpText;
  EXPECT_NE(help.find("<html"), std::string::npos);
  EXPECT_NE(help.find("name=\"index\""), std::string::npos);
  for (const char* topic : {"#open", "#select", "#output", "#indicators", "#exit"}) {
    // topic + 1 steps over the '#': the link reads href="#open" and its target name="open". Both
    // must be present, or the index would lead nowhere.
    std::string anchor = std::string("name=\"") + (topic + 1) + "\"";
    EXPECT_NE(help.find(std::string("href=\"") + topic + "\""), std::string::npos) << topic;
    EXPECT_NE(help.find(anchor), std::string::npos) << topic;
  }
}

// The help's opening topic says which files are taken.
TEST_F(ResourcesTest, HelpSaysWhichTextFilesAreAccepted) {
  const std::string help = ProgramResources().helpText;
  const size_t open = help.find("name=\"open\"");
  ASSERT_NE(open, std::string::npos);
  // Cuts out the stretch from the anchor to the next heading, so that a match in another topic
  // does not count. Were there no later heading, find would give npos and substr would stop at the
  // end of the text.
  const std::string topic = help.substr(open, help.find("<h2>", open) - open);
  for (const char* part : {"65500 bytes", "CR LF", "LF", "CR", "UTF-8", "Windows-1252", "byte-order mark",
                           "scribeplot notes.txt"})
    EXPECT_NE(topic.find(part), std::string::npos) << part;
}

}  // namespace
