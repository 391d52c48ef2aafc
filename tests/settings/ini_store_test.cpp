// The INI store: the document model, the profile calls on files, and the
// atomic replacement of the file.
#include <gtest/gtest.h>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "platform/ini_store.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "tests/support/test_support.h"

using namespace testing_support;
using platform::ini::Document;
namespace fs = std::filesystem;

namespace {

// Points the configuration folder at a fresh folder for one test.
class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const std::string& name) : dir_(TempDir(name)) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  ~ScopedConfigHome() {
    if (had_) ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }
  const std::string& dir() const { return dir_; }
  std::string file(const std::string& name) const { return dir_ + "/scribeplot/" + name; }

 private:
  std::string dir_, old_;
  bool had_ = false;
};

std::string Get(const char* section, const char* key, const char* def, const char* file,
                int16_t size = 64) {
  std::vector<char> buffer(static_cast<std::size_t>(size) + 8, '#');
  int16_t n = GetPrivateProfileString(section, key, def, buffer.data(), size, file);
  EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer.data()));
  EXPECT_LT(n, size);
  EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#') << "wrote past the buffer";
  return std::string(buffer.data());
}

class IniStoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::ClearFaults();
    platform::ini::SetBeforeRenameHook(nullptr);
  }
};

}  // namespace

// ---- the document -----------------------------------------------------------------

TEST_F(IniStoreTest, ParseAndTextGiveBackEveryByte) {
  const std::string cases[] = {
      "",
      "no line end",
      "[A]\nk=v\n",
      "[A]\r\nk=v\r\n; comment\r\n\r\n",
      "junk before\n[A]\nk=v",
      std::string("\0\x01\xff[\xfe]\n=\n==\n[\n]\n", 17),
      "\n\n\n",
      "\r\r\n\r",
  };
  for (const std::string& text : cases) EXPECT_EQ(Document::Parse(text).Text(), text);

  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 300, '\0');
    for (char& c : bytes) c = "[]=;#\n\r \tab\0\xff"[random() % 14];
    Document doc = Document::Parse(bytes);
    ASSERT_EQ(doc.Text(), bytes);
    doc.Get("a", "b");
    doc.Keys("a");
    doc.Sections();
    ASSERT_TRUE(doc.Set("a", "b", "c"));
    ASSERT_EQ(doc.Get("a", "b").value_or("?"), "c");
  }
}

TEST_F(IniStoreTest, LookupIgnoresLetterCaseAndTakesTheFirstMatch) {
  Document doc = Document::Parse(
      "top=before any section\n"
      "[PageSizeDlg]\n"
      "  SizeIgnore =  TRUE  \n"
      ";Pagewidth=1.0\n"
      "# Leftmargin=2.0\n"
      "sizeignore=second\n"
      "Pagewidth=8.250\n"
      "[Other]\n"
      "Rightmargin=0.5\n"
      "[PAGESIZEDLG]\n"
      "Rightmargin=9\n");
  struct Row {
    const char* section;
    const char* key;
    const char* value;  // nullptr: not found
  } rows[] = {
      {"PageSizeDlg", "SizeIgnore", "TRUE"},
      {"pagesizedlg", "SIZEIGNORE", "TRUE"},
      {"PageSizeDlg", "Pagewidth", "8.250"},
      {"PageSizeDlg", "Leftmargin", nullptr},   // only in a comment
      {"PageSizeDlg", ";Pagewidth", nullptr},   // comments are not keys
      {"PageSizeDlg", "Rightmargin", nullptr},  // the first section only
      {"Other", "Rightmargin", "0.5"},
      {"PageSizeDlg", "top", nullptr},  // lines before a section belong to none
      {"Missing", "SizeIgnore", nullptr},
  };
  for (const Row& r : rows) {
    std::optional<std::string> v = doc.Get(r.section, r.key);
    if (r.value) {
      EXPECT_EQ(v.value_or("<none>"), r.value) << r.section << "/" << r.key;
    } else {
      EXPECT_FALSE(v.has_value()) << r.section << "/" << r.key;
    }
  }
  EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"PageSizeDlg", "Other"}));
  EXPECT_EQ(doc.Keys("pagesizedlg"), (std::vector<std::string>{"SizeIgnore", "Pagewidth"}));
}

