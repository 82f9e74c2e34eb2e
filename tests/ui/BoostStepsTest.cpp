/*
 * Checks the text shown after a boost: the summary label made from the log lines, and the list of
 * tips. Both are free functions first tested with tables, the label from the log and the active
 * flag, the tips from the target's kind, its workload and the machine. The last test then sets the
 * same inputs on a real model and reads them back through the presenter, to show that the model's
 * log, process list and target reach those functions.
 */
#include "platform/macos/MacDesktopTerms.h"
#include "sampling/HardwareInfo.h"
#include "support/AppModelFixture.h"
#include "ui/BoostStepsPresenter.h"
#include "ui/BoostTips.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace steps = tavimo::boost_steps;

// A single warning line decides the label: its count is shown in orange whether the boost still
// runs or not. Only a log without warnings looks at the active flag, for "Boosted" or "Back to
// normal".
TEST(BoostSteps, LabelCountsWarningsFirst) {
    const QStringList mixed{QStringLiteral("✓ App set to top CPU priority"), QStringLiteral("⚠︎ Low Power Mode skipped"),
                            QStringLiteral("✓ Freed cached memory"), QStringLiteral("⚠︎ GPU switch skipped"),
                            QStringLiteral("Boost started")};
    // "Boost started" carries no check mark and is not a change, so three lines give "2 changes".
    const QStringList clean{QStringLiteral("✓ App set to top CPU priority"), QStringLiteral("✓ Freed cached memory"),
                            QStringLiteral("Boost started")};
    struct Case {
        QStringList log;
        bool active;
        const char* text;
        const char* colour;
        const char* icon;
    };
    const Case cases[] = {
        {mixed, true, "Done, with 2 skipped", "orange", "exclamationmark.circle.fill"},
        {mixed, false, "Done, with 2 skipped", "orange", "exclamationmark.circle.fill"},
        {clean, true, "Boosted – 2 changes", "green", "checkmark.circle.fill"},
        {clean, false, "Back to normal", "green", "checkmark.circle.fill"},
    };
    for (const Case& c : cases) {
        const steps::Label l = steps::label(c.log, c.active);
        EXPECT_EQ(l.text, QString::fromUtf8(c.text));
        // The text serves as the failure label, although the two mixed cases share one; they
        // expect the same colour and icon as well.
        EXPECT_EQ(l.colour, QString::fromUtf8(c.colour)) << c.text;
        EXPECT_EQ(l.icon, QString::fromUtf8(c.icon)) << c.text;
    }
}

