#pragma once
// The one-row divider line between the receive and transmit windows of the split-screen terminal
// and its three texts (79 characters each, written from column 0; 0xCD is the double line), and
// the mailbox goodbye that puts the normal text back.

extern const char* const DividerNormal;  // " ══…══ ESC to Exit ══…══"
extern const char* const DividerMailbox;  // " ════ PakMail ══…══ ESC to Exit ══…══"
extern const char* const DividerSend;  // " ════ PakMail ══…══ Enter A ^Z to End Message ══…══"

// Writes text at column 0 of the divider line of the open terminal screen (nothing when none is
// open). Moves the hardware cursor; callers that care put it back.
void DividerWrite(const char* text);

// Leaves the controller's mailbox: MailboxOpen off, the normal divider text (cursor kept), then the
// "B1" command.
void MailBye();
