#include "terminal/qsolog.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "device/incoming.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "terminal/adif.h"
#include "terminal/commands.h"
#include "terminal/status.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr char ProgramId[] = "VORLANE";
constexpr char AdifVersion[] = "3.1.4";
// The mini log shows at most this many entries; a log read for it is read from its last part.
constexpr int MiniLogRows = 8;
// Its box is this wide; each entry is a line from its column 1 with a blank before the border.
constexpr int MiniLogWidth = 68;
constexpr int MiniLogLineLength = MiniLogWidth - 2;
// Bounds the time and memory the mini log takes, however large the log has grown.
constexpr long MiniLogReadBytes = 64 * 1024;
// An ADIF field longer than this is damage, not data: it is skipped.
constexpr size_t AdifFieldMax = 4096;

// The form's fields, in the order they are asked for.
struct FormField {
  const char* label;
  size_t offset;  // of the text in QsoEntry
  int width;      // characters the operator may type
};
constexpr FormField FormFields[] = {
    {"Date (UTC)", offsetof(QsoEntry, date), 8},   {"Time (UTC)", offsetof(QsoEntry, time), 4},
    {"Call", offsetof(QsoEntry, call), 15},        {"Mode", offsetof(QsoEntry, mode), 7},
    {"Submode", offsetof(QsoEntry, submode), 9},   {"MHz or band", offsetof(QsoEntry, freq), 11},
    {"RST sent", offsetof(QsoEntry, rst_sent), 7}, {"RST rcvd", offsetof(QsoEntry, rst_rcvd), 7},
    {"Name", offsetof(QsoEntry, name), 31},        {"QTH", offsetof(QsoEntry, qth), 31},
    {"Note", offsetof(QsoEntry, comment), 40},
};
constexpr int FormFieldCount = static_cast<int>(std::size(FormFields));
// The rows of FormFields by name: QsoEntryCheck answers with one, the form shows its label.
enum FormFieldIndex {
  FieldDate,
  FieldTime,
  FieldCall,
  FieldMode,
  FieldSubmode,
  FieldFreq,
  FieldRstSent,
  FieldRstRcvd,
  FieldName,
  FieldQth,
  FieldNote,
  FormFieldIndexCount
};
static_assert(FormFieldIndexCount == FormFieldCount);
static_assert(FormFields[FieldDate].offset == offsetof(QsoEntry, date));
static_assert(FormFields[FieldTime].offset == offsetof(QsoEntry, time));
static_assert(FormFields[FieldCall].offset == offsetof(QsoEntry, call));
static_assert(FormFields[FieldMode].offset == offsetof(QsoEntry, mode));
static_assert(FormFields[FieldSubmode].offset == offsetof(QsoEntry, submode));
static_assert(FormFields[FieldFreq].offset == offsetof(QsoEntry, freq));
static_assert(FormFields[FieldRstSent].offset == offsetof(QsoEntry, rst_sent));
static_assert(FormFields[FieldRstRcvd].offset == offsetof(QsoEntry, rst_rcvd));
static_assert(FormFields[FieldName].offset == offsetof(QsoEntry, name));
static_assert(FormFields[FieldQth].offset == offsetof(QsoEntry, qth));
static_assert(FormFields[FieldNote].offset == offsetof(QsoEntry, comment));
constexpr int FormTop = 3;
constexpr int FormLeft = 12;
constexpr int FormWidth = 56;
constexpr int FormValueCol = 14;

char* FieldText(QsoEntry& entry, const FormField& field) {
  return reinterpret_cast<char*>(&entry) + field.offset;
}

