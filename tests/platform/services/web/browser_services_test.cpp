// The browser's links, clipboard and share sheet, through the page's script, against
// stand-ins for window.open, navigator.clipboard and navigator.share.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render/image.h"
#include "platform/services/event_log.h"
#include "platform/services/links.h"
#include "platform/services/system_hooks.h"
#include "platform/services/web/web_share_sheet.h"
#include "services_test_util.h"

// EM_ASM names its arguments $0, $1...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace tov::testing {
namespace {

using nlohmann::json;

// Replaces the page's APIs as `how` says (see browser_stub.js).
void SetUpBrowser(const json& how) {
  // Kept in a named string because the page reads the characters through the pointer.
  // MAIN_THREAD_EM_ASM returns after the script has run, so the text lives long enough.
  const std::string text = how.dump();
  MAIN_THREAD_EM_ASM({ tovBrowser.setUp(UTF8ToString($0)); }, text.c_str());
}

json BrowserCalls() {
  // The page turns its list of calls into JSON and copies it into the program's heap with
  // allocateUTF8. That block belongs to the caller and is released with free once it has been
  // parsed.
  char* text = reinterpret_cast<char*>(
      MAIN_THREAD_EM_ASM_INT({ return allocateUTF8(JSON.stringify(tovBrowser.calls)); }));
  json calls = json::parse(text);
  std::free(text);
  return calls;
}

json CallsTo(const std::string& api) {
  // Starts as an array and not as null, so callers can ask for its size or index it even when the
  // API was not called. Calls keep the order in which they were made.
  json out = json::array();
  for (const json& call : BrowserCalls())
    if (call["api"] == api) out.push_back(call);
  return out;
}

// Waits (a bounded while) for the page's promises to settle, running what they post.
bool WaitUntil(QueueExecutor& queue, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The condition is tested before the deadline, so work run by the last Drain still counts even
  // if time has run out meanwhile.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Posted callbacks run here, on the test's own thread, so what they change needs no locking
    // against the condition.
    queue.Drain();
  }
  return true;
}

// The page's thread runs the stand-ins' promises: after a round trip there, whatever they
// settled has been posted.
void LetThePageRun() {
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The script does nothing; its use is that the call returns only after the page's thread has
    // served it. Between calls the sleep gives that thread time to settle promises, and three
    // rounds allow for promises that lead to further ones.
    MAIN_THREAD_EM_ASM_INT({ return 0; });
  }
}

// The default: a browser in which each API works. Tests change single entries of it through With.
const json kEverything = {
    {"window", true}, {"clipboard", "resolve"}, {"share", "resolve"}, {"canShareFiles", true}};

json With(json changes) {
  json how = kEverything;
  // Overwrites the named entries and keeps the others: With({{"share", "throw"}}) still has a
  // window, a clipboard and file support. A null value is stored as null and does not remove the
  // key.
  for (auto& [key, value] : changes.items()) how[key] = value;
  return how;
}

class BrowserTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    SetUpBrowser(kEverything);
  }
  void TearDown() override {
    SetUpBrowser(json::object());
    DataDirTest::TearDown();
  }
};

// ---- links ----

