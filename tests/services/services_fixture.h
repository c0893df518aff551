#pragma once
// A headless world with the driver's scripted services, a preferences store and the log
// kept from the fixture's start, for the game's service components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/scripted_ads.h"
#include "platform/services/service_sets.h"
#include "platform/services/services.h"
#include "platform/services/share_sheet.h"
#include "support/test_world.h"

namespace tov::test {

struct ServicesFixture : ::testing::Test {
  TestWorld world;
  ScriptedServices services;
  std::size_t logStart = 0;

  void SetUp() override {
    Prefs::Open(world.dataDir() + "/prefs.db");
    Services::Reset();
    services = InstallScriptedServices(MainThread::Post);
    logStart = Debug::LineCount();
  }
  void TearDown() override {
    World::Reset();
    Services::Reset();
    Prefs::Close();
  }
  // Log lines written since the fixture started that equal `line`.
  int LogCount(const std::string& line) const {
    int count = 0;
    for (const std::string& l : Debug::Lines(logStart)) count += l == line ? 1 : 0;
    return count;
  }
  std::vector<nlohmann::json> Events(const std::string& kind, const std::string& type = "") {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& e : Services::Events().OfKind(kind))
      if (type.empty() || e.value("type", "") == type) out.push_back(e);
    return out;
  }
};

}  // namespace tov::test
