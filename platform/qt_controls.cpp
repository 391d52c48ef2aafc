// The Qt window back end's controls.
//
// Supports: push buttons (the default one marked), check boxes, radio
// buttons, group boxes, owner-drawn buttons, statics, edits, drop-down list
// combo boxes as a QComboBox over the model (the user's choice, by mouse or
// keys, as CBN_SELCHANGE), other combo boxes as an editable text; list
// boxes as a QListView over the model: extended or multiple selection, both
// scroll bars as needed, the horizontal extent as the scrollable width,
// repainting held off by WM_SETREDRAW; the user's clicks (BN_CLICKED), list
// selection and double clicks (LBN_*). How they are painted is
// qt_paint.cpp's.
// Does not support: owner-drawn list boxes, editable combo box lists.

#include <QCheckBox>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QRadioButton>
#include <algorithm>

#include "platform/qt_widgets.h"
#include "platform/qt_window.h"

namespace platform::qtwin {

QVariant ListModel::data(const QModelIndex& index, int role) const {
  Window* w = WindowOf(hwnd);
  if ((role != Qt::DisplayRole && role != kLineBytesRole) || !w || !w->list || index.row() < 0 ||
      static_cast<size_t>(index.row()) >= w->list->items.size())
    return QVariant();
  const std::string& line = w->list->items[static_cast<size_t>(index.row())];
  if (role == kLineBytesRole) return QByteArray(line.data(), static_cast<qsizetype>(line.size()));
  return FromListText(line);
}

namespace {

void Clicked(HWND h) {
  InHandler in;
  UserClickedButton(h);
}

}  // namespace

void StaticLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  InHandler in;
  UserClickedStatic(hwnd);
}

namespace {

// A push button drawn a pixel inside its rectangle on each side, so that
// two buttons the template sets edge to edge (Save and Print, Copy and
// Preview) keep a gap between them; it still takes clicks on its whole
// rectangle.
class GapButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int gap = width() > 8 ? 1 : 0;
    option.rect.adjust(gap, 0, -gap, 0);
    p.drawControl(QStyle::CE_PushButton, option);
  }
};

QWidget* MakePushButton(const Window& w, QWidget* host) {
  HWND h = w.hwnd;
  auto* b = new GapButton(FromWindows1252(w.text), host);
  b->setAutoDefault(false);
  b->setDefault(w.kind == ControlKind::DefPushButton);
  QObject::connect(b, &QPushButton::clicked, b, [h] { Clicked(h); });
  return b;
}

QWidget* MakeCheckOrRadio(const Window& w, QWidget* host) {
  HWND h = w.hwnd;
  QAbstractButton* b = w.kind == ControlKind::CheckBox ? static_cast<QAbstractButton*>(new QCheckBox(host))
                                                       : new QRadioButton(host);
  b->setText(FromWindows1252(w.text));
  b->setAutoExclusive(false);
  QObject::connect(b, &QAbstractButton::clicked, b, [h, b] {
    // The model holds the state: undo Qt's own toggle, then let the click decide.
    if (Window* m = WindowOf(h)) {
      QSignalBlocker block(b);
      b->setChecked(m->check != 0);
    }
    Clicked(h);
  });
  return b;
}

QWidget* MakeGroupBox(const Window& w, QWidget* host) {
  auto* g = new QGroupBox(FromWindows1252(w.text), host);
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  return g;
}

QWidget* MakeOwnerDrawButton(const Window& w, QWidget* host) {
  HWND h = w.hwnd;
  auto* b = new OwnerDrawButton(host);
  b->hwnd = h;
  QObject::connect(b, &QAbstractButton::clicked, b, [h] { Clicked(h); });
  return b;
}

QWidget* MakeStatic(const Window& w, QWidget* host) {
  auto* l = new StaticLabel(host);
  l->hwnd = w.hwnd;
  l->setText(FromControlText(w.text));
  Qt::Alignment a = Qt::AlignTop;
  DWORD s = w.style & 0x3;
  a |= s == SS_CENTER ? Qt::AlignHCenter : s == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  l->setAlignment(a);
  return l;
}

