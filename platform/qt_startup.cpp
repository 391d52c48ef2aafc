// The Qt desktop back end: the QApplication, the window back end over Qt
// widgets, the screens, and the common dialogs on Qt's dialogs.
//
// Supports: X11 and Wayland through Qt's platform plugins, and Qt's
// offscreen platform for tests; the installed icon ("scribeplot" in the
// icon theme) on every window. The QApplication is made once per process
// and kept for later starts (Qt does not like a second one).
// The desktop program and the tests choose it (UseQtDesktop, backends.h).
#include <QApplication>
#include <QIcon>
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/backends.h"
#include "platform/desktop_backend.h"
#include "platform/qt_internal.h"
#include "platform/startup.h"
#include "platform/window_core.h"

namespace platform {
namespace {

class QtDesktop final : public DesktopBackend {
 public:
  WindowBackend* Start(int& argc, char** argv) override {
    if (!QApplication::instance()) {
      // The program's windows are placed as on X11: on a Wayland session it
      // runs through XWayland unless the user asked for a platform.
      const std::string asked = QtPlatformToAsk(std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                                                   std::getenv("WAYLAND_DISPLAY"));
      if (!asked.empty() && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", asked.c_str(), 1);
      static int keptArgc = 0;
      keptArgc = argc;
      new QApplication(keptArgc, argv);  // lives as long as the process
      argc = keptArgc;
      // The desktop matches the windows with the installed desktop entry
      // (Wayland asks for its name) and shows the installed icon; where none
      // is installed, the windows keep Qt's default.
      QGuiApplication::setDesktopFileName(QStringLiteral("scribeplot"));
      QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("scribeplot")));
      // Qt takes the user's locale for everything; numbers the program
      // formats and reads (figures, settings) keep a point as decimal mark.
      std::setlocale(LC_NUMERIC, "C");
    }
    return MakeQtBackend();
  }
  void UpdateScreen() override { UpdateScreenFromQt(); }
  BOOL FileDialog(OPENFILENAME& record, bool save) override { return QtFileDialog(&record, save); }
  BOOL FontDialog(CHOOSEFONT& record) override { return QtFontDialog(&record); }
  BOOL ColorDialog(CHOOSECOLOR& record) override { return QtColorDialog(&record); }
};

QtDesktop gDesktop;
}  // namespace

void UseQtDesktop() { RegisterDesktopBackend(&gDesktop); }
}  // namespace platform
