#include "app/BoostHub.h"
#include "boost/ChangeJournal.h"
#include "boost/LeftChanges.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

constexpr AppModel::PID kEndingEditor = 300;
constexpr AppModel::PID kEndingMail = 301;

// Each way a boost ends, with the line it logs when all it held is back.
struct Ending {
    const char* name;
    std::function<void(BoostHub&)> start;
    std::function<void(BoostHub&)> end;
    QString backToNormal;
    bool withPassword = false;  // its restore asks for the password
    bool notifies = false;      // posts the "is done" notice
    // Without the password: how an app left at nice 10 can still be put back after it.
    QString wayOut = QString();
};

const QString kByTurnOffBoost = QStringLiteral("Some settings stay changed until you click Turn off Boost or restart those apps.");
const QString kByRestarting = QStringLiteral("Some settings stay changed until you restart those apps.");

void frontEditor(BoostHub& h, double cpu) {
    h.run(kEndingEditor, QStringLiteral("Editor"), cpu, true);
    h.apps.activate(RunningApp{kEndingEditor, true, std::nullopt, std::nullopt});
}

void quitEditor(BoostHub& h) {
    h.quit(kEndingEditor);
    h.hub().tick();
}

// Autopilot boosts Editor, busy on 2 of the 8 cores, after its 5 busy seconds.
void autopilotBoost(BoostHub& h) {
    MacProfile profile;
    profile.busyCores = 1.6;
    profile.busySeconds = 5;
    profile.quietSeconds = 30;
    h.hub().setMacProfile(profile);
    frontEditor(h, 25);
    for (int i = 0; i < 6; ++i) h.tickAfter(1);
}

const std::vector<Ending> kBoostEndings = {
    {"Turn off Boost", [](BoostHub& h) { frontEditor(h, 1), h.hub().boostNow(); },
     [](BoostHub& h) { h.hub().turnBoostOff(); }, QStringLiteral("Boost off – back to normal"), true},
    {"the boosted app quit", [](BoostHub& h) { frontEditor(h, 1), h.hub().boostNow(); }, quitEditor,
     QStringLiteral("The boosted app quit – back to normal"), false, false, kByTurnOffBoost},
    {"automatic Boost-off", [](BoostHub& h) { frontEditor(h, 1), h.hub().boostNow(); },
     [](BoostHub& h) {
         h.tickAfter(1);
         h.tickAfter(120);
     },
     QStringLiteral("Editor did nothing heavy for 2 minutes – Boost turned off, back to normal"), false, false,
     QStringLiteral("Some settings stay changed until you click Undo or restart those apps.")},
    {"Autopilot turned off", autopilotBoost, [](BoostHub& h) { h.hub().setAutopilot(false); },
     QStringLiteral("Autopilot turned off – back to normal (boosted 0 s)"), false, false, kByRestarting},
    {"away mode stopped", [](BoostHub& h) { frontEditor(h, 50), h.hub().startAwayMode(); },
     [](BoostHub& h) { h.hub().turnBoostOff(); }, QStringLiteral("Away mode stopped – back to normal"), true},
    {"away mode finished", [](BoostHub& h) { frontEditor(h, 50), h.hub().startAwayMode(); }, quitEditor,
     QStringLiteral("Editor finished – away mode ended, back to normal"), false, true, kByTurnOffBoost},
    {"Turn off Boost during an Autopilot boost", autopilotBoost, [](BoostHub& h) { h.hub().turnBoostOff(); },
     QStringLiteral("You turned Boost off – back to normal (boosted 0 s)"), false, false, kByRestarting},
};

} // namespace

