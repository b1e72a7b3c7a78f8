#include "setup/comport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/colours.h"
#include "config/settings.h"
#include "link/serial.h"
#include "pc/serialdevs.h"
#include "ui/boxes.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/window.h"

constexpr int ComMenuTop = 13;
constexpr int ComMenuLeft = 33;
constexpr int ComMenuWidth = 20;
constexpr int ComPortCount = 4;
// The widest label: a window of it with its border fits the screen with a column to spare.
constexpr int ComLabelMax = 74;
constexpr int TypedPathMax = 120;
constexpr const char* OtherDeviceLabel = "Other device or tcp:HOST:PORT ...";

namespace {

struct ComChoice {
  std::string device;
  std::string label;
};

// The COM port (0 to 3) whose device path is, or -1.
int ComPortOf(const std::string& path) {
  for (int i = 0; i < ComPortCount; ++i) {
    if (path == ComPorts[i].device) return i;
  }
  return -1;
}

// The label of a device: a COM port under its DOS name with its device, a stable name with the
// device it stands for; cut at the front when too long, so that the end that tells adapters
// apart stays in view.
std::string Label(const std::string& path, const std::string& target, const char* note) {
  int port = ComPortOf(path);
  std::string label;
  if (port >= 0) {
    label = "COM Port " + std::to_string(port + 1) + "  " + path;
  } else {
    label = path;
    if (!target.empty()) label += "  (" + target + ")";
  }
  label += note;
  if (label.size() > static_cast<size_t>(ComLabelMax))
    label = "..." + label.substr(label.size() - (ComLabelMax - 3));
  return label;
}

// The device now in use for the settings: the station's own, else the COM port's.
std::string CurrentDevice() {
  if (StationDevice[0] != '\0') return StationDevice;
  int port = ProgramConfig.com_port >= 0 && ProgramConfig.com_port < ComPortCount
                 ? ProgramConfig.com_port
                 : 0;
  return ComPorts[port].device;
}

// A path or tcp:HOST:PORT for the station's device: no control character, room for it.
bool UsableDeviceName(const char* text) {
  if (text[0] == '\0' || std::strlen(text) >= sizeof StationDevice) return false;
  for (const char* at = text; *at != '\0'; ++at) {
    if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7F) return false;
  }
  return true;
}

// Asks for a device path; an empty answer or Esc gives "" (back to the list).
std::string AskDevicePath() {
  char entry[TypedPathMax + 1] = "";
  ProgramNamePrompt(entry, TypedPathMax, " Enter Device Path or tcp:HOST:PORT ");
  return UsableDeviceName(entry) ? std::string(entry) : std::string();
}

void Choose(const std::string& device) {
  int port = ComPortOf(device);
  if (port >= 0) {
    ProgramConfig.com_port = static_cast<int16_t>(port);
    ProgramConfig.irq = ComPorts[port].irq;
    ProgramConfig.port_base = static_cast<int16_t>(ComPorts[port].port_base);
    StationDevice[0] = '\0';
  } else {
    std::snprintf(StationDevice, sizeof StationDevice, "%s", device.c_str());
  }
}

}  // namespace

int ComPortMenu(bool first_run) {
  std::vector<ComChoice> choices;
  const std::string current = CurrentDevice();
  bool current_listed = false;
  for (const SerialDeviceName& found : PcSerialDevices()) {
    choices.push_back({found.path, Label(found.path, found.target, "")});
    if (found.path == current) current_listed = true;
  }
  // The device in use is offered even when it is not there now (an adapter unplugged), so
  // that Enter at once keeps it.
  if (!current_listed) {
    const bool network = current.compare(0, 4, "tcp:") == 0;
    choices.insert(choices.begin(), {current, Label(current, "", network ? "" : "  (not found)")});
  }

  // The notes under the list: the device this run uses instead, and the way out of a first run.
  std::vector<std::string> notes;
  if (SerialDeviceOverride[0] != '\0') {
    char text[80];
    std::snprintf(text, sizeof text, "This run uses %.50s instead", SerialDeviceOverride);
    notes.push_back(text);
  }
  if (first_run) notes.push_back("Esc: leave without writing anything");
  const int note_rows = static_cast<int>(notes.size());

  // Room on the screen: the list, its border, the notes' window with its border, above row 25.
  const int room = 22 - (note_rows > 0 ? note_rows + 2 : 0) - 1;
  const int device_max = std::max(1, room - 1);
  if (static_cast<int>(choices.size()) > device_max) choices.resize(device_max);
  choices.push_back({"", OtherDeviceLabel});

  const int count = static_cast<int>(choices.size());
  std::vector<const char*> items;
  int width = ComMenuWidth;
  int initial = 0;
  for (int i = 0; i < count; ++i) {
    items.push_back(choices[i].label.c_str());
    // A label as wide as the window would wrap into the next row: one blank stays after it.
    width = std::max(width, static_cast<int>(choices[i].label.size()) + 1);
    if (!choices[i].device.empty() && choices[i].device == current) initial = i;
  }
  const int left = std::max(1, std::min(ComMenuLeft, 78 - width));
  const int top =
      std::max(2, std::min(ComMenuTop, 23 - count - (note_rows > 0 ? note_rows + 2 : 0)));

  TextWindow* note = nullptr;
  if (note_rows > 0) {
    int note_width = 0;
    for (const std::string& text : notes)
      note_width = std::max(note_width, static_cast<int>(text.size()) + 2);
    note = WinOpen(top + count + 2, (80 - note_width) / 2, note_rows, note_width, 1,
                   Colour(SlotPromptBorder), Colour(SlotPromptText));
    for (int row = 0; row < note_rows; ++row) {
      WinGoto(note, row, 1);
      WinPuts(note, notes[row].c_str());
    }
  }

  int result = ComPortLeft;
  for (;;) {
    int chosen = MenuSelect({.top = top,
                             .left = left,
                             .count = count,
                             .width = width,
                             .items = items.data(),
                             .text_attr = Colour(SlotPromptText),
                             .border_attr = Colour(SlotPromptBorder),
                             .bordered = true,
                             .initial = initial,
                             .title = " Enter Com Port # ",
                             .can_leave = first_run});
    if (chosen == MenuLeft || chosen == MenuInterrupted) {
      result = chosen == MenuLeft ? ComPortLeft : ComPortInterrupted;
      break;
    }
    std::string device = choices[chosen].device;
    if (device.empty()) device = AskDevicePath();
    initial = chosen;
    if (device.empty()) continue;  // nothing typed: the list again
    Choose(device);
    result = ComPortChosen;
    break;
  }
  if (note != nullptr) WinClose(note);
  return result;
}
