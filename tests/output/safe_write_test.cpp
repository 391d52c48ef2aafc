// Image files are written safely: a failed save over a good file leaves that
// file as it was and nothing beside it; links, modes and devices.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "output/image_file_out.h"
#include "output/image_formats.h"
#include "platform/test_hooks.h"
#include "state/catalogue.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/support/saved_images.h"
#include "tests/support/test_support.h"

using namespace readers;
using testing_support::NamesIn;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

const DWORD kNotCreated = ResultPair(TITLE_FILESYSTEM, 16);
const DWORD kIncomplete = ResultPair(TITLE_FILESYSTEM, 17);

class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { platform::ClearFaults(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// A good file, then a save over it that fails at each write and at the
// commit: the good file keeps every byte and nothing else appears.
TEST_F(SafeWriteTest, AFailedOverwriteKeepsTheOldFileAndLeavesNothingBeside) {
  struct Case {
    const char* name;
    WORD type;
    uint16_t depth;
    int writes;  // the writer's pieces: file header, info header and table, rows
  } cases[] = {{"old.bmp", OUTPUT_BMP, 1, 3}, {"old.dib", OUTPUT_DIB, 24, 3},
               {"old.pcx", OUTPUT_PCX, 8, 2}};
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    const std::string good = WriteFile(path, "the good image: any bytes at all");
    HGLOBAL image = Packed(c.type, 40, 30, c.depth);
    ASSERT_NE(image, 0);
    for (int step = 0; step <= c.writes; ++step) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      if (step < c.writes)
        platform::SetFaultAfter(platform::Fault::FileWriteShort, step, 1);
      else
        platform::SetFault(platform::Fault::FileCommit, 1);
      EXPECT_EQ(WriteImageFile(c.type, image, path.c_str()), kIncomplete);
      platform::ClearFaults();
      EXPECT_EQ(ReadFile(path), ReadFile(good)) << "the old file is untouched";
      EXPECT_EQ(ReadFile(path), "the good image: any bytes at all");
      EXPECT_EQ(NamesIn(dir_).size(), 1u) << "no partial or temporary file";
    }
    // Without a fault the same save replaces it.
    EXPECT_EQ(WriteImageFile(c.type, image, path.c_str()), kResultOk);
    EXPECT_NE(ReadFile(path), "the good image: any bytes at all");
    EXPECT_EQ(NamesIn(dir_).size(), 1u);
    GlobalFree(image);
    fs::remove(path);
  }
}

TEST_F(SafeWriteTest, AFailedNewFileLeavesNoFileAtAll) {
  HGLOBAL image = Packed(OUTPUT_BMP, 20, 20, 4);
  platform::SetFaultAfter(platform::Fault::FileWriteShort, 2, 1);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, Path("new.bmp").c_str()), kIncomplete);
  EXPECT_TRUE(NamesIn(dir_).empty());
  platform::SetFault(platform::Fault::FileCreate, 1);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, Path("new.bmp").c_str()), kNotCreated);
  EXPECT_TRUE(NamesIn(dir_).empty());
  GlobalFree(image);
}

// A real full disk: a small tmpfs mounted for the test.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST_F(SafeWriteTest, AFullDiskKeepsTheOldImageWhole) {
  const std::string disk = Path("disk");
  SmallDisk mount(disk);
  if (!mount.mounted())
    GTEST_SKIP() << "a tmpfs could not be mounted (needs root); the fault switch test covers the "
                    "same path";
  const std::string path = disk + "/picture.bmp";
  HGLOBAL small = Packed(OUTPUT_BMP, 64, 64, 1);
  ASSERT_EQ(WriteImageFile(OUTPUT_BMP, small, path.c_str()), kResultOk);
  const std::string good = ReadFile(path);
  Image img;
  std::string why;
  ASSERT_TRUE(DecodeBmp(good, &img, &why)) << why;

  // 300 x 300 at 24 bits is about 270 KB: it cannot fit in 64 KB.
  for (WORD type : {OUTPUT_BMP, OUTPUT_PCX}) {
    HGLOBAL big = Packed(type, 300, 300, 24);
    ASSERT_NE(big, 0);
    EXPECT_EQ(WriteImageFile(type, big, path.c_str()), kIncomplete) << type;
    EXPECT_EQ(ReadFile(path), good) << "the old image is whole";
    EXPECT_EQ(NamesIn(disk), std::vector<std::string>{"picture.bmp"}) << "nothing beside it";
    // A new name on the full disk: no file at all.
    EXPECT_EQ(WriteImageFile(type, big, (disk + "/other.pcx").c_str()), kIncomplete);
    EXPECT_EQ(NamesIn(disk), std::vector<std::string>{"picture.bmp"});
    GlobalFree(big);
  }
  ASSERT_TRUE(DecodeBmp(ReadFile(path), &img, &why)) << why;
  EXPECT_EQ(img.width, 64);
  GlobalFree(small);
}

