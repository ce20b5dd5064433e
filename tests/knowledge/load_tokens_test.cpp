#include "knowledge/load_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace mirdlek {
namespace {

struct TokenCase {
  const char* text;
  const char* expanded;
};

TEST(ExpandLoadTokensTest, ReplacesTokensInPlace) {
  // All at hour 9, so the time-of-day words are the morning ones.
  const TokenCase cases[] = {
      {"", ""},
      {"No tokens here.", "No tokens here."},
      {"*LF*", "\n\r"},
      {"*lf*", "\n\r"},
      {"*Lf*", "\n\r"},
      {"*lF*", "\n\r"},
      {"One*LF**LF*two", "One\n\r\n\rtwo"},
      {"Goodbye.*LF*", "Goodbye.\n\r"},
      {"**LF*", "*\n\r"},
      // The closing asterisk belongs to the first token, so it does not
      // open a second one.
      {"*LF*LF*", "\n\rLF*"},
      {"*LF*TIMEOFDAY*", "\n\rTIMEOFDAY*"},
      {"*LF", "*LF"},
      {"*LF ", "*LF "},
      {"LF*", "LF*"},
      {"*L F*", "*L F*"},
      {"Good *TIMEOFDAY*!", "Good MORNING!"},
      {"good *timeofday*", "good morning"},
      {"*TIMEOFDAY**timeofday*", "MORNINGmorning"},
      {"*TimeOfDay*", "*TimeOfDay*"},
      {"*TIMEOFDAy*", "*TIMEOFDAy*"},
      {"*TIMEOFDAY", "*TIMEOFDAY"},
      {"*timeofday*LF*", "morningLF*"},
      // Reply-time and display-time tokens wait for their own turn.
      {"*keyword* at *TIME* *BYE*", "*keyword* at *TIME* *BYE*"},
      {"\x01*LF*\xff", "\x01\n\r\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    expand_load_tokens(text, 9);
    EXPECT_EQ(text, c.expanded);
  }
}

struct HourCase {
  int hour;  // the clock at start-up gives the hour only: 11:59 is hour 11
  const char* capitals;
  const char* small;
};

TEST(ExpandLoadTokensTest, TimeOfDayFollowsTheStartUpHour) {
  const HourCase cases[] = {
      {0, "MORNING", "morning"},      {11, "MORNING", "morning"}, {12, "AFTERNOON", "afternoon"},
      {17, "AFTERNOON", "afternoon"}, {18, "EVENING", "evening"}, {23, "EVENING", "evening"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hour);
    std::string capitals = "*TIMEOFDAY*";
    std::string small = "*timeofday*";
    expand_load_tokens(capitals, c.hour);
    expand_load_tokens(small, c.hour);
    EXPECT_EQ(capitals, c.capitals);
    EXPECT_EQ(small, c.small);
  }
}

TEST(ExpandLoadTokensTest, LongTextKeepsEveryByteAroundTheTokens) {
  std::string filler(400, 'x');
  std::string text = filler + "*LF*" + filler + "*timeofday*" + filler;
  expand_load_tokens(text, 20);
  EXPECT_EQ(text, filler + "\n\r" + filler + "evening" + filler);
}

}  // namespace
}  // namespace mirdlek
