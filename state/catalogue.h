// The message catalogue and reporting.
#pragma once

#include <string>

#include "platform/platform.h"

// A catalogue text with its placeholders filled in from the state it is
// about: {width} and {height}, the size the image would have; {path} and
// {reason}, where and why the settings could not be saved.
std::string ExpandCatalogueText(const char* text);

// Why the operation behind a message failed. The operation notes it as it
// fails: the path (or printer) it was about and the system's reason. When
// the message it was noted for is shown next, one more line follows the
// catalogue's text, "WHERE: REASON", after a line feed rather than the
// catalogue's CR, so that a reader can tell it from the catalogue's own
// lines (scribeplot-render prints it on a line of its own). Showing any
// message takes the note; a note for another message is dropped unseen.
void NoteFailure(WORD messageId, const std::string& where, const std::string& reason);
void ForgetFailure();
// The platform's reason for its last failing call: the system's words
// (GetLastErrorText), else the wording of GetLastError's number; "" when
// neither is known.
std::string LastErrorReason();
// A catalogue text as it is shown: its placeholders filled in, and the
// noted reason line added when it is for this message (the note is taken).
std::string ComposeMessageText(WORD messageId, const char* text);

// Shows catalogue message `messageId` titled by string `titleId` when
// condition is 0; returns condition unchanged in every case.
int16_t CheckAndReport(int16_t condition, HWND owner, WORD messageId, WORD titleId, UINT style);
// Shows one catalogue message; an id without a text shows the fallback box
// "Can't show Application Message" titled "Memory Shortage". Returns the
// button pressed.
int16_t ShowCatalogueMessage(HWND owner, WORD messageId, WORD titleId, UINT style);
// The same under a title of its own (the print job's messages carry the
// printer's name).
int16_t ShowCatalogueMessageTitled(HWND owner, WORD messageId, const char* title, UINT style);
// Reports a ResultPair: shows nothing for success.
int16_t ReportResult(DWORD result, HWND owner);
