#pragma once
// The scroll-back view of the split-screen terminal: the lines that scrolled off the top of the
// receive window (config/settings.h's ScrollBackStore), full screen in their own colours, paged
// with the cursor keys and searched for a text. While it is open nothing is taken from the
// receive ring, so all that arrives meanwhile is shown when the terminal comes back.

// PgUp: shows the store from its newest page until ESC.
void ScrollBackView();
// Ctrl-PgUp: empties the store.
void ScrollBackClearCommand();
