// The "Change Colors" dialog run as the program runs it (DialogBox with
// template 6), driven as a user would, with the colour chooser answered by
// the test hook; and ChooseColor itself on Qt's colour dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <functional>

#include "state/app_state.h"
#include "output/colors.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"
#include "platform/window_test_hooks.h"
#include "resources/resources.h"

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kDarkRed = RGB(128, 0, 0);

// The fixture works through two hooks. The dialog hook runs test code while DialogBox is still on
// the stack, and the chooser hook stands in for the colour dialog and records what it was handed.
// Choices land in the global app, so tests set the depth, the checked button and the colours
// before Run and read them back during or after it.
class ColorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 1;
    static char name[] = "test_output";
    char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Desktop, argc, argv);
    platform::InstallResources(ProgramResources());
    ResetAppState();
    // Set after the reset so the reset cannot undo it; Run passes this instance to DialogBox.
    app.instance = 1;
  }
  void TearDown() override {
    // The hooks hold this and references to locals of the test, so they are removed before those
    // objects can be used after their end.
    platform::SetDialogBoxHook(nullptr);
    platform::SetColorDialogHook(nullptr);
    platform::ClearFaults();
    platform::Stop();
  }

  // Runs the dialog; `drive` acts in it, then "Ok" is pressed.
  int16_t Run(const std::function<void(HWND)>& drive, bool pressOk = true) {
    // drive is held by reference, which is good as long as Run is executing. The hook stays
    // installed afterwards, so a dialog must be opened through a new Run, which replaces it.
    platform::SetDialogBoxHook([&, pressOk](HWND dialog) {
      dialog_ = dialog;
      drive(dialog);
      // drive may already have ended the dialog, hence the IsWindow test before 1123 is looked up.
      // Tests that close the dialog themselves pass pressOk as false.
      if (pressOk && IsWindow(dialog)) platform::ClickButton(GetDlgItem(dialog, 1123));
    });
    return DialogBox(app.instance, 6, 0, COLORDLGPROC);
  }

  // The chooser answers with `color` (or cancels), recording what it got.
  void Answer(BOOL confirm, COLORREF color) {
    // confirm and color are captured by value because Answer has returned by the time the chooser
    // runs.
    platform::SetColorDialogHook([this, confirm, color](CHOOSECOLOR& record) {
      // The copy is taken before the answer is written, so seen_.rgbResult is the colour the
      // chooser started on, not the one it returned.
      seen_ = record;
      // Copying the record copies just the pointer to the custom colours, so the 16 values are
      // saved separately while the caller's array is still there.
      std::memcpy(customSeen_, record.lpCustColors, sizeof customSeen_);
      ++chooserRuns_;
      if (confirm) record.rgbResult = color;
      return confirm;
    });
  }

  bool Checked(HWND dialog, int16_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

  HWND dialog_ = 0;
  // Holds the latest chooser run and has no initial value here, so read it after a run has been
  // counted.
  CHOOSECOLOR seen_;
  COLORREF customSeen_[16] = {};
  // Keeps counting across calls of Answer; a test that counts per case must zero it.
  int chooserRuns_ = 0;
};

