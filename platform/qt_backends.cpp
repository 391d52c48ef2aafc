// The Qt back ends, chosen together (backends.h).
#include "platform/backends.h"

namespace platform {

void UseQtBackends() {
  UseQtDesktop();
  UseQtClipboard();
  UseQtPrinting();
  UseQtHandover();
}

}  // namespace platform
