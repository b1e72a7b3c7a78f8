// PakMail, the controller's own mailbox: opened with M1 and closed with B1; L1 lists, R1 reads,
// K1 kills, S1 starts a message that the program's data then fills up to a Ctrl-Z. Long answers
// come in several "L1" or "R1" frames, the first as the reply, the rest at the next polls.

#include "sim/internal.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "sim/store.h"

namespace {

constexpr uint8_t CommandChannel = 0x4F;
constexpr size_t PieceMax = 128;  // characters of text in one frame
constexpr size_t MessageMax = 4000;
// After a restart the simulated stations leave their messages again, this long apart.
constexpr uint32_t ArrivalMs = 10000;

struct Invented {
  const char* from;
  const char* to;  // nullptr: to the operator (MYCALL)
  const char* title;
  const char* body;
};
// The messages waiting in the mailbox (invented).
const Invented InventedMail[] = {
    {"W1AW", "ALL", "Field day rules",
     "Field day starts Saturday 1800 UTC and runs 24 hours.\r"
     "Log every contact with time, band, mode and exchange.\r73 de W1AW\r"},
    {"KB6SIM", nullptr, "Swap meet Saturday",
     "Hi, are you coming to the swap meet? I have a spare 2 m antenna for you.\r"
     "Sam\r"},
    {"N7SIM-2", "ALL", "Node down Sunday",
     "SIMNOD goes off the air Sunday morning for a new antenna. Back by noon.\r"},
};

// The first piece of text goes with the reply; the others wait for polls.
int AnswerInPieces(Sim* sim, const std::string& mnemonic, const std::string& text,
                   std::string* answer) {
  *answer = text.substr(0, PieceMax);
  for (size_t at = PieceMax; at < text.size(); at += PieceMax) {
    SimPost(sim, CommandChannel, mnemonic + text.substr(at, PieceMax));
  }
  return SimAnswered;
}

// The message number of K1 and R1: one to three digits.
bool MessageNumber(const std::string& arg, int* number) {
  std::string text = SimTrim(arg);
  if (text.empty() || text.size() > 3) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *number = n;
  return true;
}

SimMail* FindMessage(Sim* sim, int number) {
  for (SimMail& message : sim->messages) {
    if (message.number == number) return &message;
  }
  return nullptr;
}

std::string Column(const std::string& text, size_t width) {
  std::string cell = text.substr(0, width);
  cell.resize(width, ' ');
  return cell;
}

std::string Listing(const Sim* sim) {
  if (sim->messages.empty()) return "No messages\r";
  std::string list = "Msg#  Size To     From   Title\r";
  for (const SimMail& message : sim->messages) {
    char head[32];
    std::snprintf(head, sizeof head, "%4d %5d ", message.number,
                  static_cast<int>(message.body.size()));
    list +=
        head + Column(message.to, 6) + " " + Column(message.from, 6) + " " + message.title + "\r";
  }
  return list;
}

void AddMessage(Sim* sim, const std::string& from, const std::string& to, const std::string& title,
                const std::string& body) {
  sim->messages.push_back(SimMail{sim->next_message++, from, to, title, body});
}

void AddInvented(Sim* sim, const Invented& mail) {
  AddMessage(sim, mail.from, mail.to != nullptr ? mail.to : SimValue(sim, "ML"), mail.title,
             mail.body);
}

// A station leaves its message, unless one with its title is there already (a copy the program
// has put back after the restart).
void Arrives(Sim* sim, size_t index) {
  const Invented& mail = InventedMail[index];
  for (const SimMail& message : sim->messages) {
    if (message.title == mail.title) return;
  }
  AddInvented(sim, mail);
}

// A refusal of S1 says more than its status, so the program knows no message is being taken.
int Refuse(int code, std::string* answer) {
  *answer = std::string("Not sent") + static_cast<char>(code);
  return SimAnswered;
}

// The end of a message being written: stored with its first line as the title.
void FinishMessage(Sim* sim) {
  std::string text = sim->mail_text;
  size_t line_end = text.find('\r');
  std::string title = line_end == std::string::npos ? text : text.substr(0, line_end);
  std::string body = line_end == std::string::npos ? "" : text.substr(line_end + 1);
  AddMessage(sim, SimValue(sim, "ML"), sim->mail_to, SimTrim(title), body);
  sim->mail_sending = false;
  sim->mail_text.clear();
  SimPost(sim, static_cast<uint8_t>(0x30 + sim->mail_channel),
          SimLineFeeds("Message " + std::to_string(sim->messages.back().number) + " saved\r"));
}

}  // namespace

