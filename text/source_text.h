// Text loading, the line list and the selection.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/ids.h"

// A line of the list holds at most this many characters, kept as UTF-8 (up
// to four bytes a character); every buffer that receives a line from the
// list has room for the longest line and its terminating 0.
constexpr int kMaxLineChars = 255;
constexpr int kMaxLineBytes = kMaxLineChars * 4;
constexpr int kLineBuffer = kMaxLineBytes + 1;
// Files of this many bytes or more are refused.
constexpr DWORD kMaxTextFileBytes = 65500;
// FileSizeOf's answer when the file's size could not be found.
constexpr DWORD kFileSizeUnknown = 0xFFFFFFFFu;

// Reads the file at path into the line list, appending after what the list
// holds (callers make sure it is empty). CR LF, LF alone and CR alone end a
// line; a text that is valid UTF-8 with a byte above 0x7F is read as UTF-8
// (a leading byte-order mark dropped), any other as Windows-1252; the list
// gets UTF-8 lines of at most 255 characters, and charCount and longestLine
// count characters. ResultPair: RESULT_OK; (11, 19) the file cannot be
// opened (also when it is no regular file) or its size found; (9, 20) 65500 bytes or more;
// (6, 4) no memory for the buffer, or the list refused a line (the lines
// before it stay); (11, 18) a read error. On every failure but the last the
// list and SourceText are as they were. The file is always closed and the
// buffer always freed.
//
// With TextReads::AlsoStreams (scribeplot-render's way), a FIFO, a pipe or a
// device named by path is read too, and "-" is standard input when the
// platform names it so (platform::SetStandardStreamNames): one with no size
// to tell is read to its end, but never past 65500 bytes: one that reaches
// that many is refused with (9, 20) as a file of that size is.
enum class TextReads { RegularFiles, AlsoStreams };
DWORD LoadTextFile(const char* path, SourceText& source,
                   TextReads reads = TextReads::RegularFiles);
// Runs the open dialog; a cancelled dialog is RESULT_OK and loads nothing.
// Otherwise fileName takes the chosen path and the file is loaded.
DWORD OpenTextFile(HWND owner, SourceText& source);
// Loads the first file of a drop (the others are ignored) into fileName and
// the list; a drop without files is RESULT_OK. DragFinish is the caller's.
DWORD LoadDroppedFile(HDROP drop, SourceText& source);
// The file's size in bytes; the position is kept. kFileSizeUnknown when a
// seek fails.
DWORD FileSizeOf(HFILE file);
// Empties the list and its horizontal extent.
void ResetLineList(SourceText& source);
// Recounts the list and its selection and re-measures every line in the
// list's font: lineCount, selectedCount, lineHeight, widestLine,
// selectionHeight; the horizontal extent starts again from 0.
void MeasureLineList(SourceText& source);
// Measures text in font on the list's DC (width low word, height high word)
// and widens the list's horizontal extent when the text is wider than both
// the extent and the list's client area. An empty text measures one space's
// height and, with resetExtent, sets the extent back to 0.
DWORD MeasureListText(SourceText& source, HFONT font, const char* text, bool resetExtent);

// selectedCount x lineHeight in 16 bits; a product beyond 32767 is held
// at 32767 rather than wrapping to a small or negative height.
int16_t SelectionHeightOf(int16_t selectedCount, int16_t lineHeight);

// A path shortened to at most maxChars characters by replacing its middle
// with "...", keeping its start and, preferably, its file name. Paths that
// fit are returned whole. Characters are counted as UTF-8 sequences, and a
// sequence is never cut.
std::string ElidePathMiddle(const char* path, int maxChars);
