#include "setup/config.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/colours.h"
#include "link/serial.h"
#include "pc/files.h"
#include "pc/video.h"
#include "setup/comport.h"
#include "setup/devicefile.h"
#include "setup/filebytes.h"
#include "ui/fileprompt.h"

constexpr int BaudRates[] = {1200, 2400, 4800, 9600};

// Field numbers (1-based, as in the record) where the kinds of item change.
constexpr int FirstColourField = 10;
constexpr int ReservedField = 31;
constexpr int ScrollBackField = 32;
constexpr int DefaultsFileField = 33;
constexpr int PortBaseField = 34;
constexpr int EditorField = 37;

// Range of a number field, or false when the value is not acceptable for it.
static bool NumberFits(int field, long value) {
  switch (field) {
    case 1:
      for (int rate : BaudRates)
        if (value == rate) return true;
      return false;
    case 2:
      return value >= 0 && value <= 3;
    case 3:
    case 4:
    case 5:
    case 6:
      return value == 0 || value == 1;
    case 7:
      return value >= 1 && value <= 19;
    case 8:
      return value >= 1 && value <= 37;
    case ScrollBackField:
      return value >= 20 && value <= 900;
    default:
      if (field >= FirstColourField && field < ReservedField) return value >= 0 && value <= 255;
      return value >= INT16_MIN && value <= INT16_MAX;  // the interrupt line, the reserved word
  }
}

static int16_t* NumberField(ProgramSettings* s, int field) {
  switch (field) {
    case 1:
      return &s->baud_rate;
    case 2:
      return &s->com_port;
    case 3:
      return &s->init_pk232;
    case 4:
      return &s->init_mouse_cursor;
    case 5:
      return &s->unknown_command_errors;
    case 6:
      return &s->save_restore_mail;
    case 7:
      return &s->rx_rows_25;
    case 8:
      return &s->rx_rows_43;
    case 9:
      return &s->irq;
    case ReservedField:
      return &s->reserved;
    case ScrollBackField:
      return &s->scroll_back_size;
    default:
      return &s->colours[field - FirstColourField];
  }
}

// Name fields 33 and 35 to 39 with their buffers.
static char* NameField(ProgramSettings* s, int field, size_t* capacity) {
  switch (field) {
    case DefaultsFileField:
      *capacity = sizeof s->defaults_file;
      return s->defaults_file;
    case 35:
      *capacity = sizeof s->call_file;
      return s->call_file;
    case 36:
      *capacity = sizeof s->call_data_file;
      return s->call_data_file;
    case EditorField:
      *capacity = sizeof s->editor;
      return s->editor;
    case 38:
      *capacity = sizeof s->fax_program;
      return s->fax_program;
    default:
      *capacity = sizeof s->transfer_program;
      return s->transfer_program;
  }
}

static const char* NameOf(const ProgramSettings& s, int field) {
  size_t capacity = 0;
  return NameField(const_cast<ProgramSettings*>(&s), field, &capacity);
}

// A byte that ends a name in the file.
static bool EndsName(uint8_t byte) {
  return byte <= ' ' || byte == 0x7F;
}

// A name is written as it is unless it holds a byte that would end it on reading, or begins with
// the quote; then it is written between quotes, with a quote or a backslash inside taken literally
// after a backslash. A name in an older file never begins with a quote, so those read as before.
static bool NeedsQuotes(const char* name) {
  if (name[0] == '"') return true;
  for (const char* c = name; *c != '\0'; ++c)
    if (EndsName(static_cast<uint8_t>(*c))) return true;
  return false;
}

