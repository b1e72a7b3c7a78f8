// The PK-232 Message Setup Screen: the five message texts, the two MBX calls and the four address
// lists (CFROM, DFROM, MFROM, MTO) with their eight call slots. Enter on a field opens a prompt for
// it, or steps a list's mode; each change is sent at once.
#include <cstring>

#include "device/params.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "setup/screen_parts.h"
#include "setup/screens.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/window.h"

namespace {

constexpr int Top = 1, Left = 1, Height = 22, Width = 78;
constexpr int LastRow = 21;
constexpr int FirstCol = 9;
constexpr int SlotStep = 12;
constexpr int MbxSecondCol = 21;
constexpr int CallLength = MessageTable[MessageMBX].entry_max;  // an MBX or list slot's call
constexpr int MtoLastCol = 21;  // MTO's slots 7 and 8 are not offered

// The labels, one after the other from (0, 0); each carries its own line ends, and the last one
// none, so that nothing scrolls.
constexpr const char* SlotRow = "        [          ][          ][          ][          ]";
const char* const Labels[] = {
    "UNPROTO:\r\n\r\n",
    "BTEXT  :\r\n\r\n",
    "CTEXT  :\r\n\r\n",
    "AAB    :\r\n",
    "MBX    :[          ][          ]\r\n",
    "MDPRMPT:\r\n\r\n",
    "CFROM  :[    ]\r\n",
    nullptr,  // slot rows
    "DFROM  :[    ]\r\n",
    nullptr,
    "MFROM  :[    ]\r\n",
    nullptr,
    "MTO    :[    ]\r\n",
    nullptr,
};

// A message text: its first row and its place in the message group.
struct TextField {
  int row;
  int index;      // MessageTable
  bool two_rows;  // a long text runs on into the row below
};
const TextField Texts[] = {
    {0, MessageUNPROTO, true}, {2, MessageBTEXT, true},   {4, MessageCTEXT, true},
    {6, MessageAAB, false},    {8, MessageMDPRMPT, true},
};
constexpr int MbxRow = 7;

// An address list: the row of its mode (its slots on the two rows below), its place in the
// message group and its help topic.
struct ListField {
  int row;
  int index;  // MessageTable
  int topic;
};
const ListField Lists[] = {
    {10, MessageCFROM, 128},
    {13, MessageDFROM, 129},
    {16, MessageMFROM, 130},
    {19, MessageMTO, 131},
};

const TextField* TextAt(int row) {
  for (const TextField& t : Texts)
    if (t.row == row) return &t;
  return nullptr;
}

// The list whose mode or slots are on row, and the slot index (0..7) for a column there; slot -1
// is the mode.
const ListField* ListAt(int row, int col, int* slot) {
  for (const ListField& l : Lists) {
    if (row < l.row || row > l.row + 2) continue;
    *slot = row == l.row ? -1 : (col - FirstCol) / SlotStep + (row == l.row + 1 ? 0 : 4);
    return &l;
  }
  return nullptr;
}

int SlotCol(int slot) {
  return FirstCol + SlotStep * (slot % 4);
}

void PutTextField(TextWindow* w, const TextField& t) {
  SetupPutText(w, t.row, FirstCol, MessageBuffer(t.index));
}

void PutList(TextWindow* w, const ListField& l) {
  const AddressList& list = *MessageList(l.index);
  SetupPutField(w, l.row, FirstCol, list.mode, 4);
  for (int slot = 0; slot < AddressSlots; ++slot) {
    SetupPutField(w, l.row + 1 + slot / 4, SlotCol(slot), list.calls[slot], CallLength);
  }
}

void Draw(TextWindow* w) {
  WinGoto(w, 0, 0);
  for (const char* label : Labels) {
    if (label == nullptr) {
      WinPuts(w, SlotRow);
      WinPuts(w, "\r\n");
      WinPuts(w, SlotRow);
      if (w->cur_row < LastRow) WinPuts(w, "\r\n");
      continue;
    }
    WinPuts(w, label);
  }
  for (const TextField& t : Texts) PutTextField(w, t);
  SetupPutField(w, MbxRow, FirstCol, Messages.mbx1, CallLength);
  SetupPutField(w, MbxRow, MbxSecondCol, Messages.mbx2, CallLength);
  for (const ListField& l : Lists) PutList(w, l);
}

// The row's help topic; rows 1, 3, 5 and 9 belong to the text above them.
int HelpTopic(int row) {
  if (row >= Lists[0].row) {
    int slot = 0;
    return ListAt(row, FirstCol, &slot)->topic;
  }
  if (row == MbxRow) return 126;
  if (row >= 8) return 127;
  return 122 + row / 2;  // UNPROTO, BTEXT, CTEXT, AAB
}

// The field a click on (row, col) means.
void SnapClick(int* row, int* col) {
  const int r = *row, c = *col;
  if (r <= 5 || r == 8 || r == 9) {
    *row = r <= 5 ? r - r % 2 : 8;
    *col = FirstCol;
  } else if (r == 6 || r == 10 || r == 13 || r == 16 || r == 19) {
    *col = FirstCol;
  } else if (r == MbxRow) {
    *col = c < 18 ? FirstCol : MbxSecondCol;
  } else {
    *col = c <= 18 ? 9 : c <= 28 ? 21 : c <= 38 ? 33 : 45;
  }
}

// What every turn keeps the cursor to.
void Clamp(int row, int* col) {
  if (*col < FirstCol) *col = FirstCol;
  if (TextAt(row) != nullptr || row == 10 || row == 13 || row == 16 || row == 19) *col = FirstCol;
  if (row == LastRow && *col > MtoLastCol) *col = MtoLastCol;
}

void Move(uint8_t scan, int* row, int* col) {
  const int r = *row;
  if (scan == ScanUp && (r == 2 || r == 4 || r == 6 || r == 10)) --*row;
  if (scan == ScanDown && (r == 0 || r == 2 || r == 4 || r == 8)) ++*row;
  int step = SlotStep;
  if (*row == 0 || *row == 2 || *row == 4 || *row == 6 || *row == 8) {
    *col = FirstCol;
    step = 0;
  }
  const int last_col = *row == MbxRow ? MbxSecondCol : 45;
  NavKey(scan, 0, FirstCol, step, last_col, LastRow, col, row);
}

// A prompt on a copy of text; true when the operator confirmed, with the copy in text (cut to
// capacity). An empty answer keeps the text.
bool Prompt(char* text, int capacity, int max_len) {
  char copy[sizeof PromptScratch] = {};
  std::strncpy(copy, text, sizeof copy - 1);
  if (PromptText(copy, max_len) == 0) return false;
  const size_t kept = strnlen(copy, static_cast<size_t>(capacity) - 1);
  std::memcpy(text, copy, kept);
  text[kept] = '\0';
  return true;
}

void EnterText(TextWindow* w, const TextField& t) {
  const MessagePlace& place = MessageTable[t.index];
  char* text = MessageBuffer(t.index);
  if (!Prompt(text, place.capacity, place.entry_max)) return;
  // The text's place: the rest of its row and, for the long texts, the row below.
  WinGoto(w, t.row, FirstCol);
  WinClearEol(w);
  if (t.two_rows) {
    WinGoto(w, t.row + 1, 0);
    WinClearEol(w);
  }
  PutTextField(w, t);
  ParamBuildText(place.mnemonic, text);
  ParamSendBuffer();
}

void EnterMbx(TextWindow* w, int col) {
  char* call = col == FirstCol ? Messages.mbx1 : Messages.mbx2;
  if (!Prompt(call, sizeof Messages.mbx1, CallLength)) return;
  SetupPutField(w, MbxRow, col, "", CallLength);
  ParamBuildMbx();
  ParamSendBuffer();
  SetupPutField(w, MbxRow, col, call, CallLength);
}

void EnterList(TextWindow* w, const ListField& l, int slot, int row, int col) {
  const char* mnemonic = MessageTable[l.index].mnemonic;
  AddressList& list = *MessageList(l.index);
  if (slot < 0) {
    ParamStep(mnemonic, list.mode, nullptr);  // steps the mode, sends nothing
    ParamBuildAddress(mnemonic, list);
    ParamSendBuffer();
    SetupPutField(w, l.row, FirstCol, list.mode, 4);
    return;
  }
  char* call = list.calls[slot];
  if (!Prompt(call, sizeof list.calls[slot], CallLength)) return;
  SetupPutField(w, row, col, "", CallLength);
  ParamBuildAddress(mnemonic, list);
  ParamSendBuffer();
  SetupPutField(w, row, col, call, CallLength);
}

void Enter(TextWindow* w, int row, int col) {
  if (const TextField* t = TextAt(row)) {
    EnterText(w, *t);
  } else if (row == MbxRow) {
    EnterMbx(w, col);
  } else {
    int slot = 0;
    if (const ListField* l = ListAt(row, col, &slot)) EnterList(w, *l, slot, row, col);
  }
}

void PointAt(const TextWindow* w, int row, int col) {
  uint16_t cx = static_cast<uint16_t>((w->left + col) * MousePixelsPerCell);
  uint16_t dx = static_cast<uint16_t>((w->top + row) * MousePixelsPerCell);
  MouseCall(MouseMovePointer, nullptr, &cx, &dx);
}

}  // namespace

