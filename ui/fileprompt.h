#pragma once
// The two small dialogues for files that the screens share: the file-name prompt, which asks for a
// name, checks whether the file exists and opens it, and the box that reports a file that could
// not be opened. Names are in the current directory unless the operator types a path.

#include <cstdio>

enum FileErrorKind : int {
  FileCanNotBeAssigned,  // could not be opened for writing
  FileCanNotBeFound,     // could not be opened for reading
};

// Asks for a file name of up to max_len characters (1..80) in a titled one-row box
// (" Enter <kind> Filename "), upper-cased on entry. name (room for max_len + 1 bytes) is the
// starting text and receives a non-empty entry; an empty entry keeps it. With a mode that begins
// with "w" an existing file is overwritten only after Y; with "r" a missing file is refused; a
// refusal asks again. When open_file is set the file is opened with mode (binary: the program
// translates text itself) and returned; a file that cannot be opened is said so and asked again.
// Returns nullptr on Escape (name unchanged) and whenever open_file is clear.
std::FILE* FileNamePrompt(int max_len, bool open_file, const char* mode, char* name,
                          const char* kind);

// The " Error " box "File:<name>" over "Can Not Be Assigned" or "Can Not Be Found", until a key.
void FileErrorBox(int kind, const char* name);

// Cuts name at its first "." and to eight characters, removes trailing blanks and appends
// extension. name must have room for 9 + strlen(extension) bytes.
void NormaliseFileName(char* name, const char* extension);
