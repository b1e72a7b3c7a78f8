#include "terminal/mailsave.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "config/colours.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "ui/boxes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr const char* FormatLine = "VORLANE PakMail 1";
constexpr uint32_t CollectWaitMs = 2000;
// At exit a command has this many tries of ExitReplyWaitMs (the link's wait for a reply), other
// frames arriving or not, before the controller counts as silent; a poll's answer is waited for
// as long.
constexpr uint32_t ExitReplyWaitMs = 750;
constexpr int ExitTransmissions = static_cast<int>(MailExitSilenceMs / ExitReplyWaitMs);
// An exchange at exit that got no answer.
constexpr int AskSilent = -2;
// The frame carries two digits: messages 1 to 99.
constexpr int LastMessage = 99;
constexpr int CallLimit = 10;
// Text in one data frame, before escapes.
constexpr size_t PieceMax = 128;
// A message the mailbox takes at most; longer ones are refused by the controller anyway.
constexpr size_t FieldMax = 65536;
constexpr size_t FileMax = 16 * 1024 * 1024;

// --- The file.

bool Printable(const std::string& field) {
  for (unsigned char c : field) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Reads "Name: value" ended by CR LF at *at.
bool Field(const std::string& bytes, size_t* at, const char* name, std::string* value) {
  const size_t end = bytes.find("\r\n", *at);
  if (end == std::string::npos) return false;
  const std::string line = bytes.substr(*at, end - *at);
  const std::string head = std::string(name) + ": ";
  if (line.compare(0, head.size(), head) != 0) return false;
  *value = line.substr(head.size());
  *at = end + 2;
  return Printable(*value);
}

bool Count(const std::string& text, size_t limit, size_t* n) {
  if (text.empty() || text.size() > 9) return false;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  if (value > limit) return false;
  *n = value;
  return true;
}

// "Name: length", CR LF, that many bytes, CR LF.
bool Block(const std::string& bytes, size_t* at, const char* name, std::string* value) {
  std::string length_text;
  size_t length = 0;
  if (!Field(bytes, at, name, &length_text) || !Count(length_text, FieldMax, &length)) return false;
  if (bytes.size() - *at < length + 2) return false;
  if (bytes.compare(*at + length, 2, "\r\n") != 0) return false;
  *value = bytes.substr(*at, length);
  *at += length + 2;
  return true;
}

void PutField(std::string* out, const char* name, const std::string& value) {
  *out += std::string(name) + ": " + value + "\r\n";
}

void PutBlock(std::string* out, const char* name, const std::string& value) {
  PutField(out, name, std::to_string(value.size()));
  *out += value + "\r\n";
}

// A field written to the file may not hold line ends: they become blanks.
std::string Flat(const std::string& field) {
  std::string flat = field;
  for (char& c : flat) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return flat;
}

bool SameCall(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// --- The controller.

// How the mailbox is asked. At start-up by the link's own exchanges (a controller that stops
// answering ends the program, as everywhere); at exit by bounded ones, so that a silent or
// babbling controller cannot hold the shut-down.
struct Asking {
  bool bounded = false;
  uint32_t start_ms = 0;
  uint32_t heard_ms = 0;  // the controller's last frame
  bool silent = false;    // a bounded exchange gave up: nothing more is asked
  bool overdue = false;   // ... because the read-out as a whole took too long
};

Asking AtExit() {
  Asking asking;
  asking.bounded = true;
  asking.start_ms = asking.heard_ms = PcMillis();
  return asking;
}

bool Overdue(Asking* asking) {
  if (asking->bounded && PcMillis() - asking->start_ms >= MailExitReadOutMs)
    asking->silent = asking->overdue = true;
  return asking->silent;
}

void Box(const std::string& text, const char* title) {
  int width = std::min(static_cast<int>(text.size()) + 2, VideoColumns - 2);
  if (width < 30) width = 30;
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2, (VideoColumns - width) / 2,
         1, width, text.c_str(), title);
}

bool Begins(const char* mnemonic) {
  return RxFrame.length >= 2 && RxFrame.data[0] == mnemonic[0] && RxFrame.data[1] == mnemonic[1];
}

// The text of the current frame after its mnemonic.
void TakeText(std::string* text) {
  const int length = RxFrame.length < FrameDataSize ? RxFrame.length : FrameDataSize - 1;
  text->append(reinterpret_cast<const char*>(RxFrame.data) + 2, length - 2);
}

// A mailbox command by the link's exchange, at exit its bounded one (ExitTransmissions tries of
// 750 ms, other frames or not); frames that arrive meanwhile are held by the link as always. The
// mailbox's own refusals are told by the caller's one box, not by the exchange's, when quiet
// (closing the mailbox and asking for MYCALL keep the exchange's box but at exit). The reply's
// error code, or AskSilent.
int Ask(Asking* asking, const char* body, bool quiet = true) {
  if (asking->silent || Overdue(asking)) return AskSilent;
  uint8_t frame[FrameDataSize + 3];
  const size_t length = std::min(std::strlen(body), static_cast<size_t>(FrameDataSize));
  frame[0] = SOH;
  frame[1] = 'O';
  std::memcpy(frame + 2, body, length);
  frame[2 + length] = ETB;
  if (quiet) QuietErrors = true;
  const int error =
      asking->bounded ? SendCommandBounded(frame, ExitTransmissions) : SendCommand(frame);
  if (quiet) QuietErrors = false;
  if (error == NoReply) {
    asking->silent = true;
    return AskSilent;
  }
  if (asking->bounded) asking->heard_ms = PcMillis();
  return error;
}

// Takes the controller's next answer into RxFrame: polls when no frame is waiting and waits up to
// wait_ms for one. A wait that brings no new frame leaves RxFrame empty. True when a frame came.
bool TakeAnswer(uint32_t wait_ms) {
  RxFrame.length = 0;
  RxFrame.data[0] = 0;
  if (FrameCount.load() == 0) SendPoll();
  WaitForFrame(wait_ms);
  if (FrameCount.load() == 0) return false;
  ReceiveHostFrame();
  return true;
}

// The answer taken brought nothing: no frame, or the empty answer to the poll.
bool AnswerEmpty() {
  return RxFrame.length == 0 || std::strcmp(reinterpret_cast<const char*>(RxFrame.data), "GG") == 0;
}

// The controller's next answer into RxFrame, as MailNextAnswerEmpty takes it: 0 when it brought
// nothing, 1 when it did; at exit AskSilent when nothing at all came for MailExitSilenceMs.
int NextAnswer(Asking* asking) {
  if (!asking->bounded) return MailNextAnswerEmpty() ? 0 : 1;
  if (TakeAnswer(ExitReplyWaitMs)) {
    asking->heard_ms = PcMillis();
  } else if (PcMillis() - asking->heard_ms >= MailExitSilenceMs) {
    asking->silent = true;
  }
  if (Overdue(asking)) return AskSilent;
  return AnswerEmpty() ? 0 : 1;
}

// Sends a listing or reading command and collects its text: the reply, then the frames that
// begin with its mnemonic at the next polls, until five answers in a row bring nothing. Returns
// 0, the controller's error code, -1 when the reply carries no text, or AskSilent.
int Collect(Asking* asking, const char* body, std::string* text) {
  text->clear();
  const int error = Ask(asking, body);
  if (error == AskSilent) return AskSilent;
  // A reply with text is the text, whatever its last byte looks like as a status: a message
  // ends in a CR, which the exchange takes for error code 13.
  const bool has_text = RxFrame.length >= 4 && RxFrame.data[2] >= 0x20 && RxFrame.data[3] >= 0x20;
  if (!has_text) return error != 0 ? error : -1;
  const char mnemonic[3] = {body[0], body[1], '\0'};
  int idle = 0;
  while (idle < MailIdleAnswers) {
    if (Begins(mnemonic) && RxFrame.control == 'O') TakeText(text);
    const int answer = NextAnswer(asking);
    if (answer == AskSilent) return AskSilent;
    idle = answer == 0 ? idle + 1 : 0;
  }
  return 0;
}

bool OpenMailbox(Asking* asking, int* result) {
  const int error = Ask(asking, "M1");
  if (error != 0) {
    *result = error == AskSilent ? MailSilent : MailRefused;
    return false;
  }
  MailboxOpen = true;
  return true;
}

void CloseMailbox(Asking* asking) {
  MailboxOpen = false;
  Ask(asking, "B1", asking->bounded);
}

// Every message of the open mailbox: MailOk, MailRefused (a listing or reading refused) or
// MailSilent.
int ReadAll(Asking* asking, std::vector<MailMessage>* messages) {
  messages->clear();
  std::string listing;
  const int error = Collect(asking, "L1", &listing);
  if (error == AskSilent) return MailSilent;
  if (error == -1) return MailOk;  // an empty mailbox answers without a listing
  if (error != 0) return MailRefused;
  for (int number : MailListedNumbers(listing)) {
    char body[8];
    std::snprintf(body, sizeof body, "R1%2.2d", number);
    std::string read;
    const int read_error = Collect(asking, body, &read);
    if (read_error == AskSilent) return MailSilent;
    if (read_error != 0) return MailRefused;
    MailMessage message;
    if (!MailParseRead(read, &message)) {
      // Kept whole as its text, so that nothing read is lost.
      message = MailMessage{};
      message.text = read;
    }
    message.number = number;
    messages->push_back(message);
  }
  return MailOk;
}

// The controller's MYCALL, asked for; empty when it does not say.
std::string QueryMycall(Asking* asking) {
  const int error = Ask(asking, "ML", asking->bounded);
  if (error != 0 || !Begins("ML")) return "";
  std::string call;
  TakeText(&call);
  while (!call.empty() && (call.back() == ' ' || call.back() == '\0')) call.pop_back();
  return Flat(call);
}

// The same message, whoever is named as its sender.
bool SameContent(const MailMessage& a, const MailMessage& b) {
  return SameCall(a.to, b.to) && a.title == b.title && a.text == b.text;
}

bool Holds(const std::vector<MailMessage>& held, const MailMessage& message) {
  for (const MailMessage& m : held) {
    if (SameContent(m, message)) return true;
  }
  return false;
}

// Pairs the messages read (*mail) with those of the file as it was (old), one to one: the same
// content and the same sender first; then a message under the station's own call takes the
// sender of an unpaired one of the same content (it is a copy the program put back). Returns how
// many of the old file's messages found no pair: the mailbox no longer holds them.
int KeepSenders(const MailFile& old, MailFile* mail) {
  std::vector<bool> paired_old(old.messages.size(), false);
  std::vector<bool> paired(mail->messages.size(), false);
  for (size_t i = 0; i < mail->messages.size(); ++i) {
    for (size_t j = 0; j < old.messages.size(); ++j) {
      const MailMessage& m = mail->messages[i];
      if (paired_old[j] || !SameContent(m, old.messages[j]) ||
          !SameCall(m.from, old.messages[j].from))
        continue;
      paired_old[j] = paired[i] = true;
      break;
    }
  }
  for (size_t i = 0; i < mail->messages.size(); ++i) {
    MailMessage& m = mail->messages[i];
    if (paired[i] || mail->mycall.empty() || !SameCall(m.from, mail->mycall)) continue;
    for (size_t j = 0; j < old.messages.size(); ++j) {
      if (paired_old[j] || !SameContent(m, old.messages[j])) continue;
      m.from = old.messages[j].from;
      paired_old[j] = paired[i] = true;
      break;
    }
  }
  return static_cast<int>(std::count(paired_old.begin(), paired_old.end(), false));
}

// Data for channel 0: SOH, 0x20, the bytes with SOH, DLE and ETB behind a DLE, ETB.
void SendData(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += PieceMax) {
    const std::string piece = bytes.substr(at, PieceMax);
    std::vector<uint8_t> frame = {SOH, 0x20};
    for (unsigned char c : piece) {
      if (c == SOH || c == DLE || c == ETB) frame.push_back(DLE);
      frame.push_back(c);
    }
    frame.push_back(ETB);
    SendDataFrame(frame.data());
  }
}

