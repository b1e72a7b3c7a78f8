#pragma once
// Finding the controller on the line and switching its host mode on and off.

// Set when ControllerStart found the controller already in host mode.
extern bool FoundInHostMode;

void ControllerStart();
void HostModeOn();
void HostModeOff();
void LinkReinitialise();
// The clock command "DA" with the current UTC time, and the seven fixed set-up commands.
void SetControllerClock();
void SendHostSetup();
// Nothing found yet: the next start detects the controller afresh.
void StartReset();
