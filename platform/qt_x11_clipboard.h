// The X server's CLIPBOARD selection, owned and served by threads of the
// program's own on an X connection of its own (qt_x11_clipboard.cpp), so
// that making a large form and sending it never hold up the windows' event
// loop. The Qt back end of the clipboard (qt_clipboard.cpp) uses it on X11.
#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// What is on offer: the targets, by MIME type in order of preference, and
// each one's bytes.
class SelectionForms {
 public:
  virtual ~SelectionForms() = default;
  virtual std::vector<QByteArray> Targets() const = 0;
  // The bytes of a target, or nothing when it is refused (not offered, no
  // longer on offer, no memory to make it). Called on the owner's thread
  // that makes forms, one call at a time.
  virtual std::optional<QByteArray> Make(const QByteArray& target) = 0;
};

class X11Clipboard {
 public:
  // Null when the X server cannot be reached. `lost` is called on the
  // thread of `context` (the GUI thread) when another client took the
  // selection from the forms last owned.
  static std::unique_ptr<X11Clipboard> Connect(QObject* context, std::function<void()> lost);
  virtual ~X11Clipboard() = default;
  // Takes the selection for these forms. False only when it could not be
  // taken at all; a client that takes it right afterwards (a clipboard
  // manager) is a loss reported through `lost`, not a failure.
  virtual bool Own(std::shared_ptr<SelectionForms> forms) = 0;
  // Stops offering: later requests are refused (transfers under way end
  // with the bytes they began with). With `clear`, the selection is given
  // up when it is still ours.
  virtual void Release(bool clear) = 0;
};

}  // namespace platform
