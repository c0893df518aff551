// Fuzz target for the preferences file: each input is written as the store file, opened, every
// key read, a change saved and the store reopened. A damaged file must be set aside with its
// bytes as they were; a file taken as healthy must save and read back what was saved. The
// seeds are real store files made by the store itself at start, plus any files given.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include "fuzz_harness.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;
using tov::Prefs;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Check(bool holds, const std::string& what) {
  if (!holds) throw std::runtime_error(what);
}

// Every key with its kind and value as the store gives them back.
std::map<std::string, std::string> Contents() {
  std::map<std::string, std::string> all;
  for (const std::string& key : Prefs::Keys()) {
    Check(Prefs::HasKey(key), "a listed key is absent: " + key);
    const int a = Prefs::GetInt(key, 1), b = Prefs::GetInt(key, 2);
    all[key] = a == b ? "i:" + std::to_string(a) : "s:" + Prefs::GetString(key, "");
  }
  return all;
}

class Scratch {
 public:
  // In memory where the machine has it: every input ends in two checkpoints, and their
  // syncs would otherwise take most of the run.
  Scratch() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path();
    std::string pattern = (base / "tov-fuzz-prefs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // An empty folder for the next input.
  const std::string& Clear() const {
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::error_code ec;
      fs::remove_all(e.path(), ec);
    }
    return dir_;
  }

 private:
  std::string dir_;
};

void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot write a seed");
  }
  sqlite3_close(db);
}

// Real store files: what the game writes at first run, after long play, with a long value,
// and one from before rows had checksums.
std::vector<std::string> MakeSeeds(const Scratch& scratch) {
  std::vector<std::string> seeds;
  const auto store = [&](const std::function<void()>& fill) {
    const std::string path = scratch.Clear() + "/prefs.db";
    if (!Prefs::Open(path)) throw std::runtime_error("cannot make a seed");
    fill();
    Prefs::Close();
    seeds.push_back(ReadBytes(path));
  };
  store([] {});
  store([] {
    Prefs::SetInt("Tovrane_Coins", 214);
    Prefs::SetInt("Tovrane_Diamonds", 20);
    Prefs::SetString("PlayerName", "Player Name");
    Prefs::SetInt("isMusicOn", 1);
    Prefs::SetInt("SelectedSkin", 2);
    Prefs::SetInt("Outfit_IsLocked_2", 0);
    Prefs::SetString("LastSpined", "12/24/2026 10:00:00 PM");
    Prefs::SetInt("IsFirstSpin", 0);
    Prefs::SetString("LastChestOpen", "639027144000000000");
    Prefs::SetInt("MY_REWARD_KEY", 130);
  });
  store([] {
    for (int i = 0; i < 200; ++i) {
      Prefs::SetInt("Outfit_IsLocked_" + std::to_string(i), i % 2);
      Prefs::SetString("note_" + std::to_string(i),
                       std::string(40, static_cast<char>('a' + i % 26)));
    }
  });
  store([] { Prefs::SetString("PlayerName", std::string(6000, 'N')); });
  const std::string old = scratch.Clear() + "/prefs.db";
  RunSql(old,
         "PRAGMA application_id=1416590928; PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT "
         "PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES"
         "('Tovrane_Coins', 555), ('PlayerName', 'Bo'), ('isMusicOn', 0)");
  seeds.push_back(ReadBytes(old));
  return seeds;
}

// SQLite's own verdict on a copy of the input, read without a journal.
bool PassesQuickCheck(const std::string& path) {
  sqlite3* db = nullptr;
  const std::string uri = "file:" + path + "?immutable=1";
  bool ok = false;
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr) == SQLITE_OK &&
         sqlite3_step(s) == SQLITE_ROW &&
         std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return ok;
}

struct Outcomes {
  long setAside = 0, taken = 0;
};

void OneInput(const Scratch& scratch, const std::string& input, Outcomes& outcomes) {
  const std::string dir = scratch.Clear();
  const std::string path = dir + "/prefs.db";
  WriteBytes(path, input);
  WriteBytes(dir + "/copy.db", input);

  Prefs::Open(path);
  const std::string aside = Prefs::SetAsidePath();
  ++(aside.empty() ? outcomes.taken : outcomes.setAside);
  if (!aside.empty())
    Check(ReadBytes(aside) == input, "a damaged file was changed before it was set aside");
  else
    Check(PassesQuickCheck(dir + "/copy.db"), "a damaged file was taken as healthy");
  std::map<std::string, std::string> expected = Contents();

  Prefs::SetInt("Tovrane_Coins", 321);
  Prefs::SetString("PlayerName", "Fuzz");
  expected["Tovrane_Coins"] = "i:321";
  expected["PlayerName"] = "s:Fuzz";
  Check(Prefs::Save(), "a save into a writable folder failed");
  Prefs::Close();
  if (!aside.empty())
    Check(ReadBytes(aside) == input, "a set-aside file was written after it was moved");

  Prefs::Open(path);
  Check(Prefs::SetAsidePath().empty(), "the store's own file was set aside on reopening");
  Check(Contents() == expected, "what was saved did not read back");
  Prefs::Close();
}

}  // namespace

int main(int argc, char** argv) {
  tov::fuzz::Options options;
  if (!tov::fuzz::ParseArgs(argc, argv, &options)) return 2;
  // The store's log lines explain a replayed finding; in a long run they are noise.
  tov::Debug::SetEcho(!options.replay.empty());
  const Scratch scratch;
  for (std::string& seed : MakeSeeds(scratch)) options.corpus.push_back(std::move(seed));
  Outcomes outcomes;
  const int status = tov::fuzz::Run(
      options, [&](const std::string& input) { OneInput(scratch, input, outcomes); });
  std::cout << "fuzz_prefs: " << outcomes.setAside << " files set aside as damaged, "
            << outcomes.taken << " taken as healthy\n";
  return status;
}
