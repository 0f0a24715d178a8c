#pragma once

// The settings dialogs of the shape effects as the model's effect editors.
class EffectDialogs {
public:
    EffectDialogs() = delete;

    // Registers the dialog of every effect that has one (all but the vertex
    // gradient) with ShapeStyleEditors. Called once at start-up.
    static void Register();
};
