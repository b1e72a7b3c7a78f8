#pragma once
// The capture and upload keys that the dumb terminal and the split-screen terminal share: F1
// opens or closes the capture, Alt-F1 holds it, Shift-F1 opens the upload menu, and the box that
// tells the operator when a capture ended or moved on its own. Each caller writes its own labels
// afterwards (CaptureLabel, and "UPLOAD" while UploadState.stream is set).

// F1: closes an open capture (hold off), otherwise asks for a file ("CAPTURE", the capture name
// buffer, created or emptied) and starts the capture on it.
void CaptureKey();
// Alt-F1: hold on or off while a capture is open.
void HoldKey();
// Shift-F1: the " Upload Menu ", always on its first item. "Message File 1" .. "Message File 5"
// open PKMES.1 .. PKMES.5 ("File:<name>" "Can Not Be Found" when missing); "File" asks for a name
// ("UPLOAD", the upload name buffer); "Previous Screen" does nothing. An upload runs afterwards
// exactly when UploadState.stream is set.
void UploadMenu();
// The next byte of the upload file as it goes on the line, or -1 at the end of the file (or when
// it cannot be read). Every byte is sent, NUL included; a line feed that does not follow a
// carriage return is a line end of a Linux text file and goes out as a carriage return, while
// CR LF goes out as it is.
int UploadNextByte();
// Ends the upload (ESC or the end of its file). A file that could not be read to its end (a read
// error, a directory) is said so in a box: what was sent is only part of it.
void UploadStop();
// Runs an activity (the file viewer, the editor, the shell) with the capture file closed, then
// opens it again for appending, and shows the box when that failed.
void WithCaptureSuspended(void (*activity)());
// When the capture ended or moved on its own (a write error, a full disk, a removed file, a
// failed reopen), shows the box that says so and returns true: the caller rewrites its capture
// label. Returns false, showing nothing, otherwise.
bool CaptureNoticeBox();
