// Text loading, the line list and the selection.
//
// The line list (control 1026) is the only copy of the text once a load is
// over: LoadTextFile splits the file into it, MeasureLineList reads every
// line back once to measure it, and the renderer draws from it. SourceText
// keeps the figures the layout needs.
#include "text/source_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "state/catalogue.h"
#include "text/file_dialogs.h"
#include "text/text_encoding.h"

namespace {

constexpr int16_t kOpenForReading = OF_READ | OF_SHARE_DENY_WRITE;  // 0x20
constexpr int kTabSpaces = 8;
constexpr DWORD kMaxCharCount = 0xFFFF;  // charCount is 16 bits

// The list box messages that carry text take its address in lParam.
LPARAM TextParam(const char* text) { return static_cast<LPARAM>(reinterpret_cast<intptr_t>(text)); }
LPARAM BufferParam(char* buffer) { return static_cast<LPARAM>(reinterpret_cast<intptr_t>(buffer)); }

// Appends one line at the end of the list; false when the list refuses it.
bool AppendLine(HWND list, const char* line) {
  LRESULT r = SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), TextParam(line));
  return r != LB_ERR && r != LB_ERRSPACE;
}

// Splits the text (ended by a 0 byte or its size) into the list, as UTF-8
// lines of at most 255 characters. CR LF, LF alone and CR alone each end a
// line. A line that reaches 255 characters is cut before the grapheme
// cluster (a letter and its marks, an emoji sequence, a Hangul syllable)
// that would cross that limit; a single cluster longer than 255 characters
// is cut at 255. Returns false when the list refused a line; the lines
// before it stay.
bool SplitIntoList(const BYTE* text, DWORD size, SourceText& source) {
  DWORD length = 0;  // the text ends at its first 0 byte
  while (length < size && text[length] != 0) ++length;
  const bool utf8 = IsUtf8Text(text, length);

  char line[kLineBuffer];
  int bytes = 0;             // UTF-8 bytes of the line
  int i = 0;                 // characters in the line
  DWORD charCount = 0;       // counted wide: tabs can make the text longer than its file
  uint16_t longest = 0;

  auto endLine = [&]() -> bool {
    line[bytes] = 0;
    longest = std::max<uint16_t>(longest, static_cast<uint16_t>(i));
    i = 0;
    bytes = 0;
    // The list must never hold more than charCount can count.
    return charCount <= kMaxCharCount && AppendLine(source.listBox, line);
  };
  auto put = [&](char32_t c) {
    if (c < 0x80)
      line[bytes++] = static_cast<char>(c);
    else
      bytes += EncodeUtf8(c, line + bytes);
    ++i;
  };
  auto appendChar = [&](char32_t c) -> bool {  // false when the line ended and was refused
    if (i < kMaxLineChars) {
      ++charCount;
      put(c);
      return true;
    }
    // A full line is ended (and judged against charCount) before c is
    // counted, as when lines ended the moment they were full.
    // The line is full: it ends before c unless c joins the cluster the
    // line ends with. Most characters (ASCII, Latin-1 but U+00A9 and
    // U+00AE, CJK, Hebrew...) never join one: the line ends at once,
    // without looking at its clusters.
    if (!CanContinueCluster(c)) {
      if (!endLine()) return false;
      ++charCount;
      put(c);
      return true;
    }
    // Otherwise the line ends before the cluster that c belongs to, which
    // moves whole to the next line (unless it is the whole line); when c
    // begins a cluster of its own after all, nothing moves.
    std::string joined(line, static_cast<size_t>(bytes));
    char encoded[4];
    joined.append(encoded, static_cast<size_t>(EncodeUtf8(c, encoded)));
    const std::vector<size_t> breaks = GraphemeBreaks(joined.data(), joined.size());
    const size_t start = breaks.empty() ? 0 : breaks.back();
    std::string moved;
    if (start > 0 && start < static_cast<size_t>(bytes)) {
      moved.assign(line + start, static_cast<size_t>(bytes) - start);
      bytes = static_cast<int>(start);
      i -= static_cast<int>(platform::TextCharCount(moved.data(), moved.size()));
    }
    if (!endLine()) return false;
    for (size_t pos = 0; pos < moved.size();) put(platform::NextTextChar(moved.data(), moved.size(), pos));
    ++charCount;
    put(c);
    return true;
  };

  bool good = true;
  size_t p = 0;
  if (utf8 && length >= 3 && std::memcmp(text, kUtf8Bom, 3) == 0) p = 3;
  while (good && p < length) {
    BYTE c = text[p];
    if (c == '\r' || c == '\n') {
      // A full line of 255 characters waits for what follows: its line end
      // ends that same line, so it gives one list line, not two.
      good = endLine();
      ++p;
      if (c == '\r' && p < length && text[p] == '\n') ++p;  // CR LF is one line end
      continue;
    }
    if (c == '\t') {
      ++p;
      for (int n = 0; n < kTabSpaces && good; ++n) {
        bool wasFull = i == kMaxLineChars - 1;
        good = appendChar(' ');
        if (wasFull) break;  // the spaces left over are dropped
      }
    } else if (c < 0x80) {
      good = appendChar(c);
      ++p;
    } else if (utf8) {
      good = appendChar(NextUtf8Char(text, length, p));
    } else {
      good = appendChar(Windows1252Char(c));
      ++p;
    }
  }
  // A last line without a line end is kept rather than lost.
  if (good && i > 0) good = endLine();

  source.charCount = static_cast<uint16_t>(std::min<DWORD>(charCount, kMaxCharCount));
  source.longestLine = longest;
  return good;
}

