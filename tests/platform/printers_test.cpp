// The system's printers as the old calls see them, answered by a print
// system of the test's own: the system profile's printer entries, printer
// drivers standing for queues, their two exports and printer device
// contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ini_store.h"
#include "platform/platform.h"
#include "platform/printers.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "tests/support/print_system.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::PrintSystem;

// Asks about printers through the old profile, driver and device context calls while a print
// system run by the test answers. The profile names the queues; LoadLibrary turns a queue's name
// plus .DRV into a driver handle, GetProcAddress gives its exports and FreeLibrary ends it. The
// fixtures start the print system before the platform and take them down in the opposite order.
// Several tests add, replace or remove queues between calls, to see which answers follow the print
// system's present state.
std::string Profile(const char* section, const char* key, const char* fallback = "") {
  char buffer[2048];
  int16_t n = GetProfileString(section, key, fallback, buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(n));
}

// The [devices] keys: a list of names, each ended by a zero byte.
std::vector<std::string> DeviceNames() {
  char buffer[4096];
  // A null key asks for the names of all keys in the section.
  GetProfileString("devices", nullptr, "", buffer, sizeof buffer);
  std::vector<std::string> names;
  // Steps over each name and its zero byte until it meets an empty name: in Draft, PDF it moves 6
  // bytes, then 4, and stops. An empty list stops at once.
  for (const char* p = buffer; *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

// Two 32-bit numbers, 8 bytes, laid out as DC_ENUMRESOLUTIONS writes them. The array is passed as
// raw bytes, so another field here would break the reading.
struct Pair {
  int32_t x, y;
  bool operator==(const Pair&) const = default;
};

// Calls the export twice: without a buffer for the count, then with an array of that size. The
// list is empty when the export is missing or reports no resolutions.
std::vector<Pair> EnumResolutions(HINSTANCE driver, const char* device) {
  auto caps = reinterpret_cast<DEVICECAPABILITIESPROC>(
      GetProcAddress(driver, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)));
  if (!caps) return {};
  // As a signed number an error reply becomes negative, and the check below treats it like zero
  // instead of sizing an array by it.
  auto count = static_cast<LONG>(caps(device, "", DC_ENUMRESOLUTIONS, nullptr, nullptr));
  if (count <= 0) return {};
  std::vector<Pair> pairs(static_cast<std::size_t>(count));
  caps(device, "", DC_ENUMRESOLUTIONS, reinterpret_cast<char*>(pairs.data()), nullptr);
  return pairs;
}

void StartPlatformWithCups() {
  int argc = 0;
  platform::Start(platform::Mode::Headless, argc, nullptr);
  // Makes sure that Start registered the CUPS back end; with another one, the tests would not be
  // asking the test's own print system.
  ASSERT_EQ(platform::Printers(), platform::CupsPrinterBackend());
}

class PrintersTest : public testing_support::PrintSystemTest {
 protected:
  void SetUp() override {
    PrintSystemTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    StartPlatformWithCups();
  }
  void TearDown() override {
    // Faults go first and the print system last, since the platform's back end talks to it until
    // Stop.
    platform::ClearFaults();
    platform::Stop();
    PrintSystemTest::TearDown();
  }
};

class NoPrintersTest : public testing_support::EmptyPrintSystemTest {
 protected:
  void SetUp() override {
    EmptyPrintSystemTest::SetUp();
    if (IsSkipped()) return;
    StartPlatformWithCups();
  }
  void TearDown() override {
    platform::Stop();
    EmptyPrintSystemTest::TearDown();
  }
};

TEST_F(PrintersTest, TheSystemProfileNamesTheDefaultQueueAndEveryQueue) {
  // The value has three parts: queue, driver and port. The queue's name serves as the driver's
  // name too.
  EXPECT_EQ(Profile("windows", "device", ",,,"), "PDF,PDF,cups-pdf:/");
  EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Draft", "PDF"}));
  EXPECT_EQ(Profile("devices", "Draft", "ERROR,,"), "Draft,file:///dev/null");
  EXPECT_EQ(Profile("DEVICES", "pdf", "ERROR,,"), "PDF,cups-pdf:/");  // letter case is ignored
  // A queue that does not exist yields the caller's fallback unchanged.
  EXPECT_EQ(Profile("devices", "Gone", "ERROR,,"), "ERROR,,");
  // A list cut to its buffer still ends with two zero bytes.
  char cut[8];
  std::memset(cut, '#', sizeof cut);
  // Of the 7 bytes offered, Draft takes 5 and the two closing zeros take the rest, so PDF is
  // dropped whole. The eighth byte keeps its mark, which shows that nothing was written past the
  // size.
  EXPECT_EQ(GetProfileString("devices", nullptr, "", cut, 7), 5);
  EXPECT_EQ(std::string(cut, 8), std::string("Draft\0\0#", 8));

  // The default is changed while the platform runs, and the next read has to give the new one.
  ASSERT_TRUE(Cups().SetDefault("Draft")) << Cups().WhyNot();
  EXPECT_EQ(Profile("windows", "device", ",,,"), "Draft,Draft,file:///dev/null");
}

// win.ini keeps everything but the printers, which only the print system names.
TEST_F(PrintersTest, PrinterEntriesOfWinIniAreNotTheSystemsPrinters) {
  // The folder has to exist before win.ini can be written into it.
  std::filesystem::create_directories(platform::ini::ConfigFolder());
  testing_support::WriteFile(platform::ini::ResolvePath("win.ini"),
                             "[windows]\ndevice=Old,OLDDRV,LPT1:\nbeep=yes\n"
                             "[devices]\nOld=OLDDRV,LPT1:\n");
  EXPECT_EQ(Profile("windows", "device", ",,,"), "PDF,PDF,cups-pdf:/");
  // beep comes from the same section as the ignored device entry, so the file is overruled by key
  // and not by section.
  EXPECT_EQ(Profile("windows", "beep"), "yes");
  EXPECT_EQ(Profile("devices", "Old", "ERROR,,"), "ERROR,,");
  EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Draft", "PDF"}));
}

// A driver file is a queue's name plus .DRV, in either letter case. A missing or different ending,
// an empty name and an unknown queue are all refused.
TEST_F(PrintersTest, ADriverFileLoadsOnlyAQueueThatExists) {
  struct Row {
    const char* file;
    bool loads;
  };
  const Row rows[] = {{"Draft.DRV", true}, {"draft.drv", true}, {"PDF.DRV", true},
                      {"Gone.DRV", false}, {"ERROR.DRV", false}, {"Draft", false},
                      {"Draft.DLL", false}, {".DRV", false},      {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    HINSTANCE driver = LoadLibrary(row.file);
    if (row.loads) {
      // By the old convention a handle above 32 means success and lower values are error codes.
      EXPECT_GT(driver, 32);
      EXPECT_EQ(platform::LoadedDriverCount(), 1);
      FreeLibrary(driver);
    } else {
      EXPECT_LE(driver, 32);
    }
    // Holds after both outcomes: a freed driver is gone and a refused one was never counted.
    EXPECT_EQ(platform::LoadedDriverCount(), 0);
  }
}

TEST_F(PrintersTest, DeviceCapabilitiesListsTheDriversResolutionsInItsOrder) {
  // The pairs are deliberately unsorted, so a driver that sorted its list would fail the
  // comparison below.
  ASSERT_TRUE(Cups().AddQueue("Fine", "file:///dev/null",
                              Cups().WriteResolutionPpd("Fine", {{600, 1200}, {300, 300}, {1200, 600}}, 1)))
      << Cups().WhyNot();
  HINSTANCE draft = LoadLibrary("Draft.DRV");
  ASSERT_GT(draft, 32);
  EXPECT_EQ(EnumResolutions(draft, "Draft"), (std::vector<Pair>{{75, 75}, {150, 150}, {300, 300}}));
  HINSTANCE fine = LoadLibrary("Fine.DRV");
  ASSERT_GT(fine, 32);
  EXPECT_EQ(EnumResolutions(fine, "Fine"),
            (std::vector<Pair>{{600, 1200}, {300, 300}, {1200, 600}}));
  // The export is found by its name as well.
  EXPECT_EQ(GetProcAddress(fine, "DeviceCapabilities"),
            GetProcAddress(fine, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)));
  auto caps = reinterpret_cast<DEVICECAPABILITIESPROC>(GetProcAddress(fine, "DeviceCapabilities"));
  EXPECT_EQ(caps("Fine", "", 99, nullptr, nullptr), 0xFFFFFFFFu);  // an index it does not know
  FreeLibrary(draft);
  FreeLibrary(fine);
}

TEST_F(PrintersTest, ExtDeviceModeGivesTheDefaultResolution) {
  struct Row {
    const char* queue;
    int16_t x, y;
  };
  // The first pair has unequal axes, so mixing up the horizontal and vertical resolution would
  // show.
  ASSERT_TRUE(Cups().AddQueue("Fine", "file:///dev/null",
                              Cups().WriteResolutionPpd("Fine", {{600, 1200}, {300, 300}}, 0)))
      << Cups().WhyNot();
  for (const Row& row : {Row{"Draft", 150, 150}, Row{"PDF", 300, 300}, Row{"Fine", 600, 1200}}) {
    SCOPED_TRACE(row.queue);
    HINSTANCE driver = LoadLibrary((std::string(row.queue) + ".DRV").c_str());
    ASSERT_GT(driver, 32);
    auto mode = reinterpret_cast<EXTDEVICEMODEPROC>(
        GetProcAddress(driver, MAKEINTRESOURCE(ORD_EXTDEVICEMODE)));
    ASSERT_NE(mode, nullptr);
    // With no output block and no flags the call returns the size the block needs.
    int16_t size = mode(0, driver, nullptr, row.queue, "", nullptr, nullptr, 0);
    ASSERT_EQ(size, static_cast<int16_t>(sizeof(DEVMODE)));
    std::vector<char> block(static_cast<std::size_t>(size), 0);
    auto* dm = reinterpret_cast<DEVMODE*>(block.data());
    // DM_OUT_BUFFER asks the driver to fill the block with the queue's defaults.
    EXPECT_EQ(mode(0, driver, dm, row.queue, "", nullptr, nullptr, DM_OUT_BUFFER), IDOK);
    // dmPrintQuality carries the horizontal resolution and dmYResolution the vertical one.
    EXPECT_EQ(dm->dmPrintQuality, row.x);
    EXPECT_EQ(dm->dmYResolution, row.y);
    EXPECT_STREQ(dm->dmDeviceName, row.queue);
    FreeLibrary(driver);
  }
}

// A queue with no driver names no resolution: both exports report nothing,
// and a device context made for it reports 300 dpi.
TEST_F(PrintersTest, AQueueWithoutADriverReportsNothingButItsDeviceContextHasAResolution) {
  ASSERT_TRUE(Cups().AddQueueWithoutDriver("Bare", "file:///dev/null")) << Cups().WhyNot();
  HINSTANCE driver = LoadLibrary("Bare.DRV");
  ASSERT_GT(driver, 32);
  auto caps = reinterpret_cast<DEVICECAPABILITIESPROC>(
      GetProcAddress(driver, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)));
  // Zero means that the question was understood and the list is empty, unlike the 0xFFFFFFFF given
  // for an unknown index.
  EXPECT_EQ(caps("Bare", "", DC_ENUMRESOLUTIONS, nullptr, nullptr), 0u);
  auto mode = reinterpret_cast<EXTDEVICEMODEPROC>(
      GetProcAddress(driver, MAKEINTRESOURCE(ORD_EXTDEVICEMODE)));
  DEVMODE dm;
  // The call still succeeds; the two zeros below are how a missing resolution is told.
  EXPECT_EQ(mode(0, driver, &dm, "Bare", "", nullptr, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(dm.dmPrintQuality, 0);
  EXPECT_EQ(dm.dmYResolution, 0);
  HDC dc = CreateDC("Bare", "Bare", "file:///dev/null", nullptr);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  DeleteDC(dc);
  FreeLibrary(driver);
}

TEST_F(PrintersTest, APrinterDeviceContextReportsTheQueuesResolution) {
  HDC dc = CreateDC("Draft", "Draft", "file:///dev/null", nullptr);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 150);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);  // not the screen's
  EXPECT_TRUE(DeleteDC(dc));

  EXPECT_EQ(CreateDC("Gone", "Gone", "", nullptr), 0);
  EXPECT_EQ(GetDeviceCaps(0, LOGPIXELSX), 0);  // no context, no resolution
  // One printer context fails although its queue exists; the display context made next is not
  // affected.
  platform::SetFault(platform::Fault::CreatePrinterDC, 1);
  EXPECT_EQ(CreateDC("Draft", "Draft", "", nullptr), 0);
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), 96);  // the screen
  DeleteDC(display);
}

