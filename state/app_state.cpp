/*
 * Defines the run's single state record; a reset assigns a freshly value-initialised one.
 */
#include "state/app_state.h"

AppState app;

void ResetAppState() { app = AppState(); }
