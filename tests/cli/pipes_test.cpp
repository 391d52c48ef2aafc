// scribeplot-render as a filter: the text from standard input, a pipe or a
// FIFO; the image to standard output; a reader that goes away; a terminal
// refused; the rating gate of --require; fonts from a file given, with no
// font configuration read.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "output/image_formats.h"
#include "tests/cli/cli_fixture.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Outcome;
using json_reader::Value;

namespace {

// What a run with pipes gave.
struct Piped {
  int status = -1;
  std::string out, err;
};

// How the program's standard input is fed.
struct Input {
  std::string text;     // written, then the pipe is closed
  bool endless = false; // the text written again and again until the reader stops
};

void WriteAllTo(int fd, const Input& input) {
  do {
    size_t at = 0;
    while (at < input.text.size()) {
      ssize_t n = ::write(fd, input.text.data() + at, input.text.size() - at);
      if (n <= 0) return;  // EPIPE: the program stopped reading
      at += static_cast<size_t>(n);
    }
  } while (input.endless);
}

// Runs the program with `args`, standard input from a pipe fed with
// `input`, standard output into `outFd` when it is given (a pseudo-terminal,
// a pipe whose reader is gone) or else into a pipe read back, standard
// error read back from a file, and `fd3` (when given) as descriptor 3.
Piped RunPiped(const std::vector<std::string>& args, const std::string& dir, const Input& input,
               const std::vector<std::string>& env, int outFd = -1, int fd3 = -1) {
  ::signal(SIGPIPE, SIG_IGN);  // the feeder sees EPIPE when the program stops reading
  int in[2], out[2] = {-1, -1};
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  if (outFd < 0) {
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  }
  const std::string errPath = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outFd >= 0 ? outFd : out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  std::string binary = cli_process::Binary();
  std::vector<std::string> copies(args);
  std::vector<char*> argv{binary.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  for (const std::string& extra : env) environment.push_back(extra);  // later entries win
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Piped piped;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (out[1] >= 0) ::close(out[1]);
  std::thread feeder([&] {
    WriteAllTo(in[1], input);
    ::close(in[1]);
  });
  if (out[0] >= 0) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) piped.out.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
  }
  if (spawned == 0) {
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) piped.status = WEXITSTATUS(wstatus);
  }
  feeder.join();
  piped.err = ReadFile(errPath);
  return piped;
}

class CliPipes : public CliProcess {
 protected:
  std::vector<std::string> Env() const { return {"XDG_CONFIG_HOME=" + config_, "HOME=" + dir_}; }
  Piped Piped_(const std::vector<std::string>& args, const Input& input = {}, int outFd = -1, int fd3 = -1) {
    return RunPiped(args, dir_, input, Env(), outFd, fd3);
  }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Every format: the text from standard input, from /dev/stdin and from a
// FIFO named by path, and the image to standard output, give the bytes the
// file road gives (text file in, -o f.EXT out).
TEST_F(CliPipes, StandardStreamsGiveTheBytesOfTheFileRoad) {
  const std::string fifo = dir_ + "/text.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const ImageFormat& format : ImageFormats()) {
    const std::string ext = format.extensions[0];
    const std::string file = dir_ + "/road." + ext;
    Outcome road = Run({"--no-settings", "--dpi", "150", text_, "-o", file});
    ASSERT_EQ(road.status, 0) << ext << road.err;
    const std::string expected = ReadFile(file);
    ASSERT_GT(expected.size(), 40u) << ext;

    struct Row {
      const char* what;
      std::vector<std::string> args;
      bool fromStdin;
      std::string written;  // the image file; empty: standard output
    };
    const std::string named = dir_ + "/named";  // no extension: --format gives the type
    const Row rows[] = {
        {"stdin to stdout", {"-", "-o", "-", "--format", ext}, true, ""},
        {"/dev/stdin to stdout", {"/dev/stdin", "-o", "-", "--format", ext}, true, ""},
        {"file to stdout", {text_, "-o", "-", "--format", ext}, false, ""},
        {"stdin to a file", {"-", "-o", dir_ + "/in." + ext}, true, dir_ + "/in." + ext},
        {"file to a name without extension", {text_, "-o", named, "--format", ext}, false, named},
    };
    for (const Row& row : rows) {
      std::vector<std::string> args = {"--no-settings", "--dpi", "150"};
      args.insert(args.end(), row.args.begin(), row.args.end());
      Piped p = Piped_(args, Input{row.fromStdin ? cli_process::kSixLines : ""});
      EXPECT_EQ(p.status, 0) << ext << " " << row.what << p.err;
      EXPECT_EQ(p.err, "") << ext << " " << row.what;
      const std::string got = row.written.empty() ? p.out : ReadFile(row.written);
      EXPECT_EQ(got, expected) << ext << " " << row.what;
      if (!row.written.empty()) {
        EXPECT_EQ(p.out, "") << ext << " " << row.what;
      }
    }

    // A FIFO named by path, read to its end.
    std::thread writer([&] {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      WriteAllTo(fd, Input{cli_process::kSixLines});
      ::close(fd);
    });
    Piped p = Piped_({"--no-settings", "--dpi", "150", fifo, "-o", "-", "--format", ext});
    writer.join();
    EXPECT_EQ(p.status, 0) << ext << p.err;
    EXPECT_EQ(p.out, expected) << ext << " from a FIFO";
  }
}

