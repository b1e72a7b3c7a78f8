#include "pc/tparm.h"

#include <cctype>
#include <cstdio>
#include <vector>

// The printf conversion at *at (just after a "%"), with its flags, width and precision, if there
// is one there: "%d", "%02d", "%:-3x", "%.2d". Moves *at past it and returns the whole conversion
// as a printf format, or an empty string (at unmoved) when the bytes there are not one.
static std::string Conversion(const char** at) {
  const char* s = *at;
  std::string format = "%";
  if (*s == ':') {
    ++s;
    while (*s == '-' || *s == '+' || *s == '#' || *s == ' ') format += *s++;
  } else {
    while (*s == '#' || *s == ' ') format += *s++;
  }
  while (std::isdigit(static_cast<unsigned char>(*s))) format += *s++;
  if (*s == '.') {
    format += *s++;
    while (std::isdigit(static_cast<unsigned char>(*s))) format += *s++;
  }
  if (*s == 'd' || *s == 'o' || *s == 'x' || *s == 'X' || *s == 's') {
    format += *s++;
    *at = s;
    return format;
  }
  return std::string();
}

// Moves at past the rest of a condition's part that is not taken: to just after the "%e" (when
// else_too) or "%;" that closes it, skipping nested conditions.
static const char* SkipPart(const char* at, bool else_too) {
  int depth = 0;
  while (*at != '\0') {
    if (*at++ != '%' || *at == '\0') continue;
    char op = *at++;
    if (op == '?') {
      depth++;
    } else if (op == ';') {
      if (depth == 0) return at;
      depth--;
    } else if (op == 'e' && else_too && depth == 0) {
      return at;
    }
  }
  return at;
}

std::string TermExpand(const char* cap, int p1, int p2) {
  std::string out;
  if (cap == nullptr) return out;
  int params[9] = {p1, p2};
  int dynamic_vars[26] = {};
  static int static_vars[26] = {};  // kept from one string to the next, as terminfo says
  std::vector<int> stack;
  auto pop = [&stack]() {
    if (stack.empty()) return 0;
    int top = stack.back();
    stack.pop_back();
    return top;
  };
  bool incremented = false;
  for (const char* at = cap; *at != '\0';) {
    if (*at != '%') {
      out += *at++;
      continue;
    }
    ++at;
    std::string format = Conversion(&at);
    if (!format.empty()) {
      int value = pop();
      if (format.back() == 's') continue;
      char text[64];
      std::snprintf(text, sizeof text, format.c_str(), value);
      out += text;
      continue;
    }
    char op = *at;
    if (op == '\0') break;
    ++at;
    switch (op) {
      case '%':
        out += '%';
        break;
      case 'c': {
        int value = pop();
        char byte = static_cast<char>(value == 0 ? 0x80 : value);  // 0 would end the string
        if (byte == '\0') return out;  // 256 and the like: a NUL ends it, as a C string
        out += byte;
        break;
      }
      case 'p':
        if (*at >= '1' && *at <= '9') stack.push_back(params[*at - '1']);
        if (*at != '\0') ++at;
        break;
      case 'P':
        if (*at >= 'a' && *at <= 'z') dynamic_vars[*at - 'a'] = pop();
        if (*at >= 'A' && *at <= 'Z') static_vars[*at - 'A'] = pop();
        if (*at != '\0') ++at;
        break;
      case 'g':
        if (*at >= 'a' && *at <= 'z') stack.push_back(dynamic_vars[*at - 'a']);
        if (*at >= 'A' && *at <= 'Z') stack.push_back(static_vars[*at - 'A']);
        if (*at != '\0') ++at;
        break;
      case '\'':
        if (*at != '\0') stack.push_back(static_cast<unsigned char>(*at++));
        if (*at == '\'') ++at;
        break;
      case '{': {
        int value = 0;
        while (std::isdigit(static_cast<unsigned char>(*at))) value = value * 10 + (*at++ - '0');
        stack.push_back(value);
        if (*at == '}') ++at;
        break;
      }
      case 'l':
        pop();
        stack.push_back(0);
        break;
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O': {
        int b = pop();
        int a = pop();
        int result = 0;
        switch (op) {
          case '+':
            result = a + b;
            break;
          case '-':
            result = a - b;
            break;
          case '*':
            result = a * b;
            break;
          case '/':
            result = b != 0 ? a / b : 0;
            break;
          case 'm':
            result = b != 0 ? a % b : 0;
            break;
          case '&':
            result = a & b;
            break;
          case '|':
            result = a | b;
            break;
          case '^':
            result = a ^ b;
            break;
          case '=':
            result = a == b;
            break;
          case '<':
            result = a < b;
            break;
          case '>':
            result = a > b;
            break;
          case 'A':
            result = a && b;
            break;
          case 'O':
            result = a || b;
            break;
          default:
            break;
        }
        stack.push_back(result);
        break;
      }
      case '!':
        stack.push_back(!pop());
        break;
      case '~':
        stack.push_back(~pop());
        break;
      case 'i':
        if (!incremented) {
          incremented = true;
          params[0]++;
          params[1]++;
        }
        break;
      case '?':
        break;
      case 't':
        if (pop() == 0) at = SkipPart(at, true);
        break;
      case 'e':
        at = SkipPart(at, false);
        break;
      case ';':
        break;
      default:
        break;
    }
  }
  return out;
}