TEST_F(IniStoreTest, SetChangesInPlaceAddsAfterTheLastKeyAndAddsSectionsAtTheEnd) {
  const std::string original =
      "; my settings\n"
      "[Window]\n"
      "  MainWnd = 1, 2, 3, 4\n"
      "PrtSize=OFF\n"
      "; about the colours\n"
      "\n"
      "[ColorDlg]\n"
      "BkgColor=255, 255, 255\n";
  Document doc = Document::Parse(original);
  ASSERT_TRUE(doc.Set("WINDOW", "mainwnd", "10, 20, 30, 40"));
  ASSERT_TRUE(doc.Set("window", "SavSize", "ON"));
  ASSERT_TRUE(doc.Set("FileFormats", "DefExtOpen", "1"));
  ASSERT_TRUE(doc.Set("FileFormats", "DefExtSaveAs", "2"));
  EXPECT_EQ(doc.Text(),
            "; my settings\n"
            "[Window]\n"
            "  MainWnd=10, 20, 30, 40\n"
            "PrtSize=OFF\n"
            "SavSize=ON\n"
            "; about the colours\n"
            "\n"
            "[ColorDlg]\n"
            "BkgColor=255, 255, 255\n"
            "\n"
            "[FileFormats]\n"
            "DefExtOpen=1\n"
            "DefExtSaveAs=2\n");
}

TEST_F(IniStoreTest, NewLinesFollowTheFileAndItsLastLine) {
  Document crlf = Document::Parse("[A]\r\nx=1");
  ASSERT_TRUE(crlf.Set("A", "y", "2"));
  ASSERT_TRUE(crlf.Set("B", "z", "3"));
  EXPECT_EQ(crlf.Text(), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");

  Document empty = Document::Parse("");
  ASSERT_TRUE(empty.Set("S", "k", "v"));
  EXPECT_EQ(empty.Text(), "[S]\nk=v\n");

  Document headerOnly = Document::Parse("[S]");
  ASSERT_TRUE(headerOnly.Set("s", "k", "v"));
  EXPECT_EQ(headerOnly.Text(), "[S]\nk=v\n");
}

TEST_F(IniStoreTest, NamesThatCannotBeALineAreRefusedAndValuesStayOnOneLine) {
  Document doc = Document::Parse("[A]\nk=v\n");
  const std::pair<const char*, const char*> refused[] = {
      {"", "k"}, {"A", ""}, {"A]", "k"}, {"A\nB", "k"}, {"A", "k=x"},
      {"A", "[k"}, {"A", ";k"}, {"A", "#k"}, {"A", "k\rj"},
  };
  for (auto [section, key] : refused) EXPECT_FALSE(doc.Set(section, key, "x")) << key;
  EXPECT_EQ(doc.Text(), "[A]\nk=v\n");
  ASSERT_TRUE(doc.Set("A", "k", "first line\n[B]\nz=1"));
  EXPECT_EQ(doc.Text(), "[A]\nk=first line\n");
}

TEST_F(IniStoreTest, RemoveKeyAndSection) {
  Document doc = Document::Parse("[A]\nk=1\nj=2\n[B]\nk=3\n; tail\n[C]\nx=1\n");
  doc.RemoveKey("a", "K");
  doc.RemoveSection("b");
  EXPECT_EQ(doc.Text(), "[A]\nj=2\n[C]\nx=1\n");
}

// ---- the calls on files ------------------------------------------------------------------

TEST_F(IniStoreTest, AFileWithoutDirectoryLivesInTheConfigurationFolder) {
  ScopedConfigHome home("ini-config-folder");
  EXPECT_EQ(Get("S", "k", "dflt", "scrplot.ini"), "dflt");  // no file: the default
  EXPECT_FALSE(fs::exists(home.dir() + "/scribeplot")) << "reading must not create anything";
  ASSERT_EQ(WritePrivateProfileString("S", "k", "v", "scrplot.ini"), TRUE);
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), "[S]\nk=v\n");
  EXPECT_EQ(Get("s", "K", "dflt", "scrplot.ini"), "v");

  // Without XDG_CONFIG_HOME (or with a relative one) the folder is ~/.config.
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  std::string fakeHome = TempDir("ini-home");
  ::setenv("HOME", fakeHome.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relative/folder", 1);
  EXPECT_EQ(platform::ini::ResolvePath("scrplot.ini"), fakeHome + "/.config/scribeplot/scrplot.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "w", "scrplot.ini"), TRUE);
  EXPECT_EQ(ReadFile(fakeHome + "/.config/scribeplot/scrplot.ini"), "[S]\nk=w\n");
  ::setenv("HOME", oldHome.c_str(), 1);

  // A name with a directory is used as it is.
  std::string own = TempDir("ini-own") + "/sub/dir/my.ini";
  ASSERT_EQ(WritePrivateProfileString("S", "k", "x", own.c_str()), TRUE);
  EXPECT_EQ(ReadFile(own), "[S]\nk=x\n");
}

TEST_F(IniStoreTest, GetCopiesAtMostBufferSizeLessOneCharacters) {
  ScopedConfigHome home("ini-buffer");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "0123456789", "t.ini"), TRUE);
  EXPECT_EQ(Get("S", "k", "", "t.ini", 32), "0123456789");
  EXPECT_EQ(Get("S", "k", "", "t.ini", 5), "0123");
  EXPECT_EQ(Get("S", "k", "", "t.ini", 1), "");
  EXPECT_EQ(Get("S", "none", "abcdefgh", "t.ini", 4), "abc");  // the default is cut alike
  EXPECT_EQ(Get("S", "none", nullptr, "t.ini", 8), "");
  char untouched = 'x';
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", &untouched, 0, "t.ini"), 0);
  EXPECT_EQ(untouched, 'x');
}

