#pragma once
// The rules of ADIF 3.1.4 that the QSO log's fields must keep, so that every logging program reads
// the log: dates and times that exist, a frequency that is a plain number of MHz, the bands, the
// modes with their submodes, and ASCII text. Names are compared without regard to case, as ADIF
// does; the tables give each its ADIF spelling.

#include <string>

// YYYYMMDD, a day that exists, from 1930 on.
bool AdifDateValid(const char* text);
// HHMM or HHMMSS, a time of day.
bool AdifTimeValid(const char* text);
// A frequency in MHz: digits with at most one decimal point, above 0 ("14.070", ".5", "7").
// Sets *mhz when valid.
bool AdifFreqValid(const char* text, double* mhz);
// The band a frequency lies in ("20m"), nullptr outside every band.
const char* AdifBandOf(double mhz);
// The band named by text in ADIF's spelling ("20M" gives "20m"), nullptr when text names none.
const char* AdifBandNamed(const char* text);
// An ADIF mode (PKT, RTTY, TOR, ...).
bool AdifModeValid(const char* mode);
// A submode that belongs to mode (ASCI to RTTY, AMTORFEC to TOR).
bool AdifSubmodeValid(const char* mode, const char* submode);
// The text in ASCII: the accented letters of code page 437 without their accents (e acute gives
// e, sharp s gives ss). False, with *out unspecified, when a character has no ASCII spelling or is
// a control character.
bool AdifAscii(const char* text, std::string* out);
