#include "files/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "config/colours.h"
#include "pc/ascii.h"
#include "pc/files.h"
#include "ui/fileprompt.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

#ifndef VORLANE_SOURCE_DATA_DIR
#define VORLANE_SOURCE_DATA_DIR ""
#endif
#ifndef VORLANE_DATA_DIR
#define VORLANE_DATA_DIR "/usr/local/share/vorlane"
#endif

HelpIndexTable HelpIndex;

constexpr const char* SourceName = "HELP.FIL";
constexpr const char* IndexedName = "PKHELP.1";
constexpr const char* NoTopic = "FFFFFFFF ";
constexpr const char* HelpFooter = "Hit Any Key to Continue";
// A line of a topic longer than this is cut; the windows are far narrower.
constexpr size_t TopicLineMax = 1024;
constexpr int TabStep = 4;
constexpr int TextColumn = 2;  // topic text starts at this column of the window

static bool IsFile(const std::string& path) {
  return PcRegularFileSize(path.c_str()) >= 0;
}

HelpFiles HelpLocate() {
  HelpFiles files;
  files.indexed = IndexedName;
  // A station's HELP.FIL copied from a FAT disk may be in lower case.
  const std::string here = PcStationFile(SourceName);
  if (IsFile(here)) {
    files.source = here;
    return files;
  }
  const char* env = std::getenv("VORLANE_DATA");
  // VORLANE_DATA, when set, names the one data directory; otherwise the installed one, then the
  // source tree's.
  const bool named = env != nullptr && env[0] != '\0';
  const char* dirs[] = {named ? env : VORLANE_DATA_DIR, named ? nullptr : VORLANE_SOURCE_DATA_DIR};
  for (const char* dir : dirs) {
    if (dir == nullptr || dir[0] == '\0') continue;
    std::string source = PcJoinPath(dir, SourceName);
    if (!IsFile(source)) continue;
    files.source = source;
    files.indexed = PcJoinPath(dir, IndexedName);
    return files;
  }
  return files;
}

// The source as text mode reads it: up to the first Ctrl-Z, CR LF as LF.
static std::string TextMode(const uint8_t* source, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    uint8_t byte = source[i];
    if (byte == CtrlZ) break;
    if (byte == '\r' && i + 1 < size && source[i + 1] == '\n') continue;
    text += static_cast<char>(byte);
  }
  return text;
}

int HelpBuildImage(const uint8_t* source, size_t size, std::string* image) {
  std::string text = TextMode(source, size);
  image->clear();
  image->reserve(HelpHeaderSize + text.size() + text.size() / 16);
  for (int k = 0; k < HelpTopicMax; ++k) image->append(NoTopic);
  image->append("\r\n");
  // The copy, line by line, with CR LF line ends.
  for (char ch : text) {
    if (ch == '\n') image->push_back('\r');
    image->push_back(ch);
  }

  // The preamble ends with the line that holds the first "." (the header has none).
  size_t at = image->find('.', HelpHeaderSize);
  if (at == std::string::npos) return 0;
  at = image->find('\n', at);
  at = at == std::string::npos ? image->size() : at + 1;

  int32_t offsets[HelpTopicMax];
  int count = 0;
  for (;;) {
    offsets[count++] = static_cast<int32_t>(at);
    // Lines until a marker line or the end; a marker that ends the file without a line end
    // starts no further topic.
    bool marker_then_more = false;
    while (at < image->size()) {
      size_t end = image->find('\n', at);
      bool marker = (*image)[at] == '.';
      at = end == std::string::npos ? image->size() : end + 1;
      if (marker) {
        marker_then_more = end != std::string::npos;
        break;
      }
    }
    if (!marker_then_more || count == HelpTopicMax) break;
  }
  for (int k = 0; k < count; ++k) {
    char field[10];
    std::snprintf(field, sizeof field, "%8.8lX ", static_cast<unsigned long>(offsets[k]));
    image->replace(static_cast<size_t>(k) * 9, 9, field);
  }
  return count;
}

static int HexDigit(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

int HelpReadHeader(const uint8_t* data, size_t size, uint64_t file_size, int32_t* offsets) {
  if (size < static_cast<size_t>(HelpHeaderSize) || file_size < HelpHeaderSize) return -1;
  if (data[HelpHeaderSize - 2] != '\r' || data[HelpHeaderSize - 1] != '\n') return -1;
  int count = 0;
  bool ended = false;
  uint64_t previous = HelpHeaderSize;
  for (int k = 0; k < HelpTopicMax; ++k) {
    const uint8_t* field = data + static_cast<size_t>(k) * 9;
    if (field[8] != ' ') return -1;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      int digit = HexDigit(field[i]);
      if (digit < 0) return -1;
      value = value << 4 | static_cast<uint64_t>(digit);
    }
    if (value == 0xFFFFFFFFu) {
      ended = true;
      continue;
    }
    // Topics come first and in file order; after the first empty field every field is empty.
    if (ended || value < previous || value > file_size) return -1;
    previous = value;
    offsets[count++] = static_cast<int32_t>(value);
  }
  return count;
}

// The PKHELP.1 that the last BuildHelpFile wrote.
static std::string BuiltPath;

// Writes image to path in one step (a temporary file renamed over it), so that an interrupted
// write never leaves half an index. Returns true when path now holds it.
static bool WriteImage(const std::string& image, const std::string& path) {
  return PcReplaceFile(path.c_str(), image.data(), image.size()) == 0;
}