// The names of the program's own descriptors are "-o -" on that descriptor:
// /dev/stdout into a pipe, /dev/fd/3 and /proc/self/fd/3 with 3 a pipe,
// /dev/stderr into a file, each with the bytes "-o -" writes, typed PNG
// without --format as "-o -" is; a link of ours to /dev/stdout likewise.
TEST_F(CliPipes, DescriptorNamesAreWrittenAsStandardOutputIs) {
  const std::string mine = dir_ + "/mine";
  ASSERT_EQ(::symlink("/dev/stdout", mine.c_str()), 0);
  for (const char* ext : {"png", "bmp"}) {
    SCOPED_TRACE(ext);
    Piped stream = Piped_({"--no-settings", "--dpi", "150", text_, "-o", "-", "--format", ext});
    ASSERT_EQ(stream.status, 0) << stream.err;
    ASSERT_GT(stream.out.size(), 40u);

    struct Row {
      const char* name;
      bool fd3;           // descriptor 3 a pipe, read back
      bool toStderr;      // the image in standard error's file
      bool formatGiven;   // --format ext; else the default must be PNG
    } rows[] = {
        {"/dev/stdout", false, false, true},
        {"/dev/fd/3", true, false, true},
        {"/proc/self/fd/3", true, false, true},
        {"/dev/stderr", false, true, true},
        {mine.c_str(), false, false, true},
        {"/dev/stdout", false, false, false},
    };
    for (const Row& row : rows) {
      if (!row.formatGiven && std::string(ext) != "png") continue;
      SCOPED_TRACE(row.name);
      std::vector<std::string> args = {"--no-settings", "--dpi", "150", text_, "-o", row.name};
      if (row.formatGiven) args.insert(args.end(), {"--format", ext});
      int three[2] = {-1, -1};
      if (row.fd3) {
        ASSERT_EQ(::pipe2(three, O_CLOEXEC), 0);
      }
      std::string fromThree;
      std::thread reader;
      if (row.fd3) reader = std::thread([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(three[0], buffer, sizeof buffer)) > 0;) fromThree.append(buffer, static_cast<size_t>(n));
      });
      Piped p = Piped_(args, {}, -1, three[1]);
      if (row.fd3) {
        ::close(three[1]);
        reader.join();
        ::close(three[0]);
      }
      EXPECT_EQ(p.status, 0) << p.err;
      const std::string& got = row.fd3 ? fromThree : row.toStderr ? p.err : p.out;
      EXPECT_EQ(got, stream.out);
      if (row.fd3 || row.toStderr) {
        EXPECT_EQ(p.out, "");
      }
      if (!row.toStderr) {
        EXPECT_EQ(p.err, "");
      }
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(mine)) << "our link to /dev/stdout stays";
  EXPECT_EQ(std::filesystem::read_symlink(mine), "/dev/stdout");
}