TEST_F(BrowserTest, WebPagesOpenInANewTabWithoutAnOpener) {
  const std::string url = "https://play.google.com/store/apps/details?id=com.tovrane.hideandseek";
  EXPECT_TRUE(Links::Open(url));
  const json opened = CallsTo("open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["url"], url);
  EXPECT_EQ(opened[0]["target"], "_blank");
  // With noopener the new tab gets no window.opener, so the page there cannot reach back to the
  // game's page.
  EXPECT_EQ(opened[0]["features"], "noopener");
}

// The https address with an "@" is refused too: the part before the sign is user information, so
// the host would be elsewhere.example and not the store.example it seems to show.
TEST_F(BrowserTest, OnlyWebPagesReachTheBrowser) {
  // The store and social deep links pass the game's check but mean nothing to a browser.
  for (const char* url : {"market://details?id=com.tovrane.hideandseek", "fb://page/1234567890",
                          "javascript:alert(1)", "javascript://%0aalert(1)",
                          "https://store.example@elsewhere.example/", "data:text/html,x"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(Links::Open(url));
  }
  // Checked after the loop, since the recorded calls add up over all six addresses.
  EXPECT_TRUE(CallsTo("open").empty());
  EXPECT_NE(LogSinceStart().find("links: the browser opens only web pages, not fb://page/"),
            std::string::npos);
}

TEST_F(BrowserTest, WithoutABrowserWindowALinkIsNotOpened) {
  // The page can refuse a window, and Open must pass that on as false so that its caller knows no
  // page was shown.
  SetUpBrowser(With({{"window", false}}));
  EXPECT_FALSE(Links::Open("https://www.facebook.com/tovrane"));
  EXPECT_NE(LogSinceStart().find("links: no browser window to open https://www.facebook.com/"),
            std::string::npos);
}

// ---- clipboard ----

TEST_F(BrowserTest, TheClipboardGetsTheTextAndARefusalIsLogged) {
  SystemSetClipboard("Explore\nhttps://tovrane.example/");
  const json written = CallsTo("writeText");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["text"], "Explore\nhttps://tovrane.example/");
  // The write is recorded at once, but a refusal would arrive later through a promise. Without
  // this wait the check for a clean log would pass before the page had answered.
  LetThePageRun();
  EXPECT_EQ(LogSinceStart().find("clipboard refused"), std::string::npos);

  SetUpBrowser(With({{"clipboard", "NotAllowedError"}}));
  SystemSetClipboard("again");
  LetThePageRun();
  EXPECT_NE(LogSinceStart().find("share: the clipboard refused the text: NotAllowedError: "
                                 "refused by the test"),
            std::string::npos);
}

TEST_F(BrowserTest, WithNoClipboardAtAllTheRefusalIsLogged) {
  SetUpBrowser(With({{"clipboard", nullptr}}));  // no clipboard API, no document to copy from
  SystemSetClipboard("text");
  // No wait is needed here: with no API to call there is no promise, and the refusal is logged
  // before SystemSetClipboard returns.
  EXPECT_NE(LogSinceStart().find(
                "share: the clipboard refused the text: the browser has no clipboard to write to"),
            std::string::npos);
}

// ---- the share sheet ----

class WebShareTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    sheet_ = std::make_unique<WebShareSheet>(queue_.Executor(), &events_);
    // Width and height differ, so swapping them would be noticed.
    picture_ = Image(5, 3);
    for (int y = 0; y < picture_.height; ++y)
      for (int x = 0; x < picture_.width; ++x)
        picture_.SetPixel(x, y, glm::u8vec4(40 * x, 80 * y, 7 * (x + y), 255 - 10 * x));
    const std::vector<std::uint8_t> png = EncodePng(picture_);
    WriteFile(In("shot.png"), std::string(png.begin(), png.end()));
  }

  // The text ends with a link and a newline, the shape that the sheet splits into a text and a
  // separate url.
  ShareRequest Request() const {
    ShareRequest request;
    request.filePath = In("shot.png");
    request.subject = "Tovrane";
    request.text =
        "Explore and release your Inner artist as did I\n"
        "https://play.google.com/store/apps/details?id=com.tovrane.hideandseek\n";
    return request;
  }

  // Shares `request` and waits for the answer posted to the main thread.
  std::optional<ShareResult> ShareAndWait(ShareRequest request) {
    std::optional<ShareResult> result;
    sheet_->Share(std::move(request), [&](ShareResult r) { result = r; });
    // Answers run when this thread drains the queue, so the result must still be empty here
    // however quickly the page replied.
    EXPECT_FALSE(result) << "answered inside Share";
    if (!WaitUntil(queue_, [&] { return result.has_value(); })) ADD_FAILURE() << "no answer";
    // After a timeout this is an empty optional, which also fails the caller's comparison with an
    // expected result.
    return result;
  }

  QueueExecutor queue_;
  EventLog events_;
  // Declared after the queue and the event log and so destroyed before them, as its destructor may
  // still post and record answers.
  std::unique_ptr<WebShareSheet> sheet_;
  Image picture_;
};

