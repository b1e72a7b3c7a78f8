/*
 * Runs arbitrary bytes through the readers for settings, parameter defaults and macros, and
 * returns false at the first check that fails. Each check parses the input, tests counts, ranges
 * and string ends, then formats the result, parses that and compares the two readings. The
 * comparison is never with the input itself, so malformed input passes as long as what was read
 * from it is in range and survives the round trip. Settings live in local structures, but the
 * other two work on global tables, which they reset before each parse and leave changed on return.
 */
#pragma once
// The fuzz entries of the program's own files, shared by the libFuzzer targets and the replay test
// of the normal build. Each reader takes the input as a file; what it fills must lie within its
// buffers and ranges, and writing it out and reading that back must give the same again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/macros.h"
#include "config/settings.h"
#include "device/params.h"
#include "link/serial.h"
#include "setup/config.h"
#include "setup/defaults.h"
#include "setup/macrofile.h"

// Takes the array by reference so that N is its real size; the scan stops at N even when no
// terminator is there.
template <size_t N>
inline bool Terminated(const char (&text)[N]) {
  return strnlen(text, N) < N;
}

inline std::string ConfigLineOf(const ProgramSettings& s) {
  char line[ConfigLineSize];
  int length = ConfigFormat(s, line);
  return std::string(line, static_cast<size_t>(length));
}

inline bool ConfigInputSound(const uint8_t* data, size_t size) {
  ProgramSettings s;
  int fields = ConfigScan(data, size, &s);
  if (fields < 0 || fields > ConfigFieldCount) return false;
  // Must come before the next test, which uses com_port as an index into ComPorts.
  if (s.com_port < 0 || s.com_port > 3) return false;
  if (s.irq != ComPorts[s.com_port].irq || s.port_base != ComPorts[s.com_port].port_base)
    return false;
  if (s.baud_rate != 1200 && s.baud_rate != 2400 && s.baud_rate != 4800 && s.baud_rate != 9600)
    return false;
  if (s.rx_rows_25 < 1 || s.rx_rows_25 > 19 || s.rx_rows_43 < 1 || s.rx_rows_43 > 37) return false;
  if (s.scroll_back_size < 20 || s.scroll_back_size > 900) return false;
  for (int16_t c : s.colours)
    if (c < 0 || c > 255) return false;
  if (!Terminated(s.defaults_file) || !Terminated(s.call_file) || !Terminated(s.call_data_file) ||
      !Terminated(s.editor) || !Terminated(s.fax_program) || !Terminated(s.transfer_program))
    return false;
  // Compares formatted lines rather than structures, so only what ConfigFormat writes has to
  // survive the second scan.
  std::string line = ConfigLineOf(s);
  ProgramSettings again;
  ConfigScan(reinterpret_cast<const uint8_t*>(line.data()), line.size(), &again);
  return ConfigLineOf(again) == line;
}

// Every value of the parameter table as one text.
inline std::string ParamTableText() {
  // The \x01 after each value keeps the boundaries visible: "AB","C" and "A","BC" would otherwise
  // give the same text.
  std::string text;
  for (int g = GroupPacket; g <= GroupFax; ++g)
    for (int p = 0; p < ParamCountOf(static_cast<ParamGroup>(g)); ++p)
      text += std::string(ParamValue(static_cast<ParamGroup>(g), p)) + '\x01';
  for (const char* t :
       {Messages.unproto, Messages.btext, Messages.ctext, Messages.aab, Messages.mbx1,
        Messages.mbx2, Messages.mdprmpt, Messages.navmsg_list, Messages.navstn_list})
    text += std::string(t) + '\x01';
  for (const AddressList* list :
       {&Messages.cfrom, &Messages.dfrom, &Messages.mfrom, &Messages.mto}) {
    text += std::string(list->mode) + '\x01';
    for (const auto& call : list->calls) text += std::string(call) + '\x01';
  }
  return text;
}

inline bool DefaultsInputSound(const uint8_t* data, size_t size) {
  ParamsReset();
  int fields = DefaultsParse(data, size);
  if (fields < 0 || fields > DefaultsFieldCount) return false;
  for (int g = GroupPacket; g <= GroupFax; ++g) {
    const ParamPlace* table = ParamTableOf(static_cast<ParamGroup>(g));
    for (int p = 0; p < ParamCountOf(static_cast<ParamGroup>(g)); ++p) {
      // A width below 1 counts as 1, so an entry with width 0 may still hold one character.
      size_t width = static_cast<size_t>(table[p].width < 1 ? 1 : table[p].width);
      if (strnlen(ParamValue(static_cast<ParamGroup>(g), p), ValueSize) > width) return false;
    }
  }
  if (!Terminated(Messages.unproto) || !Terminated(Messages.btext) || !Terminated(Messages.ctext) ||
      !Terminated(Messages.aab) || !Terminated(Messages.mbx1) || !Terminated(Messages.mbx2) ||
      !Terminated(Messages.mdprmpt) || !Terminated(Messages.navmsg_list) ||
      !Terminated(Messages.navstn_list))
    return false;
  for (const AddressList* list :
       {&Messages.cfrom, &Messages.dfrom, &Messages.mfrom, &Messages.mto}) {
    if (!Terminated(list->mode)) return false;
    for (const auto& call : list->calls)
      if (!Terminated(call)) return false;
  }
  // Taken before the second reset, which would otherwise wipe the values to compare with.
  std::string read = ParamTableText();
  uint8_t file[DefaultsFileSize];
  int length = DefaultsFormat(file);
  if (length < DefaultsBinarySize || length > DefaultsFileSize) return false;
  // Without this reset, a field the second parse skipped could keep its value from the first and
  // still compare equal.
  ParamsReset();
  // The input may yield fewer fields, but a file the program wrote must yield them all.
  if (DefaultsParse(file, static_cast<size_t>(length)) != DefaultsFieldCount) return false;
  return ParamTableText() == read;
}

inline bool MacroInputSound(const uint8_t* data, size_t size) {
  MacrosReset();
  int records = MacroParse(data, size);
  if (records < 0 || records > MacroCount) return false;
  std::string read;
  for (const auto& text : MacroTable) {
    if (!Terminated(text)) return false;
    read += std::string(text) + '\x01';
  }
  uint8_t file[MacroFileMaxSize];
  int length = MacroFormat(file);
  // Checked before the length is cast to size_t, where a negative one would become huge.
  if (length < MacroCount * MacroRecordSize || length > MacroFileMaxSize) return false;
  MacrosReset();
  if (MacroParse(file, static_cast<size_t>(length)) != MacroCount) return false;
  std::string again;
  for (const auto& text : MacroTable) again += std::string(text) + '\x01';
  return again == read;
}
