#include "pc/serialdevs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The kinds of device, in the order they are offered.
static const char* const DeviceKinds[] = {"ttyUSB", "ttyACM", "ttyAMA", "ttyS"};

// The names in dir, without "." and "..", or none when it cannot be read.
static std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    names.push_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

// The number after kind in name (ttyUSB12 gives 12), or -1 when name is not kind and digits.
static long KindNumber(const std::string& name, const char* kind) {
  size_t length = std::strlen(kind);
  if (name.size() <= length || name.compare(0, length, kind) != 0) return -1;
  if (name.size() - length > 6) return -1;
  long number = 0;
  for (size_t i = length; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// A ttyS port the kernel has no UART for reads 0 in its sysfs type; one that cannot be read is
// kept, since nothing then says it is not there.
static bool PortHasUart(const std::string& root, const std::string& name) {
  std::string path = root + "/sys/class/tty/" + name + "/type";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return true;
  char text[16] = "";
  bool read = std::fgets(text, sizeof text, file) != nullptr;
  std::fclose(file);
  return !read || std::atoi(text) != 0;
}

std::vector<SerialDeviceName> ListSerialDevices(const std::string& root) {
  std::vector<SerialDeviceName> found;
  const std::string by_id = root + "/dev/serial/by-id";
  std::vector<std::string> stable = Names(by_id);
  std::sort(stable.begin(), stable.end());
  for (const std::string& name : stable) {
    std::string link = by_id + "/" + name;
    char* resolved = realpath(link.c_str(), nullptr);
    if (resolved == nullptr) continue;  // its adapter is gone
    const char* base = std::strrchr(resolved, '/');
    SerialDeviceName device;
    device.path = "/dev/serial/by-id/" + name;
    device.target = base != nullptr ? base + 1 : resolved;
    std::free(resolved);
    found.push_back(device);
  }
  std::vector<std::string> dev = Names(root + "/dev");
  for (const char* kind : DeviceKinds) {
    std::vector<std::pair<long, std::string>> ports;
    for (const std::string& name : dev) {
      long number = KindNumber(name, kind);
      if (number < 0) continue;
      if (std::strcmp(kind, "ttyS") == 0 && !PortHasUart(root, name)) continue;
      ports.emplace_back(number, name);
    }
    std::sort(ports.begin(), ports.end());
    for (const auto& port : ports) found.push_back({"/dev/" + port.second, ""});
  }
  if (found.size() > static_cast<size_t>(SerialDeviceListMax)) found.resize(SerialDeviceListMax);
  return found;
}
