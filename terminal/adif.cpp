// ADIF 3.1.4's Band, Mode and Submode enumerations and its Date, Time and Number rules, as the
// QSO log needs them.
#include "terminal/adif.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Frequencies are in MHz and both edges belong to the band, so neighbouring rows must not share an
// edge: 54.0 is 6m because 5m starts at 54.000001.
struct Band {
  const char* name;
  double lower_mhz;
  double upper_mhz;
};
constexpr Band Bands[] = {
    {"2190m", 0.1357, 0.1378},   {"630m", 0.472, 0.479},      {"560m", 0.501, 0.504},
    {"160m", 1.8, 2.0},          {"80m", 3.5, 4.0},           {"60m", 5.06, 5.45},
    {"40m", 7.0, 7.3},           {"30m", 10.1, 10.15},        {"20m", 14.0, 14.35},
    {"17m", 18.068, 18.168},     {"15m", 21.0, 21.45},        {"12m", 24.890, 24.99},
    {"10m", 28.0, 29.7},         {"8m", 40.0, 45.0},          {"6m", 50.0, 54.0},
    {"5m", 54.000001, 69.9},     {"4m", 70.0, 71.0},          {"2m", 144.0, 148.0},
    {"1.25m", 222.0, 225.0},     {"70cm", 420.0, 450.0},      {"33cm", 902.0, 928.0},
    {"23cm", 1240.0, 1300.0},    {"13cm", 2300.0, 2450.0},    {"9cm", 3300.0, 3500.0},
    {"6cm", 5650.0, 5925.0},     {"3cm", 10000.0, 10500.0},   {"1.25cm", 24000.0, 24250.0},
    {"6mm", 47000.0, 47200.0},   {"4mm", 75500.0, 81000.0},   {"2.5mm", 119980.0, 123000.0},
    {"2mm", 134000.0, 149000.0}, {"1mm", 241000.0, 250000.0}, {"submm", 300000.0, 7500000.0},
};

// Each mode with its submodes, blank-separated ("" for none); a submode with a blank in its name
// is written with an underscore here.
struct Mode {
  const char* name;
  const char* submodes;
};
// Submode names must be in upper case, because AdifSubmodeValid raises only the caller's text
// before comparing; a lower-case letter here would never match.
constexpr Mode Modes[] = {
    {"AM", ""},
    {"ARDOP", ""},
    {"ATV", ""},
    {"CHIP", "CHIP64 CHIP128"},
    {"CLO", ""},
    {"CONTESTI", ""},
    {"CW", "PCW"},
    {"DIGITALVOICE", "C4FM DMR DSTAR FREEDV M17"},
    {"DOMINO", "DOM-M DOM4 DOM5 DOM8 DOM11 DOM16 DOM22 DOM44 DOM88 DOMINOEX DOMINOF"},
    {"DYNAMIC", "VARA_HF VARA_SATELLITE VARA_FM_1200 VARA_FM_9600"},
    {"FAX", ""},
    {"FM", ""},
    {"FSK441", ""},
    {"FT8", ""},
    {"HELL", "FMHELL FSKHELL HELL80 HELLX5 HELLX9 HFSK PSKHELL SLOWHELL"},
    {"ISCAT", "ISCAT-A ISCAT-B"},
    {"JT4", "JT4A JT4B JT4C JT4D JT4E JT4F JT4G"},
    {"JT6M", ""},
    {"JT9",
     "JT9-1 JT9-2 JT9-5 JT9-10 JT9-30 JT9A JT9B JT9C JT9D JT9E JT9E_FAST JT9F JT9F_FAST JT9G "
     "JT9G_FAST JT9H JT9H_FAST"},
    {"JT44", ""},
    {"JT65", "JT65A JT65B JT65B2 JT65C JT65C2"},
    {"MFSK",
     "FSQCALL FST4 FST4W FT4 JS8 JTMS MFSK4 MFSK8 MFSK11 MFSK16 MFSK22 MFSK31 MFSK32 MFSK64 "
     "MFSK64L MFSK128 MFSK128L Q65"},
    {"MSK144", ""},
    {"MT63", ""},
    {"OLIVIA",
     "OLIVIA_4/125 OLIVIA_4/250 OLIVIA_8/250 OLIVIA_8/500 OLIVIA_16/500 OLIVIA_16/1000 "
     "OLIVIA_32/1000"},
    {"OPERA", "OPERA-BEACON OPERA-QSO"},
    {"PAC", "PAC2 PAC3 PAC4"},
    {"PAX", "PAX2"},
    {"PKT", ""},
    {"PSK",
     "8PSK125 8PSK125F 8PSK125FL 8PSK250 8PSK250F 8PSK250FL 8PSK500 8PSK500F 8PSK1000 8PSK1000F "
     "8PSK1200F FSK31 PSK10 PSK31 PSK63 PSK63F PSK63RC4 PSK63RC5 PSK63RC10 PSK63RC20 PSK63RC32 "
     "PSK125 PSK125C12 PSK125R PSK125RC10 PSK125RC12 PSK125RC16 PSK125RC4 PSK125RC5 PSK250 "
     "PSK250C6 PSK250R PSK250RC2 PSK250RC3 PSK250RC5 PSK250RC6 PSK250RC7 PSK500 PSK500C2 "
     "PSK500C4 PSK500R PSK500RC2 PSK500RC3 PSK500RC4 PSK800C2 PSK800RC2 PSK1000 PSK1000C2 "
     "PSK1000R PSK1000RC2 PSKAM10 PSKAM31 PSKAM50 PSKFEC31 QPSK31 QPSK63 QPSK125 QPSK250 "
     "QPSK500 SIM31"},
    {"PSK2K", ""},
    {"Q15", ""},
    {"QRA64", "QRA64A QRA64B QRA64C QRA64D QRA64E"},
    {"ROS", "ROS-EME ROS-HF ROS-MF"},
    {"RTTY", "ASCI"},
    {"RTTYM", ""},
    {"SSB", "LSB USB"},
    {"SSTV", ""},
    {"T10", ""},
    {"THOR", "THOR-M THOR4 THOR5 THOR8 THOR11 THOR16 THOR22 THOR25X4 THOR50X1 THOR50X2 THOR100"},
    {"THRB", "THRBX THRBX1 THRBX2 THRBX4 THROB1 THROB2 THROB4"},
    {"TOR", "AMTORFEC GTOR NAVTEX SITORB"},
    {"V4", ""},
    {"VOI", ""},
    {"WINMOR", ""},
    {"WSPR", ""},
};