// (The printer entries, [windows] device and [devices], come from the print
// system: tests/platform/printers_test.cpp.)
TEST_F(IniStoreTest, ListsOfKeysAndSectionsEndWithTwoZeroBytes) {
  ScopedConfigHome home("ini-lists");
  fs::create_directories(home.dir() + "/scribeplot");
  WriteFile(home.file("win.ini"),
            "[windows]\nspooler=PDF,cups,CUPS:\n[ports]\nPDF=cups,CUPS:\nLaser=cups,CUPS:\n");
  char list[64];
  std::memset(list, '#', sizeof list);
  int16_t n = GetProfileString("ports", nullptr, "", list, sizeof list);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(std::string(list, 12), std::string("PDF\0Laser\0\0", 11) + "#");
  n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, "win.ini");
  EXPECT_EQ(std::string(list, static_cast<std::size_t>(n) + 1), std::string("windows\0ports\0\0", 15));
  // Cut to the buffer: still two zero bytes at its end.
  std::memset(list, '#', sizeof list);
  n = GetProfileString("ports", nullptr, "", list, 7);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(list, 8), std::string("PDF\0L\0\0#", 8));
  n = GetProfileString("nothing", nullptr, "", list, 7);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 0);
  char value[80];
  GetProfileString("windows", "spooler", ",,,", value, 80);
  EXPECT_STREQ(value, "PDF,cups,CUPS:");
}

TEST_F(IniStoreTest, CommentsAndOtherSectionsSurviveWrites) {
  ScopedConfigHome home("ini-keep");
  fs::create_directories(home.dir() + "/scribeplot");
  const std::string original =
      "; written by hand\r\n"
      "[Mine]\r\n"
      "keep=this   ; trailing words\r\n"
      "[Window]\r\n"
      "PrtSize=OFF\r\n";
  WriteFile(home.file("scrplot.ini"), original);
  ASSERT_EQ(WritePrivateProfileString("Window", "PrtSize", "ON", "scrplot.ini"), TRUE);
  ASSERT_EQ(WritePrivateProfileString("Window", "MainWnd", "1, 2, 3, 4", "scrplot.ini"), TRUE);
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")),
            "; written by hand\r\n"
            "[Mine]\r\n"
            "keep=this   ; trailing words\r\n"
            "[Window]\r\n"
            "PrtSize=ON\r\n"
            "MainWnd=1, 2, 3, 4\r\n");
  // Removing what was added gives the rest back.
  ASSERT_EQ(WritePrivateProfileString("Window", "MainWnd", nullptr, "scrplot.ini"), TRUE);
  ASSERT_EQ(WritePrivateProfileString("Window", "PrtSize", "OFF", "scrplot.ini"), TRUE);
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), original);
  EXPECT_EQ(NamesIn(home.dir() + "/scribeplot"), std::vector<std::string>{"scrplot.ini"});
}

