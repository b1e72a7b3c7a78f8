#pragma once
// The QSO log: one contact per record in an ADIF 3 file in the working directory, the format every
// logging program imports. Home on a terminal screen opens a one-screen form prefilled with the
// UTC date and time, the station worked and the mode; Enter appends the record. The log is only
// ever appended to. Alt-L shows its last entries in a small window over the receive window.

#include <string>

// The log file, in the working directory.
constexpr char QsoLogFile[] = "PKQSO.ADI";

// One contact, each field a NUL-terminated text (empty when not given).
struct QsoEntry {
  char date[9] = "";      // YYYYMMDD, UTC
  char time[5] = "";      // HHMM, UTC
  char call[16] = "";     // the station worked
  char mode[8] = "";      // ADIF mode: PKT, TOR, RTTY, CW
  char submode[10] = "";  // ADIF submode: AMTORFEC, ASCI, or empty
  char freq[12] = "";     // MHz as a decimal number, or a band such as "40m"
  char rst_sent[8] = "";
  char rst_rcvd[8] = "";
  char name[32] = "";
  char qth[32] = "";
  char comment[61] = "";
};

// The file's header, ended by <EOH> and a line end.
std::string AdifHeader();
// Whether the entry makes a record every ADIF reader takes: a valid date and time, a call, an ADIF
// mode and a submode of it, a frequency in MHz or a band, text in ASCII (or letters that have an
// ASCII spelling). Returns -1 when it does, else the index of the first wrong field in the form's
// order, with *why saying what is wrong.
int QsoEntryCheck(const QsoEntry& entry, const char** why);
// One record, ended by <EOR> and a line end; empty fields are left out. A frequency goes in
// <FREQ> with the band it lies in as <BAND>; a band alone goes in <BAND> in ADIF's spelling.
// Accented letters are written without their accents. The entry is one QsoEntryCheck passed.
std::string AdifRecord(const QsoEntry& entry);
// Appends one record to the file at path (with the header first when the file is new or empty),
// whole or not at all: a disk that fills up meanwhile leaves the file as it was. Returns 0, or -1
// when the file cannot be opened or written.
int QsoLogAppend(const char* path, const QsoEntry& entry);
// Reads the records of an ADIF text and keeps the last max of them in out, oldest first; returns
// how many it kept. Damaged or unknown fields are skipped; texts are cut to their fields.
int AdifLastRecords(const std::string& text, QsoEntry* out, int max);

// The entry form (Home). op_mode is the controller's operating mode by its OP letters ("NA") when
// the caller knows it, "" when it cannot be known; nullptr takes the terminal screen's mode. A
// field ADIF would not take is named and asked again, its text kept. Returns 1 when a record was
// written, 0 when the operator left it.
int QsoLogForm(const char* op_mode = nullptr);
// The mini log (Alt-L): the last entries, newest last, until ESC or a click.
void MiniLog();