TEST_F(WebShareTest, ASharedPictureReachesTheBrowserAsTheSamePngFile) {
  EXPECT_EQ(ShareAndWait(Request()), ShareResult::Shared);
  const json shares = CallsTo("share");
  ASSERT_EQ(shares.size(), 1u);
  const json& share = shares[0];
  EXPECT_EQ(share["title"], "Tovrane");
  // The link and the line breaks around it have gone from the text; the link travels in the url
  // field below.
  EXPECT_EQ(share["text"], "Explore and release your Inner artist as did I");
  EXPECT_EQ(share["url"], "https://play.google.com/store/apps/details?id=com.tovrane.hideandseek");
  ASSERT_EQ(share["files"].size(), 1u);
  EXPECT_EQ(share["files"][0]["name"], "shot.png");
  EXPECT_EQ(share["files"][0]["type"], "image/png");

  // The page reads the file's bytes asynchronously, so the test waits for its pending count to
  // reach 0. The calls are then fetched again, because the earlier list is a copy that later
  // changes do not reach.
  ASSERT_TRUE(WaitUntil(
      queue_, [] { return MAIN_THREAD_EM_ASM_INT({ return tovBrowser.pending; }) == 0; }));
  const std::vector<std::uint8_t> bytes = CallsTo("share")[0]["files"][0]["bytes"];
  const std::optional<Image> decoded = DecodePng(bytes);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, picture_.width);
  ASSERT_EQ(decoded->height, picture_.height);
  // Compares the decoded pixels, so the check does not depend on how the PNG was compressed.
  EXPECT_EQ(decoded->rgba, picture_.rgba);

  const std::vector<json> results = events_.OfKind("share_result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["result"], "shared");
  // An answered share is no longer counted as waiting.
  EXPECT_EQ(sheet_->Outstanding(), 0u);
}

TEST_F(WebShareTest, TheBrowsersAnswerIsTheResult) {
  struct Case {
    const char* browser;
    ShareResult expected;
    bool logged;  // as a failure
  };
  const Case cases[] = {
      {"resolve", ShareResult::Shared, false},
      {"AbortError", ShareResult::NotShared, false},  // the player closed the sheet
      {"NotAllowedError", ShareResult::NotShared, true},
      {"DataError", ShareResult::NotShared, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser);
    // Setting up again also clears the recorded calls, which is why the count at the end of the
    // round is 1 and not a running total.
    SetUpBrowser(With({{"share", c.browser}}));
    // The search for a failure line starts at this offset. Otherwise the line from the
    // NotAllowedError round would also be found in the DataError round.
    const std::size_t logStart = LogSinceStart().size();
    EXPECT_EQ(ShareAndWait(Request()), c.expected);
    const bool logged =
        LogSinceStart().find("share: the browser did not share: ", logStart) != std::string::npos;
    EXPECT_EQ(logged, c.logged);
    EXPECT_EQ(CallsTo("share").size(), 1u);
  }
}

TEST_F(WebShareTest, ABrowserThatTakesNoFilesGetsTheTextAlone) {
  SetUpBrowser(With({{"canShareFiles", false}}));
  EXPECT_EQ(ShareAndWait(Request()), ShareResult::Shared);
  const json share = CallsTo("share").at(0);
  // The keys hold no "files" entry at all, so the picture is left out and not sent as an empty
  // list. The share still counts as Shared.
  EXPECT_EQ(share["keys"], json({"text", "title", "url"}));
  EXPECT_EQ(CallsTo("canShare").size(), 1u);
}

TEST_F(WebShareTest, NothingReachesTheBrowserWhenThePictureCannotBeShared) {
  ShareRequest missing = Request();
  missing.filePath = In("absent.png");
  EXPECT_EQ(ShareAndWait(missing), ShareResult::NotShared);

  // The name ends in .png but the content does not, so the sheet has to judge the file by its
  // bytes.
  WriteFile(In("not-a-picture.png"), "GIF89a and more");
  ShareRequest notPng = Request();
  notPng.filePath = In("not-a-picture.png");
  EXPECT_EQ(ShareAndWait(notPng), ShareResult::NotShared);

  ShareRequest aimed = Request();
  aimed.targetPackage = "com.facebook.katana";  // no app on a browser's bridge
  EXPECT_EQ(ShareAndWait(aimed), ShareResult::NotShared);

  EXPECT_TRUE(CallsTo("share").empty());
  // The three refused shares are still recorded, each with its request and its result, although
  // the browser saw none of them.
  EXPECT_EQ(events_.OfKind("share").size(), 3u);
  EXPECT_EQ(events_.OfKind("share_result").size(), 3u);
}