// Compares without regard to case, a character at a time. The casts matter because toupper is
// undefined for the negative values a signed char can hold.
bool SameText(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  }
  // At least one text has ended here, so they are equal only when both have: "20m" against "20"
  // compares 'm' with the terminator and fails.
  return *a == *b;
}

// Looks only at the mode names, not at their submodes, so "psk" is found and "PSK31" gives
// nullptr.
const Mode* ModeNamed(const char* name) {
  for (const Mode& mode : Modes) {
    if (SameText(mode.name, name)) return &mode;
  }
  return nullptr;
}

// Digits only, exactly count of them, read as a number into *value.
bool Digits(const char* text, int count, int* value) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    // The terminator is not a digit either, so a text shorter than count stops here instead of
    // being read past its end. *value is then left as it was.
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + (text[i] - '0');
  }
  *value = n;
  return true;
}

// The ASCII spelling of the letters of code page 437 above 0x7F that have one; nullptr for the
// others (symbols, box drawing, Greek).
const char* Cp437Ascii(uint8_t byte) {
  // Entry 0 stands for byte 0x80, and the nullptr entries keep the later ones in place: byte 0x91
  // is entry 17, "ae".
  static const char* const Letters[] =
      {
          "C",     "u",  "e",  "a",     "a",     "a",     "a", "c",
          "e",     "e",  "e",  "i",     "i",     "i",     "A", "A",  // 0x80
          "E",     "ae", "AE", "o",     "o",     "o",     "u", "u",
          "y",     "O",  "U",  nullptr, nullptr, nullptr,  // 0x90
          nullptr, "f",                                    //
          "a",     "i",  "o",  "u",     "n",     "N",      // 0xA0
      };
  // The limit follows the size of the table: 38 entries cover 0x80 to 0xA5. Bytes below 0x80 get
  // nullptr from the last line.
  if (byte >= 0x80 && byte < 0x80 + std::size(Letters)) return Letters[byte - 0x80];
  if (byte == 0xE1) return "ss";
  return nullptr;
}

}  // namespace

