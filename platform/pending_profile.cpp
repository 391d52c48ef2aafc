// Placeholder for the INI store. Delete when ini_store.cpp lands.
#include <cstring>

#include "platform/platform.h"

// Reads answer with the caller's default, cut to fit, and writes fail. The terminator is set by
// hand because strncpy omits it when cutting: n = 4 turns "Arial" into "Ari".
int16_t GetPrivateProfileString(const char*, const char*, const char* d, char* b, int16_t n, const char*) {
  if (n <= 0) return 0;
  std::strncpy(b, d ? d : "", n - 1);
  b[n - 1] = 0;
  return lstrlen(b);
}
BOOL WritePrivateProfileString(const char*, const char*, const char*, const char*) { return FALSE; }
int16_t GetProfileString(const char* s, const char* k, const char* d, char* b, int16_t n) {
  return GetPrivateProfileString(s, k, d, b, n, "win.ini");
}
