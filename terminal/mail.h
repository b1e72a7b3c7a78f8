#pragma once
// The mail menu of the PACKET terminal, for the controller's own mailbox (PakMail) once it is
// open: list, read, kill and send messages, and Bye. Listing and reading collect the text the
// controller sends back, frame after frame, into the receive window.

// Runs the " Mail Menu " once and carries out the chosen action; the hardware cursor ends at the
// receive window's cursor.
void MailMenu();
