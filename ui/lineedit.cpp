// The single-line editor used for every text the operator types outside the terminal: call signs,
// parameter values, file names, macro texts. The field starts at the window cursor and runs on in
// reading order; the caller's window leaves room for it. A full field takes no more characters
// and waits for Enter or Escape, so nothing typed for it runs on into the screen below; it takes
// printable characters only (a control character goes in behind Ctrl-P); and when the input ends
// the field shows exactly the text it returns.

#include "ui/lineedit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pc/ascii.h"
#include "pc/video.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

// Ctrl-P types a DLE, the mark that keeps the next key as a literal control character.
constexpr uint8_t KeyCtrlP = DLE;

struct Editor {
  TextWindow* w;
  char* text;
  int max_len;
  int pos = 0;
  int length = 0;
  bool insert = false;
  bool done = false;
  bool cancelled = false;
};

static void Rewrite(Editor* e, int old_length, bool wipe);
static void StepLeft(Editor* e);
static void StepRight(Editor* e);
static void Literal(Editor* e);
static void Character(Editor* e, uint8_t ch);
static void WipeTail(Editor* e);

LineEditResult LineEdit(TextWindow* w, char* buffer, int max_len, uint8_t first_key) {
  if (buffer == nullptr) return LineEditEmpty;
  if (w == nullptr || max_len <= 0) {
    buffer[0] = '\0';  // no field: nothing typed, and the old value stays
    return LineEditEmpty;
  }
  Editor e{w, buffer, max_len};
  int start_row = 0, start_col = 0;
  WinWhere(w, &start_row, &start_col);
  if (std::strlen(buffer) > static_cast<size_t>(max_len)) buffer[max_len] = '\0';
  if (buffer[0] != '\0')
    WinPuts(w, buffer);
  else
    std::memset(buffer, 0, static_cast<size_t>(max_len));
  WinGoto(w, start_row, start_col);
  e.length = static_cast<int>(std::strlen(buffer));

  while (!e.done) {
    uint8_t scan = 0;
    uint8_t ascii = first_key;
    if (ascii != 0)
      first_key = 0;
    else
      ascii = KbdRead(&scan);
    if (ascii == KeyEsc) {
      e.cancelled = true;
      e.done = true;
    } else if (ascii == KeyEnter) {
      WipeTail(&e);
      e.done = true;
    } else if (ascii == TAB) {
      Beep();
    } else if (ascii == BS) {
      if (e.pos > 0) {
        int old_length = e.length;
        std::memmove(buffer + e.pos - 1, buffer + e.pos, static_cast<size_t>(e.length - e.pos + 1));
        e.pos--;
        e.length--;
        WinPutc(w, BS, false);
        Rewrite(&e, old_length, true);
      }
    } else if (ascii == KeyCtrlP) {
      Literal(&e);
    } else if (ascii == 0) {
      if (scan == ScanLeft) {
        StepLeft(&e);
      } else if (scan == ScanRight) {
        StepRight(&e);
      } else if (scan == ScanIns) {
        e.insert = !e.insert;
        VidSetCursorShape(e.insert ? CursorBlock : CursorUnderline);
      } else if (scan == ScanDel && e.pos < e.length) {
        int old_length = e.length;
        std::memmove(buffer + e.pos, buffer + e.pos + 1, static_cast<size_t>(e.length - e.pos));
        e.length--;
        Rewrite(&e, old_length, true);
      }
    } else if (ascii < 0x20 || ascii == DEL || e.pos >= e.max_len) {
      Beep();
    } else {
      Character(&e, ascii);
    }
    e.length = std::min(e.length, e.max_len);
  }
  VidSetCursorShape(CursorUnderline);

  if (e.cancelled) {
    buffer[0] = '\0';
    return LineEditCancelled;
  }
  // The result ends at the cursor, without trailing blanks.
  int end = e.pos;
  while (end > 0 && (buffer[end - 1] == '\0' || buffer[end - 1] == ' ')) --end;
  buffer[end] = '\0';
  if (end > 0) return LineEditText;
  return e.pos > 0 ? LineEditBlank : LineEditEmpty;
}

