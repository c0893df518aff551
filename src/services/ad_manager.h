#pragma once
// Starts the ads service with a bottom banner, and asks for an app-open ad each time the
// app comes back to the foreground. Lives in the scene the app starts in.
#include "platform/core/engine.h"
#include "platform/services/ads.h"

namespace tov {

class AdManager : public Behaviour {
 public:
  // What the app-state listener hands to the main thread: the state it was told.
  struct AppStateAction {
    AppState state;
    void operator()() const;  // foreground: an app-open ad; background: nothing
  };

  // Runs at creation: initialises the ads service, then subscribes to its app states. The
  // subscription outlives this component (nothing removes it), so the listener holds only
  // the service it subscribed to.
  void Awake() override;
  void Start() override {}

  static void OnInitialized();
  // Called on the delivering thread: logs there, shows nothing there.
  static void OnAppStateChanged(Ads& ads, AppState state);

  const char* ReportName() const override { return "AdManager"; }
};

}  // namespace tov
