/*
 * Checks the two steps that lead to a set of Options: ParseCommandLine judges a list of words, and
 * ArgsFromQuery turns a web page's query string into such a list. The first group of tests feeds
 * words straight to the parser, the second checks the translation, and the last test chains both.
 * Refusals are checked by a fragment that the error message must contain, so the wording around it
 * can change freely.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tov::app {
namespace {

// Taking the words by value lets a test pass a braced list directly.
std::optional<Options> Parse(std::vector<std::string> args, std::string* error) {
  return ParseCommandLine(args, error);
}

TEST(CommandLineTest, AcceptsAMatchStartWithEverySetting) {
  std::string error;
  auto o = Parse(
      {"--headless", "--drive", "--seed", "42", "--data-dir", "/tmp/x", "--map", "Home", "--mode",
       "DiamondCollection", "--difficulty", "Hard", "--frames", "10", "--fps-cap", "30"},
      &error);
  // ASSERT leaves the test here on a refusal, so the lines below do not read an empty result; the
  // parser's own message is printed with the failure.
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_TRUE(o->drive);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_EQ(o->dataDir, "/tmp/x");
  EXPECT_EQ(o->map, "Home");
  EXPECT_EQ(o->mode, "DiamondCollection");
  EXPECT_EQ(o->difficulty, "Hard");
  EXPECT_EQ(o->frames, 10);
  EXPECT_EQ(o->fpsCap, 30);
}

TEST(CommandLineTest, DefaultsWhenNothingIsGiven) {
  std::string error;
  auto o = Parse({}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->headless);
  EXPECT_FALSE(o->seed);
  EXPECT_TRUE(o->map.empty());
  // The default is negative, whereas a typed -3 is refused in the table below.
  EXPECT_EQ(o->frames, -1);
  EXPECT_EQ(o->fpsCap, 60);
  EXPECT_FALSE(o->renderScale) << "unset: the renderer chooses";
}

TEST(CommandLineTest, RenderScaleTakesAFractionFromAQuarterToOne) {
  // Covers both ends of the range, which are included, and a fraction without its leading zero.
  // The values are exact in binary, so comparing floats for equality works here. The first pair
  // names its type because the list takes its element type from it.
  for (const auto& [text, scale] : {std::pair{"0.25", 0.25f}, {".5", 0.5f}, {"1", 1.0f}}) {
    std::string error;
    const auto o = Parse({"--render-scale", text}, &error);
    ASSERT_TRUE(o) << text << ": " << error;
    EXPECT_EQ(o->renderScale, scale) << text;
  }
  std::string error;
  // The same setting has to arrive through the page's query as well.
  const auto o = Parse(*ArgsFromQuery("?render-scale=0.75", &error), &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->renderScale, 0.75f);
}

TEST(CommandLineTest, RefusesBadArgumentsWithAMessageNamingThem) {
  struct Case {
    std::vector<std::string> args;
    std::string inMessage;
  };
  // Where options depend on each other, the message must name the partner: a mode alone asks for
  // --map, --windowed alone asks for --autopilot, and --autopilot with --drive names --drive. The
  // quotes in fragments such as '0' make sure the value itself is cited, since a bare 0 could
  // match some other number in the message.
  const Case cases[] = {
      {{"--map", "Moon"}, "Moon"},
      {{"--map", "Mall", "--mode", "Tag"}, "Tag"},
      {{"--map", "Mall", "--difficulty", "Insane"}, "Insane"},
      {{"--mode", "Hide"}, "--map"},
      {{"--seed", "abc"}, "abc"},
      {{"--frames", "-3"}, "-3"},
      {{"--fps-cap", "45"}, "45"},
      {{"--seed"}, "--seed"},
      {{"--bogus"}, "--bogus"},
      {{"--autopilot", "0"}, "'0'"},
      {{"--autopilot", "many"}, "many"},
      {{"--autopilot", "3", "--drive"}, "--drive"},
      {{"--windowed"}, "--autopilot"},
      {{"--autopilot", "3", "--shots", "/tmp/s"}, "--windowed"},
      {{"--autopilot", "3", "--windowed", "--shots"}, "--shots"},
      {{"--render-scale", "0.2"}, "'0.2'"},
      {{"--render-scale", "1.5"}, "'1.5'"},
      {{"--render-scale", "half"}, "'half'"},
      {{"--render-scale", "0.5.1"}, "'0.5.1'"},
      {{"--render-scale", "-0.5"}, "'-0.5'"},
      {{"--render-scale", "."}, "'.'"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Calling front() relies on each row holding at least one word.
    EXPECT_FALSE(Parse(c.args, &error)) << c.args.front();
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << "error was: " << error;
  }
}

// The autopilot takes a mode and a difficulty without a map: it plays both maps.
TEST(CommandLineTest, TheAutopilotNeedsNoMapAndStaysHeadlessUnlessWindowed) {
  std::string error;
  auto o = Parse({"--autopilot", "20", "--mode", "Seek", "--difficulty", "Hard"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->autopilot, 20);
  EXPECT_EQ(o->mode, "Seek");
  // A mode without a map passes here because of --autopilot; the refusal table has the same
  // combination failing without it.
  EXPECT_TRUE(o->map.empty());
  EXPECT_FALSE(o->windowed);
  EXPECT_FALSE(o->frameStats);
  o = Parse({"--autopilot", "1", "--windowed", "--shots", "/tmp/s", "--frame-stats"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->windowed);
  EXPECT_EQ(o->shotsDir, "/tmp/s");
  EXPECT_TRUE(o->frameStats);
}

using Args = std::vector<std::string>;

TEST(PageQueryTest, BecomesTheArgumentsTheCommandLineTakes) {
  struct Case {
    std::string query;
    Args args;
  };
  // Traced for "?drive=1&&seed=7&": drive=1 becomes the bare flag --drive, the empty piece between
  // the two ampersands vanishes, seed=7 becomes two words, and the trailing ampersand adds
  // nothing. An autopilot query also gains --windowed. In the escape rows %61 is the letter a and
  // a plus sign is a space.
  const Case cases[] = {
      {"", {}},
      {"?", {}},
      {"?map=Mall", {"--map", "Mall"}},
      {"map=Home&mode=Seek&difficulty=Hard",
       {"--map", "Home", "--mode", "Seek", "--difficulty", "Hard"}},
      {"?drive", {"--drive"}},
      {"?drive=1&&seed=7&", {"--drive", "--seed", "7"}},
      {"?autopilot=2", {"--autopilot", "2", "--windowed"}},
      // Escapes are undone before the value is judged; an empty value stays a value.
      {"?m%61p=M%61ll", {"--map", "Mall"}},
      {"?mode=Coin+Collection", {"--mode", "Coin Collection"}},
      {"?map=", {"--map", ""}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto args = ArgsFromQuery(c.query, &error);
    ASSERT_TRUE(args) << c.query << ": " << error;
    // Compares the whole list, so the order of the words counts too.
    EXPECT_EQ(*args, c.args) << c.query;
  }
}

TEST(PageQueryTest, RefusesWhatAPageCannotAskForWithAMessageNamingIt) {
  struct Case {
    std::string query;
    std::string inMessage;
  };
  // Keys are judged after decoding: %2D is a hyphen, so the fourth query asks for '--map' and the
  // message shows it in that form. The two broken escapes are one cut off after a single digit and
  // one whose digits are not hexadecimal.
  const Case cases[] = {
      {"?data-dir=/etc", "'data-dir'"},  // files, terminals and windows are the desktop's
      {"?headless", "'headless'"},      {"?shots=/tmp", "'shots'"},
      {"?%2D%2Dmap=Mall", "'--map'"},  // only bare keys
      {"?drive=yes", "'yes'"},          {"?map=Ma%6", "broken"},
      {"?map=%zzall", "broken"},
  };
  for (const Case& c : cases) {
    std::string error;
    // A refusal is an empty result, which differs from an empty list: the query "?" above succeeds
    // with no words.
    EXPECT_FALSE(ArgsFromQuery(c.query, &error)) << c.query;
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << c.query << ": error was: " << error;
  }
}

// The page's options go through the same validation as the desktop's.
TEST(PageQueryTest, ItsArgumentsAreJudgedLikeTheDesktopCommandLine) {
  std::string error;
  auto o = Parse(*ArgsFromQuery("?map=Mall&mode=Hide&autopilot=1&seed=3", &error), &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->map, "Mall");
  EXPECT_EQ(o->autopilot, 1);
  EXPECT_TRUE(o->windowed);
  EXPECT_EQ(o->seed, 3u);
  // The query itself is well formed, so it is the parser that turns down the unknown map.
  EXPECT_FALSE(Parse(*ArgsFromQuery("?map=Mars", &error), &error));
  EXPECT_NE(error.find("'Mars'"), std::string::npos) << error;
  EXPECT_FALSE(Parse(*ArgsFromQuery("?mode=Seek", &error), &error));
  EXPECT_NE(error.find("need --map"), std::string::npos) << error;
}

}  // namespace
}  // namespace tov::app