// Send Message to the message's addressee: its title as the first line, its text, a Ctrl-Z.
bool SendMessage(Asking* asking, const MailMessage& message) {
  if (message.to.empty() || message.to.size() > CallLimit) return false;
  const std::string body = "S1" + message.to;
  const int error = Ask(asking, body.c_str());
  if (error != 0 || (RxFrame.length >= 3 && RxFrame.data[2] != 0)) return false;
  SendData(message.title + "\r" + message.text + "\x1A");
  return true;
}

void Tell(MailNotice* notice, const char* title, const std::string& text) {
  notice->title = title;
  notice->text = text;
}

}  // namespace

bool MailNextAnswerEmpty() {
  TakeAnswer(CollectWaitMs);
  return AnswerEmpty();
}

std::string MailFileText(const MailFile& mail) {
  std::string out = std::string(FormatLine) + "\r\n";
  PutField(&out, "Controller", Flat(mail.controller));
  PutField(&out, "Mycall", Flat(mail.mycall));
  PutField(&out, "Messages", std::to_string(mail.messages.size()));
  for (const MailMessage& m : mail.messages) {
    PutField(&out, "Message", std::to_string(m.number));
    PutField(&out, "From", Flat(m.from));
    PutField(&out, "To", Flat(m.to));
    PutBlock(&out, "Title", m.title);
    PutBlock(&out, "Text", m.text);
  }
  PutField(&out, "End", std::to_string(mail.messages.size()));
  return out;
}