TEST_F(PrintersTest, AQueueRemovedAfterItsDriverLoadedReportsNothing) {
  HINSTANCE driver = LoadLibrary("Draft.DRV");
  ASSERT_GT(driver, 32);
  // The handle stays loaded while its queue disappears, so the exports have to notice this when
  // they are called.
  ASSERT_TRUE(Cups().RemoveQueue("Draft")) << Cups().WhyNot();
  EXPECT_TRUE(EnumResolutions(driver, "Draft").empty());
  auto mode = reinterpret_cast<EXTDEVICEMODEPROC>(
      GetProcAddress(driver, MAKEINTRESOURCE(ORD_EXTDEVICEMODE)));
  DEVMODE dm;
  // Here the failure is -1, where a queue that exists without a driver gave IDOK and zeros.
  EXPECT_EQ(mode(0, driver, &dm, "Draft", "", nullptr, nullptr, DM_OUT_BUFFER), -1);
  EXPECT_EQ(CreateDC("Draft", "Draft", "", nullptr), 0);
  // The handle can still be freed; after that the name no longer loads.
  FreeLibrary(driver);
  EXPECT_LE(LoadLibrary("Draft.DRV"), 32);
  EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"PDF"}));
}

TEST_F(PrintersTest, GetProcAddressNeedsALoadedDriverAndAnExportItHas) {
  HINSTANCE driver = LoadLibrary("PDF.DRV");
  ASSERT_GT(driver, 32);
  // An ordinal or a name that the driver does not export gives null.
  EXPECT_EQ(GetProcAddress(driver, MAKEINTRESOURCE(92)), nullptr);
  EXPECT_EQ(GetProcAddress(driver, "Control"), nullptr);
  platform::SetFault(platform::Fault::GetProcAddress, 1);
  EXPECT_EQ(GetProcAddress(driver, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)), nullptr);
  // The fault was for one call, so the same request now succeeds.
  EXPECT_NE(GetProcAddress(driver, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)), nullptr);
  FreeLibrary(driver);
  // Once freed, the handle finds no export, not even one it had before.
  EXPECT_EQ(GetProcAddress(driver, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)), nullptr);
}