TEST_F(IniStoreTest, AWriteThatChangesNothingLeavesTheFileAlone) {
  ScopedConfigHome home("ini-nochange");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "v", "t.ini"), TRUE);
  struct stat before, after;
  ASSERT_EQ(::stat(home.file("t.ini").c_str(), &before), 0);
  ASSERT_EQ(WritePrivateProfileString("s", "K", "v", "t.ini"), TRUE);
  ASSERT_EQ(WritePrivateProfileString("S", "absent", nullptr, "t.ini"), TRUE);
  ASSERT_EQ(::stat(home.file("t.ini").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
  // Removing from a file that does not exist creates none.
  ASSERT_EQ(WritePrivateProfileString("S", "k", nullptr, "none.ini"), TRUE);
  EXPECT_FALSE(fs::exists(home.file("none.ini")));
}

TEST_F(IniStoreTest, AFailedWriteLeavesTheOldFileWhole) {
  ScopedConfigHome home("ini-fault");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "old", "scrplot.ini"), TRUE);
  ::chmod(home.file("scrplot.ini").c_str(), 0640);
  const std::string before = ReadFile(home.file("scrplot.ini"));
  platform::SetFault(platform::Fault::ProfileWrite, 1);
  EXPECT_EQ(WritePrivateProfileString("S", "k", "new", "scrplot.ini"), FALSE);
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), before);
  EXPECT_EQ(NamesIn(home.dir() + "/scribeplot"), std::vector<std::string>{"scrplot.ini"})
      << "the temporary file must be removed";
  // The next write goes through and keeps the file's permissions.
  EXPECT_EQ(WritePrivateProfileString("S", "k", "new", "scrplot.ini"), TRUE);
  EXPECT_EQ(Get("S", "k", "", "scrplot.ini"), "new");
  struct stat st;
  ASSERT_EQ(::stat(home.file("scrplot.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A real short write, without the fault switch: the child may write files of
// at most 64 bytes (the limit fails write() with EFBIG as a full disk fails
// it with ENOSPC, for root too), and asks for a file of over 200.
TEST_F(IniStoreTest, AWriteCutShortByTheSystemFailsAndLeavesTheOldFileWhole) {
  ScopedConfigHome home("ini-short");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "old", "scrplot.ini"), TRUE);
  const std::string before = ReadFile(home.file("scrplot.ini"));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    std::string value(200, 'v');
    BOOL ok = WritePrivateProfileString("S", "k", value.c_str(), "scrplot.ini");
    ::_exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut write was reported as done (1) or not tried (3)";
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), before);
  EXPECT_EQ(NamesIn(home.dir() + "/scribeplot"), std::vector<std::string>{"scrplot.ini"})
      << "the cut temporary file must be removed";
}

// Where the configuration folder cannot be made (a file of that name stands
// there) or cannot be written (a system folder, read only even for root),
// the write fails and nothing there changes.
TEST_F(IniStoreTest, AFolderThatCannotBeMadeOrWrittenFailsTheWrite) {
  ScopedConfigHome home("ini-blocked");
  WriteFile(home.dir() + "/scribeplot", "not a folder");
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "scrplot.ini"), FALSE);
  EXPECT_EQ(ReadFile(home.dir() + "/scribeplot"), "not a folder");
  EXPECT_EQ(Get("S", "k", "d", "scrplot.ini"), "d");
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "/proc/scrplot-test.ini"), FALSE);
  EXPECT_FALSE(fs::exists("/proc/scrplot-test.ini"));
}

// A settings file made read-only by its owner stays as it is, although its
// folder would let a new file be renamed over it. Run as an ordinary user:
// under root the writing child gives up root first.
TEST_F(IniStoreTest, AReadOnlyFileOrFolderLeavesTheFileAsItIs) {
  ScopedConfigHome home("ini-readonly");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "old", "scrplot.ini"), TRUE);
  const std::string path = home.file("scrplot.ini");
  const std::string before = ReadFile(path);
  const uid_t nobody = 65534;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(home.dir().c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown((home.dir() + "/scribeplot").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
    BOOL ok = WritePrivateProfileString("S", "k", "new", "scrplot.ini");
    BOOL other = WritePrivateProfileString("T", "j", "x", "other.ini");  // the folder works
    ::_exit(ok ? 1 : other ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the read-only file was replaced; 2: the folder could not be written; 3: no user";
  EXPECT_EQ(ReadFile(path), before);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A read-only folder: no temporary file can be made, the write fails and
  // the old file stays whole.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(::chmod((home.dir() + "/scribeplot").c_str(), 0555), 0);
  child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
    ::_exit(WritePrivateProfileString("S", "k", "new", "scrplot.ini") ? 1 : 0);
  }
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a write into a read-only folder was reported as done";
  ::chmod((home.dir() + "/scribeplot").c_str(), 0755);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(NamesIn(home.dir() + "/scribeplot"),
            (std::vector<std::string>{"other.ini", "scrplot.ini"}));
}

TEST_F(IniStoreTest, AProcessKilledBeforeTheRenameLeavesTheOldFileWhole) {
  ScopedConfigHome home("ini-kill");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "old", "scrplot.ini"), TRUE);
  ASSERT_EQ(WritePrivateProfileString("S", "other", "kept", "scrplot.ini"), TRUE);
  const std::string before = ReadFile(home.file("scrplot.ini"));

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::ini::SetBeforeRenameHook([](const std::string&) { ::raise(SIGKILL); });
    WritePrivateProfileString("S", "k", "new", "scrplot.ini");
    ::_exit(0);  // not reached when the hook runs
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";

  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), before);
  // The child had written its complete temporary file: the kill fell between
  // the write and the rename.
  std::vector<std::string> files = NamesIn(home.dir() + "/scribeplot");
  ASSERT_EQ(files.size(), 2u);
  std::string temp = files[0] == "scrplot.ini" ? files[1] : files[0];
  EXPECT_EQ(ReadFile(home.dir() + "/scribeplot/" + temp), "[S]\nk=new\nother=kept\n");
  EXPECT_EQ(Get("S", "k", "", "scrplot.ini"), "old");
  EXPECT_EQ(WritePrivateProfileString("S", "k", "new", "scrplot.ini"), TRUE);
  EXPECT_EQ(Get("S", "k", "", "scrplot.ini"), "new");
  // The dead writer's file stays while it could still be someone's work in
  // progress, and goes with a later write once it is old.
  EXPECT_EQ(NamesIn(home.dir() + "/scribeplot").size(), 2u);
  std::string tempPath = home.dir() + "/scribeplot/" + temp;
  fs::last_write_time(tempPath, fs::last_write_time(tempPath) - std::chrono::minutes(5));
  std::string unrelated = home.dir() + "/scribeplot/.other.ini.ABCDEF";
  WriteFile(unrelated, "x");
  fs::last_write_time(unrelated, fs::last_write_time(unrelated) - std::chrono::minutes(5));
  EXPECT_EQ(WritePrivateProfileString("S", "k", "newer", "scrplot.ini"), TRUE);
  EXPECT_EQ(NamesIn(home.dir() + "/scribeplot"),
            (std::vector<std::string>{".other.ini.ABCDEF", "scrplot.ini"}));
}

