// The message catalogue: every message with its title and icon, the lines
// split at CR bytes, CheckAndReport's return, ReportResult and the fallback
// box for a message that cannot be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/catalogue.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"

namespace {

// One expected message box. The first two fields go into ShowCatalogueMessage and the other three
// say what the box must then show, except that icon serves as both. A new catalogue message is
// covered by adding a row to kRows; the loop that reads the table needs no change.
struct CatalogueRow {
  WORD id;
  // The string-table id whose text becomes the caption. Id 4 is also STR_CLIPBOARDVIEWER, so
  // message 22 is captioned with the viewer's own file name, clipbrd.exe, and changing that string
  // changes the row's title too.
  WORD titleId;
  const char* title;
  // Passed as the whole style and compared as the whole style, so a flag added on the way to
  // MessageBox makes the row fail.
  UINT icon;
  // The text split at its CR bytes, with an empty string for a blank line. No row holds a brace,
  // so ExpandCatalogueText hands these texts on unchanged and the expected lines don't depend on
  // the state in app.
  std::vector<std::string> lines;
};

// Each message as its raiser shows it (title id and icon of the raiser).
const std::vector<CatalogueRow> kRows = {
    {3, 5, "About Scribeplot", MB_ICONINFORMATION,
     {"Scribeplot v3.0", "Converts Textfile to Bitmap", "", "Turns lines of a text file into bitmap images.", "Copyright (C) 2026 the Scribeplot developers."}},
    {4, 6, "Memory Shortage", MB_ICONEXCLAMATION,
     {"Could not allocate enough bitmap memory to work with", "the Selected Text.", "", "Try lowering the Save Resolution or number of Colors.", "Then try quitting all other applications.  If the problem", "still persists, then you have insufficient memory to", "convert the selected amount of text."}},
    {5, 8, "Scribeplot contains a File !", MB_ICONSTOP,
     {"To EXIT, first CLEAR the file from Scribeplot."}},
    {6, 8, "Scribeplot contains a File !", MB_ICONSTOP,
     {"To OPEN or DROP, first CLEAR the file currently in Scribeplot."}},
    {7, 7, "Notice", MB_ICONINFORMATION,
     {"This choice has no effect unless Scribeplot", "contains Selected Text."}},
    {9, 7, "Notice", MB_ICONINFORMATION,
     {"Note: No filename was Entered.", "The image was NOT saved."}},
    {10, 11, "File System", MB_ICONEXCLAMATION,
     {"Scribeplot could not save the file using", "the specified Name.typ ."}},
    {16, 11, "File System", MB_ICONEXCLAMATION,
     {"The File System did not allow creation of the file.", "The disk is most likely full, or, in the case of a floppy,", "not inserted properly.", "Finally, there could be a hardware problem."}},
    {17, 11, "File System", MB_ICONEXCLAMATION,
     {"The Disk is Full.  The file was not completely", "saved, and should be deleted."}},
    {18, 11, "File System", MB_ICONEXCLAMATION,
     {"After successfully opening the file, an", "Error occured while Reading the file.", "", "This indicates any number of file-system", "problems.  Do Not Continue before these", "are resolved."}},
    {19, 11, "File System", MB_ICONEXCLAMATION,
     {"Either couldn't FIND, or couldn't OPEN", "the file in question.", "", "The file must consist of ASCII text lines", "separated by <NEWLINE> characters."}},
    {20, 9, "Problem", MB_ICONEXCLAMATION,
     {"Size of Source text must not exceed 64k."}},
    {21, 7, "Notice", MB_ICONEXCLAMATION,
     {"Cannot SAVE to Clipboard.", "", "Clipboard is either already", "in use or not available."}},
    {22, 4, "clipbrd.exe", MB_ICONEXCLAMATION,
     {"Cannot find/load/run the Clipboard Viewer.", "", "Check to be sure it is located in the search path."}},
    {32, 16, "Source Size Window", MB_ICONEXCLAMATION,
     {"Windows won't create this window for us.", "Hmmmm."}},
    {48, 1, "Scribeplot", MB_ICONINFORMATION,
     {"The Size and Quality displays are only on when", "the window contains Selected Text.  After that,", "this message explains the significance of", "each display.", "", "GREEN indicates the quality and size tradeoff", "determined by the Settings is achieved.", "", "DARK GREEN indicates that the quality or", "size is only affected in a minor way with", "respect to the Settings.", "", "YELLOW is a warning that the quality of the", "text is affected by scaling, or the size is", "substantially different from the Settings."}},
    {49, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text of", "substantially incorrect size.", "", "Size GREEN", "Because the Font Scaling Error setting allows", "it, the drawn text will be scaled to the exact", "size required at this Save Resolution.", "", "Quality YELLOW", "Scaling will adversely affect text quality."}},
    {50, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text of", "substantially incorrect size.", "", "Size YELLOW", "Because the Font Scaling Error setting does not", "allow it, the drawn text will be NOT be scaled", "to the exact size.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
    {51, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that", "is within the Font Scaling Error limits.", "It will be close to but not exactly the", "correct size.", "", "Size DARK GREEN", "Because the Font Scaling Error setting does", "not apply, the drawn text will be not be", "scaled to the exact size.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
    {52, 1, "Scribeplot", MB_ICONINFORMATION,
     {"Size GREEN", "At Save Resolution, the font draws text that", "is exactly the correct size.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
    {56, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that", "is substantially too short.", "", "Size GREEN", "Because the Font Scaling Error setting allows", "it, the drawn text will be scaled to fit", "exactly between the margins.", "", "Quality YELLOW", "Stretching will adversely affect text quality."}},
    {58, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that", "is substantially too short.", "", "Size YELLOW", "Because the Font Scaling Error setting does not", "allow it, the drawn text will not be scaled to", "fit between the margins.  This overrides the", "Enlarge to Fit setting, having the same effect", "as Pad Blanks.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
    {59, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that", "extends substantially beyond the margins.", "", "Size GREEN", "Because the Font Scaling Error setting allows", "it, the drawn text will be reduced to exactly", "fit between the margins.", "", "Quality YELLOW", "Reducing the image adversely affects text quality."}},
    {60, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that", "extends substantially beyond the margins.", "", "Size YELLOW", "Because the Font Scaling Error setting does not", "allow it, the drawn text will be clipped at the", "right margin.  This overrides the Reduce to Fit", "setting.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
    {61, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that", "is within the Font Scaling Error limits.", "However the text still extends past the margins.", "", "Size GREEN", "Because the Reduce To Fit setting allows it,", "the drawn text will be reduced to exactly", "fit between the margins.", "", "Quality DARK GREEN", "Reducing the image MAY affect text quality."}},
    {62, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that is", "within the Font Scaling Error limits.", "However the text still extends past the margins.", "", "Size YELLOW", "Because the Font Scaling Error setting does not", "allow it, the drawn text will be clipped at the", "right margin.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
    {63, 1, "Scribeplot", MB_ICONINFORMATION,
     {"Size GREEN", "At Save Resolution, the font draws text that", "fits exactly between the margins.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
    {64, 1, "Scribeplot", MB_ICONINFORMATION,
     {"At Save Resolution, the font draws text that is", "within the Font Scaling Error limits.  It will", "be close to, but smaller than the margins.", "", "Size DARK GREEN", "Because the Font Scaling Error setting does not", "apply, the drawn text will be not be scaled to", "the exact size.  This may override the Enlarge", "to Fit setting.", "", "Quality GREEN", "Because no scaling is performed, the text has", "the best quality."}},
};

// Rebuilds the stored form of a message from its lines. The lines "a", "" and "b" give "a\r\rb",
// and a single line such as that of message 5 gives no CR at all.
std::string JoinedByCr(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The CR goes before every line but the first, so the text never ends in one; a trailing CR
    // would break the exact comparison with the box's text.
    if (i) text += '\r';
    text += lines[i];
  }
  return text;
}

// Adds nothing to AppFixture; it gives these tests a suite name of their own, which TEST_F needs
// to be a class.
class CatalogueTest : public testing_support::AppFixture {};

// Takes each row through the whole path: the title is loaded by its id, the text by the message
// id, and both reach one MessageBox call.
TEST_F(CatalogueTest, EveryMessageShowsItsTextTitleAndIcon) {
  for (const CatalogueRow& row : kRows) {
    SCOPED_TRACE("message " + std::to_string(row.id));
    // The boxes of earlier calls stay recorded, so without this the second row would find two
    // boxes and index 0 would still be the first row's.
    ClearBoxes();
    ShowCatalogueMessage(0, row.id, row.titleId, row.icon);
    // A count of one also shows that the fallback box did not follow the message. ASSERT rather
    // than EXPECT, because the next lines index the first box; a failure here ends the whole test,
    // so later rows are not tried.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, JoinedByCr(row.lines));
    EXPECT_EQ(Boxes()[0].caption, row.title);
    EXPECT_EQ(Boxes()[0].style, row.icon);
    // Lines are parted by CR alone, not by a CR LF pair. The check stands apart from the text
    // comparison so that a stray line feed is reported as such.
    EXPECT_EQ(Boxes()[0].text.find('\n'), std::string::npos);
  }
}

// Message 32 is one text shared by six windows, and only the title tells the user which window
// could not be created. The catalogue table holds it with title 16 alone; this test covers ids 16
// to 21.
TEST_F(CatalogueTest, SizeWindowTitlesOfMessage32) {
  const std::pair<WORD, const char*> titles[] = {
      {16, "Source Size Window"},  {17, "Printed Size Window"}, {18, "Display Size Window"},
      {19, "Logical Size Window"}, {20, "Map to Page Size"},    {21, "Saved Size Window"}};
  // Here id is the title's string id, while the message id stays 32 on every pass.
  for (const auto& [id, title] : titles) {
    ClearBoxes();
    ShowCatalogueMessage(0, 32, id, MB_ICONEXCLAMATION);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, title);
    EXPECT_EQ(Boxes()[0].text, "Windows won't create this window for us.\rHmmmm.");
  }
}

// For these ids LoadCatalogueText gives null, so ShowCatalogueMessageTitled skips its own
// MessageBox and goes straight to the fallback. That is why one box is expected here, but two when
// a text exists and its box fails. Ids 53, 54, 55 and 57 are gaps among the rating messages of
// kRows.
TEST_F(CatalogueTest, IdsWithoutTextShowTheFallbackBox) {
  for (WORD id : {WORD(53), WORD(54), WORD(55), WORD(57), WORD(0), WORD(8), WORD(200)}) {
    SCOPED_TRACE("message " + std::to_string(id));
    ClearBoxes();
    // The title and icon passed here must not show up in the box, because the fallback has its own
    // caption and style. Only the owner is carried over, and 7 is just a recognisable value to
    // find again.
    ShowCatalogueMessage(7, id, TITLE_NOTICE, MB_ICONINFORMATION);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Can't show Application Message");
    EXPECT_EQ(Boxes()[0].caption, "Memory Shortage");
    EXPECT_EQ(Boxes()[0].style, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
    EXPECT_EQ(Boxes()[0].owner, 7);
  }
}

// A text that loads but whose box answers 0 leads to a second box. ShowCatalogueMessageTitled
// treats 0 as failure, since a real button press is never 0.
TEST_F(CatalogueTest, ABoxThatCannotBeShownGivesTheFallbackToo) {
  platform::RecordMessageBoxes(true, 0);  // MessageBox answers 0: no memory for the box
  // The 0 comes from the first box; the fallback's own answer is dropped. The fallback is answered
  // with 0 here as well, and it is not tried again.
  EXPECT_EQ(ShowCatalogueMessage(0, 5, TITLE_HASFILE, MB_ICONSTOP), 0);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "To EXIT, first CLEAR the file from Scribeplot.");
  EXPECT_EQ(Boxes()[1].text, "Can't show Application Message");
  EXPECT_EQ(Boxes()[1].caption, "Memory Shortage");
}

// The button must come back as pressed, so that a caller can tell Cancel from Ok.
TEST_F(CatalogueTest, ShowReturnsTheButtonPressed) {
  platform::RecordMessageBoxes(true, IDCANCEL);
  EXPECT_EQ(ShowCatalogueMessage(0, 7, TITLE_NOTICE, MB_ICONINFORMATION), IDCANCEL);
  // IDCANCEL is not 0, so the box counts as shown and no fallback follows.
  EXPECT_EQ(Boxes().size(), 1u);
}

// CheckAndReport treats every value but 0 as success, negative ones included, and hands it back
// unchanged instead of reducing it to 1. 1123 is RESULT_OK, a success code that must pass through
// like the others.
TEST_F(CatalogueTest, CheckAndReportReturnsTheConditionAndShowsOnlyOnZero) {
  const int16_t conditions[] = {1, 5, -1, 1123, 0};
  for (int16_t condition : conditions) {
    SCOPED_TRACE("condition " + std::to_string(condition));
    ClearBoxes();
    // On 0 the result is still the condition, not the button pressed in the box, so callers can
    // test the returned value directly.
    EXPECT_EQ(CheckAndReport(condition, 3, 6, TITLE_HASFILE, MB_ICONSTOP), condition);
    if (condition != 0) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      // The zero case has to bring up message 6 under title 8, with the icon and the owner 3
      // exactly as they were passed in.
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].text, "To OPEN or DROP, first CLEAR the file currently in Scribeplot.");
      EXPECT_EQ(Boxes()[0].caption, "Scribeplot contains a File !");
      EXPECT_EQ(Boxes()[0].style, MB_ICONSTOP);
      EXPECT_EQ(Boxes()[0].owner, 3);
    }
  }
}

// ReportResult splits the pair: the low word is compared with RESULT_OK, and on a mismatch it is
// the title id while the high word is the message id. ResultPair(11, 19) is 19 x 65536 + 11 =
// 1245195; its low word 11 is not 1123, so message 19 appears under title 11, "File System".
TEST_F(CatalogueTest, ReportResultShowsFailuresWithTheExclamationIcon) {
  struct Case {
    DWORD result;
    // The outcome of that comparison, 1 or 0, and not the low word itself: success gives 1, not
    // 1123.
    int16_t returned;
    const char* caption;  // nullptr: nothing shown
    // Enough to recognise the message; its full text is compared in the test over kRows.
    const char* firstLine;
  };
  const Case cases[] = {
      {kResultOk, 1, nullptr, nullptr},
      {ResultPair(11, 19), 0, "File System", "Either couldn't FIND, or couldn't OPEN"},
      {ResultPair(9, 20), 0, "Problem", "Size of Source text must not exceed 64k."},
      {ResultPair(6, 4), 0, "Memory Shortage", "Could not allocate enough bitmap memory to work with"},
      {ResultPair(7, 21), 0, "Notice", "Cannot SAVE to Clipboard."},
      // A failure without a message id: the fallback box.
      {ResultPair(11, 0), 0, "Memory Shortage", "Can't show Application Message"},
  };
  for (const Case& c : cases) {
    // The trace prints the packed number, so a failing case labelled 1245195 has to be split into
    // its two words to find its row.
    SCOPED_TRACE(c.result);
    ClearBoxes();
    EXPECT_EQ(ReportResult(c.result, 0), c.returned);
    if (!c.caption) {
      EXPECT_TRUE(Boxes().empty());
      // Nothing was shown for a success, so there is no last box for the checks below to read.
      continue;
    }
    // Must come before the calls to back(), which is undefined on an empty container.
    ASSERT_FALSE(Boxes().empty());
    // For ResultPair(11, 0) this is "Memory Shortage" and not "File System": the fallback ignores
    // the title id in the low word.
    EXPECT_EQ(Boxes().back().caption, c.caption);
    // Cuts the text before its first CR. Message 20 and the fallback text have no CR; find then
    // gives npos and substr keeps the whole text.
    EXPECT_EQ(Boxes().back().text.substr(0, Boxes().back().text.find('\r')), c.firstLine);
    // Only the icon bits are compared, because the fallback box adds MB_SYSTEMMODAL to the same
    // icon and a comparison of the whole style would fail for the last case.
    EXPECT_EQ(Boxes().back().style & MB_ICONMASK, MB_ICONEXCLAMATION);
  }
}

}  // namespace
