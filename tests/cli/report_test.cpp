// The one-line form of a failure message.
#include <gtest/gtest.h>

#include "app/cli_report.h"

// Checks how a failure message becomes terminal text. JoinMessageLines turns line ends into single
// spaces and drops empty pieces, so "a\r\nb\r" gives "a b". FailureLine puts a caption and a colon
// in front, and keeps what follows a line feed on its own line. Both are tested as plain string
// functions, from tables of input and expected result.
TEST(CliReport, LinesAreJoinedBySpacesAndEmptyLinesDropped) {
  struct Row {
    const char* text;
    const char* joined;
  } rows[] = {
      {"This choice has no effect unless Scribeplot\rcontains Selected Text.",
       "This choice has no effect unless Scribeplot contains Selected Text."},
      {"Cannot SAVE to Clipboard.\r\rClipboard is either already\rin use or not available.",
       "Cannot SAVE to Clipboard. Clipboard is either already in use or not available."},
      {"Size of Source text must not exceed 64k.", "Size of Source text must not exceed 64k."},
      {"The Disk is Full.  The file was not completely\rsaved, and should be deleted.",
       "The Disk is Full.  The file was not completely saved, and should be deleted."},
      {"a\r\nb\r", "a b"},
      {"", ""},
  };
  // EXPECT, not ASSERT, so one bad row does not hide the rows after it; the input is printed to
  // tell which row failed.
  for (const Row& row : rows) EXPECT_EQ(JoinMessageLines(row.text), row.joined) << row.text;
  // The text has a "Note:" of its own, which must survive behind the caption.
  EXPECT_EQ(FailureLine("Notice", "Note: No filename was Entered.\rThe image was NOT saved."),
            "Notice: Note: No filename was Entered. The image was NOT saved.");
}

// A reason line (after a line feed) stays a line of its own, as written,
// a path with spaces included; an empty one adds nothing.
TEST(CliReport, AReasonLineFollowsOnALineOfItsOwn) {
  struct Row {
    const char* text;
    const char* line;
  } rows[] = {
      {"The Disk is Full.  The file was not completely\rsaved, and should be deleted.\n"
       "/tmp/a b/y.bmp: No space left on device; the earlier file is unchanged",
       "File System: The Disk is Full.  The file was not completely saved, and should be deleted.\n"
       "/tmp/a b/y.bmp: No space left on device; the earlier file is unchanged"},
      {"Either couldn't FIND, or couldn't OPEN\rthe file in question.\n/x: Is a directory",
       "File System: Either couldn't FIND, or couldn't OPEN the file in question.\n/x: Is a directory"},
      {"Size of Source text must not exceed 64k.\n", "File System: Size of Source text must not exceed 64k."},
  };
  // The last row ends in a bare line feed, and the expected line shows no trailing line end.
  for (const Row& row : rows) EXPECT_EQ(FailureLine("File System", row.text), row.line) << row.text;
}