TEST_F(IniStoreTest, AWriteThroughASymbolicLinkReplacesItsTarget) {
  ScopedConfigHome home("ini-link");
  std::string elsewhere = TempDir("ini-link-target") + "/real.ini";
  WriteFile(elsewhere, "[S]\nk=1\n");
  fs::create_directories(home.dir() + "/scribeplot");
  fs::create_symlink(elsewhere, home.file("scrplot.ini"));
  ASSERT_EQ(WritePrivateProfileString("S", "k", "2", "scrplot.ini"), TRUE);
  EXPECT_TRUE(fs::is_symlink(home.file("scrplot.ini")));
  EXPECT_EQ(ReadFile(elsewhere), "[S]\nk=2\n");
}

// What a folder holds, each entry below it by its path: "dir", "link TARGET"
// or "file MODE BYTES".
std::map<std::string, std::string> Listing(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().string().substr(dir.size() + 1);
    struct stat st{};
    ::lstat(e.path().c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      entries[name] = "link " + fs::read_symlink(e.path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      entries[name] = "dir";
    } else {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      entries[name] = std::string("file ") + mode + " " + ReadFile(e.path().string());
    }
  }
  return entries;
}

// The settings file's replacement judges a link at its name in the kernel's
// way, as Save does: our own links (also in a chain, also to a name not yet
// taken) are followed and their target gets the new text, the links stay;
// a loop is refused; in a sticky folder every user may write, another
// user's link is refused and only ours or the folder owner's followed. Each
// row's whole folder is compared afterwards: what ends up where, and that
// no temporary file is left. The rows that need a second user run the
// writer as `nobody` (root only).
TEST_F(IniStoreTest, LinksAtTheSettingsFileAreFollowedAsTheKernelWouldFollowThem) {
  const std::string kOld = "[S]\nk=old\n", kNew = "[S]\nk=new\n";
  constexpr uid_t kNobody = 65534, kThirdUser = 1;
  struct Row {
    const char* name;
    bool asNobody;  // the writer is another user than the one who set it up
    // Makes the setup below dir; the path written.
    std::function<std::string(const std::string& dir)> make;
    int error;  // 0: written
    // The folder afterwards; empty: as it was before.
    std::function<std::map<std::string, std::string>(const std::string& dir)> after;
  };
  auto file = [](const std::string& path, const std::string& text, mode_t mode) {
    WriteFile(path, text);
    ::chmod(path.c_str(), mode);
  };
  // A sticky folder every user may write, as /tmp is, owned by root, and a
  // folder of nobody's holding the file a link there names.
  auto sticky = [&](const std::string& dir, uid_t linkOwner) {
    fs::create_directories(dir + "/shared");
    ::chmod((dir + "/shared").c_str(), 01777);
    fs::create_directories(dir + "/theirs");
    file(dir + "/theirs/scribeplot.ini", kOld, 0644);
    ::chown((dir + "/theirs").c_str(), kNobody, kNobody);
    ::chown((dir + "/theirs/scribeplot.ini").c_str(), kNobody, kNobody);
    fs::create_symlink(dir + "/theirs/scribeplot.ini", dir + "/shared/scribeplot.ini");
    ::lchown((dir + "/shared/scribeplot.ini").c_str(), linkOwner, linkOwner);
    return dir + "/shared/scribeplot.ini";
  };
  const std::vector<Row> rows = {
      {"a plain file", false,
       [&](const std::string& dir) {
         fs::create_directories(dir + "/cfg");
         file(dir + "/cfg/scribeplot.ini", kOld, 0640);
         return dir + "/cfg/scribeplot.ini";
       },
       0,
       [&](const std::string&) {
         return std::map<std::string, std::string>{{"cfg", "dir"}, {"cfg/scribeplot.ini", "file 0640 " + kNew}};
       }},
      {"our own link to the dotfiles folder", false,
       [&](const std::string& dir) {
         fs::create_directories(dir + "/cfg");
         fs::create_directories(dir + "/dotfiles");
         file(dir + "/dotfiles/scribeplot.ini", kOld, 0644);
         fs::create_symlink(dir + "/dotfiles/scribeplot.ini", dir + "/cfg/scribeplot.ini");
         return dir + "/cfg/scribeplot.ini";
       },
       0,
       [&](const std::string& dir) {
         return std::map<std::string, std::string>{{"cfg", "dir"},
                                                   {"cfg/scribeplot.ini", "link " + dir + "/dotfiles/scribeplot.ini"},
                                                   {"dotfiles", "dir"},
                                                   {"dotfiles/scribeplot.ini", "file 0644 " + kNew}};
       }},
      {"a chain of links, relative and absolute", false,
       [&](const std::string& dir) {
         fs::create_directories(dir + "/cfg");
         fs::create_directories(dir + "/dotfiles");
         fs::create_directories(dir + "/store");
         file(dir + "/store/real.ini", kOld, 0600);
         fs::create_symlink("../dotfiles/a.ini", dir + "/cfg/scribeplot.ini");
         fs::create_symlink("b.ini", dir + "/dotfiles/a.ini");
         fs::create_symlink(dir + "/store/real.ini", dir + "/dotfiles/b.ini");
         return dir + "/cfg/scribeplot.ini";
       },
       0,
       [&](const std::string& dir) {
         return std::map<std::string, std::string>{{"cfg", "dir"},
                                                   {"cfg/scribeplot.ini", "link ../dotfiles/a.ini"},
                                                   {"dotfiles", "dir"},
                                                   {"dotfiles/a.ini", "link b.ini"},
                                                   {"dotfiles/b.ini", "link " + dir + "/store/real.ini"},
                                                   {"store", "dir"},
                                                   {"store/real.ini", "file 0600 " + kNew}};
       }},
      {"our own link to a name not yet taken", false,
       [&](const std::string& dir) {
         fs::create_directories(dir + "/cfg");
         fs::create_directories(dir + "/dotfiles");
         fs::create_symlink("../dotfiles/fresh.ini", dir + "/cfg/scribeplot.ini");
         return dir + "/cfg/scribeplot.ini";
       },
       0,
       [&](const std::string&) {
         return std::map<std::string, std::string>{{"cfg", "dir"},
                                                   {"cfg/scribeplot.ini", "link ../dotfiles/fresh.ini"},
                                                   {"dotfiles", "dir"},
                                                   {"dotfiles/fresh.ini", "file 0600 " + kNew}};
       }},
      {"a link loop beside the old file", false,
       [&](const std::string& dir) {
         fs::create_directories(dir + "/cfg");
         file(dir + "/cfg/old.ini", kOld, 0600);
         fs::create_symlink("loop.ini", dir + "/cfg/scribeplot.ini");
         fs::create_symlink("scribeplot.ini", dir + "/cfg/loop.ini");
         return dir + "/cfg/scribeplot.ini";
       },
       ELOOP, nullptr},
      {"another user's link in a sticky folder", true,
       [&](const std::string& dir) { return sticky(dir, kThirdUser); }, EACCES, nullptr},
      {"our own link in a sticky folder", true,
       [&](const std::string& dir) { return sticky(dir, kNobody); }, 0,
       [&](const std::string& dir) {
         return std::map<std::string, std::string>{{"shared", "dir"},
                                                   {"shared/scribeplot.ini", "link " + dir + "/theirs/scribeplot.ini"},
                                                   {"theirs", "dir"},
                                                   {"theirs/scribeplot.ini", "file 0644 " + kNew}};
       }},
      {"the sticky folder owner's link", true,
       [&](const std::string& dir) { return sticky(dir, 0); }, 0,
       [&](const std::string& dir) {
         return std::map<std::string, std::string>{{"shared", "dir"},
                                                   {"shared/scribeplot.ini", "link " + dir + "/theirs/scribeplot.ini"},
                                                   {"theirs", "dir"},
                                                   {"theirs/scribeplot.ini", "file 0644 " + kNew}};
       }},
  };
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    SCOPED_TRACE(row.name);
    if (row.asNobody && ::geteuid() != 0) {
      std::printf("  [ skipped ] %s: needs root to act as a second user (uid 65534)\n", row.name);
      continue;
    }
    const std::string dir = TempDir("ini-links-" + std::to_string(k));
    const std::string path = row.make(dir);
    const std::map<std::string, std::string> before = Listing(dir);
    auto write = [&] {
      errno = 0;
      const bool written = platform::ini::WriteFileAtomic(path, kNew);
      return row.error == 0 ? written : !written && errno == row.error;
    };
    if (row.asNobody) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const bool dropped = ::setresgid(kNobody, kNobody, kNobody) == 0 && ::setresuid(kNobody, kNobody, kNobody) == 0;
        ::_exit(dropped ? (write() ? 0 : 1) : 3);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not written, or refused for another reason than "
                                        << std::strerror(row.error) << "; 3: no second user";
    } else {
      EXPECT_TRUE(write()) << (row.error ? std::string("not refused with ") + std::strerror(row.error)
                                         : std::string("not written: ") + std::strerror(errno));
    }
    EXPECT_EQ(Listing(dir), row.after ? row.after(dir) : before);
  }
}

