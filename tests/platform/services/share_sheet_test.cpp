// The desktop share dialog's logic, the scripted share sheet, and where shared pictures go.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/services.h"
#include "platform/services/share_sheet.h"
#include "services_test_util.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds a share sheet whose outside effects all land in members: clipboard writes go to
// clipboard_, lookups of apps read installed_, events go to events_ and answers wait in queue_.
// Tests play the dialog by calling Answer and then run the posted callbacks with Drain.
class DesktopShareTest : public DataDirTest {
 protected:
  void SetUp() override {
    // The base class comes first, since In() builds on the folder it creates.
    DataDirTest::SetUp();
    pictures_ = In("Pictures");
    picture_ = In("screenshot.png");
    // The length 8 is given for the signature, and the 300 zero bytes are followed by "end", so a
    // copy that treated the content as a C string or stopped early would differ. The file has 8 +
    // 300 + 3 = 311 bytes.
    WriteFile(picture_, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\0') + "end");
    DesktopShareSettings settings;
    settings.picturesDir = pictures_;
    // Every write is appended, so a test can tell one write from two and an empty list from a
    // write of empty text.
    settings.setClipboard = [this](const std::string& text) { clipboard_.push_back(text); };
    settings.isInstalled = [this](std::string_view name) {
      return installed_.count(std::string(name)) > 0;
    };
    settings.events = &events_;
    sheet_.emplace(queue_.Executor(), std::move(settings));
  }

  // The callback keeps a reference to the vector, so the vector must still exist when the queue is
  // drained.
  ShareCallback Into(std::vector<ShareResult>& results) {
    return [&results](ShareResult r) { results.push_back(r); };
  }
  // The last field, the target package, is empty, which makes this a general share that is not
  // aimed at one app.
  ShareRequest General() const {
    return {picture_, "Tovrane",
            "Explore and release your Inner artist as did I\nhttps://x.test/a\n", ""};
  }

  QueueExecutor queue_;
  EventLog events_;
  std::string pictures_, picture_;
  std::vector<std::string> clipboard_;
  // Looked up at each question, so a test can install an app after the sheet has been built.
  std::set<std::string> installed_;
  // Declared last and so destroyed first, while the queue, the event log and the lists it refers
  // to still exist. It is an optional so that SetUp can build it and a test can close it early
  // with reset().
  std::optional<DesktopShareSheet> sheet_;
};

TEST_F(DesktopShareTest, ShareCopiesThePictureAndTextAndReportsSharedOnTheMainThread) {
  std::vector<ShareResult> results;
  sheet_->Share(General(), Into(results));
  // Pending() is empty when no dialog is waiting, so this must hold before the next line looks
  // inside it.
  ASSERT_TRUE(sheet_->Pending());
  EXPECT_EQ(sheet_->Pending()->subject, "Tovrane");
  EXPECT_EQ(queue_.Size(), 0u) << "no answer before the dialog's";

  // The dialog closes at once, but the callback is merely posted: results stays empty until Drain
  // runs the one queued item.
  ASSERT_TRUE(sheet_->Answer(true));
  EXPECT_FALSE(sheet_->Pending());
  EXPECT_TRUE(results.empty()) << "the result goes through the executor";
  EXPECT_EQ(queue_.Drain(), 1u);
  EXPECT_EQ(results, std::vector<ShareResult>{ShareResult::Shared});

  const std::string copied = pictures_ + "/screenshot.png";
  EXPECT_EQ(sheet_->LastCopiedPicture(), copied);
  EXPECT_EQ(ReadFile(copied), ReadFile(picture_));
  EXPECT_EQ(clipboard_, std::vector<std::string>{General().text});
  EXPECT_EQ(events_.OfKind("share_result").back(),
            (json{{"kind", "share_result"}, {"result", "shared"}}));
}

TEST_F(DesktopShareTest, APictureAlreadyThereIsNeverReplaced) {
  fs::create_directories(pictures_);
  WriteFile(pictures_ + "/screenshot.png", "mine");
  // Two names are taken in advance, so the sheet has to count past both: the first share lands on
  // -3, and the second, which then finds -3 taken as well, on -4.
  WriteFile(pictures_ + "/screenshot-2.png", "mine too");
  std::vector<ShareResult> results;
  sheet_->Share(General(), Into(results));
  // Each share is answered before the next begins, so the first copy is already on disk when the
  // second looks for a free name.
  sheet_->Answer(true);
  sheet_->Share(General(), Into(results));
  sheet_->Answer(true);
  queue_.Drain();
  EXPECT_EQ(results, (std::vector<ShareResult>{ShareResult::Shared, ShareResult::Shared}));
  EXPECT_EQ(ReadFile(pictures_ + "/screenshot.png"), "mine");
  EXPECT_EQ(ReadFile(pictures_ + "/screenshot-2.png"), "mine too");
  EXPECT_EQ(ReadFile(pictures_ + "/screenshot-3.png"), ReadFile(picture_));
  EXPECT_EQ(ReadFile(pictures_ + "/screenshot-4.png"), ReadFile(picture_));
  EXPECT_EQ(sheet_->LastCopiedPicture(), pictures_ + "/screenshot-4.png");
}

TEST_F(DesktopShareTest, CancelReportsNotSharedAndCopiesNothing) {
  std::vector<ShareResult> results;
  sheet_->Share(General(), Into(results));
  ASSERT_TRUE(sheet_->Answer(false));
  queue_.Drain();
  EXPECT_EQ(results, std::vector<ShareResult>{ShareResult::NotShared});
  EXPECT_FALSE(PathExists(pictures_ + "/screenshot.png"));
  EXPECT_TRUE(clipboard_.empty());
  // The cancel has removed the request, so a late answer returns false and starts no copy.
  EXPECT_FALSE(sheet_->Answer(true)) << "nothing left to answer";
}

TEST_F(DesktopShareTest, RequestsQueueAndAreAnsweredInOrder) {
  std::vector<ShareResult> results;
  ShareRequest second = General();
  second.subject = "second";
  sheet_->Share(General(), Into(results));
  sheet_->Share(second, Into(results));
  EXPECT_EQ(sheet_->PendingCount(), 2u);
  EXPECT_EQ(sheet_->Pending()->subject, "Tovrane");
  // An answer applies to the oldest request. Cancelling "Tovrane" brings "second" to the front,
  // and the next answer goes to that one.
  sheet_->Answer(false);
  EXPECT_EQ(sheet_->Pending()->subject, "second");
  sheet_->Answer(true);
  queue_.Drain();
  EXPECT_EQ(results, (std::vector<ShareResult>{ShareResult::NotShared, ShareResult::Shared}));
}

TEST_F(DesktopShareTest, AnAimedShareNeedsItsAppInstalled) {
  std::vector<ShareResult> results;
  // Subject and text are empty here, which matters at the end of the test: there is nothing to put
  // on the clipboard.
  ShareRequest aimed{picture_, "", "", "com.facebook.katana"};
  sheet_->Share(aimed, Into(results));
  EXPECT_FALSE(sheet_->Pending()) << "no dialog for an app that is not there";
  EXPECT_TRUE(results.empty());
  // The refusal is posted like any other answer, so the caller is not called back from inside
  // Share.
  queue_.Drain();
  EXPECT_EQ(results, std::vector<ShareResult>{ShareResult::NotShared});
  EXPECT_NE(LogSinceStart().find("com.facebook.katana is not installed"), std::string::npos);

  installed_.insert("com.facebook.katana");
  EXPECT_TRUE(sheet_->IsPackageInstalled("com.facebook.katana"));
  sheet_->Share(aimed, Into(results));
  // The same request now raises a dialog, because the sheet asks about the app anew for each
  // share.
  ASSERT_TRUE(sheet_->Pending());
  EXPECT_EQ(sheet_->Pending()->targetPackage, "com.facebook.katana");
  sheet_->Answer(true);
  queue_.Drain();
  EXPECT_EQ(results.back(), ShareResult::Shared);
  EXPECT_TRUE(clipboard_.empty()) << "an aimed share with no text leaves the clipboard alone";
}

TEST_F(DesktopShareTest, AMissingPictureIsNotShared) {
  std::vector<ShareResult> results;
  ShareRequest r = General();
  r.filePath = In("gone.png");
  sheet_->Share(r, Into(results));
  sheet_->Answer(true);
  queue_.Drain();
  EXPECT_EQ(results, std::vector<ShareResult>{ShareResult::NotShared});
  // General() carries a text, yet the clipboard stays untouched: a share that fails on its picture
  // does not deliver half of its content.
  EXPECT_TRUE(clipboard_.empty());
  EXPECT_NE(LogSinceStart().find("cannot read the picture"), std::string::npos);
}

TEST_F(DesktopShareTest, ADialogClosedUnansweredReportsUnknown) {
  std::vector<ShareResult> results;
  sheet_->Share(General(), Into(results));
  // Destroying the sheet posts an answer for the waiting request into queue_, which outlives it.
  // The caller gets Unknown and is not left without a reply.
  sheet_.reset();
  queue_.Drain();
  EXPECT_EQ(results, std::vector<ShareResult>{ShareResult::Unknown});
}

TEST_F(DesktopShareTest, RecordsTheRequestAsAsked) {
  // An empty callback is accepted, and the request is recorded by Share itself, before the dialog
  // has been answered.
  sheet_->Share(General(), {});
  ASSERT_EQ(events_.OfKind("share").size(), 1u);
  EXPECT_EQ(events_.OfKind("share")[0], (json{{"kind", "share"},
                                              {"file", picture_},
                                              {"subject", "Tovrane"},
                                              {"text", General().text},
                                              {"target", ""}}));
}

// ---- scripted ----

TEST_F(DataDirTest, ScriptedShareSheetAnswersAsSetThroughTheExecutor) {
  // The outcome is fixed when Share is called and not when the callback runs. Nothing is drained
  // until the setting has become Unknown, yet the four answers still come out as NotShared,
  // Shared, Shared and Unknown.
  QueueExecutor queue;
  ScriptedShareSheet sheet(queue.Executor(), &Services::Events());
  std::vector<ShareResult> results;
  const auto into = [&](ShareResult r) { results.push_back(r); };

  sheet.Share({"/tmp/a.png", "s", "t", ""}, into);  // NotShared until set
  sheet.SetResult(ShareResult::Shared);
  sheet.Share({"/tmp/a.png", "s", "t", ""}, into);
  sheet.Share({"/tmp/a.png", "s", "t", ""}, into);  // the setting stays
  sheet.SetResult(ShareResult::Unknown);
  sheet.Share({"/tmp/a.png", "s", "t", ""}, into);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(queue.Drain(), 4u);
  EXPECT_EQ(results, (std::vector<ShareResult>{ShareResult::NotShared, ShareResult::Shared,
                                               ShareResult::Shared, ShareResult::Unknown}));
  ASSERT_EQ(sheet.Requests().size(), 4u);
  EXPECT_EQ(sheet.Requests()[1].text, "t");
}

TEST_F(DataDirTest, ScriptedShareSheetAimsOnlyAtPackagesTheBridgeLists) {
  QueueExecutor queue;
  auto bridge = std::make_unique<DesktopNativeBridge>(std::vector<std::string>{});
  // Ownership passes to the registry two lines below, so this pointer is how the test changes the
  // package list afterwards.
  DesktopNativeBridge* raw = bridge.get();
  Services::SetNativeBridge(std::move(bridge));
  // The event log argument is left out here, so the sheet has to work without one.
  ScriptedShareSheet sheet(queue.Executor());
  sheet.SetResult(ShareResult::Shared);
  std::vector<ShareResult> results;
  const auto into = [&](ShareResult r) { results.push_back(r); };

  EXPECT_FALSE(sheet.IsPackageInstalled("com.facebook.katana"));
  // Refused although the result is set to Shared, since the bridge lists nothing yet. The package
  // is added before the queue is drained, and this share still reports NotShared, so the check is
  // made at the time of the call.
  sheet.Share({"/tmp/a.png", "", "", "com.facebook.katana"}, into);
  raw->SetInstalled({"com.android.vending", "com.facebook.katana"});
  EXPECT_TRUE(sheet.IsPackageInstalled("com.facebook.katana"));
  // Part of a listed name is not a match.
  EXPECT_FALSE(sheet.IsPackageInstalled("com.facebook"));
  sheet.Share({"/tmp/a.png", "", "", "com.facebook.katana"}, into);
  queue.Drain();
  EXPECT_EQ(results, (std::vector<ShareResult>{ShareResult::NotShared, ShareResult::Shared}));
}

TEST(ShareResultNames, RoundTrip) {
  for (ShareResult r : {ShareResult::Unknown, ShareResult::Shared, ShareResult::NotShared})
    EXPECT_EQ(ParseShareResult(NameOf(r)), r);
  EXPECT_EQ(NameOf(ShareResult::NotShared), "not_shared");
  // Parsing is case-sensitive: NameOf gives lower-case names, so the enumerator's spelling is
  // refused, as is an empty text.
  EXPECT_FALSE(ParseShareResult("Shared"));
  EXPECT_FALSE(ParseShareResult(""));
}

// ---- the pictures folder ----

struct UserDirsCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // or underscores, as GoogleTest requires.
  const char* name;
  const char* text;
  // Empty when the text has no usable entry, which leaves the choice of folder to the caller.
  std::optional<std::string> expected;
};

