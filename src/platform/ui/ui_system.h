#pragma once
// The UI's engine systems and its drawing.
//
// Input phase ("ui.input"): applies the fed input (Input::BeginFrame), dispatches this
// frame's pointer events through the event system, feeds typed text and editing keys to
// the input field being edited, and drives the "PrimaryJoyStick" joystick from WASD and
// the arrow keys.
// Render phase ("ui.draw", order 100): when a painter is set, draws every root canvas in
// draw order through it.
// Registration is automatic (the first canvas, joystick or fed input installs them);
// InstallSystems() may also be called up front.
#include "platform/ui/ui_painter.h"

namespace tov::ui {

void InstallSystems();

// Not owned; nullptr (the default) draws nothing. The painter must outlive its use.
void SetPainter(UiPainter* painter);
UiPainter* Painter();

// Draws every root canvas with `painter`, between BeginFrame and EndFrame.
void DrawAll(UiPainter& painter);

// One Input-phase step of the UI (what the system runs each frame).
void RunInputFrame();

}  // namespace tov::ui