TEST_F(IniStoreTest, HugeBinaryAndOddFilesNeverCrashAndAreNotRewritten) {
  ScopedConfigHome home("ini-odd");
  fs::create_directories(home.dir() + "/scribeplot");
  // A file over the cap: its beginning is read, its end is not, and it is
  // never replaced by a cut copy.
  std::string big = "[S]\nfirst=1\n" + std::string(platform::ini::kMaxFileBytes, ';') + "\n[S]\nlast=2\n";
  WriteFile(home.file("big.ini"), big);
  EXPECT_EQ(Get("S", "first", "d", "big.ini"), "1");
  EXPECT_EQ(Get("S", "last", "d", "big.ini"), "d");
  EXPECT_EQ(WritePrivateProfileString("S", "first", "3", "big.ini"), FALSE);
  EXPECT_EQ(ReadFile(home.file("big.ini")), big);

  // Binary bytes: lookups give the default, a write keeps every byte.
  std::string binary;
  std::mt19937 random(7);
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>(random()));
  binary.erase(std::remove(binary.begin(), binary.end(), '['), binary.end());
  WriteFile(home.file("bin.ini"), binary);
  EXPECT_EQ(Get("S", "k", "d", "bin.ini"), "d");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "v", "bin.ini"), TRUE);
  std::string after = ReadFile(home.file("bin.ini"));
  EXPECT_EQ(after.substr(0, binary.size()), binary);
  EXPECT_EQ(Get("S", "k", "d", "bin.ini"), "v");

  // A folder where the file should be: the default, and a failed write.
  fs::create_directories(home.file("dir.ini"));
  EXPECT_EQ(Get("S", "k", "d", "dir.ini"), "d");
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "dir.ini"), FALSE);
  EXPECT_TRUE(fs::is_directory(home.file("dir.ini")));

  // A named pipe is not waited on.
  ASSERT_EQ(::mkfifo(home.file("pipe.ini").c_str(), 0600), 0);
  EXPECT_EQ(Get("S", "k", "d", "pipe.ini"), "d");
}