TEST_F(WebShareTest, APageThatThrowsLosesTheShareButNotTheGame) {
  // Here the share call itself throws, unlike the error names in the earlier cases, which arrive
  // through a rejected promise.
  SetUpBrowser(With({{"share", "throw"}}));
  EXPECT_EQ(ShareAndWait(Request()), ShareResult::NotShared);
  EXPECT_NE(LogSinceStart().find("share: the page could not share: Error: broken page"),
            std::string::npos);
  // The failed share must not stay on the waiting list, or it would be answered a second time when
  // the sheet is destroyed.
  EXPECT_EQ(sheet_->Outstanding(), 0u);
}

TEST_F(WebShareTest, WithoutShareSheetOrDocumentNothingIsShared) {
  // Node has no document to download into: the fallback reports the failure.
  SetUpBrowser(With({{"share", nullptr}}));
  EXPECT_EQ(ShareAndWait(Request()), ShareResult::NotShared);
  EXPECT_NE(LogSinceStart().find("share: the browser can neither share nor download the picture"),
            std::string::npos);
}

TEST_F(WebShareTest, WithoutShareSheetATextIsCopiedWithItsLink) {
  SetUpBrowser(With({{"share", nullptr}}));
  ShareRequest textOnly = Request();
  // Without a picture the request can be met by the clipboard, so the missing share API still
  // leads to Shared.
  textOnly.filePath.clear();
  EXPECT_EQ(ShareAndWait(textOnly), ShareResult::Shared);
  const json written = CallsTo("writeText");
  ASSERT_EQ(written.size(), 1u);
  // The text and the split-off link are joined again with one newline, so the copy matches the
  // request except for its closing newline.
  EXPECT_EQ(written[0]["text"],
            "Explore and release your Inner artist as did I\n"
            "https://play.google.com/store/apps/details?id=com.tovrane.hideandseek");
}

TEST_F(WebShareTest, SharesTheBrowserNeverAnsweredReportUnknownWhenTheSheetGoes) {
  SetUpBrowser(With({{"share", "never"}}));
  std::vector<ShareResult> results;
  sheet_->Share(Request(), [&](ShareResult r) { results.push_back(r); });
  sheet_->Share(Request(), [&](ShareResult r) { results.push_back(r); });
  // Gives the page time to reply and then runs whatever was posted, so the empty list shows that
  // no answer came and not that it was checked too early.
  LetThePageRun();
  queue_.Drain();
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(sheet_->Outstanding(), 2u);
  // Closing the sheet posts Unknown for each of the two shares still out, and the queue, which
  // outlives it, delivers them.
  sheet_.reset();
  queue_.Drain();
  EXPECT_EQ(results, std::vector<ShareResult>(2, ShareResult::Unknown));
}

TEST_F(WebShareTest, AnAnswerForAShareNotOutIsIgnored) {
  // Answer is static and finds its share by number. No share is out, so the number matches
  // nothing: no callback is posted and no result recorded.
  WebShareSheet::Answer(987654, ShareResult::Shared);
  EXPECT_EQ(queue_.Drain(), 0u);
  EXPECT_TRUE(events_.OfKind("share_result").empty());
}

// ---- the share's text ----

TEST(SplitClosingLink, OnlyAWebLinkClosingTheTextBecomesTheUrl) {
  struct Case {
    const char* text;
    const char* expectedText;
    const char* expectedUrl;
  };
  const Case cases[] = {
      {"Play\nhttps://tovrane.example/a?b=1\n", "Play", "https://tovrane.example/a?b=1"},
      {"Play https://tovrane.example/", "Play", "https://tovrane.example/"},
      {"https://tovrane.example/", "", "https://tovrane.example/"},
      {"Go to https://tovrane.example/ now", "Go to https://tovrane.example/ now", ""},
      {"Play market://details?id=x", "Play market://details?id=x", ""},
      {"Play javascript:alert(1)", "Play javascript:alert(1)", ""},
      {"Play https://a@b.example/", "Play https://a@b.example/", ""},
      {"Just words", "Just words", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const WebShareText split = SplitClosingLink(c.text);
    EXPECT_EQ(split.text, c.expectedText);
    EXPECT_EQ(split.url, c.expectedUrl);
  }
}

}  // namespace
}  // namespace tov::testing
