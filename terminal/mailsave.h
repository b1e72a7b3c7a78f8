#pragma once
// The controller's PakMail messages kept over a power-off: at exit every message is read from the
// mailbox into PKMAIL.SAV in the current directory, and at the next start the messages of that
// file that the mailbox does not hold are put back into it (Send Message, ended by a Ctrl-Z).
//
// PKMAIL.SAV is text in lines ended by CR LF, with every byte of a message kept as read:
//   VORLANE PakMail 1           the format and its version
//   Controller: PK-232
//   Mycall: <call>              the controller's MYCALL when the file was written
//   Messages: <n>
// then for each message:
//   Message: <number>           its number in the mailbox when saved
//   From: <call>                header fields: printable, no CR or LF
//   To: <call>
//   Title: <length>             a decimal byte count, then that many bytes and CR LF
//   Text: <length>              the same for the message's text (its line ends as the controller
//                               gives them, a CR each)
// and last
//   End: <n>                    the count again: a file cut short lacks it
// A file that breaks any of these rules is damaged as a whole and nothing of it is sent.
//
// A message put back after a power-off is stored by the controller as sent by its own call; the
// save gives it the sender the file held before, so the sender survives any number of power-offs.
// A save never replaces the file by one that lacks some of its messages (killed, or gone with a
// restart of the controller) without keeping the old file as PKMAIL.BAK and saying so.
//
// At exit the read-out is bounded: a command or poll the controller leaves unanswered for
// MailExitSilenceMs, or a read-out still running after MailExitReadOutMs, ends it, and the file
// stays as it was.

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* MailFileName = "PKMAIL.SAV";
constexpr const char* MailBackupName = "PKMAIL.BAK";
// Bounds of the read-out at exit, in milliseconds of the program clock.
constexpr uint32_t MailExitSilenceMs = 3000;
constexpr uint32_t MailExitReadOutMs = 120000;

// A PakMail listing or reading is collected from the answers to general polls until this many in
// a row bring nothing.
constexpr int MailIdleAnswers = 5;
// Takes the controller's next answer into RxFrame: polls when no frame is waiting and waits up to
// 2 s for one. True when it brought nothing (no frame, or the empty answer to the poll).
bool MailNextAnswerEmpty();

struct MailMessage {
  int number = 0;
  std::string from;
  std::string to;
  std::string title;
  std::string text;
  bool operator==(const MailMessage&) const = default;
};

struct MailFile {
  std::string controller = "PK-232";
  std::string mycall;
  std::vector<MailMessage> messages;
  bool operator==(const MailFile&) const = default;
};

enum MailResult : int {
  MailOk = 0,
  MailNoFile,        // there is no file to restore
  MailDamaged,       // the file breaks the format
  MailOtherStation,  // the file holds another controller's messages (another MYCALL)
  MailRefused,       // the controller refused a mailbox command or a message
  MailCannotWrite,   // the file could not be written; the old one is whole
  MailSilent,        // the controller stopped answering the read-out; the file is unchanged
  MailBackedUp,      // saved; the old file held messages the mailbox lacks: kept as PKMAIL.BAK
};

// What a save has to tell the operator; empty when all went well.
struct MailNotice {
  std::string title;
  std::string text;
};

// The file's bytes for mail.
std::string MailFileText(const MailFile& mail);
// Reads the bytes of a file into *mail; MailOk or MailDamaged.
int MailFileParse(const std::string& bytes, MailFile* mail);
// Replaces the file in one step (pc/files.h), so an interrupted or failed write leaves the old
// file as it was. MailOk or MailCannotWrite.
int MailFileWrite(const char* name, const MailFile& mail);
// MailOk, MailNoFile or MailDamaged.
int MailFileRead(const char* name, MailFile* mail);

// The message numbers of a listing: the lines that begin with a number from 1 to 99.
std::vector<int> MailListedNumbers(const std::string& listing);
// The fields of a message as the controller reads it out ("Msg# n  From: a  To: b", CR,
// "Title: t", CR, the text); false when the text does not have that form.
bool MailParseRead(const std::string& read, MailMessage* message);

// At exit, in host mode: every message of the mailbox into PKMAIL.SAV, within the bounds above.
// What the operator should know (a failure, the old file kept aside) is left in *notice. Returns
// a MailResult.
int MailSave(MailNotice* notice);
// Shows a notice in a box until a key (or the end of the program).
void MailNoticeBox(const MailNotice& notice);
// At start, in host mode: the messages of PKMAIL.SAV the mailbox lacks are sent to it. A
// failure is told in a box and the file is left as it was. Returns a MailResult (MailNoFile when
// there is nothing to restore).
int MailRestore();