// ---- runs of blank lines and comments; the kept copy of a file -------------------------

// Blank lines and comments between keys are kept together inside the store;
// every edit still lands where it would among single lines.
TEST_F(IniStoreTest, EditsAroundRunsOfBlankLinesAndCommentsLandWhereTheyWould) {
  struct Row {
    const char* name;
    const char* before;
    std::function<void(Document&)> edit;
    const char* after;
  };
  const Row rows[] = {
      {"a new key goes after the last key, before the comments that follow it",
       "[A]\nk=1\n\n; note\n\n[B]\n", [](Document& d) { d.Set("A", "j", "2"); },
       "[A]\nk=1\nj=2\n\n; note\n\n[B]\n"},
      {"into a section of nothing but comments: right after its header",
       "[A]\n;one\n;two\n\n", [](Document& d) { d.Set("a", "k", "v"); }, "[A]\nk=v\n;one\n;two\n\n"},
      {"a new section after a file that ends in blank lines: no more blank lines",
       "[A]\nk=1\n\n\n", [](Document& d) { d.Set("B", "k", "2"); }, "[A]\nk=1\n\n\n[B]\nk=2\n"},
      {"a new section after a file that ends in a comment without a line end",
       "\n\n; last", [](Document& d) { d.Set("B", "k", "2"); }, "\n\n; last\n\n[B]\nk=2\n"},
      {"a key between two runs is changed in place", "; a\n\n[A]\n\n\nk = 1\n; b\n; c\n",
       [](Document& d) { d.Set("A", "K", "9"); }, "; a\n\n[A]\n\n\nk=9\n; b\n; c\n"},
      {"a key removed from between two runs", "[A]\n; a\nk=1\n; b\n[B]\nx=1\n",
       [](Document& d) {
         d.RemoveKey("A", "k");
         d.Set("B", "y", "2");
       },
       "[A]\n; a\n; b\n[B]\nx=1\ny=2\n"},
      {"a section removed with its runs; a key added to the next one",
       "; top\n[A]\n\n; a\nk=1\n\n[B]\n\nx=1\n\n",
       [](Document& d) {
         d.RemoveSection("A");
         d.Set("B", "y", "2");
       },
       "; top\n[B]\n\nx=1\ny=2\n\n"},
      {"CR LF runs keep their line ends", "[A]\r\n\r\n;c\r\nk=1\r\n\r\n",
       [](Document& d) { d.Set("A", "j", "2"); }, "[A]\r\n\r\n;c\r\nk=1\r\nj=2\r\n\r\n"},
  };
  for (const Row& r : rows) {
    Document doc = Document::Parse(r.before);
    ASSERT_EQ(doc.Text(), r.before) << r.name;
    r.edit(doc);
    EXPECT_EQ(doc.Text(), r.after) << r.name;
    // What the edited document answers is what its text parses to.
    Document again = Document::Parse(doc.Text());
    EXPECT_EQ(doc.Sections(), again.Sections()) << r.name;
    for (const std::string& s : again.Sections())
      for (const std::string& k : again.Keys(s)) EXPECT_EQ(doc.Get(s, k), again.Get(s, k)) << r.name;
  }
}