// Why a text is refused as too large: its size ("70000 bytes"; a size past
// 2 GB reads as 2 GB - 1).
std::string TooLargeReason(DWORD size) { return std::to_string(size) + " bytes"; }

// The text of a stream (a pipe, a FIFO, a device), read to its end or until
// it reaches the size that is refused; the file is closed.
DWORD LoadTextStream(HFILE file, const char* path, SourceText& source) {
  const std::string where = std::strcmp(path, "-") == 0 ? "standard input" : path;
  HGLOBAL block = GlobalAlloc(GHND, kMaxTextFileBytes + 1);
  if (!block) {
    _lclose(file);
    return ResultPair(TITLE_MEMORY, 4);
  }
  BYTE* text = GlobalLock(block);
  DWORD size = 0;
  std::string readError;
  while (size < kMaxTextFileBytes) {
    LONG n = _hread(file, text + size, static_cast<LONG>(kMaxTextFileBytes - size));
    if (n < 0) readError = LastErrorReason();
    if (n <= 0) break;
    size += static_cast<DWORD>(n);
  }
  _lclose(file);
  DWORD result = kResultOk;
  if (!readError.empty() || size >= kMaxTextFileBytes) {
    if (size >= kMaxTextFileBytes) {
      NoteFailure(20, where, "at least " + std::to_string(kMaxTextFileBytes) + " bytes");
      result = ResultPair(TITLE_PROBLEM, 20);
    } else {
      NoteFailure(18, where, readError);
      result = ResultPair(TITLE_FILESYSTEM, 18);
    }
  } else {
    text[size] = 0;
    source.lineCount = 0;
    source.longestLine = 0;
    source.charCount = 0;
    source.widestLine = 0;
    source.selectionHeight = 0;
    if (!SplitIntoList(text, size, source)) result = ResultPair(TITLE_MEMORY, 4);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return result;
}

}  // namespace

DWORD FileSizeOf(HFILE file) {
  LONG here = _llseek(file, 0, SEEK_FROM_CURRENT);
  if (here < 0) return kFileSizeUnknown;
  LONG size = _llseek(file, 0, SEEK_FROM_END);
  LONG back = _llseek(file, here, SEEK_FROM_START);
  if (size < 0 || back != here) return kFileSizeUnknown;
  return static_cast<DWORD>(size);
}