TEST_F(ColorDialogTest, TheTemplateAndItsControls) {
  const DlgTemplate* t = platform::FindDialogTemplate(static_cast<int16_t>(6));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->caption, "Change Colors");
  EXPECT_STREQ(t->fontName, "System");
  EXPECT_EQ(t->pointSize, 10);
  EXPECT_EQ(t->x, 127);
  EXPECT_EQ(t->y, 44);
  EXPECT_EQ(t->cx, 99);
  EXPECT_EQ(t->cy, 137);
  EXPECT_TRUE(t->style & WS_CAPTION);
  EXPECT_FALSE(t->style & WS_SYSMENU);
  // Rows are compared by position, so their order matters. The id 1029 occurs twice, as the
  // "Monochrome" button and as the group box; the other tests look up 1029 expecting the button.
  struct Item {
    int16_t id;
    uint32_t kind;
    const char* text;
    int16_t x, y, cx, cy;
  } want[] = {
      {1123, BS_DEFPUSHBUTTON, "Ok", 65, 118, 24, 14},   {1026, BS_PUSHBUTTON, "Text", 10, 6, 51, 14},
      {1025, BS_PUSHBUTTON, "Background", 10, 24, 51, 14}, {1028, BS_OWNERDRAW, "", 65, 6, 24, 14},
      {1027, BS_OWNERDRAW, "", 65, 24, 24, 14},          {1029, BS_RADIOBUTTON, "Monochrome", 20, 61, 54, 12},
      {1030, BS_RADIOBUTTON, "16 Color", 20, 73, 49, 12},  {1031, BS_RADIOBUTTON, "256 Color", 20, 85, 49, 12},
      {1032, BS_RADIOBUTTON, "24-bit Color", 20, 97, 49, 12}, {1029, BS_GROUPBOX, "Save Image", 11, 47, 75, 65},
  };
  // A fatal check, because the loop below indexes want by the template's own count and would run
  // past the array if the two differed.
  ASSERT_EQ(t->itemCount, static_cast<int16_t>(sizeof want / sizeof want[0]));
  for (int i = 0; i < t->itemCount; ++i) {
    const DlgItemTemplate& it = t->items[i];
    EXPECT_EQ(it.id, want[i].id) << i;
    EXPECT_STREQ(it.className, "button") << i;
    EXPECT_EQ(it.style & BS_TYPEMASK, want[i].kind) << i;
    EXPECT_STREQ(it.text, want[i].text) << i;
    EXPECT_EQ(it.x, want[i].x) << i;
    EXPECT_EQ(it.y, want[i].y) << i;
    EXPECT_EQ(it.cx, want[i].cx) << i;
    EXPECT_EQ(it.cy, want[i].cy) << i;
  }
}

