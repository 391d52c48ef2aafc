// The CLIPBOARD selection on X11, served off the GUI thread.
//
// Qt's own road answers every request on the GUI thread: it makes the form
// there and writes it into the reader's property there, a large form in
// pieces of up to the X server's largest request (16 MB). Twenty readers
// of a large DIB held the windows still for more than two seconds, and
// every request made its form again. Here an unmapped window of an X
// connection of our own owns the selection: one thread answers the X
// server's requests and sends large forms piece by piece (INCR), another
// makes each form once. The GUI thread only takes and gives up the
// selection.
//
// Supports: TARGETS, TIMESTAMP, MULTIPLE (each form whole, none in pieces)
// and the offered MIME types; forms larger than one property (a quarter of
// a megabyte) sent in pieces to as many readers at once as ask; a request
// for a form not made yet waits for it while others are answered;
// ownership taken with a fresh server time and checked, taken again when
// another client got in between, and a loss right afterwards told as a
// loss, not as a failure.
// Does not support: handing the data to a clipboard manager when the
// program ends (SAVE_TARGETS), the primary selection.
#include "platform/qt_x11_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A transfer in pieces stalls when its reader takes no piece for this long;
// it is then dropped.
constexpr auto kStalled = std::chrono::seconds(60);
// How long the owner waits for the X server's answers before it gives up.
constexpr auto kAnswerWait = std::chrono::seconds(5);

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

class Owner final : public X11Clipboard {
 public:
  Owner(xcb_connection_t* c, QObject* context, std::function<void()> lost)
      : c_(c), context_(context), lost_(std::move(lost)) {}