TEST_F(SafeWriteTest, DevFullThroughASymbolicLinkStillGives17) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string link = Path("full.bmp");
  fs::create_symlink("/dev/full", link);
  HGLOBAL image = Packed(OUTPUT_BMP, 10, 10, 1);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, link.c_str()), kIncomplete);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, "/dev/full"), kIncomplete);
  EXPECT_TRUE(fs::is_symlink(link)) << "the link is still a link";
  EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is still a device";
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"full.bmp"});
  GlobalFree(image);
}

TEST_F(SafeWriteTest, AnExistingFilesModeIsKept) {
  const mode_t oldMask = ::umask(022);
  HGLOBAL image = Packed(OUTPUT_PCX, 12, 12, 4);
  struct Case {
    mode_t mode;
  } cases[] = {{0600}, {0640}, {0604}, {0664}};
  for (const Case& c : cases) {
    const std::string path = Path("mode.pcx");
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(WriteImageFile(OUTPUT_PCX, image, path.c_str()), kResultOk);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    EXPECT_NE(ReadFile(path), "old");
  }
  // A new file gets what the umask allows, as any new file does.
  const std::string fresh = Path("fresh.pcx");
  EXPECT_EQ(WriteImageFile(OUTPUT_PCX, image, fresh.c_str()), kResultOk);
  struct stat st;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::umask(oldMask);
  GlobalFree(image);
}

TEST_F(SafeWriteTest, ASymbolicLinksTargetIsReplacedNotTheLink) {
  // The link in one folder, its target (named relative to the link) in another.
  fs::create_directories(Path("pictures"));
  fs::create_directories(Path("links"));
  const std::string target = Path("pictures/real.bmp");
  WriteFile(target, "old picture");
  const std::string link = Path("links/shortcut.bmp");
  fs::create_symlink("../pictures/real.bmp", link);
  // A chain: a link to the link.
  const std::string chain = Path("chain.bmp");
  fs::create_symlink(link, chain);

  HGLOBAL image = Packed(OUTPUT_BMP, 30, 7, 8);
  for (const std::string& through : {link, chain}) {
    WriteFile(target, "old picture");
    EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, through.c_str()), kResultOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../pictures/real.bmp");
    EXPECT_TRUE(fs::is_symlink(chain));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    Image img;
    std::string why;
    ASSERT_TRUE(DecodeBmp(ReadFile(target), &img, &why)) << why;
    EXPECT_EQ(img.width, 30);
    EXPECT_EQ(NamesIn(Path("pictures")), std::vector<std::string>{"real.bmp"});
    EXPECT_EQ(NamesIn(Path("links")), std::vector<std::string>{"shortcut.bmp"});
  }
  // A failure through the link leaves the target as it was.
  WriteFile(target, "old picture");
  platform::SetFaultAfter(platform::Fault::FileWriteShort, 2, 1);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, link.c_str()), kIncomplete);
  EXPECT_EQ(ReadFile(target), "old picture");
  EXPECT_EQ(NamesIn(Path("pictures")), std::vector<std::string>{"real.bmp"});
  // A link whose target does not exist yet: the target is created.
  fs::remove(target);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, link.c_str()), kResultOk);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  GlobalFree(image);
}

TEST_F(SafeWriteTest, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const std::string path = Path("locked.bmp");
  WriteFile(path, "keep me");
  ::chmod(path.c_str(), 0444);
  HGLOBAL image = Packed(OUTPUT_BMP, 10, 10, 1);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, path.c_str()), kNotCreated);
  EXPECT_EQ(ReadFile(path), "keep me");
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"locked.bmp"});
  GlobalFree(image);
}

TEST_F(SafeWriteTest, AFifoIsWrittenDirectly) {
  const std::string fifo = Path("pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  HGLOBAL image = Packed(OUTPUT_BMP, 16, 16, 24);
  std::string received;
  std::thread reader([&] { received = ReadFile(fifo); });
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, fifo.c_str()), kResultOk);
  reader.join();
  Image img;
  std::string why;
  ASSERT_TRUE(DecodeBmp(received, &img, &why)) << why;
  EXPECT_EQ(img.width, 16);
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is not replaced by a file";
  GlobalFree(image);
}