TEST_F(ColorDialogTest, OpensWithTheDepthCheckedAndOffersSixteenWhiteCustomColours) {
  app.bitsPerPixel = 8;
  app.depthButton = 1031;
  app.txtColor = RGB(1, 2, 3);
  Answer(TRUE, RGB(9, 8, 7));
  int16_t result = Run([&](HWND d) {
    EXPECT_TRUE(Checked(d, 1031));
    EXPECT_FALSE(Checked(d, 1029) || Checked(d, 1030) || Checked(d, 1032));
    platform::ClickButton(GetDlgItem(d, 1026));
    // Custom colours set by one run are forgotten: white again the next time.
    platform::ClickButton(GetDlgItem(d, 1026));
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(chooserRuns_, 2);
  EXPECT_EQ(seen_.lStructSize, 32u);
  EXPECT_EQ(seen_.hwndOwner, dialog_);
  EXPECT_EQ(seen_.hInstance, 0);
  EXPECT_EQ(seen_.Flags, CC_RGBINIT | CC_PREVENTFULLOPEN);
  // The line above checks the flags by name; this one pins their value, 1 + 4 = 5.
  EXPECT_EQ(seen_.Flags, 5u);
  EXPECT_EQ(seen_.lpfnHook, nullptr);
  EXPECT_EQ(seen_.lpTemplateName, nullptr);
  // The text colour began as RGB(1, 2, 3). Seeing RGB(9, 8, 7) as the start of run two shows that
  // run one's answer was stored before the dialog closed.
  EXPECT_EQ(seen_.rgbResult, RGB(9, 8, 7)) << "the second run starts on the colour chosen first";
  for (COLORREF c : customSeen_) EXPECT_EQ(c, kWhite);
  EXPECT_EQ(app.txtColor, RGB(9, 8, 7)) << "at 256 colours the chosen colour is kept";
}

TEST_F(ColorDialogTest, CustomColoursAreWhiteAtEveryOpening) {
  int runs = 0;
  platform::SetColorDialogHook([&](CHOOSECOLOR& r) {
    ++runs;
    // ADD_FAILURE with a return is used since a fatal assertion returns void and this hook must
    // return a value. It also keeps the loop from reading through a null pointer.
    if (!r.lpCustColors) {
      ADD_FAILURE() << "no custom colours handed to the chooser";
      return FALSE;
    }
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.lpCustColors[i], kWhite) << i;
    // Slot 3 is spoiled during the first opening, so the second opening fails the white check if
    // the array is carried over.
    r.lpCustColors[3] = RGB(1, 1, 1);  // the user defines one
    return FALSE;
  });
  for (int opening = 0; opening < 2; ++opening)
    Run([&](HWND d) { platform::ClickButton(GetDlgItem(d, 1025)); });
  EXPECT_EQ(runs, 2) << "the chooser ran once per opening";
}

// Each colour button redraws its own swatch, whether the chooser was
// confirmed or cancelled; "Monochrome" redraws both.
TEST_F(ColorDialogTest, SwatchesAreRedrawnAfterEveryChoice) {
  app.bitsPerPixel = 8;
  app.depthButton = 1031;
  app.txtColor = kDarkRed;
  app.bkgColor = RGB(0, 200, 0);
  // Clearing the flag just before a press means that a set flag afterwards comes from that press.
  auto clean = [](HWND swatch) { platform::WindowOf(swatch)->needsPaint = false; };
  auto dirty = [](HWND swatch) { return platform::WindowOf(swatch)->needsPaint; };
  struct Case {
    int16_t button;
    BOOL confirm;
    bool text, background;  // swatches to be redrawn
  } cases[] = {
      {1026, TRUE, true, false}, {1026, FALSE, true, false}, {1025, TRUE, false, true},
      {1025, FALSE, false, true}, {1029, FALSE, true, true},
  };
  Run([&](HWND d) {
    HWND text = GetDlgItem(d, 1028), background = GetDlgItem(d, 1027);
    // A fatal assertion here leaves the lambda, not the test; Run still presses "Ok" and the
    // dialog closes.
    ASSERT_NE(platform::WindowOf(text), nullptr);
    ASSERT_NE(platform::WindowOf(background), nullptr);
    for (const Case& c : cases) {
      Answer(c.confirm, RGB(1, 2, 3));
      clean(text);
      clean(background);
      platform::ClickButton(GetDlgItem(d, c.button));
      EXPECT_EQ(dirty(text), c.text) << c.button << " confirm " << c.confirm;
      EXPECT_EQ(dirty(background), c.background) << c.button << " confirm " << c.confirm;
    }
  });
  // Five cases but four chooser runs: 1029 changes the depth without opening the chooser.
  EXPECT_EQ(chooserRuns_, 4);
}

// The rule is exact, not a brightness threshold: RGB(0, 0, 1) is one step from black and still
// becomes white, while 0 stays 0.
TEST_F(ColorDialogTest, MonochromeTurnsEveryChosenColourButBlackIntoWhite) {
  struct Case {
    int16_t button;
    COLORREF chosen, stored;
    // A pointer to member lets one loop check either the text or the background colour, as
    // app.*c.member.
    COLORREF AppState::*member;
  } cases[] = {
      {1026, kDarkRed, kWhite, &AppState::txtColor},
      {1026, 0, 0, &AppState::txtColor},
      {1025, RGB(0, 0, 1), kWhite, &AppState::bkgColor},
      {1025, 0, 0, &AppState::bkgColor},
  };
  for (const Case& c : cases) {
    // The whole state is set again for each case because the previous one changed it. Text starts
    // black and background white, so the first row must turn text white and the last must turn
    // background black.
    app.bitsPerPixel = 1;
    app.depthButton = 1029;
    app.txtColor = RGB(0, 0, 0);
    app.bkgColor = kWhite;
    Answer(TRUE, c.chosen);
    Run([&](HWND d) { platform::ClickButton(GetDlgItem(d, c.button)); });
    EXPECT_EQ(app.*c.member, c.stored) << c.button << " chose " << c.chosen;
  }
}

TEST_F(ColorDialogTest, DepthButtonsSetTheDepthAndMonochromeWhitensAtOnce) {
  app.bitsPerPixel = 8;
  app.depthButton = 1031;
  app.txtColor = kDarkRed;
  app.bkgColor = RGB(200, 220, 0);
  Run([&](HWND d) {
    platform::ClickButton(GetDlgItem(d, 1030));
    // Read while the dialog is still open: the depth buttons write to app at once and do not wait
    // for "Ok".
    EXPECT_EQ(app.bitsPerPixel, 4);
    EXPECT_EQ(app.depthButton, 1030);
    platform::ClickButton(GetDlgItem(d, 1032));
    EXPECT_EQ(app.bitsPerPixel, 24);
    EXPECT_EQ(app.txtColor, kDarkRed) << "4, 8 and 24 bits leave the colours alone";
    EXPECT_EQ(app.bkgColor, RGB(200, 220, 0));
    EXPECT_TRUE(Checked(d, 1032));
    EXPECT_FALSE(Checked(d, 1030));
    platform::ClickButton(GetDlgItem(d, 1029));
    EXPECT_EQ(app.bitsPerPixel, 1);
    EXPECT_EQ(app.depthButton, 1029);
    EXPECT_EQ(app.txtColor, kWhite);
    EXPECT_EQ(app.bkgColor, kWhite);
    platform::ClickButton(GetDlgItem(d, 1031));
    EXPECT_EQ(app.bitsPerPixel, 8);
    // Monochrome overwrote the stored colours, so the dark red is no longer held anywhere for a
    // return to 8 bits.
    EXPECT_EQ(app.txtColor, kWhite) << "going back does not restore the colours";
  });
  // Black stays black under monochrome.
  app.txtColor = 0;
  Run([&](HWND d) { platform::ClickButton(GetDlgItem(d, 1029)); });
  EXPECT_EQ(app.txtColor, 0u);
}

TEST_F(ColorDialogTest, CancellingTheChooserKeepsTheColour) {
  app.bitsPerPixel = 24;
  app.depthButton = 1032;
  app.bkgColor = RGB(10, 20, 30);
  // RGB(99, 99, 99) is never written to the record when the answer is FALSE; finding it in app
  // would mean the dialog took a colour from elsewhere than the record.
  Answer(FALSE, RGB(99, 99, 99));
  Run([&](HWND d) { platform::ClickButton(GetDlgItem(d, 1025)); });
  EXPECT_EQ(chooserRuns_, 1);
  EXPECT_EQ(seen_.rgbResult, RGB(10, 20, 30)) << "the chooser starts on the colour being edited";
  EXPECT_EQ(app.bkgColor, RGB(10, 20, 30));
}

TEST_F(ColorDialogTest, EscapeDoesNothingAndEnterIsOk) {
  app.bitsPerPixel = 4;
  app.depthButton = 1030;
  app.txtColor = RGB(5, 6, 7);
  int16_t result = Run(
      [&](HWND d) {
        HWND radio = GetDlgItem(d, 1030);
        SetFocus(radio);
        // Posted messages wait in the queue until the hook returns and the dialog's own loop reads
        // them in order: Escape, Cancel, then Enter. With pressOk false, Enter is what must end
        // the dialog.
        PostMessage(radio, WM_KEYDOWN, platform::VK_ESCAPE, 0);
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
        PostMessage(radio, WM_KEYDOWN, platform::VK_RETURN, 0);
      },
      false);
  // Had Escape or Cancel ended the dialog, Enter would never have been read.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(app.txtColor, RGB(5, 6, 7));
  EXPECT_EQ(app.bitsPerPixel, 4);
}

// After a colour is chosen (or the chooser cancelled) Enter closes the
// dialog as "Ok" instead of opening the chooser again from the button that
// still had the focus; the chooser runs once per press of the button.
TEST_F(ColorDialogTest, EnterAfterChoosingAColourClosesTheDialog) {
  for (int16_t button : {1026, 1025}) {
    for (BOOL confirm : {TRUE, FALSE}) {
      SCOPED_TRACE(testing::Message() << "button " << button << (confirm ? " confirmed" : " cancelled"));
      app.bitsPerPixel = 24;
      app.depthButton = 1032;
      // The fixture's count runs on through the four combinations of button and answer, so it is
      // zeroed to check each alone.
      chooserRuns_ = 0;
      Answer(confirm, RGB(200, 10, 10));
      int16_t result = Run(
          [&](HWND d) {
            HWND pressed = GetDlgItem(d, button);
            // The focus is put on the colour button first, so finding it on 1123 afterwards shows
            // that the press moved it.
            SetFocus(pressed);
            platform::ClickButton(pressed);
            EXPECT_EQ(GetFocus(), GetDlgItem(d, 1123));
            // Enter reaches the dialog manager from the control with the focus.
            PostMessage(GetFocus(), WM_KEYDOWN, platform::VK_RETURN, 0);
          },
          false);
      EXPECT_EQ(result, 1);
      EXPECT_EQ(chooserRuns_, 1);
    }
  }
}

TEST_F(ColorDialogTest, AnUnknownStoredDepthShowsMonochromeAndChoosesLikeIt) {
  // An edited settings file said 5: "Monochrome" is checked, the depth is
  // kept until a button is pressed, and colours follow the two-tone rule
  // the images are built with.
  app.bitsPerPixel = 5;
  // No settings file is read here; the test sets up the pair of depth 5 and button 1029 directly.
  app.depthButton = 1029;
  Answer(TRUE, kDarkRed);
  Run([&](HWND d) {
    EXPECT_TRUE(Checked(d, 1029));
    platform::ClickButton(GetDlgItem(d, 1026));
  });
  // The odd depth survives both a colour choice and "Ok", since no depth button was pressed.
  EXPECT_EQ(app.bitsPerPixel, 5);
  EXPECT_EQ(app.txtColor, kWhite);
}

// Calls the dialog procedure directly with no dialog open, so the drawing has to rely on the item
// record alone.
TEST_F(ColorDialogTest, SwatchesAreFilledWithTheirColourAndFramedInBlack) {
  app.txtColor = RGB(200, 0, 100);
  app.bkgColor = RGB(0, 150, 250);
  for (int16_t id : {1028, 1027}) {
    // A 10 x 6 colour surface, as the window back end hands a drawing item.
    BITMAPINFOHEADER h;
    h.biWidth = 10;
    h.biHeight = 6;
    h.biBitCount = 24;
    // Ten pixels of 3 bytes make 30, and bitmap rows are padded to a multiple of 4, hence 32 bytes
    // for each of 6 rows. The filler 0x55 occurs in neither swatch colour nor in black.
    std::vector<BYTE> rows(32 * 6, 0x55), info(40, 0);
    info[0] = 40;
    HBITMAP surface = CreateDIBitmap(0, &h, CBM_INIT, rows.data(), info.data(), DIB_RGB_COLORS);
    HDC dc = CreateCompatibleDC(0);
    // The previous bitmap is kept so it can be put back before cleanup; a bitmap should not be
    // deleted while selected into a device context.
    HGDIOBJ old = SelectObject(dc, surface);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(id);
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 10, 6};
    EXPECT_EQ(COLORDLGPROC(0, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item)), TRUE);
    const std::vector<COLORREF>& px = platform::BitmapOf(surface)->pixels;
    const COLORREF fill = id == 1028 ? app.txtColor : app.bkgColor;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        // The right and bottom of rcItem are exclusive, so the last column is 9 and the last row
        // 5. That gives 28 frame pixels and 32 filled ones out of 60.
        bool frame = x == 0 || y == 0 || x == 9 || y == 5;
        EXPECT_EQ(px[y * 10 + x], frame ? 0u : fill) << id << " at " << x << "," << y;
      }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(surface);
  }
  // A message the procedure does not handle must return FALSE, which leaves it to the dialog
  // manager.
  EXPECT_EQ(COLORDLGPROC(0, WM_TIMER, 0, 0), FALSE);
}

