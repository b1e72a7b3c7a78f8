#pragma once
// Finding the controller on the line and switching its host mode on and off.

// Set when ControllerStart found the controller already in host mode.
extern bool FoundInHostMode;

// Opens the port and finds the controller. may_be_in_host_mode (its line came back after a loss)
// asks it first, with HP Y frames, whether it kept its host mode; only a reply frame counts.
void ControllerStart(bool may_be_in_host_mode = false);
void HostModeOn();
void HostModeOff();
// The device went away (an adapter pulled, the controller's line closed, a network connection
// dropped). It is opened again by the same path for as long as a command's retries would last,
// counted from the loss until the controller is found again; when it comes back the controller
// is brought back as a start does (host mode, the host set-up, the clock), when host mode was on.
// When it does not, the program ends with exit code 3 and a message naming the device.
void LinkDeviceLost();
void LinkReinitialise();
// The clock command "DA" with the current UTC time, and the seven fixed set-up commands.
void SetControllerClock();
void SendHostSetup();
// Nothing found yet: the next start detects the controller afresh.
void StartReset();