// The streaming interface a writer uses: many pieces, then finish or abandon.
TEST_F(SafeWriteTest, PiecesStreamedInAreTheFileOnlyOnceFinished) {
  const std::string path = Path("stream.bin");
  WriteFile(path, "before");
  std::string expected;
  ImageFileOut out;
  ASSERT_EQ(OpenImageFile(&out, path.c_str()), kResultOk);
  for (int i = 0; i < 500; ++i) {
    std::string piece(static_cast<size_t>(i % 37 + 1), static_cast<char>('a' + i % 26));
    EXPECT_TRUE(PutImageBytes(&out, piece.data(), static_cast<DWORD>(piece.size())));
    expected += piece;
  }
  EXPECT_EQ(ReadFile(path), "before") << "nothing shows before the end";
  EXPECT_EQ(FinishImageFile(&out), kResultOk);
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"stream.bin"});

  // Abandoned halfway: the file stays as it was.
  ASSERT_EQ(OpenImageFile(&out, path.c_str()), kResultOk);
  EXPECT_TRUE(PutImageBytes(&out, "xyz", 3));
  AbandonImageFile(&out);
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"stream.bin"});

  // A short piece: later pieces store nothing and the end reports 17.
  ASSERT_EQ(OpenImageFile(&out, path.c_str()), kResultOk);
  platform::SetFault(platform::Fault::FileWriteShort, 1);
  EXPECT_FALSE(PutImageBytes(&out, "0123456789", 10));
  EXPECT_FALSE(PutImageBytes(&out, "more", 4));
  EXPECT_EQ(FinishImageFile(&out), kIncomplete);
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"stream.bin"});

  // Not created: the record says so and finishing reports 16.
  platform::SetFault(platform::Fault::FileCreate, 1);
  EXPECT_EQ(OpenImageFile(&out, path.c_str()), kNotCreated);
  EXPECT_FALSE(PutImageBytes(&out, "x", 1));
  EXPECT_EQ(FinishImageFile(&out), kNotCreated);
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(SafeWriteTest, ALongFileNameStillGetsATemporaryBesideIt) {
  const std::string name = std::string(250, 'n') + ".bmp";  // 254 bytes, the most a name holds
  const std::string path = Path(name);
  WriteFile(path, "old");
  HGLOBAL image = Packed(OUTPUT_BMP, 10, 10, 1);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, path.c_str()), kResultOk);
  EXPECT_NE(ReadFile(path), "old");
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{name});
  GlobalFree(image);
}

}  // namespace

// A commit group holds its files written but unnamed until CommitGroup: the
// old files stay, nothing new shows under a name; then each file takes its
// name, no temporary file is left, and a file that cannot take its name
// (a folder took it meanwhile) fails alone with the reason its message
// gives, the others are in place.
TEST_F(SafeWriteTest, ACommitGroupNamesItsFilesOnlyAtItsCommit) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
    const std::string sub = Path(unnamed ? "unnamed" : "named");
    fs::create_directories(sub + "/other");
    const std::string old = WriteFile(sub + "/old.bin", "the old file");
    const std::string fresh = sub + "/new.bin", elsewhere = sub + "/other/far.bin";
    const std::string taken = sub + "/taken.bin";
    if (!unnamed) platform::SetFault(platform::Fault::NoUnnamedFiles, 1000);
    BeginCommitGroup();
    const std::vector<std::string> targets = {old, fresh, elsewhere, taken};
    for (const std::string& target : targets) {
      ImageFileOut out;
      ASSERT_EQ(OpenImageFile(&out, target.c_str()), kResultOk);
      ASSERT_TRUE(PutImageBytes(&out, target.data(), static_cast<DWORD>(target.size())));
      EXPECT_EQ(FinishImageFile(&out), kResultOk);
    }
    EXPECT_EQ(CommitGroupSize(), 4);
    // A failing flush at the commit of one file still fails that file at once.
    platform::SetFault(platform::Fault::FileCommit, 1);
    EXPECT_EQ(WriteImageBytes((sub + "/refused.bin").c_str(), reinterpret_cast<const BYTE*>("x"), 1),
              kIncomplete);
    EXPECT_EQ(CommitGroupSize(), 4);
    EXPECT_EQ(ReadFile(old), "the old file");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(elsewhere));
    fs::create_directories(taken + "/inside");
    const std::vector<GroupedCommit> done = CommitGroup();
    platform::ClearFaults();
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(CommitGroupSize(), 0);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(done[i].error, 0u) << targets[i];
      EXPECT_EQ(ReadFile(targets[i]), targets[i]);
    }
    EXPECT_EQ(done[0].kind, REPLACE_EXISTING);
    EXPECT_EQ(done[1].kind, REPLACE_NEW);
    EXPECT_EQ(done[3].target, "taken.bin");
    EXPECT_NE(done[3].error, 0u);
    EXPECT_TRUE(fs::is_directory(taken));
    EXPECT_EQ(NamesIn(sub), (std::vector<std::string>{"new.bin", "old.bin", "other", "taken.bin"}));
    EXPECT_EQ(NamesIn(sub + "/other"), std::vector<std::string>{"far.bin"});
    EXPECT_EQ(ImageFileNotCommitted(taken, done[3].error, done[3].kind), kIncomplete);
    const std::string message = ComposeMessageText(17, "Not written.");
    EXPECT_NE(message.find(taken + ": " + std::strerror(static_cast<int>(done[3].error)) +
                           "; no file was left behind"),
              std::string::npos)
        << message;

    // After the group, a commit is whole at once again.
    EXPECT_EQ(WriteImageBytes(fresh.c_str(), reinterpret_cast<const BYTE*>("again"), 5), kResultOk);
    EXPECT_EQ(ReadFile(fresh), "again");
  }
}
