#pragma once
// The calls every menu handler makes, safe in a scene that lacks a service: the click cue
// through the sound service, and panels through the panel animator (shown or hidden at
// once when the scene has none).
#include "frontend/sound_manager.h"
#include "platform/core/engine.h"

namespace tov::menu {

void PlaySound(SoundManager::SoundType cue);
inline void PlayClick() { PlaySound(SoundManager::SoundType::ButtonClick); }
void Open(GameObject* panel);
void Close(GameObject* panel);

}  // namespace tov::menu