int MailFileParse(const std::string& bytes, MailFile* mail) {
  MailFile read;
  size_t at = 0;
  std::string value;
  size_t count = 0;
  if (bytes.compare(0, std::strlen(FormatLine) + 2, std::string(FormatLine) + "\r\n") != 0)
    return MailDamaged;
  at = std::strlen(FormatLine) + 2;
  if (!Field(bytes, &at, "Controller", &read.controller)) return MailDamaged;
  if (!Field(bytes, &at, "Mycall", &read.mycall)) return MailDamaged;
  if (!Field(bytes, &at, "Messages", &value) || !Count(value, 10000, &count)) return MailDamaged;
  for (size_t i = 0; i < count; ++i) {
    MailMessage m;
    size_t number = 0;
    if (!Field(bytes, &at, "Message", &value) || !Count(value, 100000, &number)) return MailDamaged;
    m.number = static_cast<int>(number);
    if (!Field(bytes, &at, "From", &m.from) || !Field(bytes, &at, "To", &m.to)) return MailDamaged;
    if (!Block(bytes, &at, "Title", &m.title) || !Block(bytes, &at, "Text", &m.text))
      return MailDamaged;
    read.messages.push_back(std::move(m));
  }
  size_t end_count = 0;
  if (!Field(bytes, &at, "End", &value) || !Count(value, 10000, &end_count) || end_count != count)
    return MailDamaged;
  if (at != bytes.size()) return MailDamaged;
  *mail = std::move(read);
  return MailOk;
}

