#pragma once
// The fuzz entry of the station's device file, shared by the libFuzzer target and the replay test
// of the normal build: a name read must be a line of printable bytes within its buffer, and
// writing it as the file's line and reading that back must give the same name.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "setup/devicefile.h"

inline bool DeviceInputSound(const uint8_t* data, size_t size) {
  char device[sizeof StationDevice];
  std::memset(device, 'u', sizeof device);
  const char* fault = nullptr;
  if (DeviceFileScan(data, size, device, sizeof device, &fault) != 0) {
    // Refused: with a reason, and nothing written.
    return fault != nullptr && device[0] == 'u' && device[sizeof device - 1] == 'u';
  }
  size_t length = strnlen(device, sizeof device);
  if (length == 0 || length >= sizeof device) return false;
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = static_cast<uint8_t>(device[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  if (device[length - 1] == ' ' || device[length - 1] == '\t') return false;
  std::string line = std::string(device) + "\n";
  char again[sizeof StationDevice];
  if (DeviceFileScan(reinterpret_cast<const uint8_t*>(line.data()), line.size(), again,
                     sizeof again, &fault) != 0)
    return false;
  return std::strcmp(device, again) == 0;
}