int BuildHelpFile() {
  HelpFiles files = HelpLocate();
  std::string source;
  if (files.source.empty() || PcReadFile(files.source.c_str(), HelpSourceMax, &source) != 0)
    return 1;
  TextWindow* box =
      WinOpen(VidRows() / 2, 25, 1, 30, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  WinTitle(box, "WAIT");
  WinPuts(box, "      Building Help File");
  VideoFlush();
  std::string image;
  HelpBuildImage(reinterpret_cast<const uint8_t*>(source.data()), source.size(), &image);
  BuiltPath.clear();
  if (WriteImage(image, files.indexed)) {
    BuiltPath = files.indexed;
  } else if (files.indexed != IndexedName && WriteImage(image, IndexedName)) {
    BuiltPath = IndexedName;  // the data directory is not ours to write
  }
  WinClose(box);
  return 0;
}

// Fills HelpIndex from the header of path; false when it cannot be read or is damaged.
static bool LoadHeader(const std::string& path) {
  long long size = PcRegularFileSize(path.c_str());
  if (size < 0) return false;
  std::FILE* in = PcOpenFile(path.c_str(), "rb");
  if (in == nullptr) return false;
  uint8_t header[HelpHeaderSize];
  bool read = std::fread(header, 1, sizeof header, in) == sizeof header;
  std::fclose(in);
  if (!read) return false;
  int32_t offsets[HelpTopicMax];
  int count = HelpReadHeader(header, sizeof header, static_cast<uint64_t>(size), offsets);
  if (count < 0) return false;
  std::memcpy(HelpIndex.offsets, offsets, sizeof offsets);
  HelpIndex.count = static_cast<int16_t>(count);
  HelpIndex.path = path;
  return true;
}

// True when the file at path holds exactly image.
static bool SameContent(const std::string& path, const std::string& image) {
  if (PcRegularFileSize(path.c_str()) != static_cast<long long>(image.size())) return false;
  std::string bytes;
  return PcReadFile(path.c_str(), image.size(), &bytes) == 0 && bytes == image;
}

void LoadHelpIndex() {
  HelpReset();
  HelpFiles files = HelpLocate();
  std::string source;
  if (files.source.empty() || PcReadFile(files.source.c_str(), HelpSourceMax, &source) != 0) {
    // Without a source an indexed copy already made still serves.
    if (LoadHeader(IndexedName)) return;
    FileErrorBox(1, SourceName);
    return;
  }
  std::string image;
  HelpBuildImage(reinterpret_cast<const uint8_t*>(source.data()), source.size(), &image);
  for (const std::string& path : {files.indexed, std::string(IndexedName)}) {
    if (SameContent(path, image) && LoadHeader(path)) return;
  }
  if (BuildHelpFile() != 0) {
    FileErrorBox(1, SourceName);
    return;
  }
  if (!BuiltPath.empty()) LoadHeader(BuiltPath);
}

void HelpReset() {
  HelpIndex = HelpIndexTable{};
  BuiltPath.clear();
}

// One row of topic text at (row, col) of the screen, at most width cells: TAB to the next stop,
// every other byte as its character.
static void PutTopicRow(int row, int col, int width, const std::string& text, size_t* from,
                        uint8_t attr) {
  char cells[VideoColumns + 1];
  int used = 0;
  size_t at = *from;
  while (at < text.size() && used < width) {
    char ch = text[at];
    if (ch == '\t') {
      int stop = used + TabStep - (used + TextColumn) % TabStep;
      if (stop > width) stop = width;
      while (used < stop) cells[used++] = ' ';
    } else {
      cells[used++] = ch == '\0' ? ' ' : ch;
    }
    ++at;
  }
  cells[used] = '\0';
  *from = at;
  VidSetCursor(row, col);
  VidPuts(cells, attr);
}

void ShowHelp(int topic, int row, int col) {
  if (HelpIndex.count == 0 || topic < 0 || topic >= HelpIndex.count) return;
  std::FILE* in = PcOpenFile(HelpIndex.path.c_str(), "rb");
  if (in == nullptr) return;
  bool small = topic >= HelpSmallFirst && topic <= HelpSmallLast;
  int height = small ? 10 : 22;
  int width = small ? 74 : 78;
  int top = small ? row : 1;
  int left = small ? col : 1;
  TextWindow* w =
      WinOpen(top, left, height, width, 1, Colour(SlotHelpBorder), Colour(SlotHelpText));
  bool placed = std::fseek(in, HelpIndex.offsets[topic], SEEK_SET) == 0;

  // Line by line until the marker that ends the topic or the end of the file; a line wider than
  // the window goes on in the next row, and what does not fit the window is not shown.
  int text_width = width - TextColumn;
  int shown = 0;
  MouseHide();
  std::string line;
  while (placed && shown < height) {
    line.clear();
    int ch;
    while ((ch = std::getc(in)) != EOF && ch != '\n') {
      if (line.size() < TopicLineMax) line += static_cast<char>(ch);
    }
    if (ch == EOF && line.empty()) break;
    size_t cut = line.find('\r');
    if (cut != std::string::npos) line.resize(cut);
    if (!line.empty() && line[0] == '.') break;
    size_t from = 0;
    do {
      PutTopicRow(top + shown, left + TextColumn, text_width, line, &from, w->text_attr);
      ++shown;
    } while (from < line.size() && shown < height);
    if (ch == EOF) break;
  }
  std::fclose(in);
  MouseShow();
  WinFooter(w, HelpFooter);

  InputWaitKeyOrFooter(w, HelpFooter);
  WinClose(w);
}
