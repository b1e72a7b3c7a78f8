// The controller's own command line: waiting for the autobaud character, the sign-on, echo and
// line editing, the settings the program sends before host mode, RESTART, HOST ON and BREAK, and
// what an operator does there in the dumb terminal: connect, converse, disconnect.

#include <string>

#include "tests/sim/sim_fixture.h"

namespace {

TEST(SimPowerOn, WaitsForTheAutobaudStarThenSignsOnWithP) {
  SimFixture f(SimPowerOn);
  f.Send("AW 8\r\x11\x18\x03HOST ON\r");
  f.Advance(500);
  EXPECT_EQ(f.Take(), "");
  EXPECT_EQ(SimCurrentState(f.sim), SimAwaitingAutobaud);

  f.Send("*");
  std::string sign_on = f.Take();
  ASSERT_FALSE(sign_on.empty());
  EXPECT_EQ(sign_on[0], 'P');
  // A sign-on line of its own, and the prompt on a line after it.
  const size_t line_end = sign_on.find("\r\n");
  ASSERT_NE(line_end, std::string::npos);
  EXPECT_GT(line_end, 1u);
  EXPECT_NE(sign_on.rfind("\r\ncmd:"), std::string::npos);
  EXPECT_EQ(sign_on.substr(sign_on.size() - 4), "cmd:");
  EXPECT_EQ(SimCurrentState(f.sim), SimInCommandMode);

  // From now on a "*" is echoed, which is how a controller in command mode is recognised.
  f.Send("*");
  EXPECT_EQ(f.Take(), "*");
}

TEST(SimCommandMode, EchoesEveryByteAndPromptsAfterEachLine) {
  SimFixture f(SimCommandMode);
  f.Send("AW");
  EXPECT_EQ(f.Take(), "AW");
  f.Send(" 8\r");
  EXPECT_EQ(f.Take(), " 8\r\nAWLEN was 7\r\ncmd:");
  f.Send("\r");
  EXPECT_EQ(f.Take(), "\r\ncmd:");
}

TEST(SimCommandMode, SettingsByNameOrLeadingPart) {
  struct Case {
    const char* line;
    const char* reply;  // between the echoed line end and the prompt
  };
  const Case cases[] = {
      {"AW 8", "AWLEN was 7\r\n"},
      {"AWLEN 7", "AWLEN was 8\r\n"},
      {"PAR 0", "PARITY was 3\r\n"},
      {"parity 2", "PARITY was 0\r\n"},
      {"AW 9", "?range\r\n"},
      {"PAR X", "?bad\r\n"},
      {"MYCALL W1XYZ-3", "MYCALL was PK232\r\n"},
      {"MYCALL", "MYCALL   W1XYZ-3\r\n"},
      {"MYCALL NOT/ACALL", "?callsign\r\n"},
      {"FROBNICATE", "?bad\r\n"},
      {"MONITOR 2", "MONITOR was 4\r\n"},
  };
  SimFixture f(SimCommandMode);
  for (const Case& c : cases) {
    f.Take();
    f.Send(std::string(c.line) + "\r");
    EXPECT_EQ(f.Take(), std::string(c.line) + "\r\n" + c.reply + "cmd:") << c.line;
  }
  // A setting made on the command line is what host mode reports.
  f.Send("HOST ON\r");
  EXPECT_EQ(f.Command("MN"), "MN2");
  EXPECT_EQ(f.Command("AW"), "AW7");
  EXPECT_EQ(f.Command("PR"), "PR2");
  EXPECT_EQ(f.Command("ML"), "MLW1XYZ-3");
}

TEST(SimCommandMode, BackspaceEditsTheLineAndCancelClearsIt) {
  SimFixture f(SimCommandMode);
  f.Send("AW 7\b8\r");
  EXPECT_EQ(f.Take(), "AW 7\b \b8\r\nAWLEN was 7\r\ncmd:");
  // XON CAN ^C before HOST ON wipe what was typed before; they are not echoed.
  f.Send("PAR 1");
  f.Take();
  f.Send("\x11\x18\x03");
  EXPECT_EQ(f.Take(), "");
  f.Send("AW\r");
  EXPECT_EQ(f.Take(), "AW\r\nAWLEN    8\r\ncmd:");
  EXPECT_EQ(SimParamValue(f.sim, "PR"), "3");
}

TEST(SimCommandMode, RestartSignsOnAgainWithTheSettingsKept) {
  SimFixture f(SimCommandMode);
  f.Send("AW 8\r");
  f.Take();
  f.Send("RESTART\r");
  std::string text = f.Take();
  ASSERT_EQ(text.substr(0, 9), "RESTART\r\n");
  EXPECT_EQ(text[9], 'P');
  EXPECT_EQ(text.substr(text.size() - 4), "cmd:");
  EXPECT_EQ(text.find("cmd:"), text.size() - 4) << "exactly one prompt";
  EXPECT_EQ(SimParamValue(f.sim, "AW"), "8");
}

TEST(SimCommandMode, HostOnAfterAHalfTypedLineEntersHostMode) {
  SimFixture f(SimCommandMode);
  f.Send("MYC");
  f.Send("\x11\x18\x03HOST ON\r");
  EXPECT_EQ(f.Take(), "MYCHOST ON\r\n");
  EXPECT_EQ(SimCurrentState(f.sim), SimInHostMode);
  // The program's check: a CR after HOST ON gets no echo any more; raw text is ignored.
  f.Send("\rAW 8\r*");
  f.Advance(100);
  EXPECT_EQ(f.Take(), "");
  EXPECT_EQ(f.Command("HP"), "HPY");
}

TEST(SimBreak, FreshPromptInCommandModeAndOutOfHostMode) {
  SimFixture power_on(SimPowerOn);
  SimBreak(power_on.sim);
  EXPECT_EQ(power_on.Take(), "");

  SimFixture command(SimCommandMode);
  command.Send("AW 8");
  command.Take();
  SimBreak(command.sim);
  EXPECT_EQ(command.Take(), "\r\ncmd:");
  command.Send("\r");  // the half-typed line is gone
  EXPECT_EQ(command.Take(), "\r\ncmd:");
  EXPECT_EQ(SimParamValue(command.sim, "AW"), "7");

  SimFixture host(SimHostMode);
  SimBreak(host.sim);
  EXPECT_EQ(host.Take(), "\r\ncmd:");
  EXPECT_EQ(SimCurrentState(host.sim), SimInCommandMode);
  host.Send("*");
  EXPECT_EQ(host.Take(), "*");
}

TEST(SimCommandMode, StationsHeardListedAndCleared) {
  SimFixture f(SimCommandMode);
  f.Send("MHEARD\r");
  std::string text = f.Take();
  EXPECT_EQ(text.substr(0, 8), "MHEARD\r\n");
  EXPECT_NE(text.find("WD6SIM\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "cmd:");
  f.Send("MH &\r");
  EXPECT_EQ(f.Take(), "MH &\r\ncmd:");
  f.Send("MH\r");
  EXPECT_EQ(f.Take(), "MH\r\ncmd:");
}

TEST(SimCommandMode, AnOverlongLineIsEchoedButCutAndStillAnswered) {
  SimFixture f(SimCommandMode);
  std::string line = "MYCALL " + std::string(5000, 'A');
  f.Send(line + "\r");
  std::string text = f.Take();
  EXPECT_EQ(text.substr(0, line.size()), line);
  EXPECT_EQ(text.substr(line.size()), "\r\n?callsign\r\ncmd:");
}

// Runs the clock on for ms and returns everything sent meanwhile.
std::string After(SimFixture& f, uint32_t ms) {
  f.Advance(ms);
  return f.Take();
}

// Types a line and returns what came back at once.
std::string Type(SimFixture& f, const std::string& text) {
  f.Take();
  f.Send(text);
  return f.Take();
}

TEST(SimCommandMode, ConnectConverseAndDisconnect) {
  SimFixture f(SimCommandMode);
  EXPECT_EQ(Type(f, "C W1AW\r"), "C W1AW\r\ncmd:") << "the prompt comes back at once";
  std::string text = After(f, 4000);
  const std::string connected = "\r\n*** CONNECTED to W1AW\r\n";
  ASSERT_EQ(text.substr(0, connected.size()), connected) << "on a line of its own";
  // No prompt: converse mode; the station greets in plain text.
  EXPECT_EQ(text.substr(connected.size(), 22), "Welcome to the W1AW bu") << text;
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(text.find("cmd:"), std::string::npos);

  // In converse mode a typed line is echoed and goes to the station, which answers.
  EXPECT_EQ(Type(f, "hello\r"), "hello\r\n");
  text = After(f, 5000);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  EXPECT_EQ(text.find("cmd:"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x01'), std::string::npos) << "no host blocks";

  // Ctrl-C (the COMMAND character) is the way back to the prompt; K goes back in.
  EXPECT_EQ(Type(f, "\x03"), "\r\ncmd:");
  EXPECT_EQ(Type(f, "C\r"), "C\r\nLink state is: CONNECTED to W1AW\r\ncmd:");
  EXPECT_EQ(Type(f, "K\r"), "K\r\n");
  EXPECT_EQ(Type(f, "\x03"), "\r\ncmd:");

  EXPECT_EQ(Type(f, "D\r"), "D\r\ncmd:");
  EXPECT_EQ(After(f, 2100), "\r\n*** DISCONNECTED\r\ncmd:");
  EXPECT_EQ(Type(f, "D\r"), "D\r\n?not while disconnected\r\ncmd:");
}

TEST(SimCommandMode, TheStationEndingTheContactBringsThePromptBack) {
  SimFixture f(SimCommandMode);
  Type(f, "CONNECT KB6SIM\r");
  After(f, 5000);
  EXPECT_EQ(Type(f, "BYE\r"), "BYE\r\n");
  std::string text = After(f, 8000);
  EXPECT_NE(text.find("73 and thanks"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 24), "\r\n*** DISCONNECTED\r\ncmd:");
  EXPECT_EQ(Type(f, "MY\r"), "MY\r\nMYCALL   PK232\r\ncmd:") << "at the command line again";
}

TEST(SimCommandMode, WhatTheCommandsAnswer) {
  struct Case {
    const char* line;
    const char* reply;  // between the echoed line end and the prompt
  };
  const Case cases[] = {
      {"C", "Link state is: DISCONNECTED\r\n"},
      {"C BAD/CALL", "?callsign\r\n"},
      {"C W1AW VIA", "?not enough\r\n"},
      {"C W1AW OVER THERE", "?need VIA\r\n"},
      {"D", "?not while disconnected\r\n"},
      {"DISCONNECT NOW", "?too many\r\n"},
      {"CONV X", "?too many\r\n"},
      {"FROBNICATE", "?bad\r\n"},
      {"MH X", "?bad\r\n"},
      {"HOST MAYBE", "?bad\r\n"},
      {"NAVMSG YES A1", "?bad\r\n"},
      {"UNPROTO HELLO WORLD", "?need VIA\r\n"},
      {"CFROM MAYBE", "?need ALL/NONE/YES/NO\r\n"},
      {"CONMODE T", "CONMODE was C\r\n"},
      {"MON", "MONITOR  4\r\n"},
  };
  SimFixture f(SimCommandMode);
  for (const Case& c : cases) {
    EXPECT_EQ(Type(f, std::string(c.line) + "\r"), std::string(c.line) + "\r\n" + c.reply + "cmd:")
        << c.line;
  }
  std::string help = Type(f, "HELP\r");
  for (const char* command :
       {"CONNECT", "DISCONNECT", "CONVERSE", "MHEARD", "DISPLAY", "MYCALL", "RESTART", "HOST ON"}) {
    EXPECT_NE(help.find(command), std::string::npos) << command;
  }
  EXPECT_EQ(help.substr(help.size() - 6), "\r\ncmd:");
  std::string display = Type(f, "DISP\r");
  EXPECT_NE(display.find("MYCALL   PK232\r\n"), std::string::npos) << display;
  EXPECT_NE(display.find("CONMODE  T\r\n"), std::string::npos) << display;
  // A connect still being set up refuses another.
  Type(f, "C N0BODY\r");
  EXPECT_EQ(Type(f, "C W1AW\r"), "C W1AW\r\n?not while connected\r\ncmd:");
}

TEST(SimCommandMode, TextAtThePromptPutsThePromptAndTheTypedLineBack) {
  SimFixture f(SimCommandMode);
  Type(f, "C W1AW\r");
  After(f, 5000);
  // A line to the station, then back to the prompt and half a command typed before it answers.
  Type(f, "anything new?\r");
  Type(f, "\x03");
  Type(f, "MY");
  std::string text = After(f, 5000);
  ASSERT_FALSE(text.empty()) << "the station did not answer";
  EXPECT_EQ(text.substr(0, 2), "\r\n") << "on a fresh line";
  EXPECT_EQ(text.substr(text.size() - 8), "\r\ncmd:MY");
  EXPECT_EQ(text.find('\x01'), std::string::npos) << "no host blocks";
  EXPECT_EQ(Type(f, "CALL\r"), "CALL\r\nMYCALL   PK232\r\ncmd:") << "the line goes on";
}

TEST(SimCommandMode, MonitoredPacketsShowWhileConversingOnly) {
  SimFixture f(SimCommandMode, 100);
  EXPECT_EQ(After(f, 60000).find('>'), std::string::npos) << "none at the prompt";
  Type(f, "K\r");
  std::string text = After(f, 60000);
  EXPECT_NE(text.find('>'), std::string::npos) << "none while conversing";
  EXPECT_EQ(text.find('\x01'), std::string::npos) << "no host blocks";
  Type(f, "\x03");
  Type(f, "MON 0\r");
  Type(f, "K\r");
  EXPECT_EQ(After(f, 60000).find('>'), std::string::npos) << "MONITOR 0 shows none";
}

TEST(SimCommandMode, RestartDropsTheLinks) {
  SimFixture f(SimCommandMode);
  Type(f, "C W1AW\r");
  After(f, 5000);
  Type(f, "\x03");
  Type(f, "RESTART\r");
  EXPECT_EQ(After(f, 10000), "") << "nothing of the old contact comes any more";
  EXPECT_EQ(Type(f, "C\r"), "C\r\nLink state is: DISCONNECTED\r\ncmd:");
}

}  // namespace