// ChooseColor on Qt's dialog: the custom colours, the initial colour, the
// definition part hidden, the chosen colour back in the record.
TEST_F(ColorDialogTest, ChooseColorOnQtsDialog) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no Qt application";
  COLORREF custom[16];
  for (COLORREF& c : custom) c = kWhite;
  // One slot that is not white shows that the colours reach Qt at the right index.
  custom[2] = RGB(10, 20, 30);
  CHOOSECOLOR record;
  record.lStructSize = 32;
  record.rgbResult = RGB(200, 100, 50);
  record.lpCustColors = custom;
  record.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN;
  bool checked = false;
  // Must be called before ChooseColor, which blocks: the zero timer fires once the modal dialog's
  // event loop is running. accept and pick are copied since inspect has returned by then; the
  // captured locals of the test are still alive.
  auto inspect = [&](bool accept, COLORREF pick) {
    QTimer::singleShot(0, [&, accept, pick] {
      auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Holds for both runs because the first is rejected and leaves the record at its initial
      // colour.
      EXPECT_EQ(dialog->currentColor(), QColor(200, 100, 50));
      EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 255, 255));
      EXPECT_EQ(QColorDialog::customColor(2), QColor(10, 20, 30));
      int hidden = 0, shown = 0;
      for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // These widget classes are internal to Qt, so they are recognised by class name; matching
        // the end of the name allows for a namespace in front.
        QByteArray name = w->metaObject()->className();
        if (name.endsWith("QColorPicker") || name.endsWith("QColorLuminancePicker") ||
            name.endsWith("QColorShower")) {
          (w->isHidden() ? hidden : shown)++;
        }
      }
      // Expecting exactly 3 also catches a Qt whose class names no longer match, where both counts
      // would be 0.
      EXPECT_EQ(hidden, 3);
      EXPECT_EQ(shown, 0);
      // "Pick Screen Color" and "Add to Custom Colors" are gone; what buttons
      // remain are those that end the dialog.
      int endingButtons = 0;
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        // isVisibleTo asks whether the button would show along with the dialog, so the answer does
        // not depend on the dialog being on screen yet.
        if (!b->isVisibleTo(dialog)) continue;
        EXPECT_NE(qobject_cast<QDialogButtonBox*>(b->parentWidget()), nullptr)
            << b->text().toStdString() << " is still offered";
        ++endingButtons;
      }
      // Without this, a dialog with no visible buttons at all would pass the loop above.
      EXPECT_GE(endingButtons, 1) << "the user can still confirm";
      // No blank line is left where the screen picker's information was:
      // every label still shown says something.
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(dialog)) continue;
        EXPECT_FALSE(label->text().trimmed().isEmpty()) << "a blank label leaves a gap in the dialog";
      }
      // Reached if no fatal assertion returned early, so the caller can tell that the inspection
      // really ran.
      checked = true;
      // The colour is changed even when the dialog is then rejected, so the cancelled run proves
      // that RGB(1, 1, 1) is not copied back.
      dialog->setCurrentColor(QColor(GetRValue(pick), GetGValue(pick), GetBValue(pick)));
      if (accept)
        dialog->accept();
      else
        dialog->reject();
    });
  };
  inspect(false, RGB(1, 1, 1));
  EXPECT_EQ(ChooseColor(&record), FALSE);
  EXPECT_TRUE(checked);
  EXPECT_EQ(record.rgbResult, RGB(200, 100, 50));
  // Cleared so that the second check cannot pass on the first run's result.
  checked = false;
  inspect(true, RGB(12, 34, 56));
  EXPECT_EQ(ChooseColor(&record), TRUE);
  EXPECT_TRUE(checked);
  EXPECT_EQ(record.rgbResult, RGB(12, 34, 56));
}

}  // namespace
