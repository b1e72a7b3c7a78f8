// The shipped help of the setup fields says what the controller does with each: the fields whose
// help once told something else (MYA is no mailbox call, ECHO and EAS are about typed text,
// ACRRTTY counts characters, AQRTMO times the call).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/files/files_fixture.h"

namespace {

// The topic of the shipped HELP.FIL whose first line begins with name and two blanks; "" for none.
std::string FieldTopic(const std::string& source, const char* name) {
  const std::string head = "\n" + std::string(name) + "  ";
  size_t at = source.find(head);
  if (at == std::string::npos) return "";
  const size_t end = source.find("\n.", at + 1);
  return source.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(SetupFieldHelp, TheHelpOfAFieldSaysWhatTheControllerDoesWithIt) {
  const char* data = std::getenv("VORLANE_DATA");
  ASSERT_NE(data, nullptr);
  const std::string source = ReadFileBytes(fs::path(data) / "HELP.FIL");
  ASSERT_FALSE(source.empty());
  const struct {
    const char* field;
    const char* says;      // must be there
    const char* says_not;  // must not be there ("" for nothing)
  } cases[] = {
      {"MYA", "MYALIAS", "mailbox"},
      {"MYA", "digipeater", ""},
      {"MYC", "MYCALL", ""},
      {"MYC", "mailbox", ""},
      {"MAILDROP", "MYC", "MYA"},
      {"ACRRTTY", "(0 to 255 characters)", "seconds"},
      {"AQRTMO", "call", "without a good block"},
      {"ECHO", "characters you type", "on the air"},
      {"EAS", "characters you type", "received"},
      {"MYIDENT", "7 letters", "up to 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string topic = FieldTopic(source, c.field);
    ASSERT_FALSE(topic.empty()) << "no topic";
    EXPECT_NE(topic.find(c.says), std::string::npos) << topic;
    if (c.says_not[0] != '\0') {
      EXPECT_EQ(topic.find(c.says_not), std::string::npos) << topic;
    }
  }
}

}  // namespace