DWORD LoadTextFile(const char* path, SourceText& source, TextReads reads) {
  ForgetFailure();
  // A text that cannot be read is named, with the system's reason.
  auto refused = [path](WORD title, WORD message, const std::string& reason) {
    NoteFailure(message, path, reason);
    return ResultPair(title, message);
  };
  const bool streams = reads == TextReads::AlsoStreams;
  HFILE file = streams ? OpenStreamForReading(path) : _lopen(path, kOpenForReading);
  if (file == HFILE_ERROR) return refused(TITLE_FILESYSTEM, 19, LastErrorReason());
  if (streams && HandleIsStream(file)) return LoadTextStream(file, path, source);

  DWORD size = FileSizeOf(file);
  if (size == kFileSizeUnknown) {
    const std::string reason = LastErrorReason();
    _lclose(file);
    return refused(TITLE_FILESYSTEM, 19, reason);
  }
  if (HIWORD(size) > 0 || LOWORD(size) >= kMaxTextFileBytes) {
    _lclose(file);
    return refused(TITLE_PROBLEM, 20, TooLargeReason(size));
  }

  HGLOBAL block = GlobalAlloc(GHND, size + 1);
  if (!block) {
    _lclose(file);
    return ResultPair(TITLE_MEMORY, 4);
  }
  BYTE* text = GlobalLock(block);
  UINT read = _lread(file, text, static_cast<UINT>(size));
  const std::string readError = read == FILE_IO_ERROR ? LastErrorReason() : std::string();
  _lclose(file);
  text[size] = 0;  // a short read ends the text where it stopped (the block is zero-filled)
  if (read == FILE_IO_ERROR) {
    GlobalUnlock(block);
    GlobalFree(block);
    return refused(TITLE_FILESYSTEM, 18, readError);
  }

  source.lineCount = 0;
  source.longestLine = 0;
  source.charCount = 0;
  source.widestLine = 0;
  source.selectionHeight = 0;
  bool good = SplitIntoList(text, size, source);

  GlobalUnlock(block);
  GlobalFree(block);
  return good ? kResultOk : ResultPair(TITLE_MEMORY, 4);
}

DWORD OpenTextFile(HWND owner, SourceText& source) {
  if (!ChooseOpenFile(owner, app.openDialog, app.openFileBuffer)) return kResultOk;
  std::strncpy(app.fileName, app.openFileBuffer, PATH_BUFFER - 1);
  app.fileName[PATH_BUFFER - 1] = 0;
  return LoadTextFile(app.fileName, source);
}

DWORD LoadDroppedFile(HDROP drop, SourceText& source) {
  if (DragQueryFile(drop, 0xFFFF, nullptr, 0) == 0) return kResultOk;
  // A path the buffer cannot hold whole is not opened under a cut name.
  if (const UINT length = DragQueryFile(drop, 0, nullptr, 0); length >= PATH_BUFFER) {
    app.fileName[0] = 0;
    std::vector<char> whole(length + 1, 0);
    DragQueryFile(drop, 0, whole.data(), length + 1);
    char reason[128];
    FormatErrorText(ENAMETOOLONG, reason, sizeof reason);
    NoteFailure(19, whole.data(), reason);
    return ResultPair(TITLE_FILESYSTEM, 19);
  }
  if (DragQueryFile(drop, 0, app.fileName, PATH_BUFFER) == 0) {
    app.fileName[0] = 0;
    return kResultOk;
  }
  return LoadTextFile(app.fileName, source);
}

