/*
 * Fills a HardwareInfo by hand for each row and compares the Mac wording that macHelp returns for
 * it.
 */
#include "ui/MenuPanelText.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(MenuPanelText, MacHelpNamesIntelOnlyForIntelProcessors) {
    // The two rows with an empty name differ only in the Intel flag and expect "Intel Mac" and
    // "Mac", so the name alone can't decide the wording.
    const struct {
        const char* cpuName;
        bool appleSilicon;
        bool intel;
        const char* help;
    } cases[] = {
        {"Apple M1 Pro", true, false, "Apple Silicon Mac"},
        {"Intel Core i7-8700B @ 3.20GHz", false, true, "Intel Mac"},
        {"", false, true, "Intel Mac"},
        {"AMD EPYC 7B13 64-Core Processor", false, false, "Mac"},
        {"", false, false, "Mac"},
    };
    for (const auto& c : cases) {
        HardwareInfo hw;
        hw.cpuName = QString::fromUtf8(c.cpuName);
        hw.isAppleSilicon = c.appleSilicon;
        hw.isIntel = c.intel;
        EXPECT_EQ(MenuPanelText::macHelp(hw), QString::fromUtf8(c.help)) << c.cpuName << ", Intel " << c.intel;
    }
}
