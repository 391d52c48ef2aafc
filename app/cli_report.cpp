#include "app/cli_report.h"

std::string JoinMessageLines(const std::string& text) {
  std::string joined;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A CR LF pair counts as one line end.
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    if (!line.empty()) {
      if (!joined.empty()) joined += ' ';
      joined += line;
    }
    // After the last line this passes the text's size, which ends the loop.
    start = end + 1;
  }
  return joined;
}

std::string FailureLine(const std::string& title, const std::string& text) {
  // The catalogue's lines joined; a reason line (after a line feed) on a
  // line of its own.
  const size_t reason = text.find('\n');
  if (reason == std::string::npos) return title + ": " + JoinMessageLines(text);
  std::string line = title + ": " + JoinMessageLines(text.substr(0, reason));
  const std::string rest = text.substr(reason + 1);
  if (!rest.empty()) line += "\n" + rest;
  return line;
}
