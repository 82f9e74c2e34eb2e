/*
 * Finds power and graphics facts in pmset's text by searching for fixed words. Only readGPUSwitch
 * runs the tool; the other functions take text already captured. Empty text gives no switch mode,
 * no battery and no battery power.
 */
#include "platform/macos/Pmset.h"

#include "platform/CommandRunner.h"

#include <QStringList>

namespace tavimo::pmset {

std::optional<int> gpuSwitchMode(const QString& output) {
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.contains(QLatin1String("gpuswitch"))) continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        bool ok = false;
        // " gpuswitch 2" splits into two words and gives 2. When the last word is no number, the
        // search moves on to the next line.
        const int value = words.last().toInt(&ok, 10);
        if (ok) return value;
    }
    return std::nullopt;
}

std::optional<int> readGPUSwitch(CommandRunner& runner) {
    // The exit status is not looked at: the output alone says whether there is a switch.
    return gpuSwitchMode(runner.runProcess(QStringLiteral("/usr/bin/pmset"), {QStringLiteral("-g")}).output);
}

bool hasInternalBattery(const QString& battOutput) {
    return battOutput.contains(QLatin1String("InternalBattery"));
}

bool onBatteryPower(const QString& battOutput) {
    // The quotes belong to the match, so the words alone do not count.
    return battOutput.contains(QLatin1String("'Battery Power'"));
}

} // namespace tavimo::pmset