// Blanks what the field shows after the cursor, which the result leaves out, and puts the cursor
// back.
static void WipeTail(Editor* e) {
  if (e->pos >= e->length) return;
  int row = 0, col = 0;
  WinWhere(e->w, &row, &col);
  for (int i = e->pos; i < e->length; ++i) WinPutc(e->w, ' ', false);
  WinGoto(e->w, row, col);
}

// Writes the text from pos on at the cursor and, after a deletion, blanks over what is left of the
// old text to the end of the field; the cursor goes back to pos.
static void Rewrite(Editor* e, int old_length, bool wipe) {
  int row = 0, col = 0;
  WinWhere(e->w, &row, &col);
  WinPuts(e->w, e->text + e->pos);
  if (wipe)
    for (int i = 0; i < e->max_len - old_length + 1; ++i) WinPutc(e->w, ' ', false);
  WinGoto(e->w, row, col);
}

static void StepLeft(Editor* e) {
  if (e->pos == 0) {
    Beep();
    return;
  }
  e->pos--;
  int row = 0, col = 0;
  WinWhere(e->w, &row, &col);
  if (col == 0)
    WinGoto(e->w, row - 1, e->w->width - 1);
  else
    WinGoto(e->w, row, col - 1);
}

static void StepRight(Editor* e) {
  if (e->pos + 1 >= e->max_len || e->pos >= e->length) {
    Beep();
    return;
  }
  e->pos++;
  int row = 0, col = 0;
  WinWhere(e->w, &row, &col);
  if (col + 1 >= e->w->width)
    WinGoto(e->w, row + 1, 0);
  else
    WinGoto(e->w, row, col + 1);
}

// Ctrl-P and the key after it are stored as a pair and shown as two symbols; the pair overwrites
// even in insert mode. On the last place of the field the pair has no room, and a key without a
// character (a function or cursor key) has nothing to store: both beep and store nothing, so the
// text never ends in a lone Ctrl-P.
static void Literal(Editor* e) {
  if (e->pos + 1 >= e->max_len) {
    Beep();
    return;
  }
  int row = 0, col = 0;
  WinWhere(e->w, &row, &col);
  WinPutc(e->w, KeyCtrlP, false);
  uint8_t scan = 0;
  uint8_t ch = KbdRead(&scan);
  if (ch == 0) {
    WinGoto(e->w, row, col);
    if (e->pos < e->length)
      WinPuts(e->w, e->text + e->pos);
    else
      WinPutc(e->w, ' ', false);
    WinGoto(e->w, row, col);
    Beep();
    return;
  }
  e->text[e->pos] = static_cast<char>(KeyCtrlP);
  e->text[e->pos + 1] = static_cast<char>(ch);
  WinPutc(e->w, ch, true);
  e->pos += 2;
  if (e->pos > e->length) {
    e->length = e->pos;
    e->text[e->length] = '\0';
  }
}

static void Character(Editor* e, uint8_t ch) {
  if (!e->insert) {
    e->text[e->pos] = static_cast<char>(ch);
    e->pos++;
    if (e->pos > e->length) {
      e->length = e->pos;
      e->text[e->length] = '\0';
    }
    WinPutc(e->w, ch, false);
    return;
  }
  if (e->length >= e->max_len) e->length = e->max_len - 1;  // the last character is pushed out
  std::memmove(e->text + e->pos + 1, e->text + e->pos, static_cast<size_t>(e->length - e->pos));
  e->text[e->pos] = static_cast<char>(ch);
  e->pos++;
  e->length++;
  e->text[e->length] = '\0';
  WinPutc(e->w, ch, false);
  Rewrite(e, e->length, false);
}
