#pragma once
// The PK-232's error codes: the status byte that ends the reply to a command, 0 for success and
// 1 to 21 for the controller's errors, numbered as its error texts are. Results stay plain
// integers; these names are their values, for the program that reads them and for the simulated
// controller that sends them.

// The controller's error codes, in the order of its error texts.
enum ControllerError : int {
  ErrorNone = 0,
  ErrorBad,
  ErrorTooMany,
  ErrorNotEnough,
  ErrorTooLong,
  ErrorRange,
  ErrorCallSign,
  ErrorUnknownCommand,
  ErrorNeedVIA,
  ErrorNotWhileConnected,
  ErrorNeedMYCALL,
  ErrorNeedMYSELCAL,
  ErrorAlreadyConnected,
  ErrorNotWhileDisconnected,
  ErrorDifferentConnectees,
  ErrorTooManyOutstanding,
  ErrorClockNotSet,
  ErrorNeedAllNoneYesNo,
  ErrorNotInThisMode,
  ErrorMessageNotFound,
  ErrorNoFreeMemory,
  ErrorNotYourMessage,
};
// Codes 1 to this one have a text.
constexpr int ErrorCodeCount = ErrorNotYourMessage;

// The mailbox (PakMail) numbers its own errors differently: while it is open these codes stand for
// the errors named beside them, and a mailbox command given while it is closed is refused with
// the last one.
enum MailboxError : int {
  MailboxMessageNotFound = 11,  // ErrorMessageNotFound
  MailboxNoFreeMemory = 19,     // ErrorNoFreeMemory
  MailboxNotYourMessage = 20,   // ErrorNotYourMessage
  MailboxNotInThisMode = 21,    // outside the mailbox: ErrorNotInThisMode
};