// A drop-down list combo box: the user's choice as CBN_SELCHANGE.
QWidget* MakeDropDownList(const Window& w, Rec& rec, QWidget* host) {
  HWND h = w.hwnd;
  auto* c = new QComboBox(host);
  c->setEditable(false);
  rec.combo = c;
  QObject::connect(c, &QComboBox::activated, c, [h](int index) {
    InHandler in;
    UserSelectedComboItem(h, static_cast<int16_t>(index));
  });
  return c;
}

// An edit, and a combo box other than a drop-down list (its text).
QWidget* MakeEdit(const Window& w, QWidget* host) {
  HWND h = w.hwnd;
  auto* e = new QLineEdit(FromWindows1252(w.text), host);
  if ((w.style & 0x3) == ES_RIGHT) e->setAlignment(Qt::AlignRight);
  QObject::connect(e, &QLineEdit::textEdited, e, [h](const QString& t) {
    InHandler in;
    UserEditedText(h, ToWindows1252(t));
  });
  return e;
}

}  // namespace

// A control: its widget in the parent's client area, hidden until the
// model shows it.
void QtBackend::CreateControl(Window& w, Rec& rec) {
  Rec* parent = RecOf(w.parent);
  QWidget* host = parent ? parent->client : nullptr;
  QWidget* widget = MakeControlWidget(w, rec, host);
  rec.widget = widget;
  rec.client = widget;
  Tag(widget, w.hwnd);
  widget->installEventFilter(this);
  if (rec.list) {
    UpdateListMetrics(w);
  }
  widget->setEnabled(w.enabled);
  widget->setVisible(false);
  ApplyGeometry(w);
}

QWidget* QtBackend::MakeControlWidget(Window& w, Rec& rec, QWidget* host) {
  switch (w.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: return MakePushButton(w, host);
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: return MakeCheckOrRadio(w, host);
    case ControlKind::GroupBox: return MakeGroupBox(w, host);
    case ControlKind::OwnerDraw: return MakeOwnerDrawButton(w, host);
    case ControlKind::Static: return MakeStatic(w, host);
    case ControlKind::ComboBox:
      if (w.list) return MakeDropDownList(w, rec, host);
      return MakeEdit(w, host);
    case ControlKind::Edit: return MakeEdit(w, host);
    case ControlKind::ListBox: return MakeListBox(w, rec, host);
    case ControlKind::None:
    default: return new QWidget(host);
  }
}

