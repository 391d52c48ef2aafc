// The dialog records, the file-type rule and the path shown above the list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/file_dialog_rules.h"
#include "platform/test_hooks.h"
#include "output/image_formats.h"
#include "text/file_dialogs.h"
#include "text/source_text.h"

namespace {

// The pairs of a filter list as the dialog would read them.
std::vector<std::string> Strings(const char* list) {
  // The list is a run of zero-ended strings closed by an empty one. Stepping over each string and
  // its zero byte lands on the next; landing on a zero byte ends the walk, so an empty string
  // inside a list would cut it short.
  std::vector<std::string> out;
  for (const char* p = list; *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

TEST(FilterLists, AreThePairsAndDefaultsOfTheTwoDialogs) {
  EXPECT_EQ(Strings(kSaveFilters),
            (std::vector<std::string>{"Bitmap Files (*.bmp)", "*.bmp", "Dib Files (*.dib)", "*.dib",
                                      "PCX Files (*.pcx)", "*.pcx", "PNG Files (*.png)", "*.png",
                                      "TIFF Files (*.tif)", "*.tif;*.tiff", "PBM Files (*.pbm)", "*.pbm",
                                      "PPM Files (*.ppm)", "*.ppm"}));
  EXPECT_EQ(Strings(kOpenFilters),
            (std::vector<std::string>{"Text Files (*.txt)", "*.txt", "Doc Files (*.doc)", "*.doc",
                                      "Readme Files (*.me)", "*.me", "All Files (*.*)", "*.*"}));
  EXPECT_EQ(kSaveFileTypes[1], OUTPUT_BMP);
  EXPECT_EQ(kSaveFileTypes[2], OUTPUT_DIB);
  EXPECT_EQ(kSaveFileTypes[3], OUTPUT_PCX);
  EXPECT_EQ(kSaveFileTypes[4], OUTPUT_PNG);
  EXPECT_EQ(kSaveFileTypes[5], OUTPUT_TIFF);
  EXPECT_EQ(kSaveFileTypes[6], OUTPUT_PBM);
  EXPECT_EQ(kSaveFileTypes[7], OUTPUT_PPM);
  EXPECT_EQ(kSaveFileTypeCount, 7);
}

TEST(SetupFileDialog, FillsTheRecordButKeepsTheFilterIndex) {
  OPENFILENAME record;
  record.nFilterIndex = 3;  // as loaded from the settings file
  // Junk in this field and the next two, so that the zeros and the null checked below can only
  // come from SetupFileDialog.
  record.Flags = 0xFFFF;
  record.nFileExtension = 9;
  record.lpstrFile = reinterpret_cast<char*>(&record);
  SetupFileDialog(7, record, kSaveFilters, "bmp");
  EXPECT_EQ(record.lStructSize, sizeof(OPENFILENAME));
  EXPECT_EQ(record.hwndOwner, 7);
  EXPECT_EQ(record.hInstance, 0);
  EXPECT_EQ(record.lpstrFilter, kSaveFilters);
  EXPECT_EQ(record.lpstrCustomFilter, nullptr);
  EXPECT_EQ(record.nMaxCustFilter, 0u);
  EXPECT_EQ(record.nFilterIndex, 3u);
  EXPECT_EQ(record.lpstrFile, nullptr);
  EXPECT_EQ(record.nMaxFile, static_cast<DWORD>(PATH_BUFFER));
  EXPECT_EQ(record.lpstrFileTitle, nullptr);
  EXPECT_EQ(record.lpstrInitialDir, nullptr);
  EXPECT_EQ(record.lpstrTitle, nullptr);
  EXPECT_EQ(record.Flags, 0u);
  EXPECT_EQ(record.nFileOffset, 0);
  EXPECT_EQ(record.nFileExtension, 0);
  EXPECT_STREQ(record.lpstrDefExt, "bmp");
  EXPECT_EQ(record.lpfnHook, nullptr);
  EXPECT_EQ(record.lpTemplateName, nullptr);
}

// What the hook found in the record at the moment of the call, copied because the hook changes the
// record afterwards. The file pointer is kept to show that the dialog works on the caller's own
// buffer.
struct DialogRun {
  bool save = false;
  DWORD flags = 0;
  HWND owner = 0;
  char* file = nullptr;
};

class ChooseFile : public ::testing::Test {
 protected:
  // The hook stays installed past the end of a test body, and one below captures a local vector by
  // reference, so it has to go before another test opens a dialog.
  void TearDown() override { platform::SetFileDialogHook(nullptr); }
};

TEST_F(ChooseFile, RunsEachDialogWithItsFlagsAndBuffer) {
  std::vector<DialogRun> runs;
  platform::SetFileDialogHook([&](OPENFILENAME& r, bool save) -> BOOL {
    runs.push_back({save, r.Flags, r.hwndOwner, r.lpstrFile});
    platform::FillFileDialogResult(r, save ? "/tmp/picture" : "/tmp/notes.me");
    // The index changes only after the name is filled in. The save name still ends in .bmp below,
    // although index 2 is the .dib pair.
    r.nFilterIndex = save ? 2 : 3;
    return TRUE;
  });
  OPENFILENAME open, save;
  SetupFileDialog(1, open, kOpenFilters, "txt");
  SetupFileDialog(1, save, kSaveFilters, "bmp");
  std::vector<char> openBuffer(PATH_BUFFER, 0), saveBuffer(PATH_BUFFER, 0);

  ASSERT_TRUE(ChooseOpenFile(5, open, openBuffer.data()));
  ASSERT_TRUE(ChooseSaveFile(6, save, saveBuffer.data()));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].save);
  // SetupFileDialog leaves the flags 0, so these come from the Choose call, as does the owner: 5
  // replaces the 1 given at set-up.
  EXPECT_EQ(runs[0].flags, 0x1804u);
  EXPECT_EQ(runs[0].owner, 5);
  EXPECT_EQ(runs[0].file, openBuffer.data());
  EXPECT_TRUE(runs[1].save);
  EXPECT_EQ(runs[1].flags, 0x0806u);
  EXPECT_EQ(runs[1].owner, 6);
  EXPECT_STREQ(openBuffer.data(), "/tmp/notes.me");
  EXPECT_STREQ(saveBuffer.data(), "/tmp/picture.bmp");  // the default extension
  EXPECT_EQ(open.nFilterIndex, 3u);
  EXPECT_EQ(save.nFilterIndex, 2u);
  // The extension decides here: the index says 2, the .dib pair, yet the name ends in .bmp.
  EXPECT_EQ(FileTypeOf(save, saveBuffer.data(), kSaveFileTypes, 3), OUTPUT_BMP);
}

TEST_F(ChooseFile, CancelledDialogAnswersZero) {
  platform::SetFileDialogHook([](OPENFILENAME&, bool) -> BOOL { return FALSE; });
  OPENFILENAME save;
  SetupFileDialog(1, save, kSaveFilters, "bmp");
  std::vector<char> buffer(PATH_BUFFER, 0);
  EXPECT_FALSE(ChooseSaveFile(1, save, buffer.data()));
}

// One name run through the save dialog's rule. A type of -1 goes with an emptied buffer, so a
// caller cannot go on to use a name of unknown type.
struct TypeCase {
  const char* name;         // what the dialog returned
  DWORD filterIndex;        // the filter the user had chosen
  int16_t type;             // expected FileTypeOf
  const char* keptName;     // the buffer afterwards
};

TEST(FileTypeOf, FollowsTheExtensionNotTheFilter) {
  const TypeCase cases[] = {
      // The extension matches in any case, and the name stays the one the
      // user gave (and the dialog asked about replacing).
      {"/home/u/pictures/Out.PCX", 1, OUTPUT_PCX, "/home/u/pictures/Out.PCX"},
      {"/home/u/pictures/out.dib", 3, OUTPUT_DIB, "/home/u/pictures/out.dib"},
      {"/home/u/out.bmp", 2, OUTPUT_BMP, "/home/u/out.bmp"},
      {"/home/u/out.BmP", 1, OUTPUT_BMP, "/home/u/out.BmP"},
      {"/home/U/OUT.DIB", 1, OUTPUT_DIB, "/home/U/OUT.DIB"},
      {"/home/u/out.TXT", 1, -1, ""},
      {"/home/u/out.txt", 1, -1, ""},
      {"/home/u/out.pcxx", 3, -1, ""},
      {"/home/u/out.png", 1, OUTPUT_PNG, "/home/u/out.png"},
      {"/home/u/OUT.Png", 2, OUTPUT_PNG, "/home/u/OUT.Png"},
      {"/home/u/out.bmp", 4, OUTPUT_BMP, "/home/u/out.bmp"},
      // A name without an extension takes the chosen filter's; a dot in a
      // folder's name is no extension.
      {"/home/u.pcx/out", 3, OUTPUT_PCX, "/home/u.pcx/out.pcx"},
      {"/home/u.bmp/out", 4, OUTPUT_PNG, "/home/u.bmp/out.png"},
      {"/home/u/Out", 1, OUTPUT_BMP, "/home/u/Out.bmp"},
      {"/home/u/Out", 2, OUTPUT_DIB, "/home/u/Out.dib"},
      // An index the list does not have: the default extension.
      {"/home/u/Out", 0, OUTPUT_BMP, "/home/u/Out.bmp"},
      {"/home/u/Out", 9, OUTPUT_BMP, "/home/u/Out.bmp"},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    OPENFILENAME save;
    SetupFileDialog(1, save, kSaveFilters, "bmp");
    // The buffer has the full path size because an extension may be added to the name in place.
    std::vector<char> buffer(PATH_BUFFER, 0);
    save.lpstrFile = buffer.data();
    // The index must be in the record before the name is completed: "/home/u/Out" with index 2
    // becomes "/home/u/Out.dib" and then answers OUTPUT_DIB.
    save.nFilterIndex = c.filterIndex;
    platform::FillFileDialogResult(save, c.name);
    EXPECT_EQ(FileTypeOf(save, buffer.data(), kSaveFileTypes, kSaveFileTypeCount), c.type);
    EXPECT_STREQ(buffer.data(), c.keptName);
  }
}

TEST(SaveNameExtension, IsTheChosenFiltersOrTheDefault) {
  const char kFilters[] =
      "One (*.one)\0*.one\0Any (*.*)\0*.*\0Two (*.a;*.b)\0*.a;*.b\0Bare\0*\0Mixed\0*.c;*.*\0";
  struct Case {
    DWORD filterIndex;
    const char* defExt;
    const char* extension;
  } cases[] = {
      // Of several plain patterns (one format under two names, .tif and
      // .tiff), the first; a filter with a wildcard among them names none.
      {1, "bmp", "one"}, {2, "bmp", "bmp"}, {3, "bmp", "a"}, {4, "bmp", "bmp"}, {5, "bmp", "bmp"},
      {0, "bmp", "bmp"}, {6, "bmp", "bmp"},
      // No default extension: none is ever added.
      {1, nullptr, ""}, {1, "", ""},
  };
  for (const Case& c : cases) {
    OPENFILENAME record;
    SetupFileDialog(1, record, kFilters, c.defExt);
    record.nFilterIndex = c.filterIndex;
    EXPECT_EQ(platform::SaveNameExtension(record), c.extension) << "filter " << c.filterIndex;
  }
}

TEST(FileTypeOf, EmptyNameIsUnknown) {
  OPENFILENAME save;
  SetupFileDialog(1, save, kSaveFilters, "bmp");
  // nFileExtension is still 0 from the set-up and the name is empty, so nothing can match; the
  // answer is -1, not a default type.
  char name[8] = "";
  EXPECT_EQ(FileTypeOf(save, name, kSaveFileTypes, 3), -1);
}

TEST(FileTypeOf, SearchesOnlyTheFirstCountPairs) {
  OPENFILENAME save;
  SetupFileDialog(1, save, kSaveFilters, "bmp");
  char name[] = "/tmp/a.pcx";
  // Set by hand, as no dialog ran: character 7 of "/tmp/a.pcx" is the p after the dot. PCX is the
  // third pair, so a count of 2 must miss it.
  save.nFileExtension = 7;
  EXPECT_EQ(FileTypeOf(save, name, kSaveFileTypes, 2), -1);
  EXPECT_STREQ(name, "");
}

// A format known under two names has both patterns in its pair; either
// extension gives the pair's type, in any case, and a name typed without one
// gets the first. Near misses (a pattern's prefix, its extension and more,
// the two patterns as one) name nothing.
TEST(FileTypeOf, EveryPatternOfAPairGivesItsType) {
  const char kFilters[] =
      "One (*.one)\0*.one\0Two Names (*.tif)\0*.tif;*.tiff\0Longer (*.tiffs)\0*.tiffs\0";
  const int16_t kTypes[] = {0, 7, 8, 9};
  const TypeCase cases[] = {
      {"/home/u/scan.tif", 1, 8, "/home/u/scan.tif"},
      {"/home/u/scan.tiff", 1, 8, "/home/u/scan.tiff"},
      {"/home/u/Scan.TIFF", 3, 8, "/home/u/Scan.TIFF"},
      {"/home/u/scan.tiffs", 2, 9, "/home/u/scan.tiffs"},
      {"/home/u/scan.one", 2, 7, "/home/u/scan.one"},
      {"/home/u/scan", 2, 8, "/home/u/scan.tif"},
      {"/home/u/scan.ti", 2, -1, ""},
      {"/home/u/scan.tifff", 2, -1, ""},
      {"/home/u/scan.tif;tiff", 2, -1, ""},
      {"/home/u/scan.tiff;", 2, -1, ""},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    OPENFILENAME save;
    SetupFileDialog(1, save, kFilters, "one");
    std::vector<char> buffer(PATH_BUFFER, 0);
    save.lpstrFile = buffer.data();
    save.nFilterIndex = c.filterIndex;
    platform::FillFileDialogResult(save, c.name);
    EXPECT_EQ(FileTypeOf(save, buffer.data(), kTypes, 3), c.type);
    EXPECT_STREQ(buffer.data(), c.keptName);
  }
}

TEST(FileTypeOf, AnOffsetPastTheNameIsNoExtension) {
  OPENFILENAME save;
  SetupFileDialog(1, save, kSaveFilters, "bmp");
  char name[] = "a.pcx";
  // The array holds 6 bytes, so the offset has to be checked against the name's length before it
  // is used. The right offset, 2, would have found PCX.
  save.nFileExtension = 200;  // left over from a longer name
  EXPECT_EQ(FileTypeOf(save, name, kSaveFileTypes, 3), -1);
}

struct ElideCase {
  const char* path;
  int maxChars;
  const char* shown;
};

// The three dots count towards the width. A width of 30 leaves 27 characters, 14 from the start
// and 13 from the end. When the file name is longer than its half, the start shrinks to one
// character: 16 gives 1 + 3 + 12.
TEST(ElidePathMiddle, KeepsShortPathsAndTheFileNameOfLongOnes) {
  const ElideCase cases[] = {
      {"/home/u/notes.txt", 40, "/home/u/notes.txt"},
      {"/home/u/notes.txt", 17, "/home/u/notes.txt"},
      {"/home/user/projects/2026/letters/notes.txt", 30, "/home/user/pro...ers/notes.txt"},
      {"/a/very/long/folder/name/that/goes/on/x.txt", 20, "/a/very/l...on/x.txt"},
      {"/a/b/an-extremely-long-file-name-indeed.txt", 16, "/...e-indeed.txt"},
      {"", 10, ""},
      {"/abcdef", 3, "..."},
  };
  for (const ElideCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string shown = ElidePathMiddle(c.path, c.maxChars);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(ElidePathMiddle, CountsCharactersAndNeverCutsOne) {
  // "ü" is two bytes in UTF-8; 30 of them make 30 characters.
  std::string path = "/data/";
  for (int k = 0; k < 30; ++k) path += "\xC3\xBC";
  path += "/f.txt";
  // The path is 6 + 30 + 6 characters but 72 bytes, so counting bytes would shorten it wrongly.
  EXPECT_EQ(ElidePathMiddle(path.c_str(), 42), path);  // 42 characters fit
  std::string shown = ElidePathMiddle(path.c_str(), 20);
  int characters = 0;
  // Counts the bytes that begin a character. UTF-8 continuation bytes have 10 as their top bits,
  // so 0xC3 counts and 0xBC does not.
  for (unsigned char c : shown)
    if ((c & 0xC0) != 0x80) ++characters;
  EXPECT_EQ(characters, 20);
  EXPECT_NE(shown.find("..."), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 6), "/f.txt");
  // Every lead byte is followed by its continuation byte.
  for (size_t k = 0; k < shown.size(); ++k)
    if (static_cast<unsigned char>(shown[k]) == 0xC3) {
      ASSERT_LT(k + 1, shown.size());
      EXPECT_EQ(static_cast<unsigned char>(shown[k + 1]), 0xBC);
    }
}

TEST(ElidePathMiddle, AByteThatIsNoUtf8IsACharacterOfItsOwn) {
  // A Windows-1252 name: "\xA9" (the copyright sign) looks like a UTF-8
  // continuation byte but continues nothing, so each is one character.
  std::string path = "/data/";
  for (int k = 0; k < 30; ++k) path += "\xA9";
  path += "/f.txt";
  EXPECT_EQ(ElidePathMiddle(path.c_str(), 42), path);
  std::string shown = ElidePathMiddle(path.c_str(), 20);
  EXPECT_EQ(shown.size(), 20u);
  EXPECT_NE(shown.find("..."), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 6), "/f.txt");
  // A cut UTF-8 sequence is its bytes, one character each.
  EXPECT_EQ(ElidePathMiddle("/ab/\xE2\x82/xyz", 7), "/...xyz");
}

TEST(SelectionHeight, IsTheProductHeldTo16Bits) {
  EXPECT_EQ(SelectionHeightOf(0, 17), 0);
  EXPECT_EQ(SelectionHeightOf(3, 17), 51);
  EXPECT_EQ(SelectionHeightOf(1927, 17), 32759);
  EXPECT_EQ(SelectionHeightOf(1928, 17), 32767);  // 32776 does not fit 16 bits
  // The product is 512000, which cut to its low 16 bits would be negative as a signed number; it
  // must stop at the largest value instead.
  EXPECT_EQ(SelectionHeightOf(32000, 16), 32767);
}

}  // namespace

namespace {

TEST(ElidePathMiddle, EveryWidthGivesAtMostThatManyCharacters) {
  // Plain ASCII paths, so size() is also the number of characters.
  for (const char* path : {"/abcdef", "/home/u/notes.txt", "relative-name.txt", "/a/b/c/d/e/f/g"}) {
    const int length = static_cast<int>(std::strlen(path));
    for (int chars = 0; chars <= length; ++chars) {
      SCOPED_TRACE(std::string(path) + " in " + std::to_string(chars));
      std::string shown = ElidePathMiddle(path, chars);
      // This is the only check for widths 0 to 3, where the dots leave no room for a character of
      // the path.
      EXPECT_LE(static_cast<int>(shown.size()), chars);
      if (chars == length) {
        EXPECT_EQ(shown, path);
      } else if (chars >= 4) {
        // From 4 on the width must be used in full: "/abcdef" in 4 can only be "/...".
        EXPECT_EQ(static_cast<int>(shown.size()), chars);
        EXPECT_NE(shown.find("..."), std::string::npos);
        EXPECT_EQ(shown[0], path[0]);  // the start is kept
      }
    }
  }
}

}  // namespace
