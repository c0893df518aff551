/*
 * Owns the live objects, runs the frame, and carries out creation, copying and removal. A new
 * component passes through ComponentAdded, which wakes it at once or queues it for the innermost
 * ConstructionScope; Step later gives it Start before its first Update. Destroy only marks;
 * RemoveMarked does the freeing, at the end of a frame or when a scene is cleared. Systems and
 * hooks are kept by name in one shared Registry, and component hooks run through Guarded.
 * NewObject, Destroy and Step assert that they are on the main thread.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <map>
#include <unordered_set>

#include "platform/core/guard.h"
#include "platform/core/log.h"
#include "platform/core/main_thread.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace tov {

using detail::RoutineScheduler;

namespace {

struct SystemEntry {
  SystemPhase phase;
  int order;
  std::string name;
  std::function<void()> run;
};

struct Registry {
  std::vector<SystemEntry> systems;   // sorted by (phase, order, name)
  std::vector<SystemEntry> arriving;  // added while a phase runs; joins when it ends
  int running = 0;                    // phases running (a system may run a nested step)
  std::map<std::string, std::function<void()>> resetHooks;
  std::map<std::string, std::function<void(GameObject&)>> destroyHooks;
};

Registry& Systems() {
  static Registry r;
  return r;
}

void InsertSystem(Registry& registry, SystemEntry entry) {
  auto& list = registry.systems;
  list.push_back(std::move(entry));
  // The sort is stable, so systems with equal phase and order run in the order they were added.
  // Within one phase, A, B and C added with orders 10, 0 and 10 run as B, A, C.
  std::stable_sort(list.begin(), list.end(), [](const SystemEntry& a, const SystemEntry& b) {
    return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
  });
}

// A component's hook, named with its object in the log.
template <class F>
void Guarded(const char* hook, const Component* c, F&& fn) {
  const auto what = [hook, c] {
    return std::string(hook) + " of '" +
           (c && c->gameObject() ? c->gameObject()->name : std::string()) + "'";
  };
  Guard(what, std::forward<F>(fn));
}

// Lists a parent before its children and siblings in their list order. CloneTree relies on this to
// find a parent's copy ready when it reaches the child.
void PreOrder(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->transform()->children()) PreOrder(c->gameObject(), out);
}

}  // namespace

World& World::Get() {
  static World world;
  return world;
}

void World::AddSystem(const std::string& name, SystemPhase phase, int order,
                      std::function<void()> run) {
  Registry& registry = Systems();
  // The first system under a name wins, so registering it again has no effect. The waiting list is
  // checked too, or a name could enter twice during one phase.
  for (auto& s : registry.systems)
    if (s.name == name) return;
  for (auto& s : registry.arriving)
    if (s.name == name) return;
  // A system can be added by another one while it runs (an audio source played from a
  // trigger); the list must not move under that loop, so the newcomer joins after it.
  if (registry.running > 0) {
    registry.arriving.push_back({phase, order, name, std::move(run)});
    return;
  }
  InsertSystem(registry, {phase, order, name, std::move(run)});
}

void World::AddResetHook(const std::string& name, std::function<void()> hook) {
  // Unlike a system, a hook registered again under the same name replaces the earlier one.
  Systems().resetHooks[name] = std::move(hook);
}

void World::AddDestroyHook(const std::string& name, std::function<void(GameObject&)> hook) {
  Systems().destroyHooks[name] = std::move(hook);
}

void World::RunSystems(SystemPhase phase) {
  Registry& registry = Systems();
  // Counts nesting, so a phase run from inside a system does not let newcomers into the list that
  // the outer loop is still walking.
  ++registry.running;
  for (auto& s : registry.systems)
    if (s.phase == phase) Guard(s.name.c_str(), s.run);
  if (--registry.running == 0)
    while (!registry.arriving.empty()) {
      // Taken from the front, so newcomers of equal rank keep the order in which they arrived.
      SystemEntry entry = std::move(registry.arriving.front());
      registry.arriving.erase(registry.arriving.begin());
      InsertSystem(registry, std::move(entry));
    }
}

std::vector<GameObject*> World::HierarchyOrder() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (Transform* r : roots_) PreOrder(r->gameObject(), out);
  return out;
}

// ---- creation ----

GameObject* World::NewObject(std::string name, Transform* parent) {
  assert(MainThread::IsMainThread() && "objects are made on the main thread (post the call)");
  auto owned = std::make_unique<GameObject>(std::move(name));
  GameObject* go = owned.get();
  go->creationIndex_ = nextCreationIndex_++;
  objects_.push_back(std::move(owned));
  // The link is made directly, without SetParent. No Changed call is needed, because a new
  // transform starts with its world matrix marked stale.
  go->transform_.parent_ = parent;
  if (parent) {
    parent->children_.push_back(&go->transform_);
    go->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
  } else {
    roots_.push_back(&go->transform_);
  }
  return go;
}

GameObject* CreateGameObject(std::string name, Transform* parent) {
  return World::Get().NewObject(std::move(name), parent);
}

void World::ComponentAdded(Component* c) {
  c->creationIndex_ = nextComponentIndex_++;
  components_.push_back(c);
  if (!c->gameObject_->activeInHierarchy_) return;  // wakes when the object becomes active
  // With a scope open, waking waits until it closes, so Awake finds the object as its builder left
  // it and not half assembled.
  if (!constructionQueues_.empty())
    constructionQueues_.back().push_back(c);
  else
    Wake(c);
}

void World::Wake(Component* c) {
  if (c->pendingDestroy_ || !c->gameObject_->activeInHierarchy_) return;
  if (!c->awoken_) {
    // Set before the hook, so that a nested call to Wake or RefreshEnabled from inside Awake does
    // not run Awake again.
    c->awoken_ = true;
    Guarded("Awake", c, [c] { c->Awake(); });
  }
  // Asked after Awake has run, so a change Awake makes to the enabled state counts.
  // enabledNotified_ pairs the hooks: OnEnable runs only while it is false, OnDisable only while
  // it is true.
  if (!c->enabledNotified_ && c->isActiveAndEnabled()) {
    c->enabledNotified_ = true;
    Guarded("OnEnable", c, [c] { c->OnEnable(); });
  }
}

void World::RefreshEnabled(Component* c) {
  if (!c->awoken_) return;  // Wake will decide
  if (c->isActiveAndEnabled()) {
    if (!c->enabledNotified_) {
      c->enabledNotified_ = true;
      Guarded("OnEnable", c, [c] { c->OnEnable(); });
    }
  } else if (c->enabledNotified_) {
    c->enabledNotified_ = false;
    Guarded("OnDisable", c, [c] { c->OnDisable(); });
  }
}

void World::SetHierarchyActive(GameObject* go, bool parentActive) {
  bool now = parentActive && go->activeSelf_;
  // What lies below depends on this flag and each object's own one, so an unchanged flag means
  // nothing below changes either.
  if (now == go->activeInHierarchy_) return;
  std::vector<GameObject*> affected;
  // Flags first, then the hooks, so every hook sees the final state.
  std::function<void(GameObject*, bool)> mark = [&](GameObject* g, bool active) {
    bool a = active && g->activeSelf_;
    // A child that is switched off itself stays inactive when its parent wakes, and its subtree is
    // skipped.
    if (a == g->activeInHierarchy_) return;
    g->activeInHierarchy_ = a;
    affected.push_back(g);
    for (Transform* ch : g->transform_.children()) mark(ch->gameObject(), a);
  };
  mark(go, parentActive);
  for (GameObject* g : affected) {
    // Copy: hooks may add components.
    std::vector<Component*> comps;
    for (auto& c : g->components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (c->pendingDestroy_) continue;
      // One value serves the whole list: an object is listed only if its flag changed, and below
      // an object that turned on or off a change can only go the same way.
      if (now) {
        if (!c->awoken_ && !constructionQueues_.empty())
          constructionQueues_.back().push_back(c);
        else if (!c->awoken_)
          Wake(c);
        else
          RefreshEnabled(c);
      } else {
        RefreshEnabled(c);
        // Routines are stopped for good here; activating the object again does not resume them.
        StopRoutinesOf(c);
      }
    }
  }
}

void World::StopRoutinesOf(const Component* c) { RoutineScheduler::Get().StopAll(c); }

ConstructionScope::ConstructionScope() { World::Get().constructionQueues_.emplace_back(); }

ConstructionScope::~ConstructionScope() {
  World& w = World::Get();
  // World::Reset clears the queues, so a scope that is still open then finds none of its own left.
  if (w.constructionQueues_.empty()) return;
  // The queue is taken off before waking. A component added by one of these Awake calls therefore
  // goes to the enclosing scope or wakes at once, and the vector being walked does not change.
  std::vector<Component*> pending = std::move(w.constructionQueues_.back());
  w.constructionQueues_.pop_back();
  for (Component* c : pending) w.Wake(c);
}

// ---- destruction ----

void World::MarkDestroy(GameObject* go) {
  if (go->pendingDestroy_) return;
  std::vector<GameObject*> tree;
  PreOrder(go, tree);
  // The whole subtree is marked and its routines stop now, but the memory stays until
  // RemoveMarked, so pointers held by the caller remain usable until then.
  for (GameObject* g : tree) {
    g->pendingDestroy_ = true;
    for (auto& c : g->components_) {
      c->pendingDestroy_ = true;
      StopRoutinesOf(c.get());
    }
  }
  anyMarked_ = true;
}

// Unlike MarkDestroy, this walks a tree whose top is already marked, to catch what was attached
// since. It sets no flag for RemoveMarked because FreeObject calls it from within a removal round.
void World::MarkTree(GameObject* go) {
  std::vector<GameObject*> tree;
  PreOrder(go, tree);
  for (GameObject* g : tree) {
    g->pendingDestroy_ = true;
    for (auto& c : g->components_) {
      if (c->pendingDestroy_) continue;
      c->pendingDestroy_ = true;
      StopRoutinesOf(c.get());
    }
  }
}

void World::MarkDestroy(Component* c) {
  if (c->pendingDestroy_) return;
  c->pendingDestroy_ = true;
  StopRoutinesOf(c);
  anyComponentMarked_ = true;
}

// Destroying a Transform destroys its whole object, while destroying a Component leaves the object
// in place. Null is ignored.
void Destroy(Object* object) {
  assert(MainThread::IsMainThread() && "objects are destroyed on the main thread (post the call)");
  if (!object) return;
  World& w = World::Get();
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    w.MarkDestroy(go);
  } else if (auto* t = dynamic_cast<Transform*>(object)) {
    w.MarkDestroy(t->gameObject());
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    w.MarkDestroy(c);
  }
}

void World::FreeObject(GameObject* go) {
  // Hooks may attach children or components to the dying tree: those get their hooks in a
  // further pass and go with the tree, instead of outliving the objects they hang from.
  std::unordered_set<const GameObject*> seenObjects;
  std::unordered_set<const Component*> seenComponents;
  for (int pass = 0; pass < 8; ++pass) {
    MarkTree(go);
    std::vector<GameObject*> tree;
    PreOrder(go, tree);
    std::vector<GameObject*> touched;
    for (GameObject* g : tree) {
      // An object counts as fresh when it is new to these passes or has gained a component. The
      // destroy hooks below run for fresh objects, so a hook can be called more than once for the
      // same object.
      bool fresh = seenObjects.insert(g).second;
      // By index: a hook may add components to this very object.
      for (std::size_t i = 0; i < g->components_.size(); ++i) {
        Component* comp = g->components_[i].get();
        if (!seenComponents.insert(comp).second) continue;
        fresh = true;
        if (comp->enabledNotified_) {
          comp->enabledNotified_ = false;
          Guarded("OnDisable", comp, [comp] { comp->OnDisable(); });
        }
        if (comp->awoken_) Guarded("OnDestroy", comp, [comp] { comp->OnDestroy(); });
        RoutineScheduler::Get().StopAll(comp);
        RoutineScheduler::Get().CancelInvoke(comp, nullptr);
      }
      if (fresh) touched.push_back(g);
    }
    if (touched.empty()) break;
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    for (auto& entry : Systems().destroyHooks)
      for (GameObject* g : touched) Guard(entry.first.c_str(), [&] { entry.second(*g); });
  }
  // Hooks in the last pass may have attached more; marking it here makes it go with the tree.
  MarkTree(go);
  // Unlink the subtree's root; the rest goes with it.
  std::erase(go->transform_.SiblingList(), &go->transform_);
  // Cleared after the erase, because SiblingList uses parent_ to choose between the parent's
  // children and the roots.
  go->transform_.parent_ = nullptr;
}

void World::RemoveMarked() {
  // OnDestroy may destroy more; repeat until nothing is marked.
  for (int round = 0; round < 16 && (anyMarked_ || anyComponentMarked_); ++round) {
    bool objects = anyMarked_;
    anyMarked_ = false;
    anyComponentMarked_ = false;

    // Single components on objects that stay.
    for (std::size_t oi = 0; oi < objects_.size(); ++oi) {
      GameObject* g = objects_[oi].get();
      if (g->pendingDestroy_) continue;
      for (std::size_t ci = 0; ci < g->components_.size(); ++ci) {
        Component* comp = g->components_[ci].get();
        if (!comp->pendingDestroy_ || comp->gameObject_ == nullptr) continue;
        if (comp->enabledNotified_) {
          comp->enabledNotified_ = false;
          Guarded("OnDisable", comp, [comp] { comp->OnDisable(); });
        }
        if (comp->awoken_) Guarded("OnDestroy", comp, [comp] { comp->OnDestroy(); });
        RoutineScheduler::Get().CancelInvoke(comp, nullptr);
      }
    }

    if (objects) {
      std::vector<GameObject*> tops;
      for (GameObject* g : HierarchyOrder()) {
        Transform* p = g->transform_.parent();
        // Only the top of each marked subtree is collected, since FreeObject handles everything
        // below it. If A is marked with its child B, only A is listed.
        if (g->pendingDestroy_ && (!p || !p->gameObject()->pendingDestroy_)) tops.push_back(g);
      }
      for (GameObject* g : tops) FreeObject(g);
    }

    // components_ holds plain pointers, and the test reads through them, so they must leave this
    // list before their owners free them below.
    std::erase_if(components_, [](Component* c) { return c->pendingDestroy_; });
    for (auto& owned : objects_)
      if (!owned->pendingDestroy_)
        std::erase_if(owned->components_,
                      [](const std::unique_ptr<Component>& c) { return c->pendingDestroy_; });
    // Children die before parents so no object outlives what it refers to upward.
    std::vector<std::unique_ptr<GameObject>> dying;
    // The doomed objects are moved out first, so objects_ is already complete and free of empty
    // slots when their destructors run.
    for (auto& owned : objects_)
      if (owned->pendingDestroy_) dying.push_back(std::move(owned));
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& g) { return !g; });
    for (auto it = dying.rbegin(); it != dying.rend(); ++it) {
      (*it)->components_.clear();
      it->reset();
    }
  }
}

void World::DestroySceneObjects(bool includeSurvivors) {
  std::vector<Transform*> rootsCopy = roots_;
  for (Transform* r : rootsCopy)
    if (includeSurvivors || !r->gameObject()->dontDestroyOnLoad_) MarkDestroy(r->gameObject());
  RemoveMarked();
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  GameObject* root = object->transform()->root()->gameObject();
  if (root != object) Debug::Log("DontDestroyOnLoad only works for root GameObjects");
  // A child is not refused: after the log line its root is marked, which keeps the whole tree.
  World::MarkSurvivor(root);
}

// ---- instantiate ----

GameObject* Instantiate(GameObject* original, Transform* parent) {
  if (!original) {
    Debug::Log("Instantiate: the object to copy is null");
    return nullptr;
  }
  return World::Get().CloneTree(original, parent);
}

GameObject* World::CloneTree(GameObject* original, Transform* parent) {
  World& w = *this;
  ConstructionScope scope;
  std::vector<GameObject*> tree;
  // Listed before any copy exists, so copying an object into its own subtree does not copy the
  // copy.
  PreOrder(original, tree);

  CloneRemapScope::Map remap;
  std::map<const GameObject*, GameObject*> copies;
  for (GameObject* src : tree) {
    Transform* copyParent =
        src == original ? parent : copies[src->transform()->parent()->gameObject()]->transform();
    GameObject* dst = w.NewObject(src == original ? src->name + "(Clone)" : src->name, copyParent);
    copies[src] = dst;
    dst->tag = src->tag;
    dst->layer = src->layer;
    dst->transform_.localPosition_ = src->transform_.localPosition_;
    dst->transform_.localRotation_ = src->transform_.localRotation_;
    dst->transform_.localScale_ = src->transform_.localScale_;
    // The local values were written straight to the fields, so the notification that the setters
    // would send is made here.
    dst->transform_.Changed();
    remap[src->Handle().get()] = dst->Handle();
    remap[src->transform()->Handle().get()] = dst->transform()->Handle();
    // Each component gets its new handle before any component is copied, so the map already has an
    // entry for those whose turn comes later.
    for (auto& c : src->components_)
      if (!c->pendingDestroy_) remap[c->Handle().get()] = std::make_shared<ObjectHandle>();
  }
  // Done before components are attached, so the copies of inactive objects are already inactive
  // when their components arrive and ComponentAdded does not wake them.
  for (GameObject* src : tree)
    if (!src->activeSelf_) copies[src]->SetActive(false);
  {
    CloneRemapScope remapScope(remap);
    for (GameObject* src : tree) {
      GameObject* dst = copies[src];
      for (auto& c : src->components_) {
        if (c->pendingDestroy_) continue;
        if (!c->cloner_) {
          Debug::Log("Instantiate: a component of '" + src->name + "' cannot be copied");
          continue;
        }
        std::unique_ptr<Component> copy;
        const auto what = [&] { return "Instantiate, copying a component of '" + src->name + "'"; };
        // A component whose copying fails is left out, and the rest of the tree is still copied.
        if (!Guard(what, [&] { copy.reset(c->cloner_(*c)); })) continue;
        // Passed on so that the copy can itself be copied later.
        copy->cloner_ = c->cloner_;
        dst->Attach(std::move(copy));
      }
    }
  }
  return copies[original];
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
  if (!prefab) {
    Debug::Log("Instantiate: the template '" + prefab.name + "' has no builder");
    return nullptr;
  }
  // Holds back Awake for the components the builder adds until prefab.build has returned.
  ConstructionScope scope;
  GameObject* root = World::Get().NewObject(prefab.name + "(Clone)", parent);
  Guard("prefab builder", [&] { prefab.build(*root); });
  // The root is returned even if the builder failed partway, with whatever it had made by then.
  return root;
}

GameObject* Instantiate(GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
  ConstructionScope scope;
  GameObject* go = Instantiate(original, parent);
  if (go) {
    go->transform()->position(position);
    go->transform()->rotation(rotation);
  }
  return go;
}

GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
  ConstructionScope scope;
  GameObject* go = Instantiate(prefab, parent);
  if (go) {
    go->transform()->position(position);
    go->transform()->rotation(rotation);
  }
  return go;
}

// ---- finds ----

GameObject* FindAnyObject(std::string_view name) {
  // Searches depth first from the roots and includes inactive objects. Each call lists the whole
  // hierarchy, so its cost grows with the number of objects.
  for (GameObject* go : World::Get().HierarchyOrder())
    if (go->name == name && !go->isBeingDestroyed()) return go;
  return nullptr;
}

GameObject* FindByPath(std::string_view path) {
  std::size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (Transform* r : World::Get().roots()) {
    if (r->gameObject()->name != first) continue;
    if (slash == std::string_view::npos) return r->gameObject();
    // If the rest of the path is not found here, the search goes on to the next root of the same
    // name.
    if (Transform* t = r->Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}

std::string PathOf(const GameObject* go) {
  std::string path = go->name;
  for (const Transform* p = go->transform()->parent(); p; p = p->parent())
    path = p->gameObject()->name + "/" + path;
  return path;
}

// ---- the frame ----

void World::Step(double realSeconds) {
  assert(MainThread::IsMainThread() && "the frame runs on the main thread");
  assert(!inFrame_ && "a frame was started from inside a frame");
  inFrame_ = true;
  // 1. time, input, posted calls
  auto unscaled = static_cast<float>(std::clamp(realSeconds, 0.0, double(Time::maximumDeltaTime)));
  Time::unscaledDeltaTime = unscaled;
  // A stall of 0.5 real seconds is cut to 0.1; with timeScale 0.5 the frame then has 0.05 game
  // seconds. A negative timeScale counts as 0, so game time never runs backwards.
  Time::deltaTime = unscaled * std::max(0.0f, Time::timeScale);
  Time::time += Time::deltaTime;
  Time::unscaledTime += unscaled;
  Time::realtimeSinceStartup = Time::unscaledTime;
  ++Time::frameCount;
  // Input systems run before the posted calls, so those calls already see this frame's input and
  // time.
  RunSystems(SystemPhase::Input);
  MainThread::Drain();

  // 2. background scene load
  SceneManager::ActivateFinishedLoads();

  // 3. physics
  fixedAccumulator_ += Time::deltaTime;
  // The small tolerance counts a step as due when rounding leaves the sum just short. From an
  // empty accumulator, 0.05 game seconds run two steps of 0.02 and carry 0.01 into the next frame.
  const auto due = [this] { return fixedAccumulator_ >= Time::fixedDeltaTime - 1e-6; };
  for (int steps = 0; due() && steps < Time::maximumFixedSteps; ++steps) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    RunSystems(SystemPhase::FixedStep);
  }
  // With timeScale 2 a capped frame brings 0.2 game seconds, or ten steps; eight run and the
  // remaining 0.04 is dropped.
  if (due()) fixedAccumulator_ = 0;  // never spiral after a stall

  // 4. Start, then Update, for what existed when the frame began
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (!c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      Guarded("Start", c, [c] { c->Start(); });
    }
  }
  // A separate loop, so every Start of this frame has run before the first Update.
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c->wantsUpdate_ && c->started_ && c->isActiveAndEnabled())
      Guarded("Update", c, [c] { c->Update(); });
  }

  // 5. routines and delayed calls
  RoutineScheduler::Get().ResumeFrameWaits();

  // 6. tweens, animators, agents
  RunSystems(SystemPhase::Animate);

  // 7. LateUpdate
  const std::size_t lateCount = std::min(count, components_.size());
  for (std::size_t i = 0; i < lateCount; ++i) {
    Component* c = components_[i];
    if (c->wantsLateUpdate_ && c->started_ && c->isActiveAndEnabled())
      Guarded("LateUpdate", c, [c] { c->LateUpdate(); });
  }

  // 8. rendering
  RunSystems(SystemPhase::Render);

  // 9. end of frame
  RoutineScheduler::Get().ResumeEndOfFrame();

  // 10. removal, scene switch
  RemoveMarked();
  // Runs after the component loops, so components built here get their Start in the next frame.
  SceneManager::RunRequestedLoad();
  inFrame_ = false;
}

void World::Reset() {
  World& w = World::Get();
  // Comes first because it joins the loading threads, so no background load is still running while
  // the world is taken down.
  SceneManager::Reset();
  // The queues hold plain pointers to components that the next line frees.
  w.constructionQueues_.clear();
  w.DestroySceneObjects(true);
  RoutineScheduler::Get().Clear();
  Time::time = 0;
  Time::deltaTime = 0;
  Time::unscaledDeltaTime = 0;
  Time::unscaledTime = 0;
  Time::realtimeSinceStartup = 0;
  Time::timeScale = 1;
  Time::frameCount = 0;
  w.fixedAccumulator_ = 0;
  // Hooks run last, in name order, and find an emptied world with its clock back at zero.
  for (auto& [name, hook] : Systems().resetHooks) Guard(name.c_str(), hook);
}

}  // namespace tov
