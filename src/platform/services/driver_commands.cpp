// The driver's "ads", "share" and "events" commands, and the doubles they steer.
#include <string>
#include <vector>

#include "platform/automation/driver.h"
#include "platform/core/main_thread.h"
#include "platform/services/services.h"
#include "platform/services/startup.h"

namespace tov::services {
namespace {

using Json = Driver::Json;

Json Fail(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

// `field` of the request as a boolean: absent keeps `current`; any other type is an error.
bool ReadBool(const Json& request, const char* field, bool current, std::string& error) {
  const auto it = request.find(field);
  if (it == request.end()) return current;
  if (!it->is_boolean()) {
    error = std::string("\"") + field + "\" must be true or false";
    return current;
  }
  return it->get<bool>();
}

Json Ads(const Json& request) {
  // The cast succeeds only when the installed service is the scripted one; with none or another
  // kind installed it gives null, and the command answers with an error.
  auto* ads = dynamic_cast<ScriptedAds*>(Services::InstalledAds());
  if (!ads) return Fail("the ads service is not the driver's double");
  std::string error;
  const bool video = ReadBool(request, "rewarded_video", ads->RewardedVideoSetting(), error);
  const bool interstitial =
      ReadBool(request, "rewarded_interstitial", ads->RewardedInterstitialSetting(), error);
  const bool reward = ReadBool(request, "reward", ads->RewardSetting(), error);
  // All three fields are read before anything is set, so one bad field leaves the double as it
  // was. With several bad ones, the reply names the last.
  if (!error.empty()) return Fail(error);
  ads->Set(video, interstitial, reward);
  return Json{{"ok", true}};
}

Json Share(const Json& request) {
  auto* sheet = dynamic_cast<ScriptedShareSheet*>(Services::InstalledShareSheet());
  if (!sheet) return Fail("the share sheet is not the driver's double");
  std::optional<ShareResult> result;
  if (const auto it = request.find("result"); it != request.end()) {
    if (it->is_string()) result = ParseShareResult(it->get<std::string>());
    // Text that ParseShareResult does not know and a value of another type both leave the result
    // empty, and end here.
    if (!result) return Fail("\"result\" is \"shared\", \"not_shared\" or \"unknown\"");
  }
  // An absent list leaves the installed packages alone, while [] sets an empty list; the optional
  // keeps the two apart.
  std::optional<std::vector<std::string>> installed;
  if (const auto it = request.find("installed"); it != request.end()) {
    if (!it->is_array()) return Fail("\"installed\" must be a list of package names");
    installed.emplace();
    for (const Json& name : *it) {
      if (!name.is_string()) return Fail("\"installed\" must be a list of package names");
      installed->push_back(name.get<std::string>());
    }
  }
  // Both settings are applied only after the whole request has been checked, and the bridge test
  // comes before either one, so a refused request changes neither.
  if (installed) {
    auto* bridge = dynamic_cast<DesktopNativeBridge*>(Services::InstalledNativeBridge());
    if (!bridge) return Fail("the native bridge cannot be set");
    bridge->SetInstalled(std::move(*installed));
  }
  if (result) sheet->SetResult(*result);
  return Json{{"ok", true}};
}

Json Events(const Json& request) {
  std::size_t since = 0;
  if (const auto it = request.find("since"); it != request.end()) {
    if (!it->is_number_integer() || it->get<long long>() < 0)
      return Fail("\"since\" must be a whole number, 0 or more");
    since = static_cast<std::size_t>(it->get<long long>());
  }
  // With five entries logged, since 3 returns the last two and next 5, which the driver can send
  // as its following since.
  std::size_t next = 0;
  Json events = Json::array();
  for (Json& e : Services::Events().Since(since, &next)) events.push_back(std::move(e));
  return Json{{"ok", true}, {"events", std::move(events)}, {"next", next}};
}

}  // namespace

// Installs the doubles with MainThread::Post as their executor. Each command looks its service up
// when it runs, so it steers whichever double is installed then.
ScriptedServices WireDriverCommands() {
  ScriptedServices scripted = InstallScriptedServices(MainThread::Post);
  Driver::RegisterCommand("ads", Ads);
  Driver::RegisterCommand("share", Share);
  Driver::RegisterCommand("events", Events);
  return scripted;
}

}  // namespace tov::services