// Tips come in a fixed order, those for the kind of app before the general ones on memory and
// disk, and whole lists are compared, so an extra, missing or moved tip fails.
TEST(BoostSteps, TipsByKindWorkloadAndMachine) {
    HardwareInfo m1;
    m1.isAppleSilicon = true;
    m1.physicalCores = 10;
    m1.performanceCores = 8;
    m1.ramGB = 16;
    // Same machine with the performance core count unknown. The thread tip must then fall back to
    // the 10 physical cores and not advise 0 threads.
    HardwareInfo m1NoP = m1;
    m1NoP.performanceCores = 0;
    HardwareInfo intel;
    intel.physicalCores = 6;
    intel.ramGB = 32;
    // The spinning disk swaps the closing tip: instead of advice to stay on the internal SSD, the
    // list ends by naming the slow drive.
    intel.hasSpinningDisk = true;

    const QString threads8 = QStringLiteral("Set your AI app to 8 threads, one per performance core. More usually runs slower.");
    // The model size fits six tenths of the memory, rounded: 16 GB gives 9.6, shown as 10, and the
    // Intel machine's 32 GB gives 19.2, shown as 19.
    const QString ram16 = QStringLiteral("With 16 GB of RAM, pick models under about 10 GB so they fit without swapping.");
    const QString gpuFast = QStringLiteral("Apple Silicon runs AI fastest on the GPU. Keep GPU offload on in your AI app.");
    const QString ssdModels = QStringLiteral("Keep models on the internal SSD. External drives are slower.");
    const QString plugIn = QStringLiteral("Keep the Mac plugged in and cool. Intel Macs slow down on battery or when hot.");
    const QString closeApps16 =
        QStringLiteral("With 16 GB of RAM, close apps you aren't using. Running out of memory makes the Mac swap to disk, which slows everything down.");
    const QString otherTip = QStringLiteral("Quit apps you're not using so the busy app gets more CPU and memory.");
    const QString ssdProjects = QStringLiteral("Keep projects and media on the internal SSD. External drives are slower.");
    // These three open the video list on both machines; the cases append what depends on the
    // hardware.
    const QStringList video3{
        QStringLiteral("Export with hardware encoding (H.264 or HEVC). The Mac's video engine is much faster than the CPU."),
        QStringLiteral("Edit with proxy or optimized media for smooth playback, then export from the original files."),
        QStringLiteral("In DaVinci Resolve, set Render Cache to Smart and keep the cache on the internal SSD.")};

    // hasTarget is separate from kind because an empty kind has two meanings. Without a target the
    // AI tips are shown, while a target of no known kind gets the general advice to quit other
    // apps.
    struct Case {
        const char* what;
        bool hasTarget;
        std::optional<AppKind> kind;
        AIWorkload workload;
        HardwareInfo hw;
        QStringList tips;
    };
    // For AI the workload picks the GPU tip. On Apple silicon, unknown and gpu say to keep offload
    // on, cpu says to turn it on, and both suggests a smaller model. The gpu workload also drops
    // the thread tip, on Intel as well, since the CPU cores then don't set the speed.
    const Case cases[] = {
        {"no target: the AI tips, models", false, std::nullopt, AIWorkload::unknown, m1, {threads8, ram16, gpuFast, ssdModels}},
        {"AI on the GPU: no thread tip", true, AppKind::ai, AIWorkload::gpu, m1, {ram16, gpuFast, ssdModels}},
        {"no performance cores: physical count", true, AppKind::ai, AIWorkload::cpu, m1NoP,
         {QStringLiteral("Set your AI app to 10 threads, one per performance core. More usually runs slower."), ram16,
          QStringLiteral("Turn on GPU offload: max in LM Studio, -ngl 99 in llama.cpp. Ollama does it automatically."), ssdModels}},
        {"AI split on Apple silicon", true, AppKind::ai, AIWorkload::both, m1,
         {threads8, ram16,
          QStringLiteral("To fit the whole model on the GPU, use a smaller quantization (Q4 instead of Q8) or turn on More memory for the GPU."),
          ssdModels}},
        {"AI on an Intel CPU with a spinning disk", true, AppKind::ai, AIWorkload::cpu, intel,
         {QStringLiteral("Set your AI app to 6 threads, one per core. More usually runs slower."),
          QStringLiteral("With 32 GB of RAM, pick models under about 19 GB so they fit without swapping."),
          QStringLiteral("Smaller, quantized models (Q4) run noticeably faster on Intel CPUs."), plugIn,
          QStringLiteral("This Mac has a spinning hard drive. Models load much faster from an SSD.")}},
        {"AI on an Intel GPU", true, AppKind::ai, AIWorkload::gpu, intel,
         {QStringLiteral("With 32 GB of RAM, pick models under about 19 GB so they fit without swapping."),
          QStringLiteral("GPU acceleration for language models is limited on Intel Macs. Try with GPU offload off too; the CPU is often as fast."),
          plugIn, QStringLiteral("This Mac has a spinning hard drive. Models load much faster from an SSD.")}},
        {"video on Apple silicon", true, AppKind::video, AIWorkload::gpu, m1, video3 + QStringList{closeApps16, ssdProjects}},
        {"video on Intel with a spinning disk", true, AppKind::video, AIWorkload::cpu, intel,
         video3 + QStringList{QStringLiteral("Quit browsers and other apps using the GPU while exporting – they compete with the video app."),
                              QStringLiteral("With 32 GB of RAM, close apps you aren't using. Running out of memory makes the Mac swap to disk, which slows everything down."),
                              plugIn,
                              QStringLiteral("This Mac has a spinning hard drive. Projects And Media load much faster from an SSD.")}},
        {"audio", true, AppKind::audio, AIWorkload::cpu, m1,
         {QStringLiteral("While mixing, raise the audio buffer (512 or 1024 samples) to stop crackles. Lower it only for recording."),
          QStringLiteral("Freeze or bounce tracks with heavy plugins to free up the CPU."), closeApps16, ssdProjects}},
        {"graphics", true, AppKind::graphics, AIWorkload::gpu, m1,
         {QStringLiteral("Render on the GPU if your app supports it (for example Metal in Blender's Cycles settings)."),
          QStringLiteral("Lower the viewport or preview quality while you work, and render at full quality at the end."),
          closeApps16, ssdProjects}},
        {"a target of no kind", true, std::nullopt, AIWorkload::cpu, m1, {otherTip, closeApps16, ssdProjects}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steps::boostTips(c.hasTarget, c.kind, c.workload, c.hw, macos::desktopTerms()), c.tips) << c.what;
}

// Nothing is refreshed by hand here: setting a value on the model must be enough for the
// presenter's next answer.
TEST(BoostStepsPresenter, LinesAndTipsFollowTheHub) {
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    // Declared after the model, so it is destroyed first and never outlives the model it was
    // given.
    BoostStepsPresenter p;
    p.setModel(model.get());
    model->setAiLog({QStringLiteral("✓ Freed cached memory"), QStringLiteral("⚠︎ Low Power Mode skipped")});
    // Each log line becomes one entry in the same order, with a flag set only for the line that
    // carries the warning sign.
    const QVariantList lines = p.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_FALSE(lines[0].toMap()[QStringLiteral("warning")].toBool());
    EXPECT_TRUE(lines[1].toMap()[QStringLiteral("warning")].toBool());
    // The single warning outweighs the freed memory line, which the label doesn't mention.
    EXPECT_EQ(p.labelText(), QStringLiteral("Done, with 1 skipped"));

    // A video app as the target: its tips come first.
    model->setProcesses({{600, QStringLiteral("DaVinci Resolve"), 30, 1}});
    model->setAiTargetPID(600);
    ASSERT_FALSE(p.tips().isEmpty());
    // Only the first tip is compared. It is the same on both machines in the table above, while
    // later tips depend on the hardware the model reports.
    EXPECT_TRUE(p.tips().first().startsWith(QStringLiteral("Export with hardware encoding")));
}
