// The open and save dialogs on Qt's file dialog, driven as a user would:
// the filters shown, the filter index, the default extension, the checks of
// existing folders and files, the confirmation before replacing, long paths.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "tests/support/test_support.h"
#include "output/image_formats.h"
#include "text/file_dialogs.h"

namespace {

namespace fs = std::filesystem;

void EnsureDesktop() {
  static int argc = 1;
  static char name[] = "test_text";
  static char* argv[] = {name, nullptr};
  if (!platform::Started() || platform::CurrentMode() != platform::Mode::Desktop)
    platform::Start(platform::Mode::Desktop, argc, argv);
}

// Steps run one after the other on the modal widgets as they come up; each
// returns true once it has done its part. Whatever is still open after the
// time limit is rejected, so a broken dialog fails the test instead of
// hanging it.
class Driver {
 public:
  using Step = std::function<bool()>;
  explicit Driver(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
    start_ = std::chrono::steady_clock::now();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  bool Finished() const { return steps_.empty(); }

 private:
  void Tick() {
    if (!steps_.empty() && steps_.front()()) steps_.pop_front();
    if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(10)) {
      if (QWidget* w = QApplication::activeModalWidget())
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }
  }
  std::deque<Step> steps_;
  QTimer timer_;
  std::chrono::steady_clock::time_point start_;
};

QFileDialog* OpenFileDialog() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }
QMessageBox* OpenMessageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// Types a name and presses the accept button, as a user would.
Driver::Step TypeAndAccept(const std::string& name, int filterRow = -1) {
  return [name, filterRow] {
    QFileDialog* d = OpenFileDialog();
    if (!d) return false;
    if (filterRow >= 0) {
      auto* combo = d->findChild<QComboBox*>("fileTypeCombo");
      combo->setCurrentIndex(filterRow);
      emit combo->activated(filterRow);
    }
    d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
    auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
    QAbstractButton* accept =
        box->button(d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    QTimer::singleShot(0, accept, &QAbstractButton::click);
    return true;
  };
}

Driver::Step Cancel() {
  return [] {
    QFileDialog* d = OpenFileDialog();
    if (!d) return false;
    d->reject();
    return true;
  };
}

// Waits for a message box, records its text, and answers it.
Driver::Step AnswerBox(QMessageBox::StandardButton answer, std::string* text) {
  return [answer, text] {
    QMessageBox* box = OpenMessageBox();
    if (!box) return false;
    if (text) *text = box->text().toStdString();
    QAbstractButton* b = box->button(answer);
    if (!b) b = box->buttons().first();
    QTimer::singleShot(0, b, &QAbstractButton::click);
    return true;
  };
}

// Records what the dialog shows of its filters.
Driver::Step LookAtFilters(std::vector<std::string>* shown, std::string* current) {
  return [shown, current] {
    QFileDialog* d = OpenFileDialog();
    if (!d) return false;
    auto* combo = d->findChild<QComboBox*>("fileTypeCombo");
    for (int k = 0; k < combo->count(); ++k) shown->push_back(combo->itemText(k).toStdString());
    *current = combo->currentText().toStdString();
    return true;
  };
}

// Picks a filter and records the patterns the dialog's file list then matches.
Driver::Step PatternsOfFilter(int row, std::vector<std::string>* patterns) {
  return [row, patterns] {
    QFileDialog* d = OpenFileDialog();
    if (!d) return false;
    auto* combo = d->findChild<QComboBox*>("fileTypeCombo");
    combo->setCurrentIndex(row);
    emit combo->activated(row);
    for (const QString& p : d->findChild<QFileSystemModel*>()->nameFilters()) patterns->push_back(p.toStdString());
    return true;
  };
}

class QtFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDesktop();
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    platform::SetFileDialogHook(nullptr);
    dir_ = testing_support::TempDir("qt-filedialog");
    buffer_.assign(PATH_BUFFER, 0);
  }
  std::string dir_;
  std::vector<char> buffer_;
};

TEST_F(QtFileDialog, SaveShowsTheFiltersAndAddsTheChosenFiltersExtension) {
  OPENFILENAME save;
  save.nFilterIndex = 3;
  SetupFileDialog(0, save, kSaveFilters, "bmp");
  std::vector<std::string> shown;
  std::string current;
  Driver driver({LookAtFilters(&shown, &current), TypeAndAccept(dir_ + "/picture", 1)});
  ASSERT_TRUE(ChooseSaveFile(0, save, buffer_.data()));
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(shown, (std::vector<std::string>{"Bitmap Files (*.bmp)", "Dib Files (*.dib)", "PCX Files (*.pcx)",
                                             "PNG Files (*.png)", "TIFF Files (*.tif)", "PBM Files (*.pbm)",
                                             "PPM Files (*.ppm)"}));
  EXPECT_EQ(current, "PCX Files (*.pcx)");  // the index the record came with
  std::string path = dir_ + "/picture.dib";   // the filter picked, not the default
  EXPECT_EQ(std::string(buffer_.data()), path);
  EXPECT_EQ(save.nFilterIndex, 2u);  // the filter picked is written back
  EXPECT_EQ(save.nFileOffset, dir_.size() + 1);
  EXPECT_EQ(save.nFileExtension, path.size() - 3);
  EXPECT_EQ(FileTypeOf(save, buffer_.data(), kSaveFileTypes, kSaveFileTypeCount), OUTPUT_DIB);
}

