#pragma once
// The numbers of telnet's COM-PORT-OPTION (RFC 2217), as the program's client and the simulated
// controller's network port both speak it. A request is IAC SB COM-PORT-OPTION, a code, its value,
// IAC SE; the server answers each with the code plus ComServerOffset and the value now in force.

#include <cstdint>

constexpr unsigned char ComPortOption = 44;  // the telnet option's number

// The client's requests.
enum ComPortCode : uint8_t {
  ComSetBaudrate = 1,  // four bytes, most significant first
  ComSetDatasize = 2,
  ComSetParity = 3,
  ComSetStopsize = 4,
  ComSetControl = 5,
  ComFlowSuspend = 8,
  ComFlowResume = 9,
  ComSetLinestateMask = 10,
  ComSetModemstateMask = 11,
  ComPurgeData = 12,
  ComServerOffset = 100,
};

// Values of SET-DATASIZE, SET-PARITY and SET-STOPSIZE used here.
constexpr uint8_t ComDatasize8 = 8;
constexpr uint8_t ComParityNone = 1;
constexpr uint8_t ComStopOne = 1;

// Values of SET-CONTROL.
enum ComControlValue : uint8_t {
  ComAskFlow = 0,
  ComFlowNone = 1,
  ComFlowHardware = 3,
  ComAskBreak = 4,
  ComBreakOn = 5,
  ComBreakOff = 6,
  ComAskDtr = 7,
  ComDtrOn = 8,
  ComDtrOff = 9,
  ComAskRts = 10,
  ComRtsOn = 11,
  ComRtsOff = 12,
  ComAskInboundFlow = 13,
  ComInboundFlowNone = 14,
  ComInboundFlowLast = 19,
};