// However a boost ends, its log says "back to normal" only when everything it changed is back;
// where a process stays held, or keeps a nice value only the password undoes (a restore without
// the prompt), the log warns instead and says which, with the way out, and so does away mode's notice.
TEST(BackToNormal, EveryEndingSaysWhetherAllIsBack) {
    const QString stillHeld = QStringLiteral("Some settings weren't restored: Mail is still held back.");
    enum class Mail { back, staysHeld, needsPassword };
    for (const Ending& ending : kBoostEndings) {
        for (const Mail mail : {Mail::back, Mail::staysHeld, Mail::needsPassword}) {
            SCOPED_TRACE(std::string(ending.name) + (mail == Mail::back        ? ", all back"
                                                     : mail == Mail::staysHeld ? ", Mail stays held"
                                                                               : ", Mail lowered with nice 10"));
            BoostHub h;
            h.control.undoAlwaysWorks = true;
            h.run(kEndingMail, QStringLiteral("Mail"), 10);
            // A process that refuses background priority is held back with nice 10, which
            // only the password undoes.
            if (mail == Mail::needsPassword) h.control.refuseBackground.insert(kEndingMail);
            ending.start(h);
            if (mail == Mail::needsPassword)
                ASSERT_EQ(h.control.nice[kEndingMail], 10) << "the boost lowered Mail";
            else
                ASSERT_TRUE(h.control.background.count(kEndingMail)) << "the boost held Mail back";
            if (mail == Mail::staysHeld) h.control.refuseUndo.insert(kEndingMail);
            h.hub().setActivity({});
            ending.end(h);

            const std::vector<ActivityEvent>& log = h.hub().activity();
            const bool allBack = mail == Mail::back || (mail == Mail::needsPassword && ending.withPassword);
            const QString warningText = mail == Mail::staysHeld ? stillHeld : stillHeld + " " + ending.wayOut;
            const auto warning = std::find_if(log.begin(), log.end(), [&](const ActivityEvent& e) {
                return e.kind == ActivityEvent::Kind::warn && e.text.contains(warningText);
            });
            if (allBack) {
                EXPECT_EQ(h.logCount(ending.backToNormal), 1) << h.logTexts().join(" | ").toStdString();
                EXPECT_EQ(warning, log.end());
            } else {
                for (const ActivityEvent& e : log) EXPECT_FALSE(e.text.contains("back to normal")) << e.text.toStdString();
                EXPECT_NE(warning, log.end()) << h.logTexts().join(" | ").toStdString();
                if (mail == Mail::staysHeld) {
                    EXPECT_EQ(h.logCount(stillHeld), 1);
                }
            }
            // The step list of an ending that sums it up in one line says the same.
            if (ending.backToNormal == kBoostEndings.back().backToNormal) {
                EXPECT_EQ(h.hub().aiLog(), QStringList{allBack ? QStringLiteral("✓ Automatic boost turned off")
                                                               : QStringLiteral("⚠︎ ") + warningText});
            }
            EXPECT_EQ(h.notices.posted.size(), ending.notifies ? 1u : 0u);
            if (ending.notifies && !h.notices.posted.empty()) {
                EXPECT_EQ(h.notices.posted[0].body, allBack ? QStringLiteral("Tavimo put your Mac back to normal.") : warningText);
            }
        }
    }
}

// A process that stays held after one restore is carried to the next: the later Turn off
// Boost (which finishes what needs the password) tries it again, names it and never says
// all is back while it is held.
TEST(BackToNormal, AProcessThatStaysHeldIsNamedByEveryLaterRestore) {
    const QString stillHeld = QStringLiteral("Some settings weren't restored: Mail is still held back.");
    struct FirstEnding {
        const char* name;
        std::function<void(BoostHub&)> end;
    };
    const std::vector<FirstEnding> firstEndings = {
        {"a cancelled prompt",
         [](BoostHub& h) {
             h.runner.adminResults.push_back(AdminOutcome::cancelled());
             h.hub().turnBoostOff();
         }},
        {"the boosted app quit", quitEditor},
        {"automatic Boost-off", kBoostEndings[2].end},
    };
    for (const FirstEnding& first : firstEndings) {
        SCOPED_TRACE(first.name);
        BoostHub h;
        // Low Power Mode turned off by the boost needs the password to come back.
        h.lowPowerOn = true;
        h.run(kEndingMail, QStringLiteral("Mail"), 10);
        frontEditor(h, 1);
        h.hub().boostNow();
        ASSERT_TRUE(h.control.background.count(kEndingMail));
        h.control.refuseUndo.insert(kEndingMail);
        first.end(h);
        ASSERT_TRUE(h.hub().aiActive() || h.hub().pendingPasswordUndo()) << "the password step is left";
        EXPECT_TRUE(h.hub().aiLog().contains("⚠︎ " + stillHeld)) << h.hub().aiLog().join(" | ").toStdString();

        h.hub().setActivity({});
        const auto undoTries = [&] {
            return std::count(h.control.changes.begin(), h.control.changes.end(),
                              FakeProcessControl::Change{kEndingMail, FakeProcessControl::Change::background, 0});
        };
        const auto triesBefore = undoTries();
        h.hub().turnBoostOff();

        EXPECT_FALSE(h.hub().aiActive());
        EXPECT_FALSE(h.hub().pendingPasswordUndo());
        ASSERT_FALSE(h.runner.adminCalls.empty());
        EXPECT_TRUE(h.runner.adminCalls.back().contains("/usr/bin/pmset -a lowpowermode 1")) << "the password step ran";
        EXPECT_EQ(undoTries(), triesBefore + 1) << "the later restore tries Mail again";
        EXPECT_EQ(h.logCount(stillHeld), 1) << h.logTexts().join(" | ").toStdString();
        for (const ActivityEvent& e : h.hub().activity()) {
            EXPECT_FALSE(e.text.contains("back to normal")) << e.text.toStdString();
            EXPECT_NE(e.text, "All Boost settings undone");
        }
        EXPECT_FALSE(h.hub().aiLog().contains("✓ Back to normal")) << h.hub().aiLog().join(" | ").toStdString();
        EXPECT_EQ(h.hub().aiLog().value(0), "⚠︎ " + stillHeld);
    }
}

