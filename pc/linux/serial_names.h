#pragma once
// What the Linux serial device says about a device by its name: the UUCP lock file's name, and
// the advice for a device the user may not open.

#include <cstddef>

// The lock file's name for device (without the LCK.. prefix): the device resolved through its
// links, then its path after /dev/ with '/' as '_' (/dev/pts/3 gives pts_3), as other programs
// using the device name their lock. A device outside /dev is named by its whole resolved path.
void SerialLockName(const char* device, char* name, size_t name_len);

// Why the user may not open device (which refused them: EACCES) and what would let them: the
// group to join when the device's group may read and write it, else who alone may open it.
void SerialPermissionAdvice(const char* device, char* reason, size_t reason_len);