  bool Start() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    if (!screen) return false;
    window_ = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    clipboard_ = Intern(c_, "CLIPBOARD");
    targets_ = Intern(c_, "TARGETS");
    timestamp_ = Intern(c_, "TIMESTAMP");
    multiple_ = Intern(c_, "MULTIPLE");
    atomPair_ = Intern(c_, "ATOM_PAIR");
    incr_ = Intern(c_, "INCR");
    stampProperty_ = Intern(c_, "scribeplot-clipboard-time");
    const char* name = "scribeplot clipboard";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(std::strlen(name)), name);
    // One property holds at most what one request carries; pieces of a
    // quarter of a megabyte keep each write short.
    const uint32_t most = xcb_get_maximum_request_length(c_) * 4u - 64u;
    piece_ = std::min<uint32_t>(most, 256 * 1024);
    if (xcb_connection_has_error(c_) || clipboard_ == XCB_ATOM_NONE || incr_ == XCB_ATOM_NONE) return false;
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    xcb_flush(c_);
    events_ = std::thread([this] { EventLoop(); });
    maker_ = std::thread([this] { MakerLoop(); });
    return true;
  }

  ~Owner() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
      forms_.reset();
    }
    cv_.notify_all();
    Wake();
    if (events_.joinable()) events_.join();
    if (maker_.joinable()) maker_.join();
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
    xcb_disconnect(c_);
  }

  bool Own(std::shared_ptr<SelectionForms> forms) override {
    const bool owned = TakeFor(std::move(forms));
    // Reading the answers here may have taken events off the connection
    // into its queue: the event loop looks at them now.
    Wake();
    return owned;
  }

  void Release(bool clear) override {
    bool wasOwned;
    xcb_timestamp_t since;
    {
      std::lock_guard<std::mutex> lock(m_);
      ++generation_;
      forms_.reset();
      offered_.clear();
      made_.clear();
      refused_.clear();
      toMake_.clear();
      wasOwned = owned_;
      since = since_;
      owned_ = false;
    }
    Wake();  // waiting requests are refused
    if (!clear || !wasOwned) return;
    // With our own time: when another client took it since, this does
    // nothing.
    xcb_set_selection_owner(c_, XCB_NONE, clipboard_, since);
    xcb_flush(c_);
  }

 private:
  // Own's work: the selection for these forms, tried with a fresh time up
  // to three times.
  bool TakeFor(std::shared_ptr<SelectionForms> forms) {
    std::vector<QByteArray> types = forms ? forms->Targets() : std::vector<QByteArray>{};
    std::vector<std::pair<xcb_atom_t, QByteArray>> offered;
    for (const QByteArray& t : types) offered.push_back({Intern(c_, t.constData()), t});
    uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(m_);
      generation = ++generation_;
      forms_ = std::move(forms);
      offered_ = std::move(offered);
      made_.clear();
      refused_.clear();
      toMake_.clear();
      owned_ = false;
    }
    // Another client may take the selection between our time and our
    // request (the request then does nothing): a fresh time, and again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const xcb_timestamp_t time = FreshTime();
      if (time == XCB_CURRENT_TIME) break;
      {
        // Requests may come before the answer below: they are served.
        std::lock_guard<std::mutex> lock(m_);
        if (generation_ != generation) return true;
        owned_ = true;
        since_ = time;
      }
      xcb_set_selection_owner(c_, window_, clipboard_, time);
      xcb_get_selection_owner_reply_t* r =
          xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
      const bool answered = r != nullptr;
      const xcb_window_t owner = r ? r->owner : xcb_window_t{XCB_NONE};
      std::free(r);
      if (owner == window_) return true;
      // Ours and already taken again (the event telling us so came before
      // the answer): a loss, which the event loop reports.
      if (answered && SeenClearSince(time)) return true;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (generation_ != generation) return true;
        owned_ = false;
      }
      if (!answered) break;
    }
    std::lock_guard<std::mutex> lock(m_);
    if (generation_ == generation) forms_.reset();
    return false;
  }

  struct Request {
    xcb_selection_request_event_t event;
    xcb_atom_t property;
    uint64_t generation;
    QByteArray type;
  };
  struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property, type;
    QByteArray bytes;
    qsizetype sent = 0;
    Clock::time_point last;
  };

  void Wake() {
    const char byte = 0;
    if (wake_[1] >= 0 && ::write(wake_[1], &byte, 1) < 0) {
    }
  }

  // The server's time now, by a change of a property of our window: its
  // PropertyNotify carries it. XCB_CURRENT_TIME when none came.
  xcb_timestamp_t FreshTime() {
    std::unique_lock<std::mutex> lock(m_);
    const uint64_t asked = ++stampAsked_;
    lock.unlock();
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, stampProperty_, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(c_);
    Wake();
    lock.lock();
    if (!cv_.wait_for(lock, kAnswerWait, [&] { return stampCame_ >= asked || broken_; }) || broken_)
      return XCB_CURRENT_TIME;
    return stamp_;
  }

  // True when the event loop saw a SelectionClear of a time not before
  // `time`, after it has read every event now in hand.
  bool SeenClearSince(xcb_timestamp_t time) {
    std::unique_lock<std::mutex> lock(m_);
    const uint64_t pass = passes_;
    lock.unlock();
    Wake();
    lock.lock();
    cv_.wait_for(lock, kAnswerWait, [&] { return passes_ > pass + 1 || broken_; });
    return clearSeen_ && clearTime_ >= time;
  }

  void PostLost(uint64_t generation) {
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        context_,
        [this, alive, generation] {
          // The owner is made and ended on this thread.
          if (alive.expired()) return;
          {
            std::lock_guard<std::mutex> lock(m_);
            if (generation != generation_) return;
          }
          lost_();
        },
        Qt::QueuedConnection);
  }

  void EventLoop() {
    const int fd = xcb_get_file_descriptor(c_);
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        Handle(e);
        std::free(e);
      }
      ServeMade();
      ExpireStalled();
      xcb_flush(c_);
      {
        std::lock_guard<std::mutex> lock(m_);
        ++passes_;
        if (xcb_connection_has_error(c_)) broken_ = true;
        if (quit_ || broken_) {
          cv_.notify_all();
          return;
        }
      }
      cv_.notify_all();
      pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(p, 2, transfers_.empty() ? 5000 : 1000);
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
  }

  void Handle(xcb_generic_event_t* e) {
    switch (e->response_type & 0x7F) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == window_ && p->atom == stampProperty_) {
          std::lock_guard<std::mutex> lock(m_);
          stamp_ = p->time;
          stampCame_ = stampAsked_;
          cv_.notify_all();
        } else if (p->state == XCB_PROPERTY_DELETE) {
          NextPiece(p->window, p->atom);
        }
        break;
      }
      case XCB_SELECTION_REQUEST:
        Answer(*reinterpret_cast<const xcb_selection_request_event_t*>(e));
        break;
      case XCB_SELECTION_CLEAR: {
        const auto* s = reinterpret_cast<const xcb_selection_clear_event_t*>(e);
        if (s->selection != clipboard_ || s->owner != window_) break;
        std::lock_guard<std::mutex> lock(m_);
        clearSeen_ = true;
        clearTime_ = s->time;
        if (owned_ && s->time >= since_) {
          owned_ = false;
          forms_.reset();
          PostLost(generation_);
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
        for (auto t = transfers_.begin(); t != transfers_.end();)
          t = t->requestor == d->window ? transfers_.erase(t) : std::next(t);
        break;
      }
      default:
        break;  // errors of readers gone meanwhile among them
    }
  }

  void Notify(const xcb_selection_request_event_t& r, xcb_atom_t property) {
    xcb_selection_notify_event_t n;
    std::memset(&n, 0, sizeof n);
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = property;
    xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  }

  void Answer(const xcb_selection_request_event_t& r) {
    const xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
    std::unique_lock<std::mutex> lock(m_);
    // A request's time is not held against it: clients ask with the last
    // time they saw, often from before our ownership began, and what we
    // own now is what they want.
    const bool ours = owned_ && r.selection == clipboard_ && r.owner == window_;
    if (!ours) {
      lock.unlock();
      Notify(r, XCB_NONE);
      return;
    }
    if (r.target == targets_) {
      std::vector<xcb_atom_t> list = {targets_, timestamp_, multiple_};
      for (const auto& o : offered_) list.push_back(o.first);
      lock.unlock();
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(list.size()), list.data());
      Notify(r, property);
      return;
    }
    if (r.target == timestamp_) {
      const uint32_t since = since_;
      lock.unlock();
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_INTEGER, 32, 1, &since);
      Notify(r, property);
      return;
    }
    if (r.target == multiple_ && r.property != XCB_NONE) {
      lock.unlock();
      AnswerMultiple(r);
      return;
    }
    QByteArray type;
    for (const auto& o : offered_)
      if (o.first == r.target) type = o.second;
    if (type.isEmpty()) {
      lock.unlock();
      Notify(r, XCB_NONE);
      return;
    }
    auto made = made_.find(type);
    if (made != made_.end()) {
      const std::optional<QByteArray> bytes = made->second;
      lock.unlock();
      Send(r, property, bytes);
      return;
    }
    // Made once, on the maker's thread; the request waits for it.
    waiting_.push_back({r, property, generation_, type});
    bool queued = false;
    for (const QByteArray& t : toMake_) queued = queued || t == type;
    if (!queued && making_ != type) toMake_.push_back(type);
    lock.unlock();
    cv_.notify_all();
  }

  // Several targets in one request: the requestor's property lists pairs
  // of a target and the property for it. Each is answered in its property
  // whole (never in pieces), a form not made yet made here; a pair that
  // cannot be answered gets None for its property.
  void AnswerMultiple(const xcb_selection_request_event_t& r) {
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, r.requestor, r.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!p || p->format != 32) {
      std::free(p);
      Notify(r, XCB_NONE);
      return;
    }
    std::vector<xcb_atom_t> pairs(static_cast<const xcb_atom_t*>(xcb_get_property_value(p)),
                                  static_cast<const xcb_atom_t*>(xcb_get_property_value(p)) + p->value_len);
    std::free(p);
    const uint32_t most = xcb_get_maximum_request_length(c_) * 4u - 64u;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const xcb_atom_t target = pairs[i], property = pairs[i + 1];
      bool answered = false;
      std::unique_lock<std::mutex> lock(m_);
      if (target == targets_ || target == timestamp_) {
        std::vector<xcb_atom_t> list = {targets_, timestamp_, multiple_};
        for (const auto& o : offered_) list.push_back(o.first);
        const uint32_t since = since_;
        lock.unlock();
        if (target == targets_)
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                              static_cast<uint32_t>(list.size()), list.data());
        else
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_INTEGER, 32, 1, &since);
        answered = true;
      } else {
        QByteArray type;
        for (const auto& o : offered_)
          if (o.first == target) type = o.second;
        std::shared_ptr<SelectionForms> forms = forms_;
        std::optional<QByteArray> bytes;
        if (auto made = made_.find(type); made != made_.end()) bytes = made->second;
        const uint64_t generation = generation_;
        lock.unlock();
        if (!type.isEmpty() && forms && !bytes) {
          bytes = forms->Make(type);
          std::lock_guard<std::mutex> again(m_);
          if (bytes && generation == generation_) made_[type] = *bytes;
        }
        if (bytes && !bytes->isEmpty() && static_cast<uint64_t>(bytes->size()) <= most) {
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, target, 8,
                              static_cast<uint32_t>(bytes->size()), bytes->constData());
          answered = true;
        }
      }
      if (!answered) pairs[i + 1] = XCB_NONE;
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, atomPair_, 32,
                        static_cast<uint32_t>(pairs.size()), pairs.data());
    Notify(r, r.property);
  }

  // The requests whose forms are made now (or refused, or no longer ours).
  void ServeMade() {
    std::vector<std::pair<Request, std::optional<QByteArray>>> ready;
    {
      std::lock_guard<std::mutex> lock(m_);
      for (auto w = waiting_.begin(); w != waiting_.end();) {
        if (w->generation != generation_ || !owned_) {
          ready.push_back({*w, std::nullopt});
        } else {
          auto made = made_.find(w->type);
          if (made != made_.end()) {
            ready.push_back({*w, made->second});
          } else if (std::find(refused_.begin(), refused_.end(), w->type) != refused_.end()) {
            ready.push_back({*w, std::nullopt});
          } else {
            ++w;
            continue;
          }
        }
        w = waiting_.erase(w);
      }
      // A refusal is not kept: asked again, the form is tried again.
      refused_.clear();
    }
    for (const auto& [request, bytes] : ready) Send(request.event, request.property, bytes);
  }

  void Send(const xcb_selection_request_event_t& r, xcb_atom_t property, const std::optional<QByteArray>& bytes) {
    if (!bytes || bytes->isEmpty()) {
      Notify(r, XCB_NONE);
      return;
    }
    if (bytes->size() <= piece_) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                          static_cast<uint32_t>(bytes->size()), bytes->constData());
      Notify(r, property);
      return;
    }
    // In pieces: the reader deletes the property for the next one.
    for (auto t = transfers_.begin(); t != transfers_.end();)
      t = t->requestor == r.requestor && t->property == property ? transfers_.erase(t) : std::next(t);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = static_cast<uint32_t>(bytes->size());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
    Notify(r, property);
    transfers_.push_back({r.requestor, property, r.target, *bytes, 0, Clock::now()});
  }

  void NextPiece(xcb_window_t requestor, xcb_atom_t property) {
    for (auto t = transfers_.begin(); t != transfers_.end(); ++t) {
      if (t->requestor != requestor || t->property != property) continue;
      const qsizetype n = std::min<qsizetype>(piece_, t->bytes.size() - t->sent);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, t->type, 8, static_cast<uint32_t>(n),
                          t->bytes.constData() + t->sent);
      t->sent += n;
      t->last = Clock::now();
      if (n == 0) {
        // The empty piece ends it.
        transfers_.erase(t);
      }
      return;
    }
  }

  void ExpireStalled() {
    const auto now = Clock::now();
    for (auto t = transfers_.begin(); t != transfers_.end();)
      t = now - t->last > kStalled ? transfers_.erase(t) : std::next(t);
  }

  void MakerLoop() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return quit_ || !toMake_.empty(); });
      if (quit_) return;
      const QByteArray type = toMake_.front();
      toMake_.pop_front();
      const uint64_t generation = generation_;
      std::shared_ptr<SelectionForms> forms = forms_;
      making_ = type;
      lock.unlock();
      std::optional<QByteArray> bytes;
      if (forms) bytes = forms->Make(type);
      forms.reset();
      lock.lock();
      making_.clear();
      if (generation == generation_) {
        if (bytes)
          made_[type] = std::move(bytes);
        else
          refused_.push_back(type);  // told to the requests waiting now, and forgotten
      }
      lock.unlock();
      Wake();
      lock.lock();
    }
  }

  xcb_connection_t* const c_;
  QObject* const context_;
  const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  const std::function<void()> lost_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE, targets_ = XCB_ATOM_NONE, timestamp_ = XCB_ATOM_NONE,
             multiple_ = XCB_ATOM_NONE, atomPair_ = XCB_ATOM_NONE, incr_ = XCB_ATOM_NONE,
             stampProperty_ = XCB_ATOM_NONE;
  uint32_t piece_ = 0;
  int wake_[2] = {-1, -1};
  std::thread events_, maker_;

  // Shared by the three threads.
  std::mutex m_;
  std::condition_variable cv_;
  bool quit_ = false, broken_ = false;
  uint64_t generation_ = 0;
  std::shared_ptr<SelectionForms> forms_;
  std::vector<std::pair<xcb_atom_t, QByteArray>> offered_;
  bool owned_ = false;
  xcb_timestamp_t since_ = 0;
  std::map<QByteArray, std::optional<QByteArray>> made_;  // made forms only
  std::vector<QByteArray> refused_;                          // refused since the last serving
  std::deque<QByteArray> toMake_;
  QByteArray making_;
  std::vector<Request> waiting_;
  uint64_t stampAsked_ = 0, stampCame_ = 0;
  xcb_timestamp_t stamp_ = 0;
  uint64_t passes_ = 0;
  bool clearSeen_ = false;
  xcb_timestamp_t clearTime_ = 0;

  // The event loop's own.
  std::vector<Transfer> transfers_;
};

}  // namespace

std::unique_ptr<X11Clipboard> X11Clipboard::Connect(QObject* context, std::function<void()> lost) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  auto owner = std::make_unique<Owner>(c, context, std::move(lost));
  if (!owner->Start()) return nullptr;
  return owner;
}

}  // namespace platform
