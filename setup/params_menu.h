#pragma once
// The program's own parameter menu: the error boxes, the controller's initialisation after the
// dumb terminal, the COM port and the baud rate, the mouse pointer, the receive-window sizes,
// Save/Restore Mail and the size of the scroll-back store. Every change is made to the settings
// in memory only; Save Configuration writes them. A new COM port restarts the link at once; a
// new baud rate is for the caller to carry out when the menu returns (LinkReinitialise).

#include <cstddef>

// Runs the menu until "Return to Previous Menu"; returns 1 when a baud rate was chosen on this
// visit (the same one too), else 0.
int ProgramParamMenu();

// Gives the scroll-back store room for lines lines. The store's lines stand oldest first, its
// used entries from 0; the newest that fit are kept in their order and the older ones released.
// Returns 0, or -1 when the new table cannot be had: then store and size stay as they were.
int ResizeLineStore(int lines);

// Where ResizeLineStore gets its table (calloc's arguments and result); a test may make it fail.
extern void* (*LineStoreAllocate)(size_t count, size_t size);
