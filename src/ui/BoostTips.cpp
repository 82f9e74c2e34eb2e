/*
 * Builds the label over the step list and the ordered list of tips. The label comes from counting
 * log lines by their leading mark. The tips start from one of two sources, kindTips for a target
 * that is not an AI app or aiTips for everything else, and boostTips then appends the advice on
 * memory, power and storage that fits the machine. Nothing is kept between calls, so the same
 * input gives the same lines.
 */
#include "ui/BoostTips.h"

#include "platform/CFormat.h"
#include "platform/DesktopTerms.h"
#include "sampling/HardwareInfo.h"

#include <algorithm>

namespace tavimo::boost_steps {

namespace {
// Log lines are recognised by these exact leading characters, so whatever writes the log has to
// use the same marks or its lines go uncounted.
const QString kDone = QStringLiteral("✓");
const QString kWarning = QStringLiteral("⚠︎");

QString wholeGB(double v) { return cFormat("%.0f", v); }

QStringList kindTips(AppKind kind, bool appleSilicon, const DesktopTerms& terms) {
    switch (kind) {
    case AppKind::video: {
        QStringList tips{
            QStringLiteral("Export with hardware encoding (H.264 or HEVC). The Mac's video engine is much faster than the CPU."),
            QStringLiteral("Edit with proxy or optimized media for smooth playback, then export from the original files."),
            QStringLiteral("In DaVinci Resolve, set Render Cache to Smart and keep the cache on the internal SSD.")};
        // Added on Intel only, which makes four video tips there and three on Apple Silicon.
        if (!appleSilicon)
            tips << QStringLiteral("Quit browsers and other apps using the GPU while exporting – they compete with the video app.");
        return tips;
    }
    case AppKind::audio:
        return {QStringLiteral("While mixing, raise the audio buffer (512 or 1024 samples) to stop crackles. Lower it only for recording."),
                QStringLiteral("Freeze or bounce tracks with heavy plugins to free up the CPU.")};
    case AppKind::graphics:
        return {terms.metal ? QStringLiteral("Render on the GPU if your app supports it (for example Metal in Blender's Cycles settings).")
                            : QStringLiteral("Render on the GPU if your app supports it."),
                QStringLiteral("Lower the viewport or preview quality while you work, and render at full quality at the end.")};
    // Takes each kind without a case of its own, including the AppKind::other that boostTips
    // passes for an app whose name matched no kind.
    default:
        return {QStringLiteral("Quit apps you're not using so the busy app gets more CPU and memory.")};
    }
}

QStringList aiTips(AIWorkload workload, const HardwareInfo& hw) {
    QStringList tips;
    // The thread count matters only while the CPU does some of the work, so a pure GPU workload
    // skips this tip.
    if (workload != AIWorkload::gpu) {
        // Apple Silicon counts its performance cores, and falls back to the physical cores when
        // that count is 0. The outer max keeps the text from naming 0 threads when both counts are
        // 0.
        const int threads = std::max(1, hw.isAppleSilicon && hw.performanceCores > 0 ? hw.performanceCores : hw.physicalCores);
        tips << QStringLiteral("Set your AI app to ") + QString::number(threads) + QStringLiteral(" threads, one per ") +
                    (hw.isAppleSilicon ? QStringLiteral("performance ") : QString()) +
                    QStringLiteral("core. More usually runs slower.");
    }
    // The model limit is 60% of the RAM, which leaves the rest for the system and other apps: 16
    // GB gives 9.6, shown as 10.
    tips << QStringLiteral("With ") + wholeGB(hw.ramGB) + QStringLiteral(" GB of RAM, pick models under about ") +
                wholeGB(hw.ramGB * 0.6) + QStringLiteral(" GB so they fit without swapping.");
    // One tip on where to run the model follows, chosen by processor and then by workload. Each
    // path through these branches adds exactly one line.
    if (hw.isAppleSilicon) {
        if (workload == AIWorkload::cpu)
            tips << QStringLiteral("Turn on GPU offload: max in LM Studio, -ngl 99 in llama.cpp. Ollama does it automatically.");
        else if (workload == AIWorkload::both)
            tips << QStringLiteral("To fit the whole model on the GPU, use a smaller quantization (Q4 instead of Q8) or turn on More memory for the GPU.");
        else
            tips << QStringLiteral("Apple Silicon runs AI fastest on the GPU. Keep GPU offload on in your AI app.");
    } else if (workload == AIWorkload::gpu || workload == AIWorkload::both) {
        tips << QStringLiteral("GPU acceleration for language models is limited on Intel Macs. Try with GPU offload off too; the CPU is often as fast.");
    } else {
        tips << QStringLiteral("Smaller, quantized models (Q4) run noticeably faster on Intel CPUs.");
    }
    return tips;
}
} // namespace

bool isWarning(const QString& line) { return line.startsWith(kWarning); }

Label label(const QStringList& aiLog, bool aiActive) {
    // Warnings win whether or not the boost is still running. A log with three done lines and one
    // warning reads "Done, with 1 skipped", and the done lines are not mentioned.
    const auto warnings = std::count_if(aiLog.begin(), aiLog.end(), isWarning);
    if (warnings > 0)
        return {QStringLiteral("exclamationmark.circle.fill"),
                QStringLiteral("Done, with ") + QString::number(warnings) + QStringLiteral(" skipped"), QStringLiteral("orange")};
    if (aiActive) {
        const auto done = std::count_if(aiLog.begin(), aiLog.end(), [](const QString& l) { return l.startsWith(kDone); });
        return {QStringLiteral("checkmark.circle.fill"),
                QStringLiteral("Boosted – ") + QString::number(done) + QStringLiteral(" changes"), QStringLiteral("green")};
    }
    return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Back to normal"), QStringLiteral("green")};
}

QStringList boostTips(bool hasTarget, std::optional<AppKind> kind, AIWorkload workload, const HardwareInfo& hw,
                      const DesktopTerms& terms) {
    // An empty kind is not equal to AppKind::ai, so a target with an unknown name counts as
    // another app and gets the general tips. Without a target the AI tips are used.
    const bool otherApp = hasTarget && kind != AppKind::ai;
    QStringList tips = otherApp ? kindTips(kind.value_or(AppKind::other), hw.isAppleSilicon, terms) : aiTips(workload, hw);
    // Only for other apps, because aiTips already brings its own line about RAM.
    if (otherApp)
        tips << QStringLiteral("With ") + wholeGB(hw.ramGB) +
                    QStringLiteral(" GB of RAM, close apps you aren't using. Running out of memory makes the Mac swap to disk, which slows everything down.");
    if (!hw.isAppleSilicon) tips << QStringLiteral("Keep the Mac plugged in and cool. Intel Macs slow down on battery or when hot.");
    // Exactly one storage tip closes the list. A video app on an Intel Mac ends up with seven
    // lines: four for its kind, then RAM, power and storage.
    if (hw.hasSpinningDisk)
        tips << QStringLiteral("This Mac has a spinning hard drive. ") +
                    (otherApp ? QStringLiteral("Projects And Media") : QStringLiteral("Models")) +
                    QStringLiteral(" load much faster from an SSD.");
    else
        tips << QStringLiteral("Keep ") + (otherApp ? QStringLiteral("projects and media") : QStringLiteral("models")) +
                    QStringLiteral(" on the internal SSD. External drives are slower.");
    return tips;
}

} // namespace tavimo::boost_steps
