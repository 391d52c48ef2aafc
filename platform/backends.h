// Choosing the back ends a program runs with.
//
// The core has none of its own: a program says at the top of main(), before
// platform::Start, which it uses, and links the libraries that hold them.
// What a program gets therefore never depends on how it was linked. Without
// any, Start runs the window system as models only (no windows), there is no
// system clipboard and no printer.
//
//   the desktop program, Qt tests     UseQtBackends(); UseCupsBackends();
//   scribeplot-render, headless tests nothing
#pragma once

namespace platform {

// The Qt back ends (qt_*.cpp, the scribeplot_platform_qt library): the
// desktop (application, windows, screens, common dialogs), the system
// clipboard, printing through QPrinter and the file hand-over's event loop
// side. Each call replaces the back end chosen before; calling it twice is
// harmless.
void UseQtBackends();

// The libcups back ends (cups_*.cpp, the scribeplot_printers library): the
// system's printers and their resolutions, and the spooler that hands
// finished jobs to CUPS.
void UseCupsBackends();

// One back end each, for a program that wants only some of them; the two
// calls above choose all of theirs.
void UseQtDesktop();     // qt_startup.cpp
void UseQtClipboard();   // qt_clipboard.cpp
void UseQtPrinting();    // qt_print.cpp
void UseQtHandover();    // qt_handover.cpp
void UseCupsPrinters();  // cups_printers.cpp
void UseCupsSpooler();   // cups_spool.cpp

}  // namespace platform
