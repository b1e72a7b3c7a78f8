#pragma once
// The program's settings record, in the order of the settings file, its built-in values, and the
// state the command line and the screen set-up leave for the rest of the program.

#include <cstddef>
#include <cstdint>

#include "pc/files.h"
#include "pc/video.h"

#include "config/colours.h"

struct ProgramSettings {
  int16_t baud_rate = 9600;
  int16_t com_port = 0;  // 0..3 for COM1..COM4
  int16_t init_pk232 = 1;
  int16_t init_mouse_cursor = 0;
  int16_t unknown_command_errors = 1;
  int16_t save_restore_mail = 0;
  int16_t rx_rows_25 = 15;
  int16_t rx_rows_43 = 28;
  int16_t irq = 4;
  // The colour display's scheme; copied into ColourScheme when the display has colours.
  int16_t colours[ColourSlotCount] = {3,  33, 43, 32, 48, 56, 2, 3,  6, 4, 76,
                                      18, 27, 32, 23, 3,  33, 3, 33, 3, 33};
  int16_t reserved = 1;
  int16_t scroll_back_size = 200;
  // Names of files and programs: room for a Linux path (PathNameMax characters), kept as typed.
  char defaults_file[PathNameSize] = "PKDEF_.DEF";
  int16_t port_base = 0x3F8;
  char call_file[PathNameSize] = "PKCALL.DEF";
  char call_data_file[PathNameSize] = "PKCALL.DAT";
  char editor[PathNameSize] = "";
  char fax_program[PathNameSize] = "";
  char transfer_program[PathNameSize] = "";
};
extern ProgramSettings ProgramConfig;

// Command-line state.
extern bool Want43Lines;      // -H; after ScreenInit, whether 43 rows are in use
extern int16_t MailOverride;  // -M 1, -N 0, none -1
// The device the station keeps in place of its COM port's (a USB adapter by its stable name, a
// network server): chosen in the COM port list and kept beside the settings file, which holds the
// COM port number alone. Empty when the COM port's own device is used.
extern char StationDevice[256];

// Screen geometry.
extern int ScreenRows;  // 25 or 43
extern int RxRows;      // receive-window rows
extern int TxRows;      // ScreenRows - RxRows - 5
void SetScreenGeometry();

// The main-menu index last chosen; 0..4 are the terminal modes.
extern int CurrentMode;
enum Mode : int { ModePacket, ModeAmtor, ModeBaudot, ModeAscii, ModeMorse };

// The receive window's scroll-back store: the lines that scrolled off the top of the receive
// window, oldest first, each kept whole with its colours (ScrollBackWidth cells). When the store
// is full the oldest line goes.
constexpr int ScrollBackWidth = 80;
struct ScrollBack {
  VideoCell* lines = nullptr;  // size lines of ScrollBackWidth cells, a ring from first
  int size = 0;
  int used = 0;
  int first = 0;
};
extern ScrollBack ScrollBackStore;
// A new, empty store of size lines (none when size < 1 or there is no memory for it).
void ScrollBackAllocate(int size);
void ScrollBackRelease();
// Gives the store room for lines, keeping its newest lines in their order; the table comes from
// allocate (calloc's arguments and result). Returns 0, or -1 with the store unchanged when lines
// is below 1 or there is no memory.
int ScrollBackResize(int lines, void* (*allocate)(size_t count, size_t size));
// Forgets every line; the store keeps its size.
void ScrollBackClear();
// Adds one line of count cells (blanks to the right of them), dropping the oldest when full.
void ScrollBackAdd(const VideoCell* cells, int count);
// Line i of the store, 0 the oldest; nullptr outside 0 .. used - 1.
const VideoCell* ScrollBackLine(int i);

// Everything above back to how the program starts (the scroll-back released).
void SettingsReset();
