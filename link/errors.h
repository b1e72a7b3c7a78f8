#pragma once
// The controller's error texts and the box that shows the error code of the last reply, with the
// two flags that change it: inside the mailbox some codes mean other errors, and a screen that
// reports errors its own way can silence the box.

#include <cstdint>

// Connected to the controller's mailbox. The terminal opens and leaves the mailbox; the box here
// and the settings editors read the flag, and both sit below the terminal.
extern bool MailboxOpen;
// Error boxes suppressed.
extern bool QuietErrors;

// The text of a controller error code 1..21, nullptr for any other code.
const char* ErrorText(int code);
// The controller's error text for the error code of RxFrame (renumbered for the mailbox), in a
// box titled title; nothing when error boxes are off in the settings or quiet.
void ErrorBox(const char* title);
// Outside the mailbox, error boxes on.
void ErrorsReset();
