/*
 * Registers the inspectors, the mover and the JSON commands through which the driver reaches the
 * game. Each handler checks its request first, then acts, and answers with "ok" true or with "ok"
 * false and an "error" text. WireDriver runs the registrations and installs the scripted services
 * last. The handlers look up the wallet and the services anew on each call, so they follow a scene
 * change or a swap of services.
 */
#include "driver_wiring.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "economy/currency_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/core/main_thread.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/prefs/prefs.h"
#include "platform/render/components.h"
#include "platform/services/overlays.h"
#include "platform/services/service_sets.h"
#include "platform/services/services.h"
#include "platform/services/startup.h"
#include "platform/ui/driver_hooks.h"
#include "platform/ui/input.h"

namespace tov::app {

using Json = Driver::Json;

namespace {

Json Fail(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

// On null the ready-made error reply is in `failure`, which the caller must return at once without
// touching the object.
GameObject* Target(const Json& request, Json* failure) {
  std::string error;
  GameObject* go = Driver::Resolve(request, &error);
  if (!go) *failure = Fail(error);
  return go;
}

void WireInterface() {
  Driver::AddInspector("ui", [](GameObject& go, Json& reply) { ui::Inspect(go, reply); });
  Driver::AddInspector("render", [](GameObject& go, Json& reply) {
    const Camera* camera = Camera::main();
    // Without a main camera, or when the object has no drawn rectangle, the reply simply lacks
    // "screenBounds"; neither case is an error.
    if (!camera) return;
    const glm::ivec2 size = Graphics::ScreenSize();
    if (const auto r = DrawnScreenRect(go, camera->Data(size), size))
      reply["screenBounds"] = {r->x, r->y, r->z, r->w};
  });
  Driver::RegisterCommand("click", [](const Json& req) {
    Json failure;
    GameObject* go = Target(req, &failure);
    if (!go) return failure;
    // "ok" says only that the object was found; whether the click took effect is in "clicked".
    return Json{{"ok", true}, {"clicked", ui::Click(*go)}};
  });
  Driver::RegisterCommand("type", [](const Json& req) {
    Json failure;
    GameObject* go = Target(req, &failure);
    if (!go) return failure;
    if (!req.contains("text") || !req["text"].is_string()) return Fail("\"text\" must be a string");
    if (!ui::Type(*go, req["text"].get<std::string>()))
      return Fail("'" + go->name + "' is not an editable input field");
    return Json{{"ok", true}};
  });
  Driver::RegisterCommand("dropdown", [](const Json& req) {
    Json failure;
    GameObject* go = Target(req, &failure);
    if (!go) return failure;
    // Only integers pass: 2 is taken, while 2.0 and "2" are refused before the UI is touched.
    if (!req.contains("value") || !req["value"].is_number_integer())
      return Fail("\"value\" must be an integer");
    if (!ui::SelectDropdown(*go, req["value"].get<int>()))
      return Fail("'" + go->name + "' has no usable drop-down entry " +
                  std::to_string(req["value"].get<int>()));
    return Json{{"ok", true}};
  });
  Driver::RegisterCommand("joystick", [](const Json& req) {
    std::string name = req.value("name", std::string("PrimaryJoyStick"));
    float x = req.value("x", 0.0f), y = req.value("y", 0.0f);
    // A number such as 1e300 is valid JSON but does not fit a float, so infinity is stopped here.
    if (!std::isfinite(x) || !std::isfinite(y)) return Fail("\"x\" and \"y\" must be numbers");
    // Without "held" the position decides: x 0.5 counts as held, and a request with neither axis
    // lets the stick go. An explicit "held" true keeps a centred stick held.
    if (!ui::SetJoystick(name, x, y, req.value("held", x != 0 || y != 0)))
      return Fail("no enabled joystick named '" + name + "'");
    return Json{{"ok", true}};
  });
  Driver::RegisterCommand("key", [](const Json& req) {
    if (!req.contains("key") || !req["key"].is_string()) return Fail("\"key\" must be a string");
    std::string key = req["key"].get<std::string>();
    std::string state = req.value("state", std::string("tap"));
    // A tap matches both lines, so the key goes down and up within one command. An unknown state
    // matches neither, so the error below leaves the key untouched.
    if (state == "down" || state == "tap") ui::Input::KeyDown(key);
    if (state == "up" || state == "tap") ui::Input::KeyUp(key);
    if (state != "down" && state != "up" && state != "tap")
      return Fail("\"state\" is down, up or tap");
    return Json{{"ok", true}};
  });
}

// The wallet as a tester pays and charges it: {"cmd":"wallet","add_coins":N,
// "add_diamonds":N,"deduct_coins":N}, any of the three, each an integer.
void WireWallet() {
  Driver::RegisterCommand("wallet", [](const Json& req) {
    CurrencyManager* wallet = CurrencyManager::Registered();
    if (!wallet) return Fail("no wallet in the loaded scenes");
    const char* fields[] = {"add_coins", "add_diamonds", "deduct_coins"};
    int amounts[3] = {0, 0, 0};
    // All three amounts are checked before the wallet changes, so a bad "deduct_coins" cannot
    // leave "add_coins" already paid in.
    for (int i = 0; i < 3; ++i) {
      if (!req.contains(fields[i])) continue;
      const Json& value = req[fields[i]];
      // The range is tested in 64 bits because get<int>() narrows silently: 3000000000 is refused
      // here instead of turning into another amount.
      if (!value.is_number_integer() ||
          value.get<std::int64_t>() < std::numeric_limits<int>::min() ||
          value.get<std::int64_t>() > std::numeric_limits<int>::max())
        return Fail(std::string("\"") + fields[i] + "\" must be a whole number");
      amounts[i] = value.get<int>();
    }
    // Only fields that are present lead to a call. Coins go in before the deduction is made, so
    // one request can pay in what it then charges.
    if (req.contains(fields[0])) wallet->AddCoins(amounts[0]);
    if (req.contains(fields[1])) wallet->AddDiamonds(amounts[1]);
    if (req.contains(fields[2])) wallet->DeductCoins(amounts[2], CurrencyType::Coin);
    // The balances are read back from the stored preferences after the calls; a key that was never
    // written reports 200 coins or 20 diamonds.
    return Json{{"ok", true},
                {"Coins", Prefs::GetInt(wallet->coinsKey, 200)},
                {"Diamonds", Prefs::GetInt(wallet->diamondsKey, 20)}};
  });
}

// Goes up when a capture is requested and down in its callback. It is a plain int, so both must
// happen on the same thread.
int pendingScreenshots = 0;  // asked for, not yet written

void WireScreenshot(bool windowed) {
  Driver::RegisterCommand("screenshot", [windowed](const Json& req) {
    // Refused before the count goes up: a request that no frame ever answers would keep
    // ScreenshotPending() true.
    if (!windowed || !Graphics::HasWindow())
      return Fail("\"screenshot\" needs a window (run without --headless)");
    if (!req.contains("file") || !req["file"].is_string()) return Fail("\"file\" must be a path");
    // The tester names the file; a relative name lands in the data folder.
    std::filesystem::path path = req["file"].get<std::string>();
    if (path.is_relative()) path = std::filesystem::path(Paths::DataDir()) / path;
    std::string target = path.string();
    ++pendingScreenshots;
    // The callback runs after this handler has returned, so it holds its own copy of the path and
    // not a reference to the request.
    Graphics::RequestCapture([target](const Image& frame) {
      // Counted down before the write, so a file that cannot be written does not leave the
      // screenshot pending.
      --pendingScreenshots;
      if (!WritePng(target, frame)) Debug::Log("Could not write the screenshot " + target);
    });
    return Json{{"ok", true}, {"file", target}, {"note", "written at the end of the next frame"}};
  });
}

// `field` of the request as a boolean: absent keeps `current`; any other type is an error.
bool ReadBool(const Json& request, const char* field, bool current, std::string& error) {
  // `error` is set but never cleared, so a caller can read several fields into the same string and
  // test it once; with two bad fields the later one is reported.
  const auto it = request.find(field);
  if (it == request.end()) return current;
  if (!it->is_boolean()) {
    error = std::string("\"") + field + "\" must be true or false";
    return current;
  }
  return it->get<bool>();
}

Json AdsCommand(const Json& request) {
  // The cast gives null both when no ads service is installed and when it is another kind, as
  // after "services" with "normal".
  auto* ads = dynamic_cast<ScriptedAds*>(Services::InstalledAds());
  if (!ads) return Fail("the ads service is not the driver's double");
  std::string error;
  const bool video = ReadBool(request, "rewarded_video", ads->RewardedVideoSetting(), error);
  const bool interstitial =
      ReadBool(request, "rewarded_interstitial", ads->RewardedInterstitialSetting(), error);
  const bool reward = ReadBool(request, "reward", ads->RewardSetting(), error);
  if (!error.empty()) return Fail(error);
  // Reached only when all three fields were acceptable, so a bad one changes no setting.
  // {"reward":false} alone passes the two other settings back as they were.
  ads->Set(video, interstitial, reward);
  return Json{{"ok", true}};
}

Json ShareCommand(const Json& request) {
  auto* sheet = dynamic_cast<ScriptedShareSheet*>(Services::InstalledShareSheet());
  if (!sheet) return Fail("the share sheet is not the driver's double");
  std::optional<ShareResult> result;
  bool ask = false;
  if (const auto it = request.find("result"); it != request.end()) {
    if (it->is_string()) {
      // "ask" has a flag of its own because it makes the sheet ask the player instead of giving a
      // fixed result. A value that is not a string sets neither and ends in the error below.
      ask = it->get<std::string>() == "ask";
      result = ParseShareResult(it->get<std::string>());
    }
    if (!result && !ask)
      return Fail("\"result\" is \"shared\", \"not_shared\", \"unknown\" or \"ask\"");
  }
  // The optional tells an absent list from an empty one: without "installed" the bridge is left
  // alone, while [] sets a list with no packages.
  std::optional<std::vector<std::string>> installed;
  if (const auto it = request.find("installed"); it != request.end()) {
    if (!it->is_array()) return Fail("\"installed\" must be a list of package names");
    installed.emplace();
    for (const Json& name : *it) {
      if (!name.is_string()) return Fail("\"installed\" must be a list of package names");
      installed->push_back(name.get<std::string>());
    }
  }
  // The bridge comes before the sheet, so when it cannot be set the sheet's result is still
  // unchanged.
  if (installed) {
    auto* bridge = dynamic_cast<DesktopNativeBridge*>(Services::InstalledNativeBridge());
    if (!bridge) return Fail("the native bridge cannot be set");
    bridge->SetInstalled(std::move(*installed));
  }
  if (result) sheet->SetResult(*result);
  if (ask) sheet->AskThePlayer();
  return Json{{"ok", true}};
}

Json EventsCommand(const Json& request) {
  std::size_t since = 0;
  if (const auto it = request.find("since"); it != request.end()) {
    // The sign is checked before the cast to size_t, where -1 would become a huge position.
    if (!it->is_number_integer() || it->get<long long>() < 0)
      return Fail("\"since\" must be a whole number, 0 or more");
    since = static_cast<std::size_t>(it->get<long long>());
  }
  std::size_t next = 0;
  Json events = Json::array();
  // Since also fills `next`, which the reply hands back so that a polling tester can send it as
  // the following "since".
  for (Json& e : Services::Events().Since(since, &next)) events.push_back(std::move(e));
  return Json{{"ok", true}, {"events", std::move(events)}, {"next", next}};
}

// "normal" puts in the services a normal run of this build has (the desktop's, or the
// browser's in a page), so a driven run can try the real ones; "scripted" the doubles again.
Json ServicesCommand(const Json& request) {
  // A missing or non-string "set" becomes text that matches neither name, so it gets the same
  // error as an unknown one.
  const auto it = request.find("set");
  const std::string set = it != request.end() && it->is_string() ? it->get<std::string>() : "";
  if (set == "normal") {
    services::Start();
  } else if (set == "scripted") {
    InstallScriptedServices(MainThread::Post);
  } else {
    return Fail("\"set\" is \"normal\" or \"scripted\"");
  }
  return Json{{"ok", true}};
}

// The driver's doubles for ads and the share sheet, drawn over the game as a player sees
// them, and the commands that steer them and read the event log. Fields left out of "ads"
// and "share" keep their last value.
ScriptedServices WireServices() {
  ScriptedServices scripted = InstallScriptedServices(MainThread::Post);
  services::InstallOverlays();
  Driver::RegisterCommand("ads", AdsCommand);
  Driver::RegisterCommand("share", ShareCommand);
  Driver::RegisterCommand("events", EventsCommand);
  Driver::RegisterCommand("services", ServicesCommand);
  return scripted;
}

}  // namespace

// `windowed` matters only to "screenshot"; the other commands are registered alike in both kinds
// of run. Call this before the driver handles its first line, since the commands do not exist
// until then.
ScriptedServices WireDriver(bool windowed) {
  // "move" warps agents onto the navmesh instead of leaving them off it for a frame.
  Driver::AddMover("navigation",
                   [](GameObject& go, const glm::vec3& p) { return WarpAgentObject(go, p); });
  WireInterface();
  WireScreenshot(windowed);
  WireWallet();
  return WireServices();
}

bool ScreenshotPending() { return pendingScreenshots > 0; }

void NotifyAppState(bool foreground) { services::NotifyAppState(foreground); }

}  // namespace tov::app