void SimMailStart(Sim* sim) {
  // Waiting in the mailbox from power-on.
  for (const Invented& mail : InventedMail) AddInvented(sim, mail);
}

void SimMailRestart(Sim* sim) {
  // The mailbox lives in memory that a restart clears.
  sim->mail_open = false;
  sim->mail_sending = false;
  sim->mail_text.clear();
  sim->messages.clear();
  sim->next_message = 1;
  for (size_t i = 0; i < std::size(InventedMail); ++i) {
    uint32_t delay = 0;
    if (!SimTrafficDelay(sim, ArrivalMs * static_cast<uint32_t>(i + 1), &delay)) return;
    SimAfter(sim, delay, [i](Sim* s) { Arrives(s, i); });
  }
}

int SimMailCommand(Sim* sim, const std::string& mnemonic, const std::string& arg,
                   std::string* answer, bool* handled) {
  *handled = true;
  if (mnemonic == "M1") {
    if (sim->mode != SimPacket) return MailboxNotInThisMode;
    sim->mail_open = true;
    return 0;
  }
  if (mnemonic == "B1") {
    sim->mail_open = false;
    sim->mail_sending = false;
    sim->mail_text.clear();
    return 0;
  }
  bool mail_command = mnemonic == "L1" || mnemonic == "R1" || mnemonic == "K1" || mnemonic == "S1";
  if (!mail_command) {
    *handled = false;
    return 0;
  }
  if (!sim->mail_open) return MailboxNotInThisMode;
  if (mnemonic == "L1") return AnswerInPieces(sim, "L1", Listing(sim), answer);
  if (mnemonic == "S1") {
    std::string call = SimUpper(SimTrim(arg));
    if (call.empty()) return Refuse(ErrorNotEnough, answer);
    if (!SimValidCall(call)) return Refuse(ErrorCallSign, answer);
    sim->mail_sending = true;
    sim->mail_to = call;
    sim->mail_text.clear();
    sim->mail_channel = sim->current_channel;
    SimPost(sim, static_cast<uint8_t>(0x30 + sim->mail_channel),
            SimLineFeeds(SimValue(sim, "Mp") + "\r"));
    return 0;
  }
  int number = 0;
  if (!MessageNumber(arg, &number)) return ErrorBad;
  SimMail* message = FindMessage(sim, number);
  if (message == nullptr) return MailboxMessageNotFound;
  if (mnemonic == "R1") {
    std::string text = "Msg# " + std::to_string(message->number) + "  From: " + message->from +
                       "  To: " + message->to + "\rTitle: " + message->title + "\r" + message->body;
    return AnswerInPieces(sim, "R1", text, answer);
  }
  const std::string& me = SimValue(sim, "ML");
  if (message->to != me && message->from != me) return MailboxNotYourMessage;
  for (auto it = sim->messages.begin(); it != sim->messages.end(); ++it) {
    if (it->number == number) {
      sim->messages.erase(it);
      break;
    }
  }
  return 0;
}

int SimMailData(Sim* sim, int channel, const std::string& data) {
  (void)channel;
  if (!sim->mail_sending) return -1;
  size_t end = data.find(static_cast<char>(CtrlZ));
  std::string part = data.substr(0, end);
  // A message that outgrows the mailbox's memory is refused a block at a time; the program
  // sends the block again.
  if (sim->mail_text.size() + part.size() > MessageMax) return MailboxNoFreeMemory;
  sim->mail_text += part;
  if (end != std::string::npos) FinishMessage(sim);
  return 0;
}