void MessageSetupScreen() {
  TextWindow* w =
      SetupWindow(Top, Left, Height, Width, " PK-232 Message Setup Screen ", " Alt-H:Help");
  Draw(w);
  int row = 0;
  int col = FirstCol;
  WinGoto(w, row, col);
  PointAt(w, row, col);
  for (;;) {
    WinGoto(w, row, col);
    WinWhere(w, &row, &col);
    SetupTurn turn = SetupReadTurn(w);
    if (turn.leave) break;
    if (turn.clicked) {
      row = turn.row;
      col = turn.col;
      SnapClick(&row, &col);
      Clamp(row, &col);
      PointAt(w, row, col);
      WinGoto(w, row, col);
    }
    if (turn.ascii == 0 && turn.scan != 0 && turn.scan != ScanAltH) Move(turn.scan, &row, &col);
    Clamp(row, &col);
    if (turn.ascii == 0 && turn.scan == ScanAltH) {
      SetupHelp(HelpTopic(row), row <= 12 ? 13 : 1, 2);
      continue;
    }
    if (turn.ascii == KeyEsc) break;
    if (turn.ascii == KeyEnter) {
      WinGoto(w, row, col);
      Enter(w, row, col);
      continue;
    }
    if (turn.ascii == 0 && turn.scan == 0 && !turn.clicked) PcIdle(InputIdleMs);
  }
  WinClose(w);
}