int MailFileWrite(const char* name, const MailFile& mail) {
  const std::string text = MailFileText(mail);
  return PcReplaceFile(name, text.data(), text.size()) == 0 ? MailOk : MailCannotWrite;
}

int MailFileRead(const char* name, MailFile* mail) {
  if (PcPathExists(name) != 1) return MailNoFile;
  std::string bytes;
  if (PcReadFile(name, FileMax, &bytes) != 0) return MailDamaged;
  return MailFileParse(bytes, mail);
}

std::vector<int> MailListedNumbers(const std::string& listing) {
  std::vector<int> numbers;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find_first_of("\r\n", at);
    if (end == std::string::npos) end = listing.size();
    size_t p = listing.find_first_not_of(' ', at);
    int n = 0;
    int digits = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(listing[p])) && digits < 4) {
      n = n * 10 + (listing[p++] - '0');
      ++digits;
    }
    if (digits > 0 && (p == end || listing[p] == ' ') && n >= 1 && n <= LastMessage)
      numbers.push_back(n);
    at = end + 1;
  }
  return numbers;
}

bool MailParseRead(const std::string& read, MailMessage* message) {
  const size_t first_end = read.find('\r');
  if (first_end == std::string::npos) return false;
  const std::string first = read.substr(0, first_end);
  const size_t from_at = first.find("From: ");
  if (first.compare(0, 5, "Msg# ") != 0 || from_at == std::string::npos) return false;
  // The addressee follows the sender: its label is looked for behind the sender's.
  const size_t to_at = first.find("  To: ", from_at + 6);
  if (to_at == std::string::npos) return false;
  const size_t second_end = read.find('\r', first_end + 1);
  const std::string second =
      read.substr(first_end + 1,
                  second_end == std::string::npos ? std::string::npos : second_end - first_end - 1);
  if (second.compare(0, 7, "Title: ") != 0) return false;
  MailMessage m;
  m.from = first.substr(from_at + 6, to_at - from_at - 6);
  while (!m.from.empty() && m.from.back() == ' ') m.from.pop_back();
  m.to = first.substr(to_at + 6);
  while (!m.to.empty() && m.to.back() == ' ') m.to.pop_back();
  m.title = second.substr(7);
  m.text = second_end == std::string::npos ? "" : read.substr(second_end + 1);
  *message = m;
  return true;
}