// Checks the shape first and the calendar second. The length test comes before the Digits calls so
// that the offsets 4 and 6 lie inside the text.
bool AdifDateValid(const char* text) {
  int year = 0, month = 0, day = 0;
  if (std::strlen(text) != 8 || !Digits(text, 4, &year) || !Digits(text + 4, 2, &month) ||
      !Digits(text + 6, 2, &day))
    return false;
  // The month must be known to be 1 to 12 before it indexes Days below.
  if (year < 1930 || month < 1 || month > 12 || day < 1) return false;
  static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400, so 20000229 is a valid date and 21000229 is
  // not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = month == 2 && leap ? 29 : Days[month - 1];
  return day <= last;
}

// Takes "2359" and "235959"; "2400" and "235960" fail the ranges at the end.
bool AdifTimeValid(const char* text) {
  const size_t length = std::strlen(text);
  int hour = 0, minute = 0, second = 0;
  if (length != 4 && length != 6) return false;
  if (!Digits(text, 2, &hour) || !Digits(text + 2, 2, &minute)) return false;
  // With four digits second keeps its 0 and passes the last test.
  if (length == 6 && !Digits(text + 4, 2, &second)) return false;
  return hour <= 23 && minute <= 59 && second <= 59;
}

// The characters are checked by hand first because strtod alone would also take signs, exponents,
// leading blanks, hexadecimal and "inf". *mhz is written only on success.
bool AdifFreqValid(const char* text, double* mhz) {
  int digits = 0;
  int points = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') {
      ++digits;
    } else if (*p == '.') {
      ++points;
    } else {
      return false;
    }
  }
  // Refuses the empty text and a lone ".", which have no digit, and texts such as "14.0.7".
  if (digits == 0 || points > 1) return false;
  const double value = std::strtod(text, nullptr);
  // A very long row of digits overflows to infinity and is refused here, as is a zero such as
  // "0.000".
  if (!std::isfinite(value) || value <= 0) return false;
  *mhz = value;
  return true;
}

// Both edges count as inside: 14.35 gives "20m" and 14.36 gives nullptr. The result points into
// the constant table, so it stays valid and is not to be freed.
const char* AdifBandOf(double mhz) {
  for (const Band& band : Bands) {
    if (mhz >= band.lower_mhz && mhz <= band.upper_mhz) return band.name;
  }
  return nullptr;
}

// Returns the table's own name rather than the caller's text, which is how a different case is put
// right.
const char* AdifBandNamed(const char* text) {
  for (const Band& band : Bands) {
    if (SameText(band.name, text)) return band.name;
  }
  return nullptr;
}

bool AdifModeValid(const char* mode) {
  return ModeNamed(mode) != nullptr;
}

// Walks the mode's blank-separated list and compares each word with the whole of submode. An
// unknown mode has no submodes, so it gives false.
bool AdifSubmodeValid(const char* mode, const char* submode) {
  const Mode* m = ModeNamed(mode);
  if (m == nullptr) return false;
  const size_t length = std::strlen(submode);
  // An empty submode is refused even for a mode that has none.
  if (length == 0) return false;
  for (const char* at = m->submodes; *at != '\0';) {
    const char* end = std::strchr(at, ' ');
    // The last word has no blank after it and runs to the end of the list.
    const size_t word = end == nullptr ? std::strlen(at) : static_cast<size_t>(end - at);
    // Equal lengths are required first, which keeps submode[i] inside the text and stops "JT9E"
    // from matching the start of JT9E_FAST.
    bool same = word == length;
    for (size_t i = 0; same && i < word; ++i) {
      // The table's underscore stands for a blank, so "VARA HF" matches VARA_HF, while a caller's
      // "VARA_HF" does not.
      const char want = at[i] == '_' ? ' ' : at[i];
      same = std::toupper(static_cast<unsigned char>(submode[i])) == want;
    }
    if (same) return true;
    if (end == nullptr) break;
    at = end + 1;
  }
  return false;
}

// One byte can become two letters, so *out may be longer than text; a caller with a limited field
// must check the length afterwards.
bool AdifAscii(const char* text, std::string* out) {
  out->clear();
  for (const char* p = text; *p != '\0'; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative and miss the range tests without
    // this cast.
    const uint8_t byte = static_cast<uint8_t>(*p);
    if (byte >= 0x20 && byte < 0x7F) {
      *out += static_cast<char>(byte);
      continue;
    }
    const char* spelling = Cp437Ascii(byte);
    // Control characters, tabs and line ends included, and 0x7F also end here, since Cp437Ascii
    // has no spelling below 0x80.
    if (spelling == nullptr) return false;
    *out += spelling;
  }
  return true;
}
