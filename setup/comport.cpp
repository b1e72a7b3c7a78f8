/*
 * Labels the ports with their devices, has the user pick one and copies the choice into
 * ProgramConfig. The labels come first because the longest one sets the width and left edge of the
 * list. A note about an overriding device is opened before the menu and closed once a port is
 * chosen.
 */
#include "setup/comport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "link/serial.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/window.h"

constexpr int ComMenuTop = 13;
constexpr int ComMenuLeft = 33;
constexpr int ComMenuWidth = 20;
constexpr int ComPortCount = 4;
constexpr int ComLabelSize = 64;

void ComPortMenu() {
  char labels[ComPortCount][ComLabelSize];
  const char* items[ComPortCount];
  int width = ComMenuWidth;
  for (int i = 0; i < ComPortCount; ++i) {
    std::snprintf(labels[i], sizeof labels[i], "COM Port %d  %s", i + 1, ComPorts[i].device);
    items[i] = labels[i];
    // A label as wide as the window would wrap into the next row: one blank stays after it.
    width = std::max(width, static_cast<int>(std::strlen(labels[i])) + 1);
  }
  // A label holds at most 63 characters, so width is at most 64 and left stays between 14 and 33.
  int left = std::min(ComMenuLeft, 78 - width);

  TextWindow* note = nullptr;
  if (SerialDeviceOverride[0] != '\0') {
    char text[80];
    std::snprintf(text, sizeof text, "This run uses %.50s instead", SerialDeviceOverride);
    // With the device cut to 50 characters the text is at most 72 long, so the window is at most
    // 74 wide and starts at column 3 or later.
    int note_width = static_cast<int>(std::strlen(text)) + 2;
    note = WinOpen(ComMenuTop + ComPortCount + 2, (80 - note_width) / 2, 1, note_width, 1,
                   Colour(SlotPromptBorder), Colour(SlotPromptText));
    WinGoto(note, 0, 1);
    WinPuts(note, text);
  }

  MenuSpec menu;
  menu.top = ComMenuTop;
  menu.left = left;
  menu.count = ComPortCount;
  menu.width = width;
  menu.items = items;
  menu.text_attr = Colour(SlotPromptText);
  menu.border_attr = Colour(SlotPromptBorder);
  menu.bordered = true;
  menu.initial = ProgramConfig.com_port;
  menu.title = " Enter Com Port # ";
  int port = MenuSelect(menu);
  if (note != nullptr) WinClose(note);

  ProgramConfig.com_port = static_cast<int16_t>(port);
  ProgramConfig.irq = ComPorts[port].irq;
  ProgramConfig.port_base = static_cast<int16_t>(ComPorts[port].port_base);
}
