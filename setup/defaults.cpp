#include "setup/defaults.h"

#include <algorithm>
#include <cstring>

#include "device/params.h"
#include "pc/files.h"
#include "setup/filebytes.h"

namespace {

// Places of the packet group in the file: the parameters, BEACON, and PACTIME's mode.
constexpr int PacketFields = 57;

struct BinaryBlock {
  char* text;
  size_t block;     // bytes in the file
  size_t capacity;  // bytes of the buffer
};

// The seven blocks of the binary part in file order.
void BinaryBlocks(BinaryBlock* blocks) {
  blocks[0] = {Messages.unproto, 120, sizeof Messages.unproto};
  blocks[1] = {Messages.btext, 120, sizeof Messages.btext};
  blocks[2] = {Messages.ctext, 120, sizeof Messages.ctext};
  blocks[3] = {Messages.aab, 24, sizeof Messages.aab};
  blocks[4] = {Messages.mbx1, 11, sizeof Messages.mbx1};
  blocks[5] = {Messages.mbx2, 11, sizeof Messages.mbx2};
  blocks[6] = {Messages.mdprmpt, 80, sizeof Messages.mdprmpt};
}
constexpr int BinaryBlockCount = 7;

struct TextField {
  char* value;
  size_t length;  // most characters it holds
};

int PlaceLength(const ParamPlace& place) {
  return std::clamp(place.width, 1, ValueSize - 1);
}

// Field i (0 .. 153) of the text part.
TextField FieldAt(int i) {
  if (i < PacketFields) return {PacketValues[i], size_t(PlaceLength(PacketTable[i]))};
  i -= PacketFields;
  if (i < HfCount) return {HfValues[i], size_t(PlaceLength(HfTable[i]))};
  i -= HfCount;
  if (i < FaxCount) return {FaxValues[i], size_t(PlaceLength(FaxTable[i]))};
  i -= FaxCount;
  if (i == 0) return {Messages.navmsg_list, sizeof Messages.navmsg_list - 1};
  if (i == 1) return {Messages.navstn_list, sizeof Messages.navstn_list - 1};
  i -= 2;
  AddressList* lists[] = {&Messages.cfrom, &Messages.dfrom, &Messages.mfrom, &Messages.mto};
  AddressList& list = *lists[i / (AddressSlots + 1)];
  int slot = i % (AddressSlots + 1);
  if (slot == 0) return {list.mode, sizeof list.mode - 1};
  return {list.calls[slot - 1], sizeof list.calls[slot - 1] - 1};
}

}  // namespace

static_assert(PacketFields + HfCount + FaxCount + 2 + 4 * (AddressSlots + 1) == DefaultsFieldCount);

int DefaultsFormat(uint8_t* bytes) {
  std::memset(bytes, 0, DefaultsFileSize);
  size_t length = 0;
  constexpr size_t TextRoom = DefaultsFileSize - DefaultsBinarySize;
  for (int i = 0; i < DefaultsFieldCount; ++i) {
    TextField field = FieldAt(i);
    // The capacities keep the text part inside its room; the check only guards the buffer.
    if (length >= TextRoom) break;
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

int DefaultsParse(const uint8_t* bytes, size_t size) {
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
    std::memcpy(field.value, bytes + at, n);
    field.value[n] = '\0';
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

int DefaultsRead(const char* name) {
  uint8_t bytes[DefaultsFileSize];
  int size = ReadFileBytes(PcStationFile(name).c_str(), bytes, sizeof bytes);
  if (size < 0) return size;
  DefaultsParse(bytes, static_cast<size_t>(size));
  return 0;
}

int DefaultsWrite(const char* name) {
  uint8_t bytes[DefaultsFileSize];
  int size = DefaultsFormat(bytes);
  return PcReplaceFile(PcStationFile(name).c_str(), bytes, static_cast<size_t>(size));
}