// 3 a regular file (a shell's "3>>file"): the image is written through the
// descriptor at its place, after what the file held, and the file stays the
// one the descriptor has open (no file is put in its place).
TEST_F(CliPipes, ADescriptorOfARegularFileIsWrittenInPlace) {
  Piped stream = Piped_({"--no-settings", text_, "-o", "-", "--format", "bmp"});
  ASSERT_EQ(stream.status, 0) << stream.err;
  const std::string file = dir_ + "/held.bmp";
  WriteFile(file, "header\n");
  struct stat before{};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const int three = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(three, 0);
  Piped p = Piped_({"--no-settings", text_, "-o", "/dev/fd/3", "--format", "bmp"}, {}, -1, three);
  ::close(three);
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(ReadFile(file), "header\n" + stream.out);
  struct stat after{};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written through";
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string().rfind(".held.bmp.", 0), 0u) << "a temporary file was left";
}

// A descriptor name follows the one-stream rule of "-o -": several text
// files, or pages of a type of one page a file, are usage errors that write
// nothing; a .tif holds the pages as "-o -" gives it; a terminal, a
// descriptor that is not open and one open only for reading are refused.
TEST_F(CliPipes, ADescriptorNameIsOneStream) {
  const std::string other = WriteFile(dir_ + "/other.txt", "one\ntwo\n");
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* says;
  } rows[] = {
      {{text_, other, "-o", "/dev/stdout"}, 2, "several text files cannot all be written to /dev/stdout"},
      {{text_, other, "-o", "-"}, 2, "several text files cannot all be written to standard output"},
      {{text_, "--page-height", "20px", "-o", "/dev/stdout"}, 2, "/dev/stdout takes one page, and the image has"},
      {{text_, "--page-height", "20px", "-o", "-"}, 2, "standard output takes one page, and the image has"},
      {{text_, "-o", "/dev/fd/0", "--format", "bmp"}, 1, "/dev/fd/0: Bad file descriptor"},
      {{text_, "-o", "/dev/fd/9"}, 1, "/dev/fd/9: Bad file descriptor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says);
    std::vector<std::string> args = {"--no-settings"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    Piped p = Piped_(args);
    EXPECT_EQ(p.status, row.status);
    EXPECT_TRUE(Contains(p.err, row.says)) << p.err;
    EXPECT_EQ(p.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/-1.png"));

  Piped tif = Piped_({"--no-settings", text_, "--page-height", "20px", "-o", "-", "--format", "tif"});
  ASSERT_EQ(tif.status, 0) << tif.err;
  Piped named = Piped_({"--no-settings", text_, "--page-height", "20px", "-o", "/dev/stdout", "--format", "tif"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, tif.out);
  ASSERT_GT(tif.out.size(), 8u);

  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  for (const std::string& name : {std::string("/dev/stdout"), std::string("/dev/fd/3")}) {
    Piped p = Piped_({"--no-settings", text_, "-o", name}, {}, slave, slave);
    EXPECT_EQ(p.status, 2) << name;
    EXPECT_TRUE(Contains(p.err, name + " is a terminal")) << p.err;
  }
  pollfd ready{master, POLLIN, 0};
  EXPECT_EQ(::poll(&ready, 1, 100), 0) << "nothing reached the terminal";
  ::close(slave);
  ::close(master);
}

// A text from a pipe is held to the file's limit: an endless one is refused
// with the file's message as soon as it reaches 65500 bytes, and one just
// below is read.
TEST_F(CliPipes, AStreamThatReachesTheSizeLimitIsRefused) {
  Piped endless = Piped_({"--no-settings", "-", "--info"}, Input{"y\n", true});
  EXPECT_EQ(endless.status, 1);
  EXPECT_TRUE(Contains(endless.err, "Size of Source text must not exceed 64k.")) << endless.err;
  EXPECT_TRUE(Contains(endless.err, "standard input: at least 65500 bytes")) << endless.err;
  EXPECT_EQ(endless.out, "");

  Piped exact = Piped_({"--no-settings", "-", "--info"}, Input{std::string(65500, 'a')});
  EXPECT_EQ(exact.status, 1) << exact.err;
  Piped below = Piped_({"--no-settings", "-", "--info"}, Input{std::string(65499, 'a')});
  EXPECT_EQ(below.status, 0) << below.err;
  EXPECT_EQ(json_reader::Parse(below.out)["source"]["chars"].number, 65499) << below.out;
}

// A reader that is gone before the image is written: exit 1, "Broken pipe",
// and never the full disk's message.
TEST_F(CliPipes, AClosedReaderIsABrokenPipe) {
  for (const ImageFormat& format : ImageFormats()) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ::close(out[0]);
    Piped p = Piped_({"--no-settings", text_, "-o", "-", "--format", format.extensions[0]}, {}, out[1]);
    ::close(out[1]);
    EXPECT_EQ(p.status, 1) << format.extensions[0] << p.err;
    EXPECT_EQ(p.err, "scribeplot-render: standard output: Broken pipe\n") << format.extensions[0];
    EXPECT_FALSE(Contains(p.err, "Disk is Full"));
  }
}

// An image is never sent to a terminal.
TEST_F(CliPipes, ATerminalAsStandardOutputIsAUsageError) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Piped p = Piped_({"--no-settings", text_, "-o", "-"}, {}, slave);
  EXPECT_EQ(p.status, 2);
  EXPECT_TRUE(Contains(p.err, "standard output is a terminal")) << p.err;
  // Nothing reached the terminal (its slave side still open here, so that
  // the master tells no hang-up).
  pollfd ready{master, POLLIN, 0};
  EXPECT_EQ(::poll(&ready, 1, 100), 0);
  ::close(slave);
  ::close(master);
}

TEST_F(CliPipes, TheFormatMustAgreeWithTheName) {
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  const Row rows[] = {
      {{text_, "-o", dir_ + "/a.png", "--format", "bmp"}, "--format does not agree"},
      {{text_, "-o", "-", "--format", "gif"}, "invalid value for --format"},
      {{text_, "--info", "--font-index", "1"}, "--font-index needs --font-file"},
      {{text_, "--info", "--require", "size=blue"}, "invalid value for --require"},
      {{text_, "--info", "--require", "size=green,size=red"}, "invalid value for --require"},
      {{text_, "--info", "--require", "colour=green"}, "invalid value for --require"},
  };
  for (const Row& row : rows) {
    Outcome o = Run(row.args);
    EXPECT_EQ(o.status, 2) << row.says;
    EXPECT_TRUE(Contains(o.err, row.says)) << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.png"));
  // -V is --version.
  EXPECT_EQ(Run({"-V"}).out, Run({"--version"}).out);
}

// The rating gate: at 300 dpi the default font draws text of the wrong size
// (size yellow, quality green): a run that requires a green size writes
// nothing and exits 3 with the indicator's explanation; one that requires
// what the rating has writes the image a run without the gate writes.
TEST_F(CliPipes, RequireStopsARunBelowTheRating) {
  Value info = Info({"--no-settings", "--dpi", "300"});
  ASSERT_EQ(info["rating"]["size"].text, "yellow");
  ASSERT_EQ(info["rating"]["quality"].text, "green");
  const std::string image = dir_ + "/gated.png";

  Outcome stopped = Run({"--no-settings", "--dpi", "300", text_, "-o", image, "--require", "size=green"});
  EXPECT_EQ(stopped.status, 3);
  EXPECT_FALSE(std::filesystem::exists(image));
  EXPECT_TRUE(Contains(stopped.err, "the size rating is yellow, below the green required")) << stopped.err;
  EXPECT_TRUE(Contains(stopped.err, "Scribeplot: At Save Resolution, the font draws text of substantially"))
      << stopped.err;
  EXPECT_FALSE(Contains(stopped.err, "quality rating"));

  Outcome dark = Run({"--no-settings", "--dpi", "300", text_, "-o", image, "--require", "size=dark-green"});
  EXPECT_EQ(dark.status, 3);
  EXPECT_FALSE(std::filesystem::exists(image));

  Outcome passed = Run({"--no-settings", "--dpi", "300", text_, "-o", image, "--require",
                        "quality=green,size=yellow"});
  EXPECT_EQ(passed.status, 0) << passed.err;
  EXPECT_EQ(passed.err, "");
  const std::string plain = dir_ + "/plain.png";
  ASSERT_EQ(Run({"--no-settings", "--dpi", "300", text_, "-o", plain}).status, 0);
  EXPECT_EQ(ReadFile(image), ReadFile(plain));

  // At the screen's resolution both are green: the strictest gate passes.
  Outcome green = Run({"--no-settings", "--dpi", "96", text_, "-o", image, "--require",
                       "size=green,quality=green"});
  EXPECT_EQ(green.status, 0) << green.err;

  // --info still prints the figures, and the status tells the gate.
  Outcome figures = Run({"--no-settings", "--dpi", "300", text_, "--info", "--require", "size=green"});
  EXPECT_EQ(figures.status, 3);
  EXPECT_EQ(json_reader::Parse(figures.out)["rating"]["size"].text, "yellow");
}

// --font-file: the font system's configuration is never read (fontconfig
// tells each configuration file it loads under FC_DEBUG=1024), and the file
// fontconfig would have matched gives the same image.
TEST_F(CliPipes, AFontFileIsUsedWithoutTheFontConfiguration) {
  const std::vector<std::string> debug = {"FC_DEBUG=1024"};
  Piped matched = RunPiped({"--no-settings", text_, "--info"}, dir_, {}, debug);
  ASSERT_EQ(matched.status, 0);
  const size_t json = matched.out.find('{');
  ASSERT_NE(json, std::string::npos);
  EXPECT_TRUE(Contains(matched.out.substr(0, json), "config file")) << "fontconfig tells no loads";
  const std::string file = json_reader::Parse(matched.out.substr(json))["font"]["matched"]["file"].text;
  ASSERT_FALSE(file.empty());

  const std::string byMatch = dir_ + "/match.bmp", byFile = dir_ + "/file.bmp";
  ASSERT_EQ(Run({"--no-settings", text_, "-o", byMatch}).status, 0);
  Piped given = RunPiped({"--no-settings", "--font-file", file, text_, "-o", byFile}, dir_, {}, debug);
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out, "") << "fontconfig was set up: " << given.out;
  EXPECT_EQ(given.err, "");
  EXPECT_EQ(ReadFile(byFile), ReadFile(byMatch));

  Piped info = RunPiped({"--no-settings", "--font-file", file, text_, "--info"}, dir_, {}, debug);
  EXPECT_EQ(json_reader::Parse(info.out)["font"]["matched"]["file"].text, file);

  const std::string notFont = WriteFile(dir_ + "/not-a-font.ttf", "no font here");
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--font-file", notFont}, {"--font-file", dir_ + "/none.ttf"},
        {"--font-file", file, "--font-index", "7"}}) {
    std::vector<std::string> args = {"--no-settings", text_, "-o", dir_ + "/bad.bmp"};
    args.insert(args.end(), bad.begin(), bad.end());
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 2) << bad[1];
    EXPECT_TRUE(Contains(o.err, "cannot be used")) << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/bad.bmp"));
}