// A list box as a QListView over the model's lines.
QWidget* QtBackend::MakeListBox(Window& w, Rec& rec, QWidget* host) {
  HWND h = w.hwnd;
    auto* v = new ListBoxView(host);
    v->hwnd = h;
    auto* model = new ListModel;
    model->hwnd = h;
    model->setParent(v);
    v->setModel(model);
    v->delegate = new ListDelegate(v);
    v->setItemDelegate(v->delegate);
    v->setUniformItemSizes(true);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode((w.style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                        : (w.style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                      : QAbstractItemView::SingleSelection);
    v->setHorizontalScrollBarPolicy((w.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy((w.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    rec.list = v;
    rec.model = model;
    QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, v,
                     [this, h] { ListSelectionFromUser(h); });
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, v,
                     [this, h] { ListSelectionFromUser(h); });
    QObject::connect(v, &QListView::doubleClicked, v, [h] {
      InHandler in;
      UserDoubleClickedList(h);
    });
  return v;
}

void QtBackend::ListChanged(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (r && r->combo) {
    SyncCombo(w);
    return;
  }
  if (!r || !r->list) return;
  r->listDirty = true;
  if (!w.redraw || r->syncPending) return;
  r->syncPending = true;
  HWND h = w.hwnd;
  QTimer::singleShot(0, r->list, [this, h] {
    if (Rec* again = RecOf(h)) {
      again->syncPending = false;
      if (Window* m = WindowOf(h); m && m->redraw && again->listDirty) SyncList(*m);
    }
  });
}

void QtBackend::UpdateListMetrics(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->list) return;
  FontObject* f = FontOf(w.font);
  int lineHeight = 0;
  if (f && !f->face) f->face = OpenFontFace(f->logFont);
  if (f && f->face) lineHeight = f->face->Metrics().tmHeight + f->face->Metrics().tmExternalLeading;
  if (lineHeight <= 0) lineHeight = QFontMetrics(r->list->font()).height();
  r->list->delegate->lineHeight = lineHeight;
  r->list->delegate->face = f ? f->face : nullptr;
  if (f) r->list->delegate->logFont = f->logFont;
  r->list->delegate->scaledFace = nullptr;
  r->list->delegate->scaledRatio = 0;
}

void QtBackend::SyncCombo(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->combo || !w.list) return;
  const ListBoxModel& m = *w.list;
  QSignalBlocker block(r->combo);
  if (!r->shownOnce || r->shownVersion != m.version) {
    r->combo->clear();
    for (const std::string& item : m.items) r->combo->addItem(FromListText(item));
    r->shownVersion = m.version;
    r->shownOnce = true;
  }
  auto at = std::find(m.selected.begin(), m.selected.end(), true);
  r->combo->setCurrentIndex(at == m.selected.end() ? -1 : static_cast<int>(at - m.selected.begin()));
}

void QtBackend::SyncList(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->list || !w.list) return;
  ListBoxModel& m = *w.list;
  r->syncing = true;
  bool wider = r->list->delegate->extent != m.horizontalExtent;
  r->list->delegate->extent = m.horizontalExtent;
  // The lines are shown afresh only when they changed, so a change of the
  // selection keeps the list where the user scrolled it.
  if (!r->shownOnce || r->shownVersion != m.version) {
    r->model->Reset(static_cast<int>(m.items.size()));
    r->shownVersion = m.version;
    r->shownOnce = true;
  } else if (wider) {
    r->list->doItemsLayout();
  }
  QItemSelection selection;
  int start = -1;
  for (int i = 0; i <= static_cast<int>(m.selected.size()); ++i) {
    bool on = i < static_cast<int>(m.selected.size()) && m.selected[static_cast<size_t>(i)];
    if (on && start < 0) start = i;
    if (!on && start >= 0) {
      selection.select(r->model->index(start), r->model->index(i - 1));
      start = -1;
    }
  }
  if (!m.items.empty())
    r->list->selectionModel()->setCurrentIndex(r->model->index(m.caret), QItemSelectionModel::NoUpdate);
  r->list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (m.top > 0 && m.top < static_cast<int16_t>(m.items.size()))
    r->list->scrollTo(r->model->index(m.top), QAbstractItemView::PositionAtTop);
  r->listDirty = false;
  r->syncing = false;
  r->list->viewport()->update();
}

void QtBackend::ListSelectionFromUser(HWND h) {
  Rec* r = RecOf(h);
  Window* w = WindowOf(h);
  if (!r || !w || !w->list || r->syncing) return;
  if (r->listDirty) return;  // the list is about to be shown afresh from the model
  std::vector<bool> selected(w->list->items.size(), false);
  for (const QModelIndex& i : r->list->selectionModel()->selectedIndexes())
    if (i.row() >= 0 && static_cast<size_t>(i.row()) < selected.size()) selected[static_cast<size_t>(i.row())] = true;
  int caret = r->list->selectionModel()->currentIndex().row();
  InHandler in;
  UserSelectedListItems(h, selected, static_cast<int16_t>(caret < 0 ? 0 : caret));
}

bool QtBackend::SelectWidgetItems(HWND list, const std::vector<bool>& selected, int16_t caret) {
  Rec* r = RecOf(list);
  Window* w = WindowOf(list);
  if (r && r->combo && w) {
    // As the user's choice in the drop-down list.
    SyncCombo(*w);
    r->combo->setCurrentIndex(caret);
    Q_EMIT r->combo->activated(caret);
    return true;
  }
  if (!r || !r->list || !w) return false;
  SyncList(*w);
  QItemSelection selection;
  for (size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) {
      QModelIndex at = r->model->index(static_cast<int>(i));
      selection.select(at, at);
    }
  r->list->selectionModel()->setCurrentIndex(r->model->index(caret), QItemSelectionModel::NoUpdate);
  r->list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  return true;
}

}  // namespace platform::qtwin