// Copies len bytes that need no closing zero, cut to fit: six characters into an array of five
// keep the first four. The size must be at least 1, or size - 1 wraps round.
void Put(char* dst, size_t size, const char* src, size_t len) {
  if (len >= size) len = size - 1;
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

// Writes one field with its byte count, such as <MODE:2>CW and a blank. The blank is not counted
// and only parts the fields. An empty value writes nothing, so a record holds just what was filled
// in.
void AddField(std::string* out, const char* tag, const char* value) {
  if (value[0] == '\0') return;
  char head[40];
  std::snprintf(head, sizeof head, "<%s:%zu>", tag, std::strlen(value));
  *out += head;
  *out += value;
  *out += ' ';
}

// A text field in ASCII; a character without an ASCII spelling (which QsoEntryCheck refuses) is
// left out rather than written as a byte ADIF does not allow.
void AddText(std::string* out, const char* tag, const char* value) {
  std::string ascii;
  if (!AdifAscii(value, &ascii)) {
    ascii.clear();
    for (const char* p = value; *p != '\0'; ++p) {
      std::string one;
      const char c[2] = {*p, '\0'};
      if (AdifAscii(c, &one)) ascii += one;
    }
  }
  AddField(out, tag, ascii.c_str());
}

// The ADIF mode and submode of each operating mode the controller reports (OP). TDM has no ADIF
// mode: the operator fills it in.
struct OpModeRow {
  const char* letters;
  const char* mode;
  const char* submode;
};
constexpr OpModeRow OpModes[] = {
    {"PA", "PKT", ""},       {"AM", "TOR", ""},         {"AC", "TOR", ""},
    {"AL", "TOR", ""},       {"FE", "TOR", "AMTORFEC"}, {"SE", "TOR", "AMTORFEC"},
    {"BA", "RTTY", ""},      {"AS", "RTTY", "ASCI"},    {"MO", "CW", ""},
    {"NA", "TOR", "NAVTEX"}, {"FA", "FAX", ""},         {"TV", "", ""},
};

// The mode of the controller from its OP letters; both left empty for letters not known.
void ModeFromOp(QsoEntry* entry, const char* letters) {
  for (const OpModeRow& row : OpModes) {
    if (std::strncmp(row.letters, letters, 2) != 0) continue;
    std::snprintf(entry->mode, sizeof entry->mode, "%s", row.mode);
    std::snprintf(entry->submode, sizeof entry->submode, "%s", row.submode);
    return;
  }
}

// The UTC date and time, the mode and the station of the current link, for the form's first
// values. op_mode names the controller's mode by its OP letters where the caller knows it ("" when
// it cannot be known); nullptr takes the mode of the terminal screen.
void Prefill(QsoEntry* entry, const char* op_mode) {
  std::time_t now = PcTimeNow();
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(entry->date, sizeof entry->date, "%Y%m%d", &utc);
  std::strftime(entry->time, sizeof entry->time, "%H%M", &utc);
  if (op_mode != nullptr) {
    ModeFromOp(entry, op_mode);
    return;
  }
  switch (CurrentMode) {
    case ModePacket: {
      std::snprintf(entry->mode, sizeof entry->mode, "PKT");
      const ChannelInfo& channel = ChannelState[CurrentChannel];
      char station[sizeof channel.station];
      std::snprintf(station, sizeof station, "%s", channel.station);
      TrimRight(station);
      if (std::strcmp(station, "Disconnected") != 0) {
        // The status box shows "CALL via PATH" cut to its field: the call is the first word.
        const size_t call = std::strcspn(station, " ");
        Put(entry->call, sizeof entry->call, station, call);
      }
      break;
    }
    case ModeAmtor:
      std::snprintf(entry->mode, sizeof entry->mode, "TOR");
      // FEC and SELFEC are the broadcast modes; ARQ has no submode of its own.
      if (LastAmtorMode == 1 || LastAmtorMode == 2)
        std::snprintf(entry->submode, sizeof entry->submode, "AMTORFEC");
      std::snprintf(entry->call, sizeof entry->call, "%s", SelcalText);
      break;
    case ModeBaudot:
      std::snprintf(entry->mode, sizeof entry->mode, "RTTY");
      break;
    case ModeAscii:
      std::snprintf(entry->mode, sizeof entry->mode, "RTTY");
      std::snprintf(entry->submode, sizeof entry->submode, "ASCI");
      break;
    case ModeMorse:
      std::snprintf(entry->mode, sizeof entry->mode, "CW");
      break;
    default:
      // A screen of no mode of its own: the operator says which.
      break;
  }
}

void DrawField(TextWindow* w, int i, const char* text) {
  WinGoto(w, i, FormValueCol);
  // Clears the rest of the row first, so a shorter text leaves nothing of a longer one behind.
  WinClearEol(w);
  WinPuts(w, text);
}

// Upper-cases the fields that are call signs, modes and bands.
void Normalise(QsoEntry* entry) {
  for (char* text : {entry->call, entry->mode, entry->submode}) {
    for (char* p = text; *p != '\0'; ++p)
      *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
}

}  // namespace

std::string AdifHeader() {
  // An ADIF file has a header when its first character is not <, so this plain line must come
  // before the first tag.
  std::string out = "QSO log written by VORLANE\r\n";
  AddField(&out, "ADIF_VER", AdifVersion);
  AddField(&out, "PROGRAMID", ProgramId);
  out += "<EOH>\r\n";
  return out;
}

int QsoEntryCheck(const QsoEntry& e, const char** why) {
  if (!AdifDateValid(e.date)) {
    *why = "no such date (YYYYMMDD)";
    return FieldDate;
  }
  if (!AdifTimeValid(e.time)) {
    *why = "no such time of day (HHMM)";
    return FieldTime;
  }
  if (e.call[0] == '\0') {
    *why = "the call of the station worked";
    return FieldCall;
  }
  if (e.mode[0] != '\0' && !AdifModeValid(e.mode)) {
    *why = "not an ADIF mode (PKT, RTTY, ...)";
    return FieldMode;
  }
  if (e.submode[0] != '\0' && !AdifSubmodeValid(e.mode, e.submode)) {
    *why = "not a submode of the mode";
    return FieldSubmode;
  }
  double mhz = 0;
  if (e.freq[0] != '\0' && !AdifFreqValid(e.freq, &mhz) && AdifBandNamed(e.freq) == nullptr) {
    *why = "MHz (14.070) or a band (20m)";
    return FieldFreq;
  }
  const struct {
    const char* text;
    int field;
  } texts[] = {{e.call, FieldCall}, {e.rst_sent, FieldRstSent}, {e.rst_rcvd, FieldRstRcvd},
               {e.name, FieldName}, {e.qth, FieldQth},          {e.comment, FieldNote}};
  for (const auto& t : texts) {
    std::string ascii;
    if (!AdifAscii(t.text, &ascii)) {
      *why = "a character ADIF cannot hold";
      return t.field;
    }
  }
  return -1;
}

std::string AdifRecord(const QsoEntry& e) {
  std::string out;
  AddText(&out, "CALL", e.call);
  AddField(&out, "QSO_DATE", e.date);
  AddField(&out, "TIME_ON", e.time);
  AddField(&out, "MODE", e.mode);
  AddField(&out, "SUBMODE", e.submode);
  double mhz = 0;
  if (AdifFreqValid(e.freq, &mhz)) {
    AddField(&out, "FREQ", e.freq);
    const char* band = AdifBandOf(mhz);
    if (band != nullptr) AddField(&out, "BAND", band);
  } else {
    const char* band = AdifBandNamed(e.freq);
    AddField(&out, "BAND", band != nullptr ? band : "");
  }
  AddText(&out, "RST_SENT", e.rst_sent);
  AddText(&out, "RST_RCVD", e.rst_rcvd);
  AddText(&out, "NAME", e.name);
  AddText(&out, "QTH", e.qth);
  AddText(&out, "COMMENT", e.comment);
  out += "<EOR>\r\n";
  return out;
}

int QsoLogAppend(const char* path, const QsoEntry& entry) {
  return PcAppendWhole(path, AdifHeader(), AdifRecord(entry)) == 0 ? 0 : -1;
}

int AdifLastRecords(const std::string& text, QsoEntry* out, int max) {
  if (max <= 0) return 0;
  int kept = 0;
  QsoEntry current;
  bool any = false;
  size_t at = text.find("<EOH>");
  at = at == std::string::npos ? 0 : at + 5;
  // A file with no header starts with its first record.
  if (text.find("<EOH>") == std::string::npos && !text.empty() && text[0] != '<') at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    const size_t close = text.find('>', at);
    if (close == std::string::npos) break;
    std::string spec = text.substr(at + 1, close - at - 1);
    at = close + 1;
    for (char& c : spec) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (spec == "EOR") {
      if (any) {
        if (kept == max) {
          std::memmove(out, out + 1, sizeof(QsoEntry) * static_cast<size_t>(max - 1));
          kept--;
        }
        out[kept++] = current;
      }
      current = QsoEntry{};
      any = false;
      continue;
    }
    const size_t colon = spec.find(':');
    if (colon == std::string::npos) continue;
    const std::string tag = spec.substr(0, colon);
    char* end = nullptr;
    const unsigned long length = std::strtoul(spec.c_str() + colon + 1, &end, 10);
    if (end == spec.c_str() + colon + 1 || length > AdifFieldMax || at + length > text.size())
      continue;
    const char* value = text.data() + at;
    at += length;
    struct {
      const char* tag;
      char* field;
      size_t size;
    } const fields[] = {
        {"CALL", current.call, sizeof current.call},
        {"QSO_DATE", current.date, sizeof current.date},
        {"TIME_ON", current.time, sizeof current.time},
        {"MODE", current.mode, sizeof current.mode},
        {"SUBMODE", current.submode, sizeof current.submode},
        {"FREQ", current.freq, sizeof current.freq},
        {"BAND", current.freq, sizeof current.freq},
        {"RST_SENT", current.rst_sent, sizeof current.rst_sent},
        {"RST_RCVD", current.rst_rcvd, sizeof current.rst_rcvd},
        {"NAME", current.name, sizeof current.name},
        {"QTH", current.qth, sizeof current.qth},
        {"COMMENT", current.comment, sizeof current.comment},
    };
    for (const auto& f : fields) {
      if (tag != f.tag) continue;
      // A record with both shows its frequency, which says more than the band.
      if (tag == "BAND" && current.freq[0] != '\0') continue;
      Put(f.field, f.size, value, length);
      // A control character inside a field would upset the screen; it shows as a blank.
      for (char* p = f.field; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20) *p = ' ';
      any = true;
    }
  }
  return kept;
}

