/*
 * Ties each Object to a handle that is cleared when the object dies, which is how a Ref notices.
 * While a CloneRemapScope is active on a thread, copied objects adopt the handles reserved in its
 * map and copied Refs are redirected to them.
 */
#include "platform/core/ref.h"

namespace tov {
namespace {
thread_local const CloneRemapScope::Map* g_remap = nullptr;
std::uint64_t g_nextId = 1;
}  // namespace

Object::Object() : handle_(std::make_shared<ObjectHandle>()), id_(g_nextId++) {
  handle_->ptr = this;
}

Object::Object(const Object& other) : id_(g_nextId++) {
  if (g_remap) {
    auto it = g_remap->find(other.handle_.get());
    if (it != g_remap->end()) handle_ = it->second;
  }
  if (!handle_) handle_ = std::make_shared<ObjectHandle>();
  handle_->ptr = this;
}

Object::~Object() { handle_->ptr = nullptr; }

CloneRemapScope::CloneRemapScope(const Map& map) : previous_(g_remap) { g_remap = &map; }
// Putting back the previous map lets scopes nest, as long as the inner one ends first.
CloneRemapScope::~CloneRemapScope() { g_remap = previous_; }

std::shared_ptr<ObjectHandle> CloneRemapScope::Remap(const std::shared_ptr<ObjectHandle>& handle) {
  if (g_remap && handle) {
    auto it = g_remap->find(handle.get());
    if (it != g_remap->end()) return it->second;
  }
  return handle;
}

}  // namespace tov
