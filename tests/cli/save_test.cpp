// An image written by scribeplot-render is byte for byte the file that the
// desktop program's Save writes for the same text, selection, font and
// settings; and a failure of Save is the same message in both.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/desktop_run.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Outcome;
using desktop_run::Desktop;
using desktop_run::Setup;

namespace {

std::string Whole(double value) { return std::to_string(static_cast<long>(value)); }

struct Case {
  const char* name;
  Setup setup;
  std::vector<std::string> options;  // for scribeplot-render besides --settings
  std::vector<const char*> extensions;
};

std::vector<Case> Cases() {
  return {
      {"first run, every line", {"", {}, "", 0, {}}, {}, {"bmp", "dib", "pcx"}},
      {"page sizing off at 300 dpi, 4 bits, colours",
       {"[PageSizeDlg]\nSizeIgnore=TRUE\n[SaveResDlg]\nxSaveRes=300\nySaveRes=300\n"
        "[ColorDlg]\nBitsPerPixel=4\nTxtColor=200, 10, 10\nBkgColor=240, 240, 200\n",
        {2, 3, 4}, "", 0, {}},
       {"--lines", "2-4"},
       {"bmp", "pcx"}},
      {"stretched onto a page, 24 bits, a font of the dialog",
       {"[PageSizeDlg]\nSizeEnlarge=ScaleUp\nSizeReduce=ScaleDown\nCompromizeQuality=TRUE\n"
        "MaxFontExtentError=0.01\nPagewidth=6\nLeftmargin=0.5\nRightmargin=0.75\n"
        "[SaveResDlg]\nxSaveRes=200\nySaveRes=150\n"
        "[ColorDlg]\nBitsPerPixel=24\nTxtColor=0, 0, 128\nBkgColor=255, 255, 0\n",
        {1, 2, 5, 6}, "DejaVu Sans Mono", 11, {}},
       {"--lines", "1-2,5-6", "--font", "DejaVu Sans Mono", "--font-size", "11"},
       {"bmp", "pcx"}},
      {"cut at the right margin, 8 bits",
       {"[PageSizeDlg]\nPagewidth=1.5\nLeftmargin=0.25\nRightmargin=0.25\n"
        "[SaveResDlg]\nxSaveRes=240\nySaveRes=120\n[ColorDlg]\nBitsPerPixel=8\n",
        {}, "DejaVu Sans Mono", 14, {}},
       {"--font", "DejaVu Sans Mono", "--font-size", "14"},
       {"dib", "pcx"}},
  };
}

}  // namespace

TEST_F(CliProcess, TheImageIsTheFileSaveWrites) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string ini = WriteFile(dir_ + "/case.ini", c.setup.settings);
    for (const char* extension : c.extensions) {
      std::string ours = dir_ + "/render." + extension;
      std::vector<std::string> args = {text_, "-o", ours, "--settings", ini};
      args.insert(args.end(), c.options.begin(), c.options.end());
      Outcome o = Run(args);
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out + o.err, "");

      std::string saved = dir_ + "/saved." + extension;
      {
        Desktop desktop(c.setup, dir_, text_);
        ASSERT_NE(desktop.main(), 0);
        desktop.Save(saved);
        ASSERT_TRUE(desktop.Boxes().empty()) << desktop.Boxes()[0].text;
      }
      std::string a = ReadFile(ours), b = ReadFile(saved);
      ASSERT_GT(b.size(), 128u) << extension;
      EXPECT_TRUE(a == b) << extension << ": " << a.size() << " bytes against " << b.size();
    }
  }
}

TEST_F(CliProcess, AnImageTooLargeIsMessageFourAsInSave) {
  // 65535 dpi makes the six lines far higher than 32767 pixels.
  std::string ini = WriteFile(dir_ + "/huge.ini", "[SaveResDlg]\nxSaveRes=65535\nySaveRes=65535\n");
  Outcome o = Run({text_, "-o", dir_ + "/huge.bmp", "--settings", ini});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "Memory Shortage: Could not allocate enough bitmap memory to work with the Selected "
            "Text. Try lowering the Save Resolution or number of Colors. Then try quitting all "
            "other applications.  If the problem still persists, then you have insufficient "
            "memory to convert the selected amount of text.\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/huge.bmp"));

  Desktop desktop({"[SaveResDlg]\nxSaveRes=65535\nySaveRes=65535\n", {}, "", 0, {}}, dir_, text_);
  desktop.Save(dir_ + "/huge-saved.bmp");
  ASSERT_EQ(desktop.Boxes().size(), 1u);
  EXPECT_EQ(desktop.Boxes()[0].caption, "Memory Shortage");
  EXPECT_EQ(desktop.Boxes()[0].text.substr(0, 52), "Could not allocate enough bitmap memory to work with");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/huge-saved.bmp"));
}

TEST_F(CliProcess, ImageMagickReadsTheImages) {
  if (!std::filesystem::exists("/usr/bin/identify")) GTEST_SKIP() << "no /usr/bin/identify";
  for (const char* name : {"a.bmp", "a.pcx"}) {
    std::string path = dir_ + "/" + name;
    Outcome o = Run({text_, "-o", path, "--no-settings", "--depth", "24", "--dpi", "150"});
    ASSERT_EQ(o.status, 0) << o.err;
    const json_reader::Value v = Info({"--no-settings", "--depth", "24", "--dpi", "150"});
    std::string command = "/usr/bin/identify -format '%w %h' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[128] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(buffer, n), Whole(v["saved"]["width"].number) + " " +
                                          Whole(v["saved"]["height"].number))
        << name;
  }
}
