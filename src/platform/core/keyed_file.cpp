/*
 * Keeps a block of bytes on disk under a 64-bit key, behind a fixed header that lets a reader tell
 * a whole file from a broken or outdated one. WriteKeyedFile builds the file under a temporary
 * name and renames it into place, then reports the change to DataSync. ReadKeyedFile checks size,
 * magic, format, length and hash before it compares the key, and hands out bytes only when all of
 * them agree.
 */
#include "platform/core/keyed_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/data_sync.h"
#include "platform/core/log.h"

namespace tov {

namespace {

// File: magic, format, key, length and hash of the bytes, the bytes.
constexpr char kMagic[8] = {'T', 'O', 'V', 'K', 'E', 'P', 'T', '1'};
constexpr std::uint32_t kFormat = 1;

// Written and read as raw memory, so field order and sizes are the file format. `unused` fills the
// four bytes before `key`, which puts it at offset 16 and makes the header 40 bytes.
struct Header {
  char magic[8];
  std::uint32_t format;
  std::uint32_t unused;
  std::uint64_t key;
  std::uint64_t length;
  std::uint64_t hash;
};

std::uint64_t HashOf(std::span<const std::uint8_t> bytes) {
  Fnv64 h;
  h.Bytes(bytes.data(), bytes.size());
  return h.value();
}

}  // namespace

void Fnv64::Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
}

KeyedFileRead ReadKeyedFile(const std::string& path, std::uint64_t key) {
  KeyedFileRead result;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return result;
  const std::streamoff fileSize = in.tellg();
  in.seekg(0);
  // The file could be opened, so each early return from here says Damaged until a later check
  // changes it.
  result.status = KeyedFileStatus::Damaged;
  Header header;
  if (fileSize < static_cast<std::streamoff>(sizeof header) ||
      !in.read(reinterpret_cast<char*>(&header), sizeof header))
    return result;
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.format != kFormat)
    return result;
  // The payload goes straight into its own buffer: a kept music file is megabytes, and a
  // copy of the whole file beside it would double the memory a launch needs.
  const auto length = static_cast<std::uint64_t>(fileSize) - sizeof header;
  // A 100-byte file must name a length of 60; a cut or extended file fails here, before its buffer
  // is allocated.
  if (header.length != length) return result;
  std::vector<std::uint8_t> bytes(length);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length)) ||
      header.hash != HashOf(bytes))
    return result;
  if (header.key != key) {
    result.status = KeyedFileStatus::Stale;
    return result;
  }
  result.status = KeyedFileStatus::Read;
  result.bytes = std::move(bytes);
  return result;
}

bool WriteKeyedFile(const std::string& path, std::uint64_t key,
                    std::span<const std::uint8_t> bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const std::string temp =
      path + ".part" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.format = kFormat;
  header.key = key;
  header.length = bytes.size();
  header.hash = HashOf(bytes);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the test below and not after the rename.
    out.close();
    if (!out) {
      Debug::Log("Could not write the file " + path);
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    Debug::Log("Could not write the file " + path + ": " + ec.message());
    fs::remove(temp, ec);
    return false;
  }
  DataSync::Changed();
  return true;
}

}  // namespace tov
