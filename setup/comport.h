#pragma once
// The COM port list: the four ports with the device each one opens on this system. Choosing one
// sets the port number, the interrupt line and the port base of the settings together. When the
// run's device is named on the command line or in the environment, a note under the list says
// that this run uses that device whatever port is chosen.

// Shows the list with the current port highlighted until a port is chosen; there is no way out
// without one.
void ComPortMenu();
