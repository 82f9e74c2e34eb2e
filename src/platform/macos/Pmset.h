#pragma once

#include <QString>
#include <optional>

namespace tavimo {
class CommandRunner;
}

namespace tavimo::pmset {

// The "gpuswitch" value in the output of `pmset -g`: the last word of the first
// such line that is a decimal number; none when no line gives one.
std::optional<int> gpuSwitchMode(const QString& output);
// Runs `pmset -g` and reads its graphics-switch mode. Blocks.
std::optional<int> readGPUSwitch(CommandRunner& runner);

// `pmset -g batt` names an internal battery (the machine is a laptop).
bool hasInternalBattery(const QString& battOutput);

// `pmset -g batt` says the machine draws from 'Battery Power'.
bool onBatteryPower(const QString& battOutput);

} // namespace tavimo::pmset