namespace {

// The ends of a boost the app itself gives it, beside the endings of the table above.
void quitTheApp(BoostHub& h) { h.hub().restoreAll(); }

// What a launch after this run finds and says about it: the journal file as the next run reads it.
QStringList nextLaunchSays(BoostHub& h, const QString& journalPath) {
    ChangeJournal next(journalPath, QStringLiteral("boot"));
    const LeftChanges left = LeftChanges::undo(next, h.control, h.processes);
    BoostHub launch;
    launch.hub().setActivity({});
    launch.hub().takeLeftChanges(left);
    return launch.logTexts();
}

} // namespace

// A machine where no group can be written (other apps are held back with nice 10, which only
// the password undoes) and where no administrator prompt can be shown (an ssh session, no
// agent): every ending ends the boost, never says all is back while Mail is held, names Mail
// with a way out this machine has, names no control the app lacks and asks for no prompt; a
// normal quit is not taken for a crash at the next launch, while a crash still is.
TEST(BackToNormal, WithoutAPromptEveryEndingEndsAndNamesWhatStaysHeld) {
    std::vector<Ending> endings = kBoostEndings;
    endings.push_back({"quit", [](BoostHub& h) { frontEditor(h, 1), h.hub().boostNow(); }, quitTheApp, {}});
    endings.push_back({"a crash", [](BoostHub& h) { frontEditor(h, 1), h.hub().boostNow(); }, [](BoostHub&) {}, {}});
    // Words for what this app has no control for, or for a prompt that cannot come.
    const QStringList impossible{"Restore normal", "enter your password", "need your password", "again"};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TempDir dir;
        const QString journalPath = dir.file(QStringLiteral("journal.json"));
        ChangeJournal journal(journalPath, QStringLiteral("boot"));
        BoostHub h(8, nullptr, [&](BoostHub& f) { f.journal = &journal; });
        h.runner.adminHandler = [](const QStringList&) { return AdminOutcome::noPrompt(); };
        h.run(kEndingMail, QStringLiteral("Mail"), 10);
        h.control.refuseBackground.insert(kEndingMail);
        ending.start(h);
        ASSERT_EQ(h.control.nice[kEndingMail], 10) << "the boost held Mail back with nice 10";
        // Only a process's owner with privileges lowers a nice value again.
        h.control.refuseNice.insert(kEndingMail);
        h.hub().setActivity({});
        ending.end(h);
        ASSERT_EQ(h.control.nice[kEndingMail], 10) << "nothing here can put Mail back";

        if (ending.name == std::string("quit") || ending.name == std::string("a crash")) {
            const QStringList said = nextLaunchSays(h, journalPath);
            const bool crashed = ending.name == std::string("a crash");
            EXPECT_EQ(said.filter("unexpectedly").isEmpty(), !crashed) << said.join(" | ").toStdString();
            for (const QString& word : {QStringLiteral("Restore normal")})
                EXPECT_TRUE(said.filter(word).isEmpty()) << said.join(" | ").toStdString();
            continue;
        }

        EXPECT_FALSE(h.hub().isBusy()) << "the boost ended";
        EXPECT_FALSE(h.hub().awayMode());
        EXPECT_FALSE(h.hub().pendingPasswordUndo()) << "no Undo that would ask for a prompt";

        const QStringList steps = h.hub().aiLog();
        const QString stepsText = steps.join(" | ");
        EXPECT_FALSE(stepsText.contains("Back to normal", Qt::CaseInsensitive)) << stepsText.toStdString();
        // The step list, where the ending writes one, warns that Mail is held: its header cannot read
        // "Back to normal".
        if (!steps.isEmpty()) {
            EXPECT_FALSE(steps.filter(QRegularExpression("^⚠︎ .*\\bMail\\b")).isEmpty()) << stepsText.toStdString();
            EXPECT_FALSE(steps.filter("restart those apps").isEmpty()) << stepsText.toStdString();
        }

        const QString logText = h.logTexts().join(" | ");
        EXPECT_FALSE(logText.contains("back to normal", Qt::CaseInsensitive)) << logText.toStdString();
        const std::vector<ActivityEvent>& log = h.hub().activity();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const ActivityEvent& e) {
            return e.kind == ActivityEvent::Kind::warn && e.text.contains("Mail") && e.text.contains("restart those apps");
        })) << logText.toStdString();

        QStringList shown = steps + h.logTexts();
        for (const auto& notice : h.notices.posted) shown << notice.body;
        for (const QString& word : impossible)
            EXPECT_TRUE(shown.filter(word).isEmpty()) << word.toStdString() << ": " << shown.join(" | ").toStdString();
    }
}