class UserDirsTest : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(UserDirsTest, ReadsThePicturesEntry) {
  // The home folder is passed in, so the result does not depend on the account running the tests.
  EXPECT_EQ(ParseUserDirsPictures(GetParam().text, "/home/ana"), GetParam().expected);
}

// The value must be in closed double quotes and start with "/" or with $HOME as a whole word, so
// $HOMEDIR is refused. Leading blanks are allowed, but not blanks around the equals sign.
// Backslash escapes are undone and a closing slash is dropped: "/data/photos/" gives /data/photos.
// "$HOME/" names the home folder itself and gives no result.
INSTANTIATE_TEST_SUITE_P(
    Files, UserDirsTest,
    ::testing::Values(
        UserDirsCase{"HomeRelative",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                     "/home/ana/Bilder"},
        UserDirsCase{"Absolute", "XDG_PICTURES_DIR=\"/data/photos/\"\n", "/data/photos"},
        UserDirsCase{"Escaped", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"",
                     "/home/ana/My \"Pics\""},
        UserDirsCase{"LaterLineWins",
                     "XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n",
                     "/home/ana/New"},
        UserDirsCase{"IndentedAndSpaced", "  XDG_PICTURES_DIR = \"$HOME/P\"", std::nullopt},
        UserDirsCase{"Indented", "\tXDG_PICTURES_DIR=\"$HOME/P\"", "/home/ana/P"},
        UserDirsCase{"Commented", "#XDG_PICTURES_DIR=\"$HOME/P\"\n", std::nullopt},
        UserDirsCase{"Missing", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
        UserDirsCase{"Relative", "XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
        UserDirsCase{"Unquoted", "XDG_PICTURES_DIR=$HOME/Pictures\n", std::nullopt},
        UserDirsCase{"Unterminated", "XDG_PICTURES_DIR=\"$HOME/Pictures\n", std::nullopt},
        UserDirsCase{"OtherVariable", "XDG_PICTURES_DIR=\"$HOMEDIR/P\"\n", std::nullopt},
        UserDirsCase{"DisabledIsHome", "XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},
        UserDirsCase{"LongerKey", "XDG_PICTURES_DIRS=\"$HOME/P\"\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class PicturesDirTest : public DataDirTest {
 protected:
  // PicturesDir reads variables through the function it is given, so env_ replaces the real
  // environment and the tests need no setenv.
  std::string Resolve() {
    return PicturesDir([this](const char* name) -> std::optional<std::string> {
      const auto it = env_.find(name);
      // An unset variable is reported as an empty optional, distinct from one set to an empty
      // string.
      if (it == env_.end()) return std::nullopt;
      return it->second;
    });
  }
  std::map<std::string, std::string> env_;
};

// Sources are added from weakest to strongest and none is taken away, so each step shows the new
// one winning over those before it.
TEST_F(PicturesDirTest, FollowsTheEnvironmentThenUserDirsThenTheDefault) {
  const std::string home = In("home");
  fs::create_directories(home + "/.config");
  env_["HOME"] = home;
  EXPECT_EQ(Resolve(), home + "/Pictures") << "no setting anywhere";

  WriteFile(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(Resolve(), home + "/Bilder");

  fs::create_directories(In("cfg"));
  WriteFile(In("cfg") + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/shots\"\n");
  // Moves the place where user-dirs.dirs is looked for. The file under home/.config still says
  // Bilder, but the one in cfg now decides.
  env_["XDG_CONFIG_HOME"] = In("cfg");
  EXPECT_EQ(Resolve(), "/srv/shots");

  // A relative path is passed over and the search goes on to the next source, so user-dirs.dirs
  // still gives /srv/shots and not the default.
  env_["XDG_PICTURES_DIR"] = "relative/ignored";
  EXPECT_EQ(Resolve(), "/srv/shots");
  env_["XDG_PICTURES_DIR"] = "/mnt/pics";
  EXPECT_EQ(Resolve(), "/mnt/pics");
}

TEST_F(PicturesDirTest, WithoutAHomeFallsBackToTheDataFolder) {
  // env_ is empty, so there is no HOME to build a path from; the result lies in the data folder
  // that SetUp chose.
  EXPECT_EQ(Resolve(), In("Pictures"));
}

}  // namespace
}  // namespace tov::testing
