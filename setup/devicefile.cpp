/*
 * Keeps StationDevice in step with a one-line file. Reading passes the bytes through the scan,
 * which checks the whole line before it stores a name; writing puts the name back, or deletes the
 * file when the name is empty, so a missing file and an empty name mean the same both ways.
 */
#include "setup/devicefile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "pc/files.h"
#include "setup/filebytes.h"

// Enough for a device name, its line end and whatever a longer line would show of itself.
constexpr size_t DeviceFileReadSize = 1024;

int DeviceFileScan(const uint8_t* text, size_t size, char* device, size_t device_size,
                   const char** fault) {
  size_t length = 0;
  while (length < size && text[length] != '\n') ++length;
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '\t'))
    --length;
  *fault = nullptr;
  if (length == 0) *fault = "its first line is empty";
  // Equal length is refused too, since the NUL needs a byte: a 10-byte buffer takes 9 characters.
  if (length >= device_size) *fault = "its first line is too long for a device name";
  for (size_t i = 0; *fault == nullptr && i < length; ++i) {
    // A tab inside the line is refused here, though trailing ones were dropped; bytes from 0x80 up
    // pass.
    if (text[i] < 0x20 || text[i] == 0x7F) *fault = "its first line holds a control character";
  }
  if (*fault != nullptr) return -1;
  std::memcpy(device, text, length);
  device[length] = '\0';
  return 0;
}

int DeviceFileRead(char* error, size_t error_len) {
  if (error_len > 0) error[0] = '\0';
  if (!FileExists(DeviceFileName)) {
    StationDevice[0] = '\0';
    return 0;
  }
  uint8_t text[DeviceFileReadSize];
  int size = ReadFileBytes(DeviceFileName, text, sizeof text);
  if (size < 0) {
    std::snprintf(error, error_len, "cannot read %s", DeviceFileName);
    return -1;
  }
  const char* fault = nullptr;
  if (DeviceFileScan(text, static_cast<size_t>(size), StationDevice, sizeof StationDevice,
                     &fault) != 0) {
    std::snprintf(error, error_len,
                  "%s names no device: %s (correct it, or remove it to use the COM port of the "
                  "settings)",
                  DeviceFileName, fault);
    return -1;
  }
  return 0;
}

int DeviceFileWrite() {
  if (StationDevice[0] == '\0') {
    // Nothing to remove counts as success.
    if (!FileExists(DeviceFileName)) return 0;
    return std::remove(DeviceFileName) == 0 ? 0 : -1;
  }
  // Room for the longest name, its line end and the NUL.
  char line[sizeof StationDevice + 1];
  int length = std::snprintf(line, sizeof line, "%s\n", StationDevice);
  return PcReplaceFile(DeviceFileName, line, static_cast<size_t>(length));
}