int ConfigFormat(const ProgramSettings& settings, char* line) {
  int length = 0;
  // A text alone is put as it is; with arguments it is their format.
  auto put = [&](const char* format, auto... args) {
    const size_t room = static_cast<size_t>(ConfigLineSize - length);
    int n;
    if constexpr (sizeof...(args) == 0) {
      n = std::snprintf(line + length, room, "%s", format);
    } else {
      n = std::snprintf(line + length, room, format, args...);
    }
    if (n > 0) length = std::min(length + n, ConfigLineSize - 1);
  };
  for (int field = 1; field <= ConfigFieldCount; ++field) {
    if (field > 1) put(" ");
    if (field <= ScrollBackField) {
      put("%d", *NumberField(const_cast<ProgramSettings*>(&settings), field));
    } else if (field == PortBaseField) {
      put("%x", static_cast<unsigned>(static_cast<uint16_t>(settings.port_base)));
    } else {
      const char* name = NameOf(settings, field);
      if (!NeedsQuotes(name)) {
        put("%s", name);
        continue;
      }
      put("\"");
      for (const char* c = name; *c != '\0'; ++c) put(*c == '"' || *c == '\\' ? "\\%c" : "%c", *c);
      put("\"");
    }
  }
  return length;
}

namespace {

// A cursor over the bytes of the file.
struct Scanner {
  const uint8_t* text;
  size_t size;
  size_t at = 0;

  bool AtEnd() const { return at >= size; }
  uint8_t Peek() const { return text[at]; }
  void SkipSpace() {
    while (!AtEnd() && std::isspace(Peek())) ++at;
  }
  // The item from here to the next byte that ends a name.
  size_t Token(size_t* start) {
    *start = at;
    while (!AtEnd() && !EndsName(Peek())) ++at;
    return at - *start;
  }
  // A name at the cursor, bare or between quotes, into name (capacity bytes). False when the quote
  // is never closed or holds a NUL. A name too long for its field is not taken: the field keeps
  // its value rather than a part of the name.
  bool Name(char* name, size_t capacity) {
    std::string found;
    if (!AtEnd() && Peek() == '"') {
      for (++at;; ++at) {
        if (AtEnd() || Peek() == '\0') return false;
        if (Peek() == '"') break;
        if (Peek() == '\\' && at + 1 < size && text[at + 1] != '\0') ++at;
        found += static_cast<char>(Peek());
      }
      ++at;
    } else {
      size_t start = 0;
      size_t length = Token(&start);
      found.assign(reinterpret_cast<const char*>(text) + start, length);
    }
    if (found.size() < capacity) std::memcpy(name, found.c_str(), found.size() + 1);
    return true;
  }
};

// Reads a whole item as a number of the base (decimal with an optional sign, hexadecimal with an
// optional 0x); false when it is none. A number too long for any field reads as LONG_MAX.
bool ParseNumber(const uint8_t* item, size_t length, int base, long* value) {
  size_t k = 0;
  bool negative = false;
  if (base == 10 && k < length && (item[k] == '-' || item[k] == '+')) negative = item[k++] == '-';
  if (base == 16 && length - k > 2 && item[k] == '0' && (item[k + 1] == 'x' || item[k + 1] == 'X'))
    k += 2;
  if (k == length) return false;
  long number = 0;
  bool overlong = false;
  for (; k < length; ++k) {
    int digit = base == 16 && std::isxdigit(item[k])
                    ? (std::isdigit(item[k]) ? item[k] - '0' : std::toupper(item[k]) - 'A' + 10)
                : std::isdigit(item[k]) ? item[k] - '0'
                                        : -1;
    if (digit < 0) return false;
    if (number > 0xFFFFF) overlong = true;
    if (!overlong) number = number * base + digit;
  }
  *value = overlong ? LONG_MAX : negative ? -number : number;
  return true;
}

}  // namespace

