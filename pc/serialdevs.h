#pragma once
// The serial devices a machine has, for the COM port list: the stable names of USB adapters under
// /dev/serial/by-id first (each with the device it stands for), then the USB serial adapters
// (ttyUSB), the USB modems and CDC devices (ttyACM), the ARM boards' own UARTs (ttyAMA) and the
// PC's serial ports (ttyS), each kind by number.

#include <string>
#include <vector>

struct SerialDeviceName {
  std::string path;    // as it is opened: /dev/serial/by-id/usb-FTDI_..., /dev/ttyUSB0
  std::string target;  // for a stable name, the device's own name (ttyUSB0); else empty
};

// Most devices listed; a machine with more shows the first ones.
constexpr int SerialDeviceListMax = 16;

// The devices found under root ("" for the machine itself; a test's directory otherwise, whose
// dev/ and sys/ stand for the machine's). A stable name whose device is gone is left out, and so
// is a ttyS port that the kernel's sysfs entry reports as having no UART (type 0).
std::vector<SerialDeviceName> ListSerialDevices(const std::string& root);

// The devices of this machine (the headless backend gives the list a test set).
std::vector<SerialDeviceName> PcSerialDevices();
