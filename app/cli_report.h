// How scribeplot-render tells of a failure: the message box the desktop
// program would show, as one line on standard error.
#pragma once

#include <string>

// A catalogue text's lines (separated by CR bytes) joined by single spaces;
// empty lines are left out, and blanks at the ends of a line are kept inside
// it as written.
std::string JoinMessageLines(const std::string& text);
// "Title: text" with the text's lines joined; a reason line the text carries
// after a line feed ("PATH: REASON") follows on a line of its own.
std::string FailureLine(const std::string& title, const std::string& text);
