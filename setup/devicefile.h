#pragma once
// The station's device file PKDEVICE.CFG, beside the settings file: one line of text, the path
// of the device the station keeps in place of its COM port's (a USB adapter by its stable name,
// a network server as tcp:HOST:PORT), ended by a line end. The settings file keeps its COM port
// number, so it still reads as before; where the device file is missing, the COM port's device
// is used.

#include <cstddef>
#include <cstdint>

constexpr char DeviceFileName[] = "PKDEVICE.CFG";

// The device name in the text of a device file (size bytes): its first line without the line end
// and trailing blanks, NUL-terminated in device (device_size bytes). Returns 0, or -1 when the line
// is no device name (empty, too long for device, or with a control character), with what is
// wrong in *fault and device untouched.
int DeviceFileScan(const uint8_t* text, size_t size, char* device, size_t device_size,
                   const char** fault);

// Reads the device file into StationDevice; no file leaves it empty. The first line counts, its
// line end (LF or CR LF) and trailing blanks removed. Returns 0, or -1 with the reason in error
// when the file cannot be read or its line is no device name (empty, too long, or with control
// characters); StationDevice is then unchanged.
int DeviceFileRead(char* error, size_t error_len);

// Writes StationDevice to the device file in one step, or removes the file when StationDevice is
// empty (the COM port's device is used). Returns 0 or -1.
int DeviceFileWrite();
