// The libcups back ends, chosen together (backends.h).
#include "platform/backends.h"

namespace platform {

void UseCupsBackends() {
  UseCupsPrinters();
  UseCupsSpooler();
}

}  // namespace platform
