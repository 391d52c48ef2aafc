// scribeplot-render's images, and the failures of the Save road after the
// text is loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/cli_fixture.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Get16;
using cli_process::Get32;
using cli_process::Outcome;
using json_reader::Value;

// The first two names lack an extension that selects an image format, so the run ends with the
// message alone. The third has a valid .bmp name and fails only when the file is created, so its
// expected text carries a second line with the path and the system's reason.
TEST_F(CliProcess, SaveFailuresExitWithOneAndTheMessageOnOneLine) {
  struct Row {
    std::vector<std::string> args;
    std::string line;
    std::string image;  // must not exist afterwards
  } rows[] = {
      {{text_, "-o", dir_ + "/4.txt"},
       "File System: Scribeplot could not save the file using the specified Name.typ .",
       dir_ + "/4.txt"},
      {{text_, "-o", dir_ + "/noextension"},
       "File System: Scribeplot could not save the file using the specified Name.typ .",
       dir_ + "/noextension"},
      {{text_, "-o", dir_ + "/no/such/folder/5.bmp"},
       "File System: The File System did not allow creation of the file. The disk is most "
       "likely full, or, in the case of a floppy, not inserted properly. Finally, there could "
       "be a hardware problem.\n" +
           dir_ + "/no/such/folder/5.bmp: No such file or directory",
       dir_ + "/no/such/folder/5.bmp"},
  };
  for (const Row& row : rows) {
    Outcome o = Run(row.args);
    EXPECT_EQ(o.status, 1) << row.line;
    // The comparison is exact, so any additional warning on standard error fails the row too. The
    // third row already holds its inner line break; only the final one is added here.
    EXPECT_EQ(o.err, row.line + "\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(std::filesystem::exists(row.image)) << row.image;
  }
}

TEST_F(CliProcess, AFullDiskGivesMessageSeventeen) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A name with an extension for the device that is always full.
  std::string link = dir_ + "/full.bmp";
  // The link's name supplies the .bmp extension that selects the format, while the device behind
  // it opens normally and refuses every write with "No space left on device". The failure thus
  // comes while writing, not at creation.
  std::filesystem::create_symlink("/dev/full", link);
  Outcome o = Run({text_, "-o", link, "--no-settings"});
  EXPECT_EQ(o.status, 1);
  // Written to the device itself: nothing kept, nothing to say of it.
  EXPECT_EQ(o.err,
            "File System: The Disk is Full.  The file was not completely saved, and should be "
            "deleted.\n" + link + ": No space left on device\n");
}

TEST_F(CliProcess, TheImageIsABitmapOfTheComputedSize) {
  for (const char* depth : {"1", "4", "8", "24"}) {
    std::string bmp = dir_ + "/out" + depth + ".bmp";
    std::string dib = dir_ + "/out" + depth + ".DIB";
    // One option list serves both image runs and the --info run, so the sizes compared below come
    // from the same settings.
    std::vector<std::string> common = {"--no-settings", "--dpi", "150", "--depth", depth,
                                       "--lines", "2-4"};
    std::vector<std::string> a = {text_, "-o", bmp}, b = {text_, "-o", dib};
    a.insert(a.end(), common.begin(), common.end());
    b.insert(b.end(), common.begin(), common.end());
    Outcome wrote = Run(a);
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_EQ(wrote.out + wrote.err, "");
    ASSERT_EQ(Run(b).status, 0);
    const Value v = Info(common);

    std::string file = ReadFile(bmp);
    // 54 bytes are the 14-byte file header and the 40-byte info header, which hold every fixed
    // offset read below.
    ASSERT_GE(file.size(), 54u);
    int bits = std::stoi(depth);
    int32_t width = static_cast<int32_t>(Get32(file, 18));
    int32_t height = static_cast<int32_t>(Get32(file, 22));
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(width, v["saved"]["width"].number);
    EXPECT_EQ(height, v["saved"]["height"].number);
    EXPECT_EQ(Get16(file, 28), bits);
    // Rows are padded to a multiple of 4 bytes. A width of 10 at 24 bits needs 240 bits: (240 +
    // 31) / 32 = 8 words, so 32 bytes for 30 bytes of pixels.
    uint32_t row = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    // Up to 8 bits, a colour table of 4 bytes per colour follows the info header: 4 << 1 = 8 bytes
    // at depth 1, 64 at depth 4 and 1024 at depth 8. Depth 24 has none, so its pixels start at
    // byte 54.
    uint32_t header = 40 + (bits < 24 ? 4u << bits : 0u);
    EXPECT_EQ(Get32(file, 10), 14 + header);
    EXPECT_EQ(Get32(file, 2), file.size());
    EXPECT_EQ(file.size(), 14 + header + row * static_cast<uint32_t>(height));
    // A .dib file is the same bytes; the name's extension is matched in any case.
    EXPECT_EQ(ReadFile(dib), file) << depth;
  }
}

