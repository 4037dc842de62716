// The internalize command (Command2): locate the chosen chunk, ask for and read the shared map
// that holds its raw data, check everything, then place the data with the chosen method, save the
// map once and show the map afresh.
#pragma once

#include <span>

#include "CommandOutcome.h"
#include "ImageEdit.h"
#include "MapState.h"
#include "Placement.h"
#include "WindowOperations.h"

inline constexpr const char* kProperQuestion =
    "Takes Much Much Longer Than Non Proper Because The Index And All Meta Is Shifted. Continue?";
inline constexpr const char* kAlreadyInternal = "Bitmap Is Already Internal.";
inline constexpr const char* kNoSharedMap = "You Must Select The Location Of The Shared Map!";

CommandOutcome InternalizeCommand(MapState& state, WindowOperations& window, const SaveSteps& steps = {});

// The two methods as the command runs them: place the data, save, report, back to full height.
// The message names the bitmap and chunk by the texts of List1 and Combo1.
void InternalizeNonProper(MapState& state, WindowOperations& window, ImageEdit& edit, const ChunkPlan& plan,
                          std::span<const std::uint8_t> raw, const SaveSteps& steps = {});
void InternalizeProper(MapState& state, WindowOperations& window, ImageEdit& edit, const ChunkPlan& plan,
                       std::span<const std::uint8_t> raw, const SaveSteps& steps = {});

// "filter of CMD2 naming the expected shared map"
[[nodiscard]] std::string SharedMapFilter(const std::string& sharedName);

// Disables Combo1, Command2, Option1 and Option2, in that order.
void DisableSelection(WindowOperations& window);
