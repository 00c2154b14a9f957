#pragma once

// The edit half put into the level edit view: one LevelEdit for the one view, made with the view's first
// edit and released with the view, and released too (without touching the World) when the World's level
// and its objects go.
class LevelEdit;
class LevelEditView;

void InstallLevelEditHooks();
// The view's edit state; made on first need, null when memory runs out.
LevelEdit* LevelEditOf(LevelEditView& view);
// The edit state of the view that has one; null before the first edit or after the view went.
LevelEdit* CurrentLevelEdit();
