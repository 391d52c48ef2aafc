// The message catalogue and reporting.
#pragma once

#include <string>

#include "platform/platform.h"

// A catalogue text with its placeholders filled in from the state it is
// about: {width} and {height}, the size the image would have; {path} and
// {reason}, where and why the settings could not be saved.
std::string ExpandCatalogueText(const char* text);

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
