// scribeplot-render on texts as Linux writes them: the same loader as the
// desktop program, so line ends and encodings give the same figures and
// the same image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <filesystem>

#include "tests/cli/cli_fixture.h"
#include "tests/output/image_readers.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Outcome;
using json_reader::Value;

namespace {

// One text in three spellings: Windows-1252 with CR LF, UTF-8 with a
// byte-order mark and LF, UTF-8 with CR alone.
const char kCp1252[] = "Caf\xE9 \x80 12,50 \x93quoted\x94 \x85\r\nna\xEFve \xA9 20\xB0 \x96 \xBD\tend\r\n\r\nlast";
const char kUtf8Lf[] =
    "\xEF\xBB\xBF" "Caf\xC3\xA9 \xE2\x82\xAC 12,50 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xA6\n"
    "na\xC3\xAFve \xC2\xA9 20\xC2\xB0 \xE2\x80\x93 \xC2\xBD\tend\n\nlast\n";
const char kUtf8Cr[] =
    "Caf\xC3\xA9 \xE2\x82\xAC 12,50 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xA6\r"
    "na\xC3\xAFve \xC2\xA9 20\xC2\xB0 \xE2\x80\x93 \xC2\xBD\tend\r\rlast";

}  // namespace

TEST_F(CliProcess, OneTextInAnySpellingGivesTheSameFiguresAndImage) {
  const std::string spellings[] = {WriteFile(dir_ + "/cp1252.txt", kCp1252),
                                   WriteFile(dir_ + "/utf8-lf.txt", kUtf8Lf),
                                   WriteFile(dir_ + "/utf8-cr.txt", kUtf8Cr)};
  const std::vector<std::string> common = {"--no-settings", "--font", "DejaVu Sans Mono", "--font-size", "11",
                                           "--dpi", "150"};
  // The figures, in characters: 4 lines, the longest 26 characters (tab
  // expanded), 53 characters in all.
  std::string firstInfo;
  for (const std::string& text : spellings) {
    std::vector<std::string> args = {text, "--info"};
    args.insert(args.end(), common.begin(), common.end());
    Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << text << o.err;
    Value v = json_reader::Parse(o.out);
    EXPECT_EQ(v["source"]["rows"].number, 4) << text;
    EXPECT_EQ(v["source"]["cols"].number, 26) << text;
    EXPECT_EQ(v["source"]["chars"].number, 53) << text;
    if (firstInfo.empty()) firstInfo = o.out;
    EXPECT_EQ(o.out, firstInfo) << text;
  }
  for (const char* depth : {"1", "24"}) {
    for (const char* extension : {".bmp", ".pcx"}) {
      std::string first;
      for (size_t k = 0; k < 3; ++k) {
        std::string image = dir_ + "/out" + std::to_string(k) + "-" + depth + extension;
        std::vector<std::string> args = {spellings[k], "-o", image, "--depth", depth};
        args.insert(args.end(), common.begin(), common.end());
        Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        std::string bytes = ReadFile(image);
        ASSERT_GT(bytes.size(), 128u);
        if (k == 0) first = bytes;
        EXPECT_TRUE(bytes == first) << spellings[k] << " " << depth << extension;
      }
    }
  }
  // A real reader agrees on the size the figures give.
  Value figures = json_reader::Parse(firstInfo);
  const std::string expected = figures["saved"]["width"].numberText + " " + figures["saved"]["height"].numberText;
  if (std::filesystem::exists("/usr/bin/identify")) {
    int status = 0;
    std::string size = readers::Run("/usr/bin/identify -format '%w %h' '" + dir_ + "/out1-24.bmp'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(size, expected);
  }
}

// Characters beyond Windows-1252 reach the image with their own glyphs: a
// line of box-drawing characters is a line of ink across the text, and
// Greek letters are not the default glyph.
TEST_F(CliProcess, GreekAndBoxDrawingAreDrawnWithTheirOwnGlyphs) {
  std::string box = WriteFile(dir_ + "/box.txt", "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n");
  std::string greek = WriteFile(dir_ + "/greek.txt", "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\n");
  std::string controls = WriteFile(dir_ + "/controls.txt", "\x01\x02\x03\x04\x05\n");
  const std::vector<std::string> common = {"--no-settings", "--font", "DejaVu Sans Mono", "--font-size", "20",
                                           "--depth", "1", "--page-sizing", "off"};
  auto render = [&](const std::string& text, const std::string& name) {
    std::string image = dir_ + "/" + name + ".bmp";
    std::vector<std::string> args = {text, "-o", image};
    args.insert(args.end(), common.begin(), common.end());
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    readers::Image decoded;
    std::string why;
    EXPECT_TRUE(readers::DecodeBmp(ReadFile(image), &decoded, &why)) << why;
    return decoded;
  };
  readers::Image lines = render(box, "box");
  readers::Image letters = render(greek, "greek");
  readers::Image defaults = render(controls, "controls");
  ASSERT_GT(lines.width, 20);
  ASSERT_EQ(lines.width, defaults.width);  // five cells each: a fixed-pitch face
  // Some row of the box-drawing image is black from the left edge to the right.
  bool fullRow = false;
  for (int y = 0; y < lines.height && !fullRow; ++y) {
    bool all = true;
    for (int x = 0; x < lines.width && all; ++x) all = lines.At(x, y) == 0x000000;
    fullRow = all;
  }
  EXPECT_TRUE(fullRow);
  EXPECT_TRUE(letters.pixels != defaults.pixels);
  EXPECT_TRUE(lines.pixels != defaults.pixels);
}

// The desktop program refuses a FIFO or a device as its text (tests/text);
// scribeplot-render reads one to its end, within the text's limit: a FIFO
// gives the figures of the same text in a file, and an endless device is
// refused at once at 65500 bytes.
TEST_F(CliProcess, AFifoIsReadToItsEndAndAnEndlessDeviceStopsAtTheLimit) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string text = cli_process::kSixLines;
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  });
  Outcome o = Run({fifo, "--info"});
  writer.join();
  EXPECT_EQ(o.status, 0) << o.err;
  Outcome file = Run({text_, "--info"});
  EXPECT_EQ(json_reader::Parse(o.out)["source"]["chars"].number,
            json_reader::Parse(file.out)["source"]["chars"].number);
  EXPECT_EQ(json_reader::Parse(o.out)["source"]["rows"].number, 6);

  auto start = std::chrono::steady_clock::now();
  Outcome device = Run({"/dev/zero", "--info"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(device.status, 1);
  EXPECT_EQ(device.err, "Problem: Size of Source text must not exceed 64k.\n"
                        "/dev/zero: at least 65500 bytes\n");
}
