#pragma once
// The fuzz entries of PakMail kept over a power-off, shared by the libFuzzer targets and the
// replay test of the normal build:
// - PKMAIL.SAV, the program's own format: a file the reader takes is written out again and reads
//   back the same; and messages made of the input's bytes, written and read back, come back as
//   they were (the header fields with their control characters as blanks, as the file keeps them).
// - The controller's read-out of the mailbox: a listing gives message numbers from 1 to 99, at
//   most one a line; a reading the parser takes gives fields without line ends, a text that ends
//   the reading, and reads the same again when it is put together from its fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/mailsave.h"

// A header field as the file keeps it: control characters as blanks.
inline std::string MailFlatField(const std::string& field) {
  std::string flat = field;
  for (char& c : flat) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return flat;
}

// The input cut at 0xFE bytes into pieces: mycall, then per message from, to, title and text.
inline MailFile MailFileFromPieces(const std::string& input) {
  std::vector<std::string> pieces(1);
  for (char c : input) {
    if (static_cast<unsigned char>(c) == 0xFE) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  MailFile mail;
  mail.mycall = MailFlatField(pieces[0]);
  for (size_t at = 1; at < pieces.size(); at += 4) {
    MailMessage m;
    m.number = static_cast<int>(at % 100);
    m.from = MailFlatField(pieces[at]);
    if (at + 1 < pieces.size()) m.to = MailFlatField(pieces[at + 1]);
    if (at + 2 < pieces.size()) m.title = pieces[at + 2];
    if (at + 3 < pieces.size()) m.text = pieces[at + 3];
    mail.messages.push_back(m);
  }
  return mail;
}

inline bool MailFileInputSound(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  MailFile read;
  read.mycall = "untouched";
  const int result = MailFileParse(input, &read);
  if (result != MailOk && result != MailDamaged) return false;
  if (result == MailDamaged && read.mycall != "untouched") return false;  // nothing half-read
  if (result == MailOk) {
    MailFile again;
    if (MailFileParse(MailFileText(read), &again) != MailOk || !(again == read)) return false;
  }
  const MailFile made = MailFileFromPieces(input);
  MailFile back;
  return MailFileParse(MailFileText(made), &back) == MailOk && back == made;
}

inline bool MailReadInputSound(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : input) lines += c == '\r' || c == '\n';
  const std::vector<int> numbers = MailListedNumbers(input);
  if (numbers.size() > lines) return false;
  for (int n : numbers) {
    if (n < 1 || n > 99) return false;
  }
  MailMessage m;
  if (!MailParseRead(input, &m)) return true;
  const std::string fields = m.from + m.to + m.title;
  if (fields.find('\r') != std::string::npos) return false;
  if (m.text.size() > input.size() ||
      input.compare(input.size() - m.text.size(), m.text.size(), m.text) != 0)
    return false;
  const std::string made =
      "Msg# 1  From: " + m.from + "  To: " + m.to + "\rTitle: " + m.title + "\r" + m.text;
  MailMessage again;
  return MailParseRead(made, &again) && again == m;
}
