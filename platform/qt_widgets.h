// The Qt window back end's own pieces, shared by its files (qt_window.cpp,
// qt_frames.cpp, qt_controls.cpp, qt_paint.cpp, qt_dialogs.cpp): the
// widgets that show windows, the record each window keeps of them, and the
// back end itself. Nothing outside these files includes this header.
#pragma once

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QComboBox>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/qt_internal.h"
#include "platform/window_core.h"

namespace platform::qtwin {

inline constexpr char kHwndProperty[] = "scribeplotHwnd";

inline QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF RefOf(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

HWND HwndOf(const QObject* o);

// Counts how deep we are inside our own handlers of Qt events, so widgets
// are deleted only when no handler of theirs is running.
extern int gHandlerDepth;
struct InHandler {
  InHandler() { ++gHandlerDepth; }
  ~InHandler() { --gHandlerDepth; }
};

// The colours a control's parent chose through WM_CTLCOLOR.
struct CtlColors {
  bool set = false;
  QColor background;  // the brush's colour
  QColor textBack;    // the DC's background colour
  QColor text;
};

CtlColors AskCtlColor(HWND control, WORD kind);  // qt_paint.cpp

// A QFont for a font handle: the matched family and the pixel height.
QFont QFontOf(HFONT handle, const QFont& fallback);

// The template font: "System" is the desktop's general font at the size asked.
QFont TemplateFont(const char* name, int16_t points);

bool IsOffscreen();

// qt_frames.cpp: a top-level window's decorations from its style.
Qt::WindowFlags WindowFlagsOf(DWORD style);

struct Rec;

class TopWindow : public QWidget {
 public:
  explicit TopWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    client = new QWidget(this);
    client->setAutoFillBackground(false);
  }
  void SetMenuBar(QMenuBar* bar) {
    menuBar = bar;
    Arrange();
  }
  int MenuHeight() const { return menuBar ? menuBar->sizeHint().height() : 0; }
  void Arrange() {
    int mh = MenuHeight();
    if (menuBar) menuBar->setGeometry(0, 0, width(), mh);
    client->setGeometry(0, mh, width(), std::max(0, height() - mh));
  }
  HWND hwnd = 0;
  QWidget* client = nullptr;
  QMenuBar* menuBar = nullptr;
  bool applying = false;  // the model is being applied: no echo
  FrameMetrics frame;      // the manager's frame, told before mapping
  bool frameKnown = false;
  int16_t createdWidth = 0;  // the outer width the program gave it at creation
  int16_t captionWidth = 0;  // the outer width its title bar needs for the whole caption (0: none)
  // Where the window shows, from its rectangle's place: moved, when it
  // opens, just enough to lie on the screen's available area; kept until
  // the user moves it (the rectangle keeps the place the program gave it).
  QPoint screenShift;
  bool opened = false;  // on the screen once: its place is no longer fitted

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    Arrange();
    Report();
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    Report();
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the procedure decides
    InHandler in;
    if (IsWindow(hwnd) && IsWindowEnabled(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  void changeEvent(QEvent* e) override;
  // The pointer over the window: the cursor it shows (qt_paint.cpp).
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (AcceptsDrop(e->mimeData())) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (AcceptsDrop(e->mimeData())) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    if (!AcceptsDrop(e->mimeData())) return;
    std::vector<std::string> paths;
    for (const QUrl& u : e->mimeData()->urls())
      if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());
    e->acceptProposedAction();
    if (HDROP drop = NewDrop(paths)) PostMessage(hwnd, WM_DROPFILES, drop, 0);
  }

 private:
  bool AcceptsDrop(const QMimeData* data) const {
    Window* w = WindowOf(hwnd);
    if (!w || !w->acceptsDrops || !data || !data->hasUrls()) return false;
    for (const QUrl& u : data->urls())
      if (u.isLocalFile()) return true;
    return false;
  }
  void Report();
};

extern FrameMetrics gLastMargins;  // frame of the last top-level window seen (none without a window manager)

// The window manager's frame round a top-level window in its normal state:
// what the manager told before the window was mapped, else what Qt measures
// once it is on the screen, else the frame of the last window seen. (While
// the manager maximises a window it draws another frame, or none, for a
// moment; the program's rectangles are always of the normal one.)
FrameMetrics MarginsOf(const TopWindow* top);

// qt_paint.cpp: the wait cursor's shape anew, after a window was enabled
// or disabled (the arrow shows over a window that takes input while its
// owner waits).
void ShowWaitShape();

// qt_paint.cpp paints an owner-drawn button from WM_DRAWITEM.
class OwnerDrawButton : public QAbstractButton {
 public:
  explicit OwnerDrawButton(QWidget* parent) : QAbstractButton(parent) {}
  HWND hwnd = 0;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A static control, coloured through WM_CTLCOLOR (qt_paint.cpp).
class StaticLabel : public QLabel {
 public:
  // Plain text always: a file name such as "<b>.txt" is not markup.
  explicit StaticLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
  HWND hwnd = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;  // qt_controls.cpp
};

constexpr int kLineBytesRole = Qt::UserRole + 1;

class ListModel : public QAbstractListModel {
 public:
  HWND hwnd = 0;
  int rows = 0;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
  QVariant data(const QModelIndex& index, int role) const override;
  void Reset(int count) {
    beginResetModel();
    rows = count;
    endResetModel();
  }
};

// Draws a list's lines with the list font's own glyphs (qt_paint.cpp).
class ListDelegate : public QStyledItemDelegate {
 public:
  explicit ListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  int lineHeight = 16;
  int extent = 0;
  CtlColors colors;
  std::shared_ptr<FontFace> face;  // the list font's, or null: Qt's font then
  LOGFONT logFont;                 // the font face was opened for
  // A line drawn with the face's glyphs as TextOut places them (glyph tops
  // from the cell's top, whole-pixel advances), in one colour, at the
  // painter's device pixels: on a screen of ratio 2 with glyphs of the font
  // at twice the size (still two tones), not the logical glyphs enlarged.
  void DrawGlyphs(QPainter* p, const QRect& rect, const QByteArray& bytes, const QColor& fore) const;
  // The face at a device pixel ratio (face itself at 1), opened once per ratio.
  const FontFace& FaceAt(qreal ratio) const;
  mutable std::shared_ptr<FontFace> scaledFace;
  mutable qreal scaledRatio = 0;
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(extent, lineHeight);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ListBoxView : public QListView {
 public:
  explicit ListBoxView(QWidget* parent) : QListView(parent) {}
  HWND hwnd = 0;
  ListDelegate* delegate = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

struct Rec {
  QWidget* widget = nullptr;  // the frame of a top-level window, the control itself
  QWidget* client = nullptr;  // where children go
  TopWindow* top = nullptr;
  ListBoxView* list = nullptr;
  ListModel* model = nullptr;
  QComboBox* combo = nullptr;  // a drop-down list combo box
  bool listDirty = false;
  bool syncPending = false;
  bool syncing = false;
  bool shownOnce = false;
  uint32_t shownVersion = 0;
  std::map<UINT, QAction*> actions;
  FrameMetrics margins;  // the frame the model's rectangle was last applied with
};

inline Rec* RecOf(HWND h) {
  Window* w = WindowOf(h);
  return w ? static_cast<Rec*>(w->backend) : nullptr;
}

// qt_dialogs.cpp.
// Qt's own dialogs and message boxes (file, font, colour, print dialogs,
// and whatever another part of the back end shows): they open centred over
// the window they belong to, frame and all, inside its screen, rather than
// where Qt's guess of a frame it does not know yet puts them; a file dialog
// opens large enough for its columns. The program's own dialogs keep the
// places their templates give them.
class CommonDialogPlacement : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// On an X server without a window manager nobody hands the keyboard back
// when a window closes: X gives the focus to the root window, and every key
// is lost until the user clicks a window. A window manager gives it to the
// window below; here the window that the closed one belonged to (or the
// modal dialog still open) takes it, so that Enter, Escape, Tab and the
// menus' Alt keys go on working after a dialog or a message box closes.
class FocusReturnWithoutManager : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The window back end: keeps a widget for every window of the model in
// step with it. Its members are defined by area: qt_window.cpp (the
// record, state, visibility, focus, input, the event loop), qt_frames.cpp
// (top-level windows, frames, menus, geometry), qt_controls.cpp (controls
// and their lists), qt_paint.cpp (repaints, the cursor, system colours),
// qt_dialogs.cpp (message boxes and the help window).
class QtBackend : public WindowBackend, public QObject {
 public:
  QtBackend();
  ~QtBackend() override;
  void DialogBaseUnits(const char* fontName, int16_t pointSize, int16_t& width, int16_t& height) override;
  FrameMetrics Frame(const Window& w) override;
  void Created(Window& w) override;
  void ChildrenCreated(Window& w) override;
  void Destroying(Window& w) override;
  void TextChanged(Window& w) override;
  void StateChanged(Window& w) override;
  void VisibilityChanged(Window& w) override;
  void GeometryChanged(Window& w) override { ApplyGeometry(w); }
  void FontChanged(Window& w) override;
  void ListChanged(Window& w) override;
  void MenuChanged(Menu& menu, UINT id) override;
  void Invalidated(Window& w, bool) override;
  void Updated(Window& w) override;
  void FocusChanged(HWND focus, bool byDialogManager) override;
  void WaitForEvents(int milliseconds) override;
  void ProcessEvents() override;
  void CursorChanged(uint16_t cursorId) override;
  int16_t ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) override;
  void ShowHelp(HWND owner, const std::string& html) override;
  void CloseHelp() override;
  QWidget* Help() const { return help_; }
  bool SysColor(int16_t index, COLORREF& color) override;
  bool ClickWidget(HWND button) override;
  bool SelectWidgetItems(HWND list, const std::vector<bool>& selected, int16_t caret) override;
  bool CloseWidget(HWND window) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void Tag(QWidget* widget, HWND h) { widget->setProperty(kHwndProperty, static_cast<uint>(h)); }
  static HWND TopOf(HWND h);
  // A menu item shows a check mark while it is checked and nothing
  // otherwise: a checkable action would draw an empty check box beside
  // every command.
  static void ShowCheck(QAction* action, bool checked);
  static int MenuBarHeight();
  static void FlushDeletes();
  // Created's steps (qt_frames.cpp, qt_controls.cpp).
  void CreateTopWindow(Window& w, Rec& rec);
  TopWindow* MakeTopWindow(Window& w, Rec& rec);
  void SizeBeforeMapping(const Window& w, TopWindow& top);
  void CreateControl(Window& w, Rec& rec);
  QWidget* MakeControlWidget(Window& w, Rec& rec, QWidget* host);
  QWidget* MakeListBox(Window& w, Rec& rec, QWidget* host);
  // Beside the owner's window, on its screen, rather than over it (where
  // a desktop without a window manager would put a window of no place).
  static void PlaceBeside(QWidget* window, HWND owner);
  // Once a dialog is complete (the model now knows it is one): modal ones
  // are modal to the desktop as well; a sizing frame never makes the window
  // smaller than its template, whose controls stand where it puts them; an
  // owned window that takes no keyboard input (the size windows) does not
  // take the focus from the window the user works in when it opens.
  void ApplyDialogRules(Window& w, TopWindow& top);
  // A top-level window's caption changed: a fixed-size one grows to show
  // it whole in the window manager's title bar.
  void CaptionChanged(Window& w, TopWindow& top);
  // A modal dialog opens on the screen's available area.
  static void KeepDialogOnScreen(Window& w, const TopWindow& top);
  QMenuBar* BuildMenuBar(Menu& menu, HWND owner, QWidget* parent, Rec& rec);
  void ApplyGeometry(Window& w);
  void UpdateListMetrics(Window& w);
  void SyncCombo(Window& w);
  void SyncList(Window& w);
  void ListSelectionFromUser(HWND h);

  QTimer wake_;
  CommonDialogPlacement placement_;
  FocusReturnWithoutManager focusReturn_;
  bool overrideCursor_ = false;
  QTextBrowser* help_ = nullptr;
  bool placeHelp_ = false;
};

}  // namespace platform::qtwin
