#pragma once
// The UI's engine systems and its drawing.
//
// Input phase ("ui.input"): applies the fed input (Input::BeginFrame), dispatches this
// frame's pointer events through the event system, feeds typed text and editing keys to
// the input field being edited, and drives the "PrimaryJoyStick" joystick from WASD and
// the arrow keys. With a window attached it first takes the window's drawable size as the
// UI screen size.
// Render phase ("ui.draw", after the world): draws every root canvas in draw order through
// the painter set here or, when none is set, through the attached window's 2D renderer.
// Registration is automatic (the first canvas, joystick or fed input installs them);
// InstallSystems() may also be called up front.
#include "platform/ui/ui_painter.h"

namespace tov::ui {

void InstallSystems();

// Not owned; the painter must outlive its use. nullptr (the default) falls back to the
// attached window's 2D renderer, and headless to drawing nothing.
void SetPainter(UiPainter* painter);
// The painter the UI draws with this frame; null when nothing is drawn.
UiPainter* Painter();

// Draws every root canvas with `painter`, between BeginFrame and EndFrame.
void DrawAll(UiPainter& painter);

// One Input-phase step of the UI (what the system runs each frame).
void RunInputFrame();

}  // namespace tov::ui
