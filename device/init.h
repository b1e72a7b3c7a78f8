#pragma once
// Downloads the whole parameter table to the controller, one command per parameter (116 frames),
// while a small window names the parameter being sent. SendPacketChar is refreshed from SENDPAC
// on the way; the table itself is not changed.

// Returns 0. A parameter the controller refuses gets SendCommand's error box and the download
// goes on with the next one.
int ControllerInit();
