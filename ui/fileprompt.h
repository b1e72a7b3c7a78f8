#pragma once
// The two small dialogues for files that the screens share: the file-name prompt, which asks for a
// name, checks whether the file exists and opens it, and the box that reports a file that could
// not be opened. Names are the operator's, used as typed (case, blanks and length kept); they are
// in the current directory unless the operator types a path.

#include <cstdio>

enum FileErrorKind : int {
  FileCanNotBeAssigned,  // could not be opened for writing
  FileCanNotBeFound,     // could not be opened for reading
};

// Asks for a file name of up to max_len characters (1..PathNameMax) in a titled box
// (" Enter <kind> Filename "), one row, or as many rows of 78 columns as the longest name needs.
// name (room for max_len + 1 bytes) is the starting text and receives a non-empty entry as typed;
// an empty entry keeps it. With a mode that begins with "w" an existing file (or link) is
// overwritten only after Y; with "r" a missing file is refused; a refusal asks again. When
// open_file is set the file is opened with mode by PcOpenFile (binary: the program translates text
// itself) and returned; a file that cannot be opened (or is no regular file) is said so, another
// user's link in a shared directory is said to be one, and the name is asked again. Returns nullptr
// on Escape (name unchanged) and whenever open_file is clear.
std::FILE* FileNamePrompt(int max_len, bool open_file, const char* mode, char* name,
                          const char* kind);

// The " Error " box "File:<name>" over "Can Not Be Assigned" or "Can Not Be Found", until a key;
// over "Another User's Link" instead when result (a PcFileResult) says the file was refused for
// being another user's link in a directory others can write.
void FileErrorBox(int kind, const char* name, int result = -1);

// The name of a defaults or macro file as the operator typed it, with extension appended when
// its last part has none (no "." after its first character): "mystation" gives "mystation.DEF",
// "club.def" stays. Trailing blanks go. name must have room for strlen(extension) more bytes.
void NormaliseFileName(char* name, const char* extension);
