// The failures caused by a file, a folder or a device, as a table both
// programs are tested with: each case makes its situation in a fresh
// folder, names the image or text path it concerns, and gives the message
// and the reason line the program must add to the catalogue's text
// ("PATH: REASON"). The desktop program's test reads them from its recorded
// message boxes, scribeplot-render's from its standard error.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/other_user.h"
#include "tests/support/test_support.h"

namespace failure_cases {

enum class Action { Save, Open };

// What a case made: the path the program is handed, or why the case cannot
// run here; and what must live while the program works on it.
struct Made {
  std::string path;
  std::string skip;
  std::shared_ptr<void> keep{};
};

// A FIFO's reader that takes the first few bytes written and closes the
// FIFO: the writer's next write finds no reader (EPIPE). Open from the
// start, so that a writer that never waits finds it there.
class QuitsEarly {
 public:
  explicit QuitsEarly(const std::string& fifo)
      : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), reader_([this] { Read(); }) {}
  ~QuitsEarly() { reader_.join(); }

 private:
  void Read() {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    char few[16];
    // A minute at most for the writer to come.
    if (::poll(&p, 1, 60000) > 0 && (p.revents & POLLIN)) (void)!::read(fd_, few, sizeof few);
    ::close(fd_);
  }
  int fd_;
  std::thread reader_;
};

struct Case {
  const char* name;
  Action action;
  std::function<Made(const std::string& dir)> make;
  int message;        // the catalogue message
  const char* title;  // its title
  const char* reason; // what follows "PATH: "
  bool desktopOnly = false;  // scribeplot-render would wait (a FIFO's reader or writer)
  // What the path must hold afterwards: nullptr, not looked at; "", no file
  // at all; else these bytes.
  const char* leftBehind = nullptr;
};

// An old image the failed save must leave as it was.
constexpr const char* kEarlierImage = "an image saved earlier";

// A 64 KB file system at dir/small (root only): too small for the images of
// the cases. Unmounted by Unmount.
inline std::string SmallDisk(const std::string& dir, std::string* skip) {
  const std::string where = dir + "/small";
  std::filesystem::create_directories(where);
  if (::geteuid() != 0) {
    *skip = "needs root to mount a small tmpfs";
    return where;
  }
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") != 0) *skip = "tmpfs cannot be mounted here";
  return where;
}

inline void Unmount(const std::string& dir) {
  const std::string where = dir + "/small";
  if (::geteuid() == 0) ::umount2(where.c_str(), MNT_DETACH);
}

inline std::vector<Case> Cases() {
  return {
      {"missing folder", Action::Save,
       [](const std::string& dir) { return Made{dir + "/no/such/folder/y.bmp", ""}; }, 16,
       "File System", "No such file or directory"},
      {"permission", Action::Save,
       [](const std::string& dir) {
         // Root may write any folder but /sys; anyone else is refused a
         // folder without write permission.
         if (::geteuid() == 0) return Made{"/sys/scribeplot-reasons.bmp", ""};
         const std::string locked = dir + "/locked";
         std::filesystem::create_directory(locked);
         ::chmod(locked.c_str(), 0555);
         return Made{locked + "/y.bmp", ""};
       },
       16, "File System", "Permission denied"},
      {"/proc", Action::Save, [](const std::string&) { return Made{"/proc/scribeplot-reasons.bmp", ""}; },
       16, "File System", "No such file or directory"},
      {"link loop", Action::Save,
       [](const std::string& dir) {
         const std::string link = dir + "/loop.bmp";
         std::filesystem::create_symlink("loop.bmp", link);
         return Made{link, ""};
       },
       16, "File System", "Too many levels of symbolic links"},
      {"another user's link in a sticky folder", Action::Save,
       [](const std::string& dir) {
         Made made;
         made.skip = testing_support::WhyNoOtherUser();
         if (!made.skip.empty()) return made;
         const std::string shared = dir + "/shared";
         testing_support::MakeStickyFolder(shared);
         testing_support::WriteFile(dir + "/target.bmp", kEarlierImage);
         made.path = shared + "/theirs.bmp";
         std::filesystem::create_symlink(dir + "/target.bmp", made.path);
         ::lchown(made.path.c_str(), testing_support::kOtherUser, testing_support::kOtherGroup);
         return made;
       },
       16, "File System", "Permission denied"},
      {"FIFO without a reader", Action::Save,
       [](const std::string& dir) {
         const std::string fifo = dir + "/pipe.bmp";
         ::mkfifo(fifo.c_str(), 0600);
         return Made{fifo, ""};
       },
       16, "File System", "No such device or address", true},
      {"FIFO whose reader quits after a few bytes", Action::Save,
       [](const std::string& dir) {
         const std::string fifo = dir + "/pipe.bmp";
         ::mkfifo(fifo.c_str(), 0600);
         return Made{fifo, "", std::make_shared<QuitsEarly>(fifo)};
       },
       78, "File System", "Broken pipe", true},
      {"full disk, an earlier file kept", Action::Save,
       [](const std::string& dir) {
         Made made;
         made.path = SmallDisk(dir, &made.skip) + "/kept.bmp";
         if (made.skip.empty()) testing_support::WriteFile(made.path, kEarlierImage);
         return made;
       },
       17, "File System", "No space left on device; the earlier file is unchanged", false,
       kEarlierImage},
      {"full disk, a new name", Action::Save,
       [](const std::string& dir) {
         Made made;
         made.path = SmallDisk(dir, &made.skip) + "/new.bmp";
         return made;
       },
       17, "File System", "No space left on device; no file was left behind", false, ""},
      {"a folder as text", Action::Open,
       [](const std::string& dir) {
         std::filesystem::create_directory(dir + "/folder.txt");
         return Made{dir + "/folder.txt", ""};
       },
       19, "File System", "Is a directory"},
      {"a missing text", Action::Open, [](const std::string& dir) { return Made{dir + "/missing.txt", ""}; },
       19, "File System", "No such file or directory"},
      {"a FIFO as text", Action::Open,
       [](const std::string& dir) {
         const std::string fifo = dir + "/pipe.txt";
         ::mkfifo(fifo.c_str(), 0600);
         return Made{fifo, ""};
       },
       19, "File System", "Not a regular file (a FIFO)", true},  // scribeplot-render reads it
      {"a text too large", Action::Open,
       [](const std::string& dir) {
         return Made{testing_support::WriteFile(dir + "/big.txt", std::string(70000, 'a')), ""};
       },
       20, "Problem", "70000 bytes"},
  };
}

}  // namespace failure_cases
