/*
 * Checks the card that shows the app being boosted: its texts as plain functions, then the
 * presenter that fills them from an AppModel. In the presenter tests the model gets one fixed
 * process sample, a target is set by process id, and the card's answers are read back. CPU figures
 * come from that sample and memory from the fixture's process table, so a test can change one
 * without the other. Choices made on the card are checked in the model as well.
 */
#include "support/AppModelFixture.h"
#include "ui/TargetCardPresenter.h"
#include "ui/TargetCardText.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace card = tavimo::target_card;

// The line depends on kind, workload and the manual mark; the tooltip on workload, Apple silicon
// and whether the app is an AI app. Advice appears just for an AI app on Apple silicon: with the
// workload cpu it suggests GPU offload, while an audio app on the same machine gets the plain
// sentence. No kind and the kind other both read as "Busy app".
TEST(TargetCardText, WorkloadLineAndTooltip) {
    const auto ai = AppKind::ai;
    struct Case {
        std::optional<AppKind> kind;
        AIWorkload workload;
        bool appleSilicon;
        bool manual;
        QString line;
        QString tip;
    };
    const Case cases[] = {
        {ai, AIWorkload::gpu, true, true, QStringLiteral("AI app on the GPU (manual)"), QStringLiteral("Running on the GPU.")},
        {ai, AIWorkload::unknown, true, false, QStringLiteral("AI app · checking…"),
         QStringLiteral("Use the app and it detects CPU or GPU.")},
        // No manual mark while the workload is unknown.
        {AppKind::video, AIWorkload::unknown, false, true, QStringLiteral("Video app · checking…"),
         QStringLiteral("Use the app and it detects CPU or GPU.")},
        {ai, AIWorkload::cpu, false, false, QStringLiteral("AI app on the CPU"), QStringLiteral("Running mostly on the CPU.")},
        {ai, AIWorkload::cpu, true, false, QStringLiteral("AI app on the CPU"),
         QStringLiteral("CPU only – turn on GPU offload in your AI app.")},
        {AppKind::audio, AIWorkload::cpu, true, true, QStringLiteral("Audio app on the CPU (manual)"),
         QStringLiteral("Running mostly on the CPU.")},
        {ai, AIWorkload::both, true, false, QStringLiteral("AI app on CPU and GPU"),
         QStringLiteral("Split CPU/GPU – the model doesn't fit the GPU.")},
        {ai, AIWorkload::both, false, false, QStringLiteral("AI app on CPU and GPU"),
         QStringLiteral("Using both the CPU and the GPU.")},
        {AppKind::graphics, AIWorkload::both, true, true, QStringLiteral("Graphics app on CPU and GPU (manual)"),
         QStringLiteral("Using both the CPU and the GPU.")},
        {std::nullopt, AIWorkload::gpu, false, false, QStringLiteral("Busy app on the GPU"),
         QStringLiteral("Running on the GPU.")},
        {AppKind::other, AIWorkload::cpu, true, false, QStringLiteral("Busy app on the CPU"),
         QStringLiteral("Running mostly on the CPU.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(card::workloadLine(c.kind, c.workload, c.manual), c.line) << c.line.toStdString();
        EXPECT_EQ(card::workloadTooltip(c.workload, c.appleSilicon, c.kind == AppKind::ai), c.tip) << c.line.toStdString();
    }
}

// The tooltip's argument counts processes, so 1 means no helpers. CPU is rounded to whole percent,
// 42.5 up to 43 and 0.4 down to 0. Memory uses binary units: 3 × 2^29 bytes are 1.5 × 2^30. The
// check mark shows while the target is not a manual choice.
TEST(TargetCardText, UseColumnAndMenuTitles) {
    EXPECT_EQ(card::useTooltip(1), QStringLiteral("CPU and memory used by the app"));
    EXPECT_EQ(card::useTooltip(3), QStringLiteral("CPU and memory used by the app and its helpers"));
    EXPECT_EQ(card::cpuText(42.5), QStringLiteral("43%"));
    EXPECT_EQ(card::cpuText(0.4), QStringLiteral("0%"));
    EXPECT_EQ(card::memoryText(std::uint64_t(3) << 29), QStringLiteral("1.5 GB"));
    EXPECT_EQ(card::memoryText(std::nullopt), QString());
    EXPECT_EQ(card::pickAutomaticallyTitle(false), QStringLiteral("✓ Pick automatically"));
    EXPECT_EQ(card::pickAutomaticallyTitle(true), QStringLiteral("Pick automatically"));
    EXPECT_EQ(card::busyTooltip(true), QStringLiteral("Working right now"));
    EXPECT_EQ(card::busyTooltip(false), QStringLiteral("Idle"));
}

namespace {

// The order of the members matters: the model is made by the fixture and the card points at the
// model, so they must be destroyed in reverse, card first.
struct CardFixture {
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    TargetCardPresenter card;

    CardFixture() {
        card.setModel(model.get());
        // An AI app with two helpers; each process has its own resident memory.
        f.processes.add(500, "/usr/bin/ollama").info->residentBytes = std::uint64_t(2) << 30;
        f.processes.add(501, "/usr/bin/ollama_llama_server", 0, 500).info->residentBytes = std::uint64_t(5) << 30;
        // A row holds process id, name, CPU percent and parent id. 501 and 502 have 500 as their
        // parent and form its family; 600 stands alone. 502 is in this sample but not in the
        // process table above.
        model->setProcesses({{500, QStringLiteral("ollama"), 10, 1},
                             {501, QStringLiteral("ollama_llama_server"), 20.4, 500},
                             {502, QStringLiteral("helper"), 5, 500},
                             {600, QStringLiteral("Blender"), 30, 1}});
    }
};

} // namespace

// With no target set, the icon's process id is an invalid QVariant rather than 0, so "none" cannot
// be mistaken for a process.
TEST(TargetCardPresenter, WithoutTargetSaysNoBusyAppYet) {
    CardFixture c;
    EXPECT_FALSE(c.card.hasTarget());
    EXPECT_EQ(c.card.emptyTitle(), QStringLiteral("No busy app yet"));
    EXPECT_EQ(c.card.emptyDetail(), QStringLiteral("Open an AI, video or music app."));
    EXPECT_FALSE(c.card.iconPid().isValid());

    // A target that is missing from the latest sample: the texts stay empty, the icon shows it.
    c.model->setAiTargetPID(999);
    EXPECT_FALSE(c.card.hasTarget());
    EXPECT_EQ(c.card.iconPid().toInt(), 999);
}

// CPU is summed over the family, 10 + 20.4 + 5 = 35.4, and shown as 35%. Memory is not summed: the
// helper's 5 GB would make it 7.0 GB, but the card shows the 2.0 GB of process 500.
TEST(TargetCardPresenter, FamilyCPUButOwnMemory) {
    CardFixture c;
    c.model->setAiTargetPID(500);
    ASSERT_TRUE(c.card.hasTarget());
    EXPECT_EQ(c.card.name(), QStringLiteral("ollama"));
    EXPECT_EQ(c.card.cpuText(), QStringLiteral("35%"));  // 10 + 20.4 + 5
    EXPECT_EQ(c.card.useTip(), QStringLiteral("CPU and memory used by the app and its helpers"));
    EXPECT_EQ(c.card.memoryText(), QStringLiteral("2.0 GB"));  // the main process only
    EXPECT_TRUE(c.card.busy());  // 35 % of 4 cores
    EXPECT_EQ(c.card.workloadLine(), QStringLiteral("AI app · checking…"));

    // A workload set by hand takes the place of the detected one, which is still unknown here, and
    // adds the manual mark. Index 2 is the place of GPU in workloadTitles.
    c.model->setWorkloadChoice(WorkloadChoice::gpu);
    EXPECT_EQ(c.card.workloadLine(), QStringLiteral("AI app on the GPU (manual)"));
    EXPECT_EQ(c.card.workloadTip(), QStringLiteral("Running on the GPU."));
    EXPECT_EQ(c.card.workloadIndex(), 2);

    // Without its helpers, and with its memory unreadable.
    c.model->setAiTargetPID(600);
    // Clearing the info stands for a process whose memory cannot be read. The text is then empty
    // rather than zero, while the CPU figure, taken from the sample, stays at 30%.
    c.f.processes.add(600, "/usr/bin/blender").info.reset();
    EXPECT_EQ(c.card.useTip(), QStringLiteral("CPU and memory used by the app"));
    EXPECT_EQ(c.card.memoryText(), QString());
    EXPECT_EQ(c.card.cpuText(), QStringLiteral("30%"));
}

TEST(TargetCardPresenter, PicksAndMenus) {
    CardFixture c;
    // The candidate list is written directly into the model and leaves out 500, so that the target
    // set next is missing from it.
    test::AppModelAccess::aiCandidates(*c.model) = {{600, QStringLiteral("Blender"), 30, 1}};
    c.model->setAiTargetPID(500);
    EXPECT_EQ(c.card.pickAutomaticallyTitle(), QStringLiteral("✓ Pick automatically"));
    // The target is put first when it is not among the candidates.
    const QVariantList choices = c.card.choices();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].toMap()[QStringLiteral("pid")].toInt(), 500);
    EXPECT_TRUE(choices[0].toMap()[QStringLiteral("selected")].toBool());
    EXPECT_EQ(choices[1].toMap()[QStringLiteral("name")].toString(), QStringLiteral("Blender"));

    // Choosing on the card makes the target manual, whereas setAiTargetPID above left it
    // automatic, as the check mark showed.
    c.card.choose(600);
    EXPECT_EQ(c.model->aiTargetPID(), 600);
    EXPECT_TRUE(c.model->aiTargetIsManual());
    EXPECT_EQ(c.card.pickAutomaticallyTitle(), QStringLiteral("Pick automatically"));

    // Going back to automatic clears the manual mark, and the check mark returns to the menu
    // title.
    c.card.pickAutomatically();
    EXPECT_FALSE(c.model->aiTargetIsManual());
    EXPECT_EQ(c.card.pickAutomaticallyTitle(), QStringLiteral("✓ Pick automatically"));

    // The number is a position in workloadTitles, so 3 means CPU + GPU. The order of the titles
    // and the mapping to WorkloadChoice must change together.
    c.card.chooseWorkload(3);
    EXPECT_EQ(c.model->workloadChoice(), WorkloadChoice::both);
    EXPECT_EQ(c.card.workloadTitles(),
              (QStringList{QStringLiteral("Detect automatically"), QStringLiteral("CPU"), QStringLiteral("GPU"),
                           QStringLiteral("CPU + GPU")}));

    EXPECT_TRUE(c.card.menusEnabled());
    // While Boost is on, the menus are locked, so neither the target nor the workload can be
    // switched from them.
    c.model->setAiActive(true);
    EXPECT_FALSE(c.card.menusEnabled());
}