int MailSave(MailNotice* notice) {
  *notice = MailNotice{};
  Asking asking = AtExit();
  MailFile mail;
  int result = MailOk;
  if (OpenMailbox(&asking, &result)) {
    result = ReadAll(&asking, &mail.messages);
    CloseMailbox(&asking);
  }
  if (result == MailOk) mail.mycall = QueryMycall(&asking);
  if (result == MailOk && asking.silent) result = MailSilent;
  if (result == MailSilent) {
    Tell(notice, " PakMail Not Saved ",
         asking.overdue ? "The PK-232 Did Not Finish in Time: PKMAIL.SAV Not Changed"
                        : "The PK-232 Did Not Answer: PKMAIL.SAV Not Changed");
    return MailSilent;
  }
  if (result != MailOk) {
    Tell(notice, " PakMail Not Saved ", "PakMail Refused: PKMAIL.SAV Not Changed");
    return MailRefused;
  }

  // The file as it was: the senders it knew, and what of it the mailbox no longer holds.
  std::string old_bytes;
  int lost = 0;
  bool damaged = false;
  if (PcPathExists(MailFileName) == 1) {
    MailFile old;
    if (PcReadFile(MailFileName, FileMax, &old_bytes) != 0) {
      Tell(notice, " PakMail Not Saved ", "Can't Read PKMAIL.SAV: It Is Not Changed");
      return MailCannotWrite;
    }
    damaged = MailFileParse(old_bytes, &old) != MailOk;
    if (!damaged) lost = KeepSenders(old, &mail);
  }
  const bool keep_old = damaged || lost > 0;
  if (keep_old && PcReplaceFile(MailBackupName, old_bytes.data(), old_bytes.size()) != 0) {
    Tell(notice, " PakMail Not Saved ", "Can't Write PKMAIL.BAK: PKMAIL.SAV Not Changed");
    return MailCannotWrite;
  }
  if (MailFileWrite(MailFileName, mail) != MailOk) {
    Tell(notice, " PakMail Not Saved ", "Can't Write PKMAIL.SAV: The Old File Is Kept");
    return MailCannotWrite;
  }
  if (!keep_old) return MailOk;
  char text[96];
  if (damaged) {
    std::snprintf(text, sizeof text, "The Old PKMAIL.SAV Was Damaged: Kept as PKMAIL.BAK");
  } else {
    std::snprintf(text, sizeof text,
                  "%d Message%s of PKMAIL.SAV Not in PakMail: Old File Kept as "
                  "PKMAIL.BAK",
                  lost, lost == 1 ? "" : "s");
  }
  Tell(notice, " PakMail Saved ", text);
  return MailBackedUp;
}

void MailNoticeBox(const MailNotice& notice) {
  Box(notice.text, notice.title.c_str());
}

int MailRestore() {
  MailFile mail;
  const int read = MailFileRead(MailFileName, &mail);
  if (read == MailNoFile) return MailNoFile;
  if (read != MailOk) {
    Box("PKMAIL.SAV Is Damaged: No Message Restored", " PakMail Not Restored ");
    return MailDamaged;
  }
  Asking asking;
  const std::string mycall = QueryMycall(&asking);
  if (!SameCall(mycall, mail.mycall)) {
    Box("PKMAIL.SAV Holds the Mail of " + mail.mycall.substr(0, 10) + ", Not of " +
            mycall.substr(0, 10) + ": No Message Restored",
        " PakMail Not Restored ");
    return MailOtherStation;
  }
  std::vector<MailMessage> held;
  int opened = MailOk;
  if (!OpenMailbox(&asking, &opened)) {
    Box("PakMail Refused: No Message Restored", " PakMail Not Restored ");
    return MailRefused;
  }
  bool listed = ReadAll(&asking, &held) == MailOk;
  int missing = 0;
  if (listed) {
    for (const MailMessage& message : mail.messages) {
      if (Holds(held, message)) continue;
      SendMessage(&asking, message);
    }
    // What the mailbox holds now tells which messages it took.
    listed = ReadAll(&asking, &held) == MailOk;
    for (const MailMessage& message : mail.messages) missing += listed && !Holds(held, message);
  }
  CloseMailbox(&asking);
  if (!listed || missing > 0) {
    char text[96];
    if (listed)
      std::snprintf(text, sizeof text, "PakMail Refused %d of %d Messages of PKMAIL.SAV", missing,
                    static_cast<int>(mail.messages.size()));
    else
      std::snprintf(text, sizeof text, "PakMail Refused: No Message Restored");
    Box(text, " PakMail Not Restored ");
    return MailRefused;
  }
  return MailOk;
}
