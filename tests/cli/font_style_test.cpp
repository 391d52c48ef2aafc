// Every choice of the font dialog can be made again from the command line:
// Qt's own font dialog, driven as a user drives it (a family picked, then a
// style and a size), gives the image that scribeplot-render writes with
// --font, --font-size, --weight and --italic, byte for byte. Picking a
// family starts it on its regular style, not on the first in the list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDialog>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <functional>

#include "tests/cli/desktop_fixture.h"

using namespace testing_support;
using cli_process::CliAndDesktop;
using cli_process::Outcome;

namespace {

// Clicks the row of a list whose text is `text`.
bool Pick(QListView* list, const QString& text) {
  QAbstractItemModel* model = list->model();
  for (int row = 0; model && row < model->rowCount(); ++row)
    if (model->index(row, 0).data().toString() == text) {
      QModelIndex at = model->index(row, 0);
      list->scrollTo(at);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
      QApplication::processEvents();
      return list->currentIndex() == at;
    }
  return false;
}

QString Current(QListView* list) { return list->currentIndex().data().toString(); }

class FontStyleTest : public CliAndDesktop {
 protected:
  // Runs the Fonts command with the real dialog; `drive` acts in it once it
  // shows, then it is accepted.
  void ChooseInDialog(const std::function<void(QFontDialog&, QList<QListView*>&)>& drive) {
    bool driven = false;
    std::function<void()> look = [&] {
      auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        QTimer::singleShot(10, look);
        return;
      }
      QList<QListView*> lists = dialog->findChildren<QListView*>();
      if (lists.size() >= 3) drive(*dialog, lists);
      driven = true;
      dialog->accept();
    };
    QTimer::singleShot(0, look);
    Command(CMD_FONTS);
    EXPECT_TRUE(driven);
  }
};

}  // namespace

TEST_F(FontStyleTest, BoldObliqueChosenInTheDialogIsRenderedAgainFromTheCommandLine) {
  StartDesktop({"[SaveResDlg]\nxSaveRes=150\nySaveRes=150\n", {}, "", 0});
  QString styleAfterFamily;
  ChooseInDialog([&](QFontDialog&, QList<QListView*>& lists) {
    ASSERT_TRUE(Pick(lists[0], QStringLiteral("DejaVu Sans Mono")));
    QApplication::processEvents();
    styleAfterFamily = Current(lists[1]);
    ASSERT_TRUE(Pick(lists[1], QStringLiteral("Bold Oblique")));
    ASSERT_TRUE(Pick(lists[2], QStringLiteral("12")));
    QApplication::processEvents();
  });
  EXPECT_EQ(styleAfterFamily, QStringLiteral("Book")) << "DejaVu's regular style";
  EXPECT_GE(app.listFont.lfWeight, FW_BOLD);
  EXPECT_NE(app.listFont.lfItalic, 0);
  EXPECT_STREQ(app.listFont.lfFaceName, "DejaVu Sans Mono");
  std::string saved = dir_ + "/saved.bmp";
  Save(saved);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;

  std::string ini = WriteFile(dir_ + "/case.ini", "[SaveResDlg]\nxSaveRes=150\nySaveRes=150\n");
  std::vector<std::string> args = {text_, "-o", dir_ + "/render.bmp", "--settings", ini,
                                   "--font", "DejaVu Sans Mono", "--font-size", "12",
                                   "--weight", std::to_string(app.listFont.lfWeight), "--italic"};
  for (const std::string& o : ScreenOptions()) args.push_back(o);
  Outcome o = RunCli(args);
  ASSERT_EQ(o.status, 0) << o.err;
  std::string a = ReadFile(dir_ + "/render.bmp"), b = ReadFile(saved);
  ASSERT_GT(b.size(), 128u);
  EXPECT_TRUE(a == b) << a.size() << " bytes against " << b.size();

  // Without --italic the image differs: the option counts.
  std::vector<std::string> upright = {text_, "-o", dir_ + "/render.bmp", "--settings", ini,
                                      "--font", "DejaVu Sans Mono", "--font-size", "12",
                                      "--weight", std::to_string(app.listFont.lfWeight)};
  for (const std::string& o : ScreenOptions()) upright.push_back(o);
  Outcome plain = RunCli(upright);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(ReadFile(dir_ + "/render.bmp"), b);
}

TEST_F(FontStyleTest, TypingAFamilyStartsItOnItsRegularStyle) {
  StartDesktop({"", {}, "", 0});
  ChooseInDialog([&](QFontDialog&, QList<QListView*>& lists) {
    ASSERT_TRUE(Pick(lists[0], QStringLiteral("DejaVu Sans Mono")));
    ASSERT_TRUE(Pick(lists[1], QStringLiteral("Bold Oblique")));
  });
  ASSERT_NE(app.listFont.lfItalic, 0);
  // The dialog opens again on Bold Oblique; the family typed anew starts on
  // its regular style.
  QString opened, style;
  QString family;
  ChooseInDialog([&](QFontDialog&, QList<QListView*>& lists) {
    opened = Current(lists[1]);
    // Typed into the list of families, as a user picks one by its name.
    lists[0]->setFocus();
    QTest::keyClicks(lists[0], QStringLiteral("DejaVu Serif"));
    QApplication::processEvents();
    QApplication::processEvents();
    family = Current(lists[0]);
    style = Current(lists[1]);
  });
  EXPECT_EQ(family, QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(opened, QStringLiteral("Bold Oblique"));
  EXPECT_EQ(style, QStringLiteral("Book"));
  EXPECT_EQ(app.listFont.lfItalic, 0);
  EXPECT_EQ(app.listFont.lfWeight, FW_NORMAL);
  EXPECT_STREQ(app.listFont.lfFaceName, "DejaVu Serif");
}