// The count and the block it sized belong together: a queue that gains
// resolutions between the two calls does not make the second write past
// the block.
TEST_F(PrintersTest, TheSecondCallWritesNoMorePairsThanTheFirstCounted) {
  HINSTANCE driver = LoadLibrary("Draft.DRV");
  auto caps = reinterpret_cast<DEVICECAPABILITIESPROC>(
      GetProcAddress(driver, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)));
  ASSERT_EQ(caps("Draft", "", DC_ENUMRESOLUTIONS, nullptr, nullptr), 3u);
  std::vector<std::pair<int, int>> more;
  for (int i = 1; i <= 12; ++i) more.push_back({i * 100, i * 100});
  // Adding a queue under a name already in use replaces its description: Draft goes from 3
  // resolutions to 12.
  ASSERT_TRUE(Cups().AddQueue("Draft", "file:///dev/null", Cups().WriteResolutionPpd("More", more, 0)))
      << Cups().WhyNot();
  // Room for three pairs of 8 bytes, then 16 marked bytes that the export must leave alone.
  std::vector<char> block(3 * 8 + 16, '#');
  EXPECT_EQ(caps("Draft", "", DC_ENUMRESOLUTIONS, block.data(), nullptr), 3u);
  EXPECT_EQ(std::string(block.data() + 24, 16), std::string(16, '#'));
  Pair first;
  std::memcpy(&first, block.data(), sizeof first);
  // The replaced queue would begin with 100 x 100, so 75 x 75 shows that the second call answers
  // from the list that was counted.
  EXPECT_EQ(first, (Pair{75, 75}));
  // A new count sees the queue as it is now.
  EXPECT_EQ(EnumResolutions(driver, "Draft").size(), 12u);
  FreeLibrary(driver);
}