TEST_F(CliProcess, PcxFilesFollowTheExtension) {
  std::string pcx = dir_ + "/out.pcx";
  Outcome o = Run({text_, "-o", pcx, "--no-settings", "--depth", "24"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::string file = ReadFile(pcx);
  // A PCX header takes 128 bytes; the reads below stay inside it.
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(static_cast<uint8_t>(file[0]), 0x0A);  // PCX
  EXPECT_EQ(static_cast<uint8_t>(file[1]), 5);     // version 5
  EXPECT_EQ(static_cast<uint8_t>(file[2]), 1);     // run-length encoded
  const Value v = Info({"--no-settings", "--depth", "24"});
  // The header stores the first and last column and row, both inclusive, hence the + 1: columns 0
  // to 99 make a width of 100.
  EXPECT_EQ(Get16(file, 8) - Get16(file, 4) + 1, v["saved"]["width"].number);
  EXPECT_EQ(Get16(file, 10) - Get16(file, 6) + 1, v["saved"]["height"].number);
}

TEST_F(CliProcess, PngFilesFollowTheExtensionAndRecordTheResolution) {
  // PNG stores its integers with the high byte first, unlike BMP and PCX. Each char goes through
  // uint8_t so that a byte of 0x80 or more is not sign-extended into the higher bits.
  auto be32 = [](const std::string& f, size_t at) {
    return (uint32_t{static_cast<uint8_t>(f[at])} << 24) | (uint32_t{static_cast<uint8_t>(f[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(f[at + 2])} << 8) | static_cast<uint8_t>(f[at + 3]);
  };
  // Colour type 3 is a palette image, whose bit depth is the size of an index. Type 2 is true
  // colour with 8 bits for each of three channels, so --depth 24 is expected as bit depth 8.
  struct Row {
    const char* depth;
    int bitDepth, colourType;
  } rows[] = {{"1", 1, 3}, {"4", 4, 3}, {"8", 8, 3}, {"24", 8, 2}};
  for (const Row& r : rows) {
    std::string png = dir_ + "/out" + r.depth + ".PNG";
    std::vector<std::string> common = {"--no-settings", "--depth", r.depth, "--dpi", "200"};
    std::vector<std::string> args = {text_, "-o", png};
    args.insert(args.end(), common.begin(), common.end());
    Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out + o.err, "");
    const Value v = Info(common);
    std::string file = ReadFile(png);
    // 33 bytes are the 8-byte signature and the 25-byte IHDR chunk; 21 are a whole pHYs chunk.
    ASSERT_GE(file.size(), 33u + 21u);
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(file.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(file, 16), v["saved"]["width"].number);
    EXPECT_EQ(be32(file, 20), v["saved"]["height"].number);
    EXPECT_EQ(static_cast<uint8_t>(file[24]), r.bitDepth) << r.depth;
    EXPECT_EQ(static_cast<uint8_t>(file[25]), r.colourType) << r.depth;
    // 200 dots per inch are 7874 pixels per metre, in both directions.
    size_t phys = file.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    // The find gives the position of the chunk's type, so its data starts 4 bytes on: horizontal
    // density, vertical density, then the unit, where 1 means metre. 200 / 0.0254 = 7874.02,
    // stored as 7874.
    EXPECT_EQ(be32(file, phys + 4), 7874u);
    EXPECT_EQ(be32(file, phys + 8), 7874u);
    EXPECT_EQ(static_cast<uint8_t>(file[phys + 12]), 1);
  }
}

TEST_F(CliProcess, ImageMagickReadsTheImages) {
  if (!std::filesystem::exists("/usr/bin/identify")) GTEST_SKIP() << "no /usr/bin/identify";
  const json_reader::Value v = Info({"--no-settings", "--depth", "24", "--dpi", "150"});
  for (const char* name : {"a.bmp", "a.pcx", "a.png"}) {
    std::string path = dir_ + "/" + name;
    Outcome o = Run({text_, "-o", path, "--no-settings", "--depth", "24", "--dpi", "150"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Standard error is merged in so that a complaint from identify spoils the comparison and
    // shows up in the failure text.
    std::string command = "/usr/bin/identify -format '%w %h' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[128] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    // The format string ends without a newline, so a 640 by 480 image must give exactly "640 480".
    // The casts to long keep decimals out of the expected text.
    EXPECT_EQ(std::string(buffer, n),
              std::to_string(static_cast<long>(v["saved"]["width"].number)) + " " +
                  std::to_string(static_cast<long>(v["saved"]["height"].number)))
        << name;
  }
}

TEST_F(CliProcess, NeedsNoDisplay) {
  // A display that is not there and a platform that would need it: a program
  // that opened a window system would fail here.
  std::string image = dir_ + "/nodisplay.bmp";
  // The environment is passed explicitly here to add the display variables, while the settings and
  // home folders still point into the test's own directory.
  Outcome o = cli_process::Run({text_, "-o", image, "--no-settings"}, dir_,
                               {"XDG_CONFIG_HOME=" + config_, "HOME=" + dir_, "DISPLAY=:97",
                                "WAYLAND_DISPLAY=no-such-wayland", "QT_QPA_PLATFORM=xcb"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadFile(image).substr(0, 2), "BM");
}
