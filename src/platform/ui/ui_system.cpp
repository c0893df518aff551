/*
 * Connects the UI to the engine loop and draws it. Installing registers an input step, a draw step
 * and a reset hook; the draw step asks for the current painter and passes over the frame when
 * there is none. Drawing walks each root canvas with a pair of callbacks, where entering a node
 * pushes its rotation, clip and alpha and leaving it pops them. The input step runs in a fixed
 * order: screen size, fed input, pointer events, text, then keyboard joystick.
 */
#include "platform/ui/ui_system.h"

#include <memory>

#include "platform/core/world.h"
#include "platform/render/components.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input.h"
#include "platform/ui/input_field.h"
#include "platform/ui/joystick.h"
#include "platform/ui/renderer2d_painter.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_screen.h"
#include "platform/ui/ui_walk.h"

namespace tov::ui {
namespace {

UiPainter* gPainter = nullptr;

// With a window attached and no painter set, the UI draws through the window's 2D renderer.
UiPainter* WindowPainter() {
  // These two change together, so the painter belongs to the renderer last seen. It is rebuilt
  // only when that pointer changes, and dropped when the renderer goes away.
  static Renderer2D* bound = nullptr;
  static std::unique_ptr<Renderer2DPainter> painter;
  Renderer2D* renderer = Graphics::renderer2D();
  if (renderer != bound) {
    painter = renderer ? std::make_unique<Renderer2DPainter>(*renderer) : nullptr;
    bound = renderer;
  }
  return painter.get();
}

void PaintNode(UiPainter& painter, const detail::WalkNode& node) {
  for (const auto& c : node.object->components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (!g || !g->enabled() || g->isBeingDestroyed()) continue;
    // White leaves the colours as they are. If several enabled Selectables on the object target
    // this graphic, the last one's tint is used.
    PaintContext context{node.screen, node.map.scale, glm::vec4(1.0f)};
    for (const auto& other : node.object->components()) {
      auto* s = dynamic_cast<Selectable*>(other.get());
      if (s && s->enabled() && s->TargetGraphic() == g) context.tint = s->CurrentTint();
    }
    g->Paint(painter, context);
  }
}

}  // namespace

void InstallSystems() {
  // SetPainter comes through here on every call; without the flag the systems would be registered
  // again.
  static bool installed = false;
  if (installed) return;
  installed = true;
  World::AddSystem("ui.input", SystemPhase::Input, 100, [] { RunInputFrame(); });
  World::AddSystem("ui.draw", SystemPhase::Render, Graphics::kInterfaceOrder, [] {
    if (UiPainter* painter = Painter()) DrawAll(*painter);
  });
  World::AddResetHook("ui", [] {
    Input::Clear();
    EventSystem::current()->Reset();
    Joystick::isHeld = false;
    // RunInputFrame sets the size only with a window, so headless runs would otherwise keep the
    // previous size.
    UiScreen::SetSize(UiScreen::kDefaultSize);
  });
}

void SetPainter(UiPainter* painter) {
  InstallSystems();
  gPainter = painter;
}

UiPainter* Painter() { return gPainter ? gPainter : WindowPainter(); }

void DrawAll(UiPainter& painter) {
  painter.BeginFrame(UiScreen::Size());
  for (Canvas* canvas : Canvas::RootsInDrawOrder()) {
    detail::WalkCanvas(
        *canvas,
        [&](const detail::WalkNode& node) {
          // A faded-out group or an empty clip hides the whole subtree.
          if (node.alpha <= 0.0f) return false;
          if (node.clipped && (node.clip.w <= 0.0f || node.clip.h <= 0.0f)) return false;
          // Pushes come after both early returns because the walk skips the exit callback when
          // this one returns false, which would leave a push without its pop.
          if (node.ownTurn != 0.0f) painter.PushRotation(node.turnPivot, node.ownTurn);
          if (node.ownMask) painter.PushClip(node.clip);
          // Only this object's own part is pushed, since the parents' alpha is still in force:
          // groups of 0.5 inside 0.5 give node.alpha 0.25 but push 0.5 each.
          if (node.ownGroupAlpha < 1.0f) painter.PushAlpha(node.ownGroupAlpha);
          PaintNode(painter, node);
          return true;
        },
        [&](const detail::WalkNode& node) {
          // Runs after the children, popping in the reverse order of the pushes under the same
          // conditions.
          if (node.ownGroupAlpha < 1.0f) painter.PopAlpha();
          if (node.ownMask) painter.PopClip();
          if (node.ownTurn != 0.0f) painter.PopRotation();
        });
  }
  painter.EndFrame();
}

void RunInputFrame() {
  // Pointer positions come in drawable pixels, so the layout follows the drawable size.
  if (Graphics::HasWindow()) UiScreen::SetSize(Graphics::ScreenSize());
  Input::BeginFrame();
  EventSystem* events = EventSystem::current();
  for (const PointerEvent& e : Input::FramePointerEvents()) events->Dispatch(e);
  // Focus is read after the pointer events, so text goes to the field that is focused once they
  // are handled.
  if (InputField* field = InputField::Focused()) {
    if (!Input::inputString().empty()) field->Type(Input::inputString());
    if (Input::GetKeyDown("backspace")) field->Backspace();
    // Comes last so that text typed in the same frame still reaches the field.
    if (Input::GetKeyDown("return") || Input::GetKeyDown("escape")) field->DeactivateInputField();
  }
  Joystick::ApplyKeyboard();
}

}  // namespace tov::ui