int ConfigScan(const uint8_t* text, size_t size, ProgramSettings* settings) {
  Scanner in{text, size};
  ProgramSettings read = *settings;
  int fields = 0;
  for (int field = 1; field <= ConfigFieldCount; ++field) {
    size_t start = 0;
    if (field <= ScrollBackField || field == PortBaseField) {
      in.SkipSpace();
      if (in.AtEnd()) break;
      size_t length = in.Token(&start);
      long value = 0;
      if (!ParseNumber(text + start, length, field == PortBaseField ? 16 : 10, &value)) break;
      if (field == PortBaseField) {
        if (value >= 0 && value <= 0xFFFF) read.port_base = static_cast<int16_t>(value);
      } else if (NumberFits(field, value)) {
        *NumberField(&read, field) = static_cast<int16_t>(value);
      }
    } else if (field < EditorField) {
      in.SkipSpace();
      if (in.AtEnd()) break;
      if (EndsName(in.Peek())) break;  // a control character where a name belongs
      size_t capacity = 0;
      char* name = NameField(&read, field, &capacity);
      const std::string before = name;
      if (!in.Name(name, capacity)) break;
      if (name[0] == '\0') {  // "" cannot stand where a name must be: it would not read back
        std::memcpy(name, before.c_str(), before.size() + 1);
        break;
      }
    } else {
      // The program names may be empty: exactly one blank separates them from what is before,
      // so a blank right after the separator is an empty name. The end of the line ends them.
      if (in.AtEnd() || (in.Peek() != ' ' && in.Peek() != '\t')) break;
      ++in.at;
      if (!in.AtEnd() && in.Peek() != ' ' && in.Peek() != '\t' && EndsName(in.Peek())) break;
      size_t capacity = 0;
      char* name = NameField(&read, field, &capacity);
      if (!in.Name(name, capacity)) break;
    }
    ++fields;
  }
  // The interrupt line and the port base belong to the COM port.
  if (read.com_port < 0 || read.com_port > 3) read.com_port = 0;
  read.irq = ComPorts[read.com_port].irq;
  read.port_base = static_cast<int16_t>(ComPorts[read.com_port].port_base);
  *settings = read;
  return fields;
}

// The settings file on disk: PKDEF_.CFG, or its lower-case copy from a FAT disk.
static std::string ConfigFile() {
  return PcStationFile(ConfigFileName);
}

static int WriteConfigFile() {
  char line[ConfigLineSize];
  int length = ConfigFormat(ProgramConfig, line);
  return PcReplaceFile(ConfigFile().c_str(), line, static_cast<size_t>(length));
}

int ConfigRead() {
  const std::string file = ConfigFile();
  if (!FileExists(file.c_str())) return 1;
  uint8_t text[ConfigReadSize];
  int size = ReadFileBytes(file.c_str(), text, sizeof text);
  if (size < 0) return size;
  ConfigScan(text, static_cast<size_t>(size), &ProgramConfig);
  if (MailOverride != -1) ProgramConfig.save_restore_mail = MailOverride;
  return 0;
}

int ConfigLoad() {
  char error[200];
  if (DeviceFileRead(error, sizeof error) != 0) FileErrorBox(FileCanNotBeFound, DeviceFileName);
  return ConfigStart(ConfigRead());
}

int ConfigStart(int read) {
  if (read == 1) {
    int menu = ComPortMenu(true);
    if (menu != ComPortChosen) return menu;
    if (int result = WriteConfigFile(); result != 0)
      FileErrorBox(FileCanNotBeAssigned, ConfigFileName, result);
    if (int result = DeviceFileWrite(); result != 0)
      FileErrorBox(FileCanNotBeAssigned, DeviceFileName, result);
    return ComPortChosen;
  }
  if (read < 0) {
    FileErrorBox(FileCanNotBeFound, ConfigFileName, read);
    return ComPortChosen;
  }
  if (!VideoMonochrome()) {
    for (int slot = 0; slot < ColourSlotCount; ++slot)
      ColourScheme[slot] = static_cast<uint16_t>(ProgramConfig.colours[slot]);
  }
  return ComPortChosen;
}

void ConfigSave() {
  if (int result = WriteConfigFile(); result != 0) {
    FileErrorBox(FileCanNotBeAssigned, ConfigFileName, result);
    return;
  }
  if (int result = DeviceFileWrite(); result != 0)
    FileErrorBox(FileCanNotBeAssigned, DeviceFileName, result);
}