int QsoLogForm(const char* op_mode) {
  QsoEntry entry;
  Prefill(&entry, op_mode);
  const int top = FormTop;
  TextWindow* w = WinOpen(top, FormLeft, FormFieldCount, FormWidth, 1, Colour(SlotQsoBorder),
                          Colour(SlotQsoText));
  WinTitle(w, " QSO Log ");
  WinFooter(w, " Enter:Next Field  ESC:Cancel ");
  for (int i = 0; i < FormFieldCount; ++i) {
    WinGoto(w, i, 1);
    WinPuts(w, FormFields[i].label);
    DrawField(w, i, FieldText(entry, FormFields[i]));
  }

  int written = 0;
  int first = 0;  // the field the operator is asked for first
  for (;;) {
    bool cancelled = false;
    for (int i = first; i < FormFieldCount && !cancelled; ++i) {
      char* text = FieldText(entry, FormFields[i]);
      char edit[48];
      std::snprintf(edit, sizeof edit, "%s", text);
      WinGoto(w, i, FormValueCol);
      const LineEditResult result = LineEdit(w, edit, FormFields[i].width);
      if (result == LineEditCancelled) {
        cancelled = true;
      } else if (result == LineEditText) {
        std::snprintf(text, static_cast<size_t>(FormFields[i].width) + 1, "%s", edit);
      } else if (result == LineEditBlank) {
        text[0] = '\0';  // blanks typed over it empty the field
      }
      DrawField(w, i, text);
    }
    if (cancelled) break;
    Normalise(&entry);
    for (int i = 0; i < FormFieldCount; ++i) DrawField(w, i, FieldText(entry, FormFields[i]));
    const char* why = "";
    const int wrong = QsoEntryCheck(entry, &why);
    if (wrong >= 0) {
      // Named, and asked again from there with everything as typed.
      char message[80];
      std::snprintf(message, sizeof message, "%s: %s", FormFields[wrong].label, why);
      // Below the form, which stays in sight.
      MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), FormTop + FormFieldCount + 2, FormLeft,
             1, FormWidth, message, " QSO Log ");
      first = wrong;
      continue;
    }
    if (QsoLogAppend(QsoLogFile, entry) == 0) {
      written = 1;
      break;
    }
    // The form stays as typed, so nothing the operator wrote is lost; ESC leaves it.
    char message[80];
    std::snprintf(message, sizeof message, "Can Not Write %s", QsoLogFile);
    MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2 - 4, 20, 1, 40, message,
           " Error ");
    first = 0;
  }
  WinClose(w);
  return written;
}

