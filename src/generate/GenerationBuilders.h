#pragma once

// The chapter builders that OnBuildChapter dispatches to, one per chapter kind. Each gets
// the main window's state and the chapter record (a JsonObject that stays valid during the
// call), resets the chapter's progress at its start and registers its chapter entry.

#include "book/Json.h"
#include "generate/GenerationState.h"

void BuildCoverChapter(CMainWindowState& state, const JsonObject& record);
void BuildDividerChapter(CMainWindowState& state, const JsonObject& record);
void BuildContentsChapter(CMainWindowState& state, const JsonObject& record);
void BuildMemoChapter(CMainWindowState& state, const JsonObject& record);
void BuildUnitChapter(CMainWindowState& state, const JsonObject& record);
void DeclareAnswerChapter(CMainWindowState& state, const JsonObject& record);
void RegisterAnswerChapter(CMainWindowState& state);