// The store keeps what it last read of a file, but every call still sees a
// change made to the file in between, also one of the same size made at
// once (within the file system's timestamp granularity).
TEST_F(IniStoreTest, ChangesMadeToTheFileBetweenCallsAreSeen) {
  ScopedConfigHome home("ini-outside");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "1", "scrplot.ini"), TRUE);
  ASSERT_EQ(Get("S", "k", "", "scrplot.ini"), "1");
  for (const char* value : {"2", "3", "4"}) {
    // Rewritten in place by someone else: same size, same inode.
    FILE* f = std::fopen(home.file("scrplot.ini").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const std::string text = std::string("[S]\nk=") + value + "\n";
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    EXPECT_EQ(Get("S", "k", "", "scrplot.ini"), value);
  }
  // A write goes onto the file as it now is, not onto the kept copy.
  {
    FILE* f = std::fopen(home.file("scrplot.ini").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[S]\nk=4\nother=kept\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(WritePrivateProfileString("S", "k", "5", "scrplot.ini"), TRUE);
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), "[S]\nk=5\nother=kept\n");
  // Removed by someone else: the defaults again.
  fs::remove(home.file("scrplot.ini"));
  EXPECT_EQ(Get("S", "k", "none", "scrplot.ini"), "none");
}

// A write that fails leaves what the calls answer as the file says, not as
// the failed write would have made it.
TEST_F(IniStoreTest, AFailedWriteIsNotAnsweredFromTheKeptCopy) {
  ScopedConfigHome home("ini-failkept");
  ASSERT_EQ(WritePrivateProfileString("S", "k", "old", "scrplot.ini"), TRUE);
  ASSERT_EQ(Get("S", "k", "", "scrplot.ini"), "old");
  platform::SetFault(platform::Fault::ProfileWrite, 1);
  EXPECT_EQ(WritePrivateProfileString("S", "k", "new", "scrplot.ini"), FALSE);
  EXPECT_EQ(WritePrivateProfileString("S", "added", "x", "scrplot.ini"), TRUE);
  EXPECT_EQ(Get("S", "k", "", "scrplot.ini"), "old");
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), "[S]\nk=old\nadded=x\n");
}

// The kept copy of a file answers as the file read afresh would, also where
// an edit changes what a parse learns: here the last line's lone CR becomes
// part of a CR LF once the line gets its line end, and later lines take it.
TEST_F(IniStoreTest, TheKeptCopyAnswersAsTheWrittenFileReadAfresh) {
  ScopedConfigHome home("ini-keptparse");
  fs::create_directories(home.dir() + "/scribeplot");
  {
    FILE* f = std::fopen(home.file("scrplot.ini").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("; note\r", f);
    std::fclose(f);
  }
  ASSERT_EQ(WritePrivateProfileString("S", "k", "1", "scrplot.ini"), TRUE);
  Document afresh = Document::Parse(ReadFile(home.file("scrplot.ini")));
  ASSERT_TRUE(afresh.Set("S", "j", "2"));
  ASSERT_EQ(WritePrivateProfileString("S", "j", "2", "scrplot.ini"), TRUE);
  EXPECT_EQ(ReadFile(home.file("scrplot.ini")), afresh.Text());
  EXPECT_EQ(Get("S", "j", "", "scrplot.ini"), "2");
}
