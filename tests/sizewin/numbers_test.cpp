// The number rules of the sizing dialogs and windows: the leading number of
// an edit, the display resolution, and the texts SetDlgItemFloat shows.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layout/set_dlg_item_float.h"
#include "layout/size_windows.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"

TEST(SizingNumbers, TheLeadingDecimalNumberOfAText) {
  struct Row {
    const char* text;
    float value;
  } rows[] = {
      {"12.5", 12.5f},     {"  8.25 in", 8.25f}, {"\t-0.5", -0.5f},   {"+3", 3.0f},
      {".75", 0.75f},      {"5.", 5.0f},         {"1e1", 10.0f},      {"2.5E-1x", 0.25f},
      {"3e", 3.0f},        {"3e+", 3.0f},        {"4e-x", 4.0f},      {"abc", 0.0f},
      {"", 0.0f},          {".", 0.0f},          {"-", 0.0f},         {"+-2", 0.0f},
      {"inf", 0.0f},       {"nan", 0.0f},        {"0x10", 0.0f},      {"1,5", 1.0f},
      {"1e-999", 0.0f},    {"-1e-999", -0.0f},   {"00012", 12.0f},    {"0.000e5", 0.0f},
  };
  for (const Row& r : rows) EXPECT_EQ(ReadLeadingNumber(r.text), r.value) << r.text;
  // Beyond a double: infinite, as the standard conversion gives.
  EXPECT_EQ(ReadLeadingNumber("1e999"), INFINITY);
  EXPECT_EQ(ReadLeadingNumber("-1e999"), -INFINITY);
  EXPECT_EQ(ReadLeadingNumber("0.0001e999"), INFINITY);
  EXPECT_EQ(ReadLeadingNumber("1000e-999"), 0.0f);
  EXPECT_EQ(ReadLeadingNumber(nullptr), 0.0f);
}

TEST(SizingNumbers, DisplayResolution) {
  EXPECT_EQ(DisplayResolutionOf(640, 10.25f), 62);  // 62.44
  EXPECT_EQ(DisplayResolutionOf(480, 7.69f), 62);   // 62.42
  EXPECT_EQ(DisplayResolutionOf(640, 1.0f), 640);
  EXPECT_EQ(DisplayResolutionOf(65535, 1.0f), 65535);
  EXPECT_EQ(DisplayResolutionOf(1024, 2048.0f), 1);  // never 0
  EXPECT_EQ(DisplayResolutionOf(1024, INFINITY), 1);
  EXPECT_EQ(DisplayResolutionOf(1024, NAN), 1);
}

TEST(SizingNumbers, FloatTextsFitTheirControlAndKeepAPoint) {
  struct Row {
    const char* format;
    float value;
    const char* text;
  } rows[] = {
      {"%.2f", 8.25f, "8.25"},
      {"%.2f\"  ", 8.25f, "8.25\"  "},
      {"%.2fx  ", 1.0f, "1.00x  "},
      {"%8.0f", 750.0f, "     750"},
      {"%7.0f k", 1234.0f, "   1234 k"},
      {"%.2f", 1e15f, "999999986991104.00"},   // 18 characters: fits
      {"%.2f", 1e16f, "1e+16"},                // "10000000272564224.00" is 20
      {"%.2f", -1e17f, "-1e+17"},
      {"%.2f\"  ", 1.5e20f, "1.5e+20\"  "},  // the format's own text stays
      {"%.2fx  ", 1e30f, "1e+30x  "},
      {"%8.0f", -3.4028235e38f, "-3.4028235e+38"},
      {"%7.0f k", 1.2345678e19f, "1.2345678e+19 k"},
      {"%.2fx  ", INFINITY, "too large"},
      {"%.2f", -INFINITY, "-too large"},
      {"%.2f", NAN, "not a number"},
  };
  for (const Row& r : rows) {
    char text[20];
    std::memset(text, '#', sizeof text);
    FormatDlgFloat(text, r.format, &r.value);
    ASSERT_LT(std::strlen(text), sizeof text);
    EXPECT_EQ(std::string(text), r.text) << r.format << " " << r.value;
    // What a dialog reads back from an exponent text is the same float.
    if (std::isfinite(r.value) && std::strchr(text, 'e')) {
      EXPECT_EQ(ReadLeadingNumber(text), r.value) << text;
    }
  }
  char text[20] = "x";
  FormatDlgFloat(text, "%.2f", nullptr);
  EXPECT_STREQ(text, "");

}

// Under a locale with a decimal comma the figures keep their point, so that
// the dialogs and the settings file read back what was shown and written.
TEST(SizingNumbers, ADecimalCommaLocaleChangesNoText) {
  std::string dir = testing_support::TempDir("comma-locale");
  std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef could not build de_DE";
  ::setenv("LOCPATH", dir.c_str(), 1);
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  char text[20];
  float v = 8.25f;
  FormatDlgFloat(text, "%.2f\"  ", &v);
  std::string shown = text;
  float big = 1234.0f;
  FormatDlgFloat(text, "%7.0f k", &big);
  std::string kilobytes = text;
  float read = ReadLeadingNumber("8.25");
  char setting[32];
  FormatSettingReal(0.08f, setting);
  float settingRead = ParseSettingReal("7.690");
  std::setlocale(LC_NUMERIC, before.c_str());
  ::unsetenv("LOCPATH");
  EXPECT_EQ(shown, "8.25\"  ");
  EXPECT_EQ(kilobytes, "   1234 k");
  EXPECT_EQ(read, 8.25f);
  EXPECT_STREQ(setting, "0.080");
  EXPECT_EQ(settingRead, 7.69f);
}