void MiniLog() {
  std::string text;
  if (std::FILE* f = PcOpenFile(QsoLogFile, "rb")) {
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long size = std::ftell(f);
      const long from = size > MiniLogReadBytes ? size - MiniLogReadBytes : 0;
      std::fseek(f, from, SEEK_SET);
      // A read from the middle of the file starts at the next record.
      char chunk[4096];
      size_t n = 0;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
      if (from > 0) {
        const size_t eor = text.find("<EOR>");
        text = eor == std::string::npos ? std::string() : "<EOH>" + text.substr(eor + 5);
      }
    }
    std::fclose(f);
  }
  QsoEntry entries[MiniLogRows];
  const int count = AdifLastRecords(text, entries, MiniLogRows);

  TextWindow* w =
      WinOpen(2, 6, MiniLogRows, MiniLogWidth, 1, Colour(SlotLogBorder), Colour(SlotLogText));
  WinTitle(w, " Mini Log ");
  WinFooter(w, " ESC to Exit ");
  if (count == 0) {
    WinGoto(w, 0, 1);
    WinPuts(w, "No contacts logged yet");
  }
  for (int i = 0; i < count; ++i) {
    const QsoEntry& e = entries[i];
    char date[11], time[6], line[MiniLogLineLength + 1];
    if (std::strlen(e.date) == 8)
      std::snprintf(date, sizeof date, "%.4s-%.2s-%.2s", e.date, e.date + 4, e.date + 6);
    else
      std::snprintf(date, sizeof date, "%-10.10s", e.date);
    if (std::strlen(e.time) == 4)
      std::snprintf(time, sizeof time, "%.2s:%.2s", e.time, e.time + 2);
    else
      std::snprintf(time, sizeof time, "%-5.5s", e.time);
    // The comment takes what is left of the line and is cut at its end.
    std::snprintf(line, sizeof line, "%s %s %-10.10s %-8.8s %s", date, time, e.call, e.mode,
                  e.comment);
    WinGoto(w, i, 1);
    WinPuts(w, line);
  }
  for (;;) {
    InputTurn turn = InputReadKey();
    if (turn.ascii == KeyEsc) break;
    InputReadMouse(w, &turn);
    if (turn.buttons != 0) break;
    PcIdle(InputIdleMs);
  }
  WinClose(w);
}