// More resolutions than the program keeps: the driver reports them all.
TEST_F(PrintersTest, ADriverReportsEveryOneOfManyResolutions) {
  std::vector<std::pair<int, int>> many;
  // From 50 to 1250 dpi in steps of 50, so checking the count and both ends shows that the list
  // was not cut.
  for (int i = 1; i <= 25; ++i) many.push_back({i * 50, i * 50});
  ASSERT_TRUE(Cups().AddQueue("Many", "file:///dev/null", Cups().WriteResolutionPpd("Many", many, 0)))
      << Cups().WhyNot();
  HINSTANCE driver = LoadLibrary("Many.DRV");
  std::vector<Pair> pairs = EnumResolutions(driver, "Many");
  ASSERT_EQ(pairs.size(), 25u);
  EXPECT_EQ(pairs.front(), (Pair{50, 50}));
  EXPECT_EQ(pairs.back(), (Pair{1250, 1250}));
  FreeLibrary(driver);
}

TEST_F(NoPrintersTest, AnEmptyPrintSystemHasNoDefaultAndNoPrinters) {
  // With no default printer the caller's fallback comes back.
  EXPECT_EQ(Profile("windows", "device", ",,,"), ",,,");
  EXPECT_TRUE(DeviceNames().empty());
  EXPECT_EQ(Profile("devices", "ERROR", "ERROR,,"), "ERROR,,");
  EXPECT_LE(LoadLibrary("ERROR.DRV"), 32);
}

// Without a printer back end (the command-line renderer registers none) the
// system has no printers, whatever the print system holds.
TEST_F(PrintersTest, WithoutAPrinterBackEndThereAreNoPrinters) {
  // The queues still exist in the print system; taking the back end away is enough to hide them.
  platform::SetPrinterBackend(nullptr);
  EXPECT_EQ(Profile("windows", "device", ",,,"), ",,,");
  EXPECT_TRUE(DeviceNames().empty());
  EXPECT_LE(LoadLibrary("PDF.DRV"), 32);
  EXPECT_EQ(CreateDC("PDF", "PDF", "cups-pdf:/", nullptr), 0);
  // Puts the back end back, so that TearDown runs in the state SetUp left.
  platform::SetPrinterBackend(platform::CupsPrinterBackend());
}

// Loaded drivers do not outlive the platform layer.
TEST_F(PrintersTest, StoppingThePlatformUnloadsEveryDriver) {
  // The driver is deliberately not freed, so that Stop is what has to unload it.
  ASSERT_GT(LoadLibrary("PDF.DRV"), 32);
  // TearDown calls Stop once more, so a second call must do no harm.
  platform::Stop();
  EXPECT_EQ(platform::LoadedDriverCount(), 0);
}

}  // namespace
