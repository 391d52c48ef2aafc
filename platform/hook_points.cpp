// The test points of the platform, empty: the real behaviour.
#include "platform/hook_points.h"

namespace platform {

FaultPoint faultPoint = nullptr;
PrintCallPoint printCallPoint = nullptr;
std::atomic<bool> bitGatherAllowed{true};

DialogHookPoints& DialogHooks() {
  static DialogHookPoints hooks;
  return hooks;
}

}  // namespace platform