// The filter the dialog opens on gives its extension too; one the user
// picks gives its own; a name typed with an extension keeps it.
TEST_F(QtFileDialog, ANameWithoutExtensionTakesTheFilterShownWhenAccepted) {
  struct Case {
    DWORD startIndex;
    int pickedRow;  // -1: the user leaves the filter alone
    const char* typed;
    const char* written;
    int16_t type;
  } cases[] = {
      {4, -1, "plain", "plain.png", OUTPUT_PNG},
      {3, -1, "plain", "plain.pcx", OUTPUT_PCX},
      {1, 3, "plain", "plain.png", OUTPUT_PNG},
      {4, 0, "plain", "plain.bmp", OUTPUT_BMP},
      {4, -1, "kept.pcx", "kept.pcx", OUTPUT_PCX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    OPENFILENAME save;
    save.nFilterIndex = c.startIndex;
    SetupFileDialog(0, save, kSaveFilters, "bmp");
    buffer_.assign(PATH_BUFFER, 0);
    Driver driver({TypeAndAccept(dir_ + "/" + c.typed, c.pickedRow)});
    ASSERT_TRUE(ChooseSaveFile(0, save, buffer_.data()));
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(std::string(buffer_.data()), dir_ + "/" + c.written);
    EXPECT_EQ(FileTypeOf(save, buffer_.data(), kSaveFileTypes, kSaveFileTypeCount), c.type);
  }
}

TEST_F(QtFileDialog, SaveAsksBeforeReplacingAFile) {
  std::string existing = testing_support::WriteFile(dir_ + "/old.pcx", "x");
  OPENFILENAME save;
  SetupFileDialog(0, save, kSaveFilters, "bmp");
  std::string question;
  // Refused once: the dialog stays open and is then cancelled.
  Driver refuse({TypeAndAccept(existing), AnswerBox(QMessageBox::No, &question), Cancel()});
  EXPECT_FALSE(ChooseSaveFile(0, save, buffer_.data()));
  EXPECT_TRUE(refuse.Finished());
  EXPECT_NE(question.find("old.pcx"), std::string::npos) << question;
  // Accepted: the name is taken.
  Driver replace({TypeAndAccept(existing), AnswerBox(QMessageBox::Yes, nullptr)});
  EXPECT_TRUE(ChooseSaveFile(0, save, buffer_.data()));
  EXPECT_TRUE(replace.Finished());
  EXPECT_EQ(std::string(buffer_.data()), existing);
}

TEST_F(QtFileDialog, AnUpperCaseExtensionNamesTheFileTheDialogAskedAbout) {
  // "Out.PCX" does not exist, so the dialog asks nothing; the name that is
  // written must then be that one, not the existing "out.pcx" beside it.
  std::string lower = testing_support::WriteFile(dir_ + "/Out.pcx", "keep me");
  OPENFILENAME save;
  SetupFileDialog(0, save, kSaveFilters, "bmp");
  Driver driver({TypeAndAccept(dir_ + "/Out.PCX")});
  ASSERT_TRUE(ChooseSaveFile(0, save, buffer_.data()));
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(FileTypeOf(save, buffer_.data(), kSaveFileTypes, 3), OUTPUT_PCX);
  EXPECT_EQ(std::string(buffer_.data()), dir_ + "/Out.PCX");
  EXPECT_NE(std::string(buffer_.data()), lower);
}

TEST_F(QtFileDialog, SaveRefusesAFolderThatDoesNotExist) {
  OPENFILENAME save;
  SetupFileDialog(0, save, kSaveFilters, "bmp");
  std::string warning;
  Driver driver({TypeAndAccept(dir_ + "/no-such-folder/picture.bmp"), AnswerBox(QMessageBox::Ok, &warning),
                 Cancel()});
  EXPECT_FALSE(ChooseSaveFile(0, save, buffer_.data()));
  EXPECT_TRUE(driver.Finished());
  EXPECT_NE(warning.find("no-such-folder"), std::string::npos) << warning;
}

TEST_F(QtFileDialog, OpenTakesOnlyExistingFilesAndAnyFileUnderAllFiles) {
  std::string readme = testing_support::WriteFile(dir_ + "/README", "text\r\n");
  OPENFILENAME open;
  SetupFileDialog(0, open, kOpenFilters, "txt");
  std::vector<std::string> shown;
  std::string current;
  // A name that does not exist is not accepted; the dialog stays until the
  // existing file is chosen under "All Files (*.*)".
  std::vector<std::string> allFiles, readmeFiles;
  Driver driver({LookAtFilters(&shown, &current), PatternsOfFilter(3, &allFiles), PatternsOfFilter(2, &readmeFiles),
                 TypeAndAccept(dir_ + "/missing.txt"), TypeAndAccept(readme, 3)});
  ASSERT_TRUE(ChooseOpenFile(0, open, buffer_.data()));
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(shown, (std::vector<std::string>{"Text Files (*.txt)", "Doc Files (*.doc)", "Readme Files (*.me)",
                                             "All Files (*.*)"}));
  EXPECT_EQ(current, "Text Files (*.txt)");  // no index yet: the first filter
  EXPECT_EQ(allFiles, std::vector<std::string>{"*"});  // "*.*" lists files without a dot too
  EXPECT_EQ(readmeFiles, std::vector<std::string>{"*.me"});
  EXPECT_EQ(std::string(buffer_.data()), readme);  // taken as it is, no extension added
  EXPECT_EQ(open.nFilterIndex, 4u);
  EXPECT_EQ(open.nFileExtension, readme.size());
}

TEST_F(QtFileDialog, PathsLongerThanEightyCharactersAreKeptWhole) {
  std::string deep = dir_;
  while (deep.size() < 300) deep += "/a-folder-with-a-rather-long-name";
  fs::create_directories(deep);
  std::string file = testing_support::WriteFile(deep + "/notes.txt", "line\r\n");
  OPENFILENAME open;
  SetupFileDialog(0, open, kOpenFilters, "txt");
  Driver driver({TypeAndAccept(file)});
  ASSERT_TRUE(ChooseOpenFile(0, open, buffer_.data()));
  EXPECT_EQ(std::string(buffer_.data()), file);
  EXPECT_EQ(open.nFileOffset, deep.size() + 1);

  // A buffer too small for the path refuses it rather than cutting it.
  std::vector<char> small(64, 0);
  open.nMaxFile = 64;
  Driver again({TypeAndAccept(file)});
  EXPECT_FALSE(ChooseOpenFile(0, open, small.data()));
  EXPECT_STREQ(small.data(), "");
}

TEST_F(QtFileDialog, TheHookAnswersInsteadOfADialog) {
  int calls = 0;
  platform::SetFileDialogHook([&](OPENFILENAME& r, bool save) -> BOOL {
    ++calls;
    EXPECT_TRUE(save);
    platform::FillFileDialogResult(r, "/tmp/x.dib");
    return TRUE;
  });
  OPENFILENAME save;
  SetupFileDialog(0, save, kSaveFilters, "bmp");
  EXPECT_TRUE(ChooseSaveFile(0, save, buffer_.data()));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(FileTypeOf(save, buffer_.data(), kSaveFileTypes, 3), OUTPUT_DIB);
  platform::SetFileDialogHook(nullptr);
}

// The detail view opens with columns that show what they hold: size, type
// and date as wide as their texts, the name in the room left, nothing cut
// short and nothing beyond the list's right edge.
TEST_F(QtFileDialog, TheDetailColumnsShowTheirTextsWhole) {
  testing_support::WriteFile(dir_ + "/picture.bmp", std::string(200000, 'x'));
  OPENFILENAME save;
  SetupFileDialog(0, save, kSaveFilters, "bmp");
  std::string initial = dir_ + "/new.bmp";
  std::copy(initial.begin(), initial.end(), buffer_.begin());
  bool looked = false;
  Driver driver({[&] {
                   QFileDialog* d = OpenFileDialog();
                   if (!d || !d->isVisible()) return false;
                   auto* view = d->findChild<QTreeView*>("treeView");
                   auto* model = d->findChild<QFileSystemModel*>();
                   if (!view || !model) return false;
                   QModelIndex root = view->rootIndex();
                   if (model->rowCount(root) < 1) return false;  // still reading the folder
                   QApplication::processEvents();
                   QHeaderView* header = view->header();
                   auto widest = [&](int column) {
                     int w = 0;
                     for (int row = 0; row < model->rowCount(root); ++row)
                       w = std::max(w, view->sizeHintForIndex(model->index(row, column, root)).width());
                     return w;
                   };
                   for (int column = 1; column < 4; ++column) {
                     SCOPED_TRACE(column);
                     EXPECT_GE(header->sectionSize(column), widest(column))
                         << model->headerData(column, Qt::Horizontal).toString().toStdString() << " is cut short";
                   }
                   EXPECT_GE(header->sectionSize(0), widest(0));
                   EXPECT_LE(header->length(), view->viewport()->width()) << "the columns pass the list's edge";
                   looked = true;
                   return true;
                 },
                 Cancel()});
  EXPECT_FALSE(ChooseSaveFile(0, save, buffer_.data()));
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(looked);
}

}  // namespace
