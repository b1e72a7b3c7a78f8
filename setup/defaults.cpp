#include "setup/defaults.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "device/params.h"
#include "pc/files.h"
#include "setup/filebytes.h"
#include "ui/boxes.h"

namespace {

// Places of the packet group in the file: the parameters, BEACON, and PACTIME's mode.
constexpr int PacketFields = 57;

struct BinaryBlock {
  char* text;
  size_t block;     // bytes in the file
  size_t capacity;  // bytes of the buffer
};

// The seven blocks of the binary part in file order: the message texts and the two MBX calls, in
// the message group's order.
void BinaryBlocks(BinaryBlock* blocks) {
  int n = 0;
  for (int i = 0; i < MessageCount; ++i) {
    const MessagePlace& place = MessageTable[i];
    const size_t block = static_cast<size_t>(place.file_bytes);
    const size_t capacity = static_cast<size_t>(place.capacity);
    if (place.kind == MessageKindText) blocks[n++] = {MessageBuffer(i), block, capacity};
    if (place.kind == MessageKindMbx) {
      blocks[n++] = {Messages.mbx1, block, capacity};
      blocks[n++] = {Messages.mbx2, block, capacity};
    }
  }
}
constexpr int BinaryBlockCount = 7;

struct TextField {
  char* value;
  size_t length;              // most characters it holds
  ParamKind kind = KindText;  // a list kind when only the list's entries are taken
  const char* builtin = "";   // the value a field not taken gets
};

// The upper limit leaves a byte for the NUL in a value of ValueSize bytes, whatever width the
// table gives.
int PlaceLength(const ParamPlace& place) {
  return std::clamp(place.width, 1, ValueSize - 1);
}

TextField PlaceField(const ParamPlace& place, char* value) {
  return {value, size_t(PlaceLength(place)), place.kind, place.builtin};
}

constexpr int NavFields = 2;

// Field i (0 .. 153) of the text part.
TextField FieldAt(int i) {
  if (i < PacketFields) return PlaceField(PacketTable[i], PacketValues[i]);
  i -= PacketFields;
  if (i < HfCount) return PlaceField(HfTable[i], HfValues[i]);
  i -= HfCount;
  if (i < FaxCount) return PlaceField(FaxTable[i], FaxValues[i]);
  i -= FaxCount;
  if (i == 0) return {Messages.navmsg_list, sizeof Messages.navmsg_list - 1};
  if (i == 1) return {Messages.navstn_list, sizeof Messages.navstn_list - 1};
  i -= NavFields;
  const int which = MessageCFROM + i / (AddressSlots + 1);
  AddressList& list = *MessageList(which);
  int slot = i % (AddressSlots + 1);
  if (slot == 0) {
    return {list.mode, sizeof list.mode - 1, KindAddress, MessageTable[which].builtin};
  }
  return {list.calls[slot - 1], sizeof list.calls[slot - 1] - 1};
}

// Length of a text without its trailing blanks.
size_t Unpadded(const char* text, size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// The list entry that the field's bytes name (its trailing blanks aside), nullptr for none.
const char* ListEntry(const char* const* entries, const uint8_t* bytes, size_t length) {
  length = Unpadded(reinterpret_cast<const char*>(bytes), length);
  for (int k = 0; entries[k] != nullptr; ++k) {
    const size_t entry_length = Unpadded(entries[k], std::strlen(entries[k]));
    if (entry_length == length && std::memcmp(entries[k], bytes, length) == 0) return entries[k];
  }
  return nullptr;
}

// The name a field's place has on the setup screens: its display name up to the first blank or
// bracket, the address lists by their command's name.
void FieldName(int i, char* name, size_t size) {
  const char* display = nullptr;
  if (i < PacketFields) {
    display = PacketTable[i].name;
  } else if (i < PacketFields + HfCount) {
    display = HfTable[i - PacketFields].name;
  } else if (i < PacketFields + HfCount + FaxCount) {
    display = FaxTable[i - PacketFields - HfCount].name;
  } else if (i < PacketFields + HfCount + FaxCount + NavFields) {
    display = i == PacketFields + HfCount + FaxCount ? "NAVMSG" : "NAVSTN";
  }
  if (display != nullptr) {
    const size_t n = std::strcspn(display, " [");
    std::snprintf(name, size, "%.*s", static_cast<int>(n), display);
    return;
  }
  const int k = i - (PacketFields + HfCount + FaxCount + NavFields);
  const int which = std::clamp(k / (AddressSlots + 1), 0, 3);
  const int slot = k % (AddressSlots + 1);
  if (slot == 0) {
    std::snprintf(name, size, "%s", MessageTable[MessageCFROM + which].name);
  } else {
    std::snprintf(name, size, "%s %d", MessageTable[MessageCFROM + which].name, slot);
  }
}

}  // namespace

// 57 + 26 + 33 + 2 + 4 * 9 = 154. A group that changes size would shift the fields after it, and
// the build stops here when the total no longer matches.
static_assert(PacketFields + HfCount + FaxCount + 2 + 4 * (AddressSlots + 1) == DefaultsFieldCount);

int DefaultsFormat(uint8_t* bytes) {
  std::memset(bytes, 0, DefaultsFileSize);
  size_t length = 0;
  constexpr size_t TextRoom = DefaultsFileSize - DefaultsBinarySize;
  for (int i = 0; i < DefaultsFieldCount; ++i) {
    TextField field = FieldAt(i);
    // The capacities keep the text part inside its room; the check only guards the buffer.
    if (length >= TextRoom) break;
    // The 1 keeps a byte for the comma that follows the value.
    size_t n = std::min(strnlen(field.value, field.length), TextRoom - 1 - length);
    for (size_t k = 0; k < n; ++k) bytes[length++] = field.value[k] == ',' ? ' ' : field.value[k];
    bytes[length++] = ',';
  }
  BinaryBlock blocks[BinaryBlockCount];
  BinaryBlocks(blocks);
  for (const BinaryBlock& b : blocks) {
    std::memcpy(bytes + length, b.text, b.block);
    length += b.block;
  }
  return static_cast<int>(length);
}

int DefaultsParse(const uint8_t* bytes, size_t size, DefaultsRejects* rejects) {
  if (rejects != nullptr) rejects->count = 0;
  if (bytes == nullptr) return 0;
  size = std::min(size, static_cast<size_t>(DefaultsFileSize));
  // The text part is read as a text: it ends at the first NUL.
  size_t text_end = 0;
  while (text_end < size && bytes[text_end] != 0) ++text_end;
  size_t at = 0;
  int fields = 0;
  for (; fields < DefaultsFieldCount; ++fields) {
    const uint8_t* comma = static_cast<const uint8_t*>(std::memchr(bytes + at, ',', text_end - at));
    if (comma == nullptr) break;
    size_t n = static_cast<size_t>(comma - (bytes + at));
    TextField field = FieldAt(fields);
    n = std::min(n, field.length);
    if (const char* const* entries = ParamListOf(field.kind)) {
      // A list value goes out as a switch's Y or N, a rate or a mode: anything else would be
      // sent as a bare query and could not be stepped on the setup screen.
      const char* entry = ListEntry(entries, bytes + at, n);
      if (entry == nullptr) {
        entry = field.builtin;
        if (rejects != nullptr && rejects->count < DefaultsFieldCount) {
          rejects->fields[rejects->count++] = fields;
        }
      }
      std::snprintf(field.value, field.length + 1, "%s", entry);
    } else {
      std::memcpy(field.value, bytes + at, n);
      field.value[n] = '\0';
    }
    at = static_cast<size_t>(comma - bytes) + 1;
  }
  if (fields < DefaultsFieldCount) return fields;

  BinaryBlock blocks[BinaryBlockCount];
  BinaryBlocks(blocks);
  for (const BinaryBlock& b : blocks) {
    if (at + b.block > size) break;
    std::memcpy(b.text, bytes + at, b.block);
    b.text[std::min(b.block, b.capacity - 1)] = '\0';
    at += b.block;
  }
  return fields;
}

int DefaultsRead(const char* name, DefaultsRejects* rejects) {
  if (rejects != nullptr) rejects->count = 0;
  uint8_t bytes[DefaultsFileSize];
  int size = ReadFileBytes(PcStationFile(name).c_str(), bytes, sizeof bytes);
  if (size < 0) return size;
  DefaultsParse(bytes, static_cast<size_t>(size), rejects);
  return 0;
}

int DefaultsWrite(const char* name) {
  uint8_t bytes[DefaultsFileSize];
  int size = DefaultsFormat(bytes);
  return PcReplaceFile(PcStationFile(name).c_str(), bytes, static_cast<size_t>(size));
}

void DefaultsFieldName(int field, char* name, size_t size) {
  if (size == 0) return;
  if (field < 0 || field >= DefaultsFieldCount) {
    name[0] = '\0';
    return;
  }
  FieldName(field, name, size);
}

void DefaultsRejectBox(const char* file_name, const DefaultsRejects& rejects) {
  if (rejects.count <= 0) return;
  constexpr int Width = 48;
  constexpr int RowRoom = Width - 1;  // a full row would wrap before its line end
  constexpr int NameRows = 2;         // names that do not fit are counted on the last row
  constexpr int MoreRoom = 14;        // " and NNN more"
  char text[(Width + 2) * (NameRows + 2)];
  int length =
      std::snprintf(text, sizeof text, "File:%.40s\r\nBuilt-In Values Used For:", file_name);
  int rows = 0;
  int used = 0;
  int shown = 0;
  for (; shown < rejects.count; ++shown) {
    char name[16];
    DefaultsFieldName(rejects.fields[shown], name, sizeof name);
    const int n = static_cast<int>(std::strlen(name));
    const bool new_row = rows == 0 || used + 1 + n > RowRoom;
    const int row = new_row ? rows + 1 : rows;
    const int end = new_row ? n : used + 1 + n;
    if (row > NameRows) break;
    if (row == NameRows && shown + 1 < rejects.count && end > RowRoom - MoreRoom) break;
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%s%s",
                            new_row ? "\r\n" : " ", name);
    rows = row;
    used = end;
  }
  if (shown < rejects.count) {
    std::snprintf(text + length, sizeof text - static_cast<size_t>(length), " and %d more",
                  rejects.count - shown);
  }
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), ScreenRows / 2 - 4, (80 - Width) / 2,
         2 + rows, Width, text, " Error ");
}
