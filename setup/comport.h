#pragma once
// The COM port list: the serial devices this machine has (the stable names of USB adapters
// first, then the USB adapters, the boards' UARTs and the PC's serial ports, COM1 to COM4 among
// them under their DOS names), the station's current device, and a last item that asks for any
// other device path or a network server (tcp:HOST:PORT). Choosing one of COM1 to COM4 sets the
// port number, the interrupt line and the port base of the settings together and clears the
// station's own device; choosing any other device keeps it as the station's device and leaves
// the COM port number as it was. When the run's device is named on the command line or in the
// environment, a note under the list says that this run uses that device whatever is chosen.

// What the list ended with besides a choice: on a first run Esc leaves the program, and Ctrl-C
// ends it as an interrupt does.
constexpr int ComPortChosen = 0;
constexpr int ComPortLeft = -1;
constexpr int ComPortInterrupted = -2;

// Shows the list with the current device highlighted until one is chosen; returns
// ComPortChosen. With first_run set, Esc returns ComPortLeft and Ctrl-C ComPortInterrupted with
// the settings unchanged; otherwise there is no way out without a choice.
int ComPortMenu(bool first_run = false);
