#pragma once
// The QSO log's reader (Alt-L reads PKQSO.ADI back) as a fuzz entry, shared by the libFuzzer
// target and the replay test of the normal build. The input is the file; its first byte says how
// many records the reader keeps (1 to 16). What it keeps must be the last of all the records it
// finds, each field terminated within its buffer; and each record kept, written by the program's
// own writer and read back, must give the same record again, or, where a field's ASCII spelling
// is longer than the field holds, a record that reads back as itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/qsolog.h"

template <size_t N>
inline bool AdifTerminated(const char (&text)[N]) {
  return strnlen(text, N) < N;
}

inline bool AdifEntrySound(const QsoEntry& e) {
  return AdifTerminated(e.date) && AdifTerminated(e.time) && AdifTerminated(e.call) &&
         AdifTerminated(e.mode) && AdifTerminated(e.submode) && AdifTerminated(e.freq) &&
         AdifTerminated(e.rst_sent) && AdifTerminated(e.rst_rcvd) && AdifTerminated(e.name) &&
         AdifTerminated(e.qth) && AdifTerminated(e.comment);
}

// Whether every field of a record written by the program fits the field it is read back into.
// A text's ASCII spelling may be longer than the text (AE for one letter, ss for sharp s): the
// file holds it whole, and reading it back keeps what fits.
inline bool AdifRecordFits(const std::string& record) {
  const QsoEntry e;
  const struct {
    const char* tag;
    size_t size;
  } fields[] = {{"CALL", sizeof e.call},         {"RST_SENT", sizeof e.rst_sent},
                {"RST_RCVD", sizeof e.rst_rcvd}, {"NAME", sizeof e.name},
                {"QTH", sizeof e.qth},           {"COMMENT", sizeof e.comment}};
  for (const auto& f : fields) {
    const std::string head = std::string("<") + f.tag + ":";
    const size_t at = record.find(head);
    if (at != std::string::npos &&
        std::strtoul(record.c_str() + at + head.size(), nullptr, 10) >= f.size)
      return false;
  }
  return true;
}

inline bool AdifInputSound(const uint8_t* data, size_t size) {
  const int max = size > 0 ? 1 + data[0] % 16 : 1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Every record of the text: one needs at least the five bytes of its <EOR>.
  const int all_max = static_cast<int>(size / 5) + 1;
  std::vector<QsoEntry> all(static_cast<size_t>(all_max));
  const int found = AdifLastRecords(text, all.data(), all_max);
  std::vector<QsoEntry> last(static_cast<size_t>(max) + 1);
  std::strcpy(last[static_cast<size_t>(max)].call, "guard");
  const int kept = AdifLastRecords(text, last.data(), max);
  if (found < 0 || found > all_max || kept < 0 || kept > max) return false;
  if (std::strcmp(last[static_cast<size_t>(max)].call, "guard") != 0) return false;
  if (kept != (found < max ? found : max)) return false;
  for (int i = 0; i < kept; ++i) {
    const QsoEntry& e = last[static_cast<size_t>(i)];
    if (!AdifEntrySound(e)) return false;
    const std::string record = AdifRecord(e);
    if (record != AdifRecord(all[static_cast<size_t>(found - kept + i)])) return false;
    QsoEntry back[2];
    const int n = AdifLastRecords(AdifHeader() + record, back, 2);
    // A record whose fields are all empty has nothing to write.
    if (n == 0 && record.find('<') == record.rfind('<')) continue;
    if (n != 1) return false;
    if (AdifRecordFits(record)) {
      if (AdifRecord(back[0]) != record) return false;
      continue;
    }
    // A field cut on reading: what was read back is written and read back unchanged.
    const std::string again = AdifRecord(back[0]);
    if (AdifLastRecords(AdifHeader() + again, back + 1, 1) != 1 || AdifRecord(back[1]) != again)
      return false;
  }
  return true;
}