DWORD MeasureListText(SourceText& source, HFONT font, const char* text, bool resetExtent) {
  HWND list = source.listBox;
  WORD extent = static_cast<WORD>(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0));
  HDC dc = GetDC(list);
  HGDIOBJ previous = SelectObject(dc, font);

  DWORD size = GetTextExtent(dc, text, lstrlen(text));
  WORD width = LOWORD(size);
  WORD height = HIWORD(size);
  RECT client;
  GetClientRect(list, &client);
  WORD clientWidth = static_cast<WORD>(client.right - client.left);

  if (text[0] == 0) {
    height = HIWORD(GetTextExtent(dc, " ", 1));
    if (resetExtent) SendMessage(list, LB_SETHORIZONTALEXTENT, 0, 0);
  } else if (width > extent && width > static_cast<WORD>(clientWidth + 1)) {
    SendMessage(list, LB_SETHORIZONTALEXTENT, width, 0);
  }

  SelectObject(dc, previous);
  ReleaseDC(list, dc);
  return MAKELONG(width, height);
}

void ResetLineList(SourceText& source) {
  HFONT font = static_cast<HFONT>(SendMessage(source.listBox, WM_GETFONT, 0, 0));
  MeasureListText(source, font, "", true);
  SendMessage(source.listBox, LB_RESETCONTENT, 0, 0);
}

void MeasureLineList(SourceText& source) {
  HWND list = source.listBox;
  HDC dc = GetDC(list);
  HFONT font = static_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0));
  HGDIOBJ previous = SelectObject(dc, font);

  source.lineCount = static_cast<uint16_t>(SendMessage(list, LB_GETCOUNT, 0, 0));
  source.selectedCount = static_cast<int16_t>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
  TEXTMETRIC metrics;
  GetTextMetrics(dc, &metrics);

  MeasureListText(source, font, "", true);
  WORD widest = 0;
  std::vector<char> line(kLineBuffer);
  for (uint16_t index = 0; index < source.lineCount; ++index) {
    LRESULT length = SendMessage(list, LB_GETTEXTLEN, index, 0);
    if (length >= 0 && static_cast<size_t>(length) + 1 > line.size()) line.resize(static_cast<size_t>(length) + 1);
    line[0] = 0;
    LRESULT n = length < 0 ? LB_ERR : SendMessage(list, LB_GETTEXT, index, BufferParam(line.data()));
    if (n < 0) line[0] = 0;
    widest = std::max(widest, LOWORD(MeasureListText(source, font, line.data(), false)));
  }

  SelectObject(dc, previous);
  ReleaseDC(list, dc);

  source.lineHeight = static_cast<int16_t>(metrics.tmHeight + metrics.tmExternalLeading);
  source.widestLine = widest;
  source.selectionHeight = SelectionHeightOf(source.selectedCount, source.lineHeight);
}

int16_t SelectionHeightOf(int16_t selectedCount, int16_t lineHeight) {
  int32_t product = static_cast<int32_t>(selectedCount) * lineHeight;
  return static_cast<int16_t>(std::clamp<int32_t>(product, INT16_MIN, INT16_MAX));
}

std::string ElidePathMiddle(const char* path, int maxChars) {
  std::string text = path ? path : "";
  // Start of every character: a valid UTF-8 sequence, or a byte that is
  // none and stands alone for its Windows-1252 character.
  std::vector<size_t> starts;
  for (size_t k = 0; k < text.size(); platform::NextTextChar(text.data(), text.size(), k))
    starts.push_back(k);
  int count = static_cast<int>(starts.size());
  if (count <= maxChars) return text;
  const std::string dots = "...";
  if (maxChars <= static_cast<int>(dots.size())) return dots.substr(0, std::max(maxChars, 0));

  int keep = maxChars - static_cast<int>(dots.size());
  size_t slash = text.find_last_of('/');
  int nameChars = 0;  // the file name with its slash
  if (slash != std::string::npos)
    nameChars = count - static_cast<int>(std::lower_bound(starts.begin(), starts.end(), slash) - starts.begin());
  int tail = std::min(keep - 1, std::max(keep / 2, nameChars));
  if (tail < 0) tail = 0;
  int head = keep - tail;
  // With no room for an end, the path's start and the dots are all there is.
  std::string end = tail > 0 ? text.substr(starts[count - tail]) : std::string();
  return text.substr(0, starts[head]) + dots + end;
}
