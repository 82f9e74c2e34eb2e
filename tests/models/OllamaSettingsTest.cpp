/*
 * Checks how one settings record moves between the environment variables of the Ollama server, the
 * saved defaults and the client that edits, applies and restores it. The first tests convert
 * records alone; the later ones drive a client against a fake server control, which supplies the
 * live values and the restart outcome and keeps the writes and restarts for the checks. Applying
 * runs on a thread pool, so a test sets up the fake, gives the command and waits for its end
 * before it reads results. The edited, applied and saved records are checked apart, since an apply
 * that cannot write leaves them different.
 */
#include "OllamaTestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <QVariantMap>

using namespace tavimo;
using namespace tavimo::test;

namespace {

using KeepAlive = OllamaSettings::KeepAlive;
using Variable = OllamaServerControl::Variable;

// The three flags are plain bools in a row, so a swapped pair still compiles: flash attention,
// then smaller cache, then one model at a time.
OllamaSettings record(KeepAlive keep, bool flash, bool cache, bool one, int context) {
    OllamaSettings s;
    s.keepAlive = keep;
    s.flashAttention = flash;
    s.smallerCache = cache;
    s.oneModelAtATime = one;
    s.contextLength = context;
    return s;
}

// Each record differs from the default in a single field, so a field that isDefault() forgets
// fails on its own line.
TEST(OllamaSettingsRecord, IsDefaultOnlyWithEveryFieldAtItsDefault) {
    EXPECT_TRUE(OllamaSettings{}.isDefault());
    EXPECT_FALSE(record(KeepAlive::hour, false, false, false, 0).isDefault());
    EXPECT_FALSE(record(KeepAlive::normal, true, false, false, 0).isDefault());
    EXPECT_FALSE(record(KeepAlive::normal, false, true, false, 0).isDefault());
    EXPECT_FALSE(record(KeepAlive::normal, false, false, true, 0).isDefault());
    EXPECT_FALSE(record(KeepAlive::normal, false, false, false, 8192).isDefault());
    // A negative length counts as a change here, although environment() writes no variable for
    // one, as the -5 case below shows.
    EXPECT_FALSE(record(KeepAlive::normal, false, false, false, -1).isDefault());
}

// These texts are also what is written to OLLAMA_KEEP_ALIVE and stored under "keepAlive"; the
// empty one belongs to normal, which leaves the variable without a value.
TEST(OllamaSettingsRecord, KeepAliveRawValuesInOrder) {
    QStringList raws;
    for (KeepAlive k : OllamaSettings::allKeepAlive()) raws << OllamaSettings::rawValue(k);
    EXPECT_EQ(raws, (QStringList{"", "1h", "-1"}));
}

struct EnvCase {
    OllamaSettings settings;
    // Needs one entry for each of the six names in the test below, which indexes it by position.
    // An empty optional means the variable is to have no value.
    QList<std::optional<QString>> values;  // in the order written
};

class OllamaEnvironment : public ::testing::TestWithParam<EnvCase> {};

// The whole list is compared, so environment() has to name all six variables for every record,
// also those without a value. Leaving one out would keep an older value in force when a setting
// goes back to its default.
TEST_P(OllamaEnvironment, VariablesWrittenInOrder) {
    const QStringList names{"OLLAMA_KEEP_ALIVE", "OLLAMA_FLASH_ATTENTION", "OLLAMA_KV_CACHE_TYPE",
                            "OLLAMA_MAX_LOADED_MODELS", "OLLAMA_NUM_PARALLEL", "OLLAMA_CONTEXT_LENGTH"};
    QList<Variable> expected;
    for (int i = 0; i < names.size(); ++i) expected.push_back({names[i], GetParam().values[i]});
    EXPECT_EQ(GetParam().settings.environment(), expected);
}

const std::optional<QString> none;

// One setting can touch two variables: the smaller cache alone gives flash attention "1" as well
// as "q8_0", and one model at a time sets both the loaded and the parallel limit to "1". A context
// length is written only when positive: 8192 becomes "8192", while 0 and -5 leave the variable
// without a value.
INSTANTIATE_TEST_SUITE_P(Records, OllamaEnvironment, ::testing::Values(
    EnvCase{OllamaSettings{}, {none, none, none, none, none, none}},
    EnvCase{record(KeepAlive::hour, false, false, false, 0), {"1h", none, none, none, none, none}},
    EnvCase{record(KeepAlive::always, false, false, false, 0), {"-1", none, none, none, none, none}},
    EnvCase{record(KeepAlive::normal, true, false, false, 0), {none, "1", none, none, none, none}},
    EnvCase{record(KeepAlive::normal, false, true, false, 0), {none, "1", "q8_0", none, none, none}},
    EnvCase{record(KeepAlive::normal, false, false, true, 0), {none, none, none, "1", "1", none}},
    EnvCase{record(KeepAlive::normal, false, false, false, 8192), {none, none, none, none, none, "8192"}},
    EnvCase{record(KeepAlive::normal, false, false, false, -5), {none, none, none, none, none, none}}));

struct ReadCase {
    QStringList values;  // keep-alive, flash, cache, max loaded, context
    OllamaSettings expected;
};

class OllamaReadBack : public ::testing::TestWithParam<ReadCase> {};

// The raw values go into the failure message because several spellings expect the same record,
// which alone would not tell them apart.
TEST_P(OllamaReadBack, RecordFromTheLiveValues) {
    EXPECT_EQ(OllamaSettings::fromEnvironment(GetParam().values), GetParam().expected) << GetParam().values.join('|').toStdString();
}

// Reading accepts more spellings than writing produces: "60m", "3600" and "1h" with a line end are
// all one hour, and "-1s" is always. A duration that matches no choice, such as "30m", falls back
// to normal, and "true", "q4_0" and "2" leave their settings off. A context length may have a sign
// or a leading space, but "8k" and a number past 64 bits give 0. An empty list reads as the
// default record.
INSTANTIATE_TEST_SUITE_P(Values, OllamaReadBack, ::testing::Values(
    ReadCase{{"", "", "", "", ""}, OllamaSettings{}},
    ReadCase{{"60m", "", "", "", ""}, record(KeepAlive::hour, false, false, false, 0)},
    ReadCase{{"3600", "", "", "", ""}, record(KeepAlive::hour, false, false, false, 0)},
    ReadCase{{"1h\n", "", "", "", ""}, record(KeepAlive::hour, false, false, false, 0)},
    ReadCase{{"-1s", "", "", "", ""}, record(KeepAlive::always, false, false, false, 0)},
    ReadCase{{"30m", "", "", "", ""}, OllamaSettings{}},
    ReadCase{{"2h", "true", "q4_0", "2", ""}, OllamaSettings{}},
    ReadCase{{"", "1", "q8_0", "1", "+4096"}, record(KeepAlive::normal, true, true, true, 4096)},
    ReadCase{{"", "", "", "", "-2"}, record(KeepAlive::normal, false, false, false, -2)},
    ReadCase{{"", "", "", "", "8k"}, OllamaSettings{}},
    ReadCase{{"", "", "", "", " 8192"}, record(KeepAlive::normal, false, false, false, 8192)},
    ReadCase{{"", "", "", "", "99999999999999999999"}, OllamaSettings{}},
    ReadCase{{}, OllamaSettings{}}));

// One model at a time is recognised from OLLAMA_MAX_LOADED_MODELS alone, although an apply writes
// both variables. A parallel limit of 1 by itself must not switch the setting on.
TEST(OllamaSettingsRecord, NumParallelIsWrittenButNeverRead) {
    FakeOllamaServerControl control;
    control.environment.insert("OLLAMA_NUM_PARALLEL", "1");
    EXPECT_FALSE(OllamaSettings::readEnvironment(control).oneModelAtATime);
    EXPECT_FALSE(OllamaSettings::readNames().contains("OLLAMA_NUM_PARALLEL"));
}

class OllamaStoredSettings : public ::testing::Test {
protected:
    // Declared before the store, whose initializer takes its path from here; it is also destroyed
    // after the store.
    TempDir temp;
    Defaults defaults{temp.file("defaults.ini")};
};

// The default record is among them because load() must tell it from nothing stored: it comes back
// as a record, not as an empty optional. The -3 shows that a negative context length is stored
// unchanged.
TEST_F(OllamaStoredSettings, SavedRecordsComeBackWhole) {
    for (const OllamaSettings& s : {record(KeepAlive::always, true, true, true, 16384), OllamaSettings{},
                                    record(KeepAlive::hour, false, false, true, -3)}) {
        s.save(defaults);
        // Flushes to disk first, so that the second store, opened on the same file, reads what was
        // just saved.
        defaults.sync();
        Defaults reopened(temp.file("defaults.ini"));
        EXPECT_EQ(OllamaSettings::load(reopened), s);
    }
}

// Failure has two levels: without a dictionary there is no record at all, while a dictionary
// yields a record in which each unusable field takes its default.
TEST_F(OllamaStoredSettings, MissingOrBadValuesGiveDefaults) {
    EXPECT_FALSE(OllamaSettings::load(defaults).has_value()) << "nothing stored";
    defaults.setValue("ollamaSettings", QStringLiteral("garbage"));
    EXPECT_FALSE(OllamaSettings::load(defaults).has_value()) << "not a dictionary";

    // Values of the wrong type are not converted: the number 1 does not turn a flag on, and the
    // text "8192" is no context length. "2h" has the right type but is no keep-alive choice.
    QVariantMap bad;
    bad.insert("keepAlive", "2h");
    bad.insert("flashAttention", "yes");
    bad.insert("smallerCache", 1);
    bad.insert("contextLength", "8192");
    defaults.setValue("ollamaSettings", bad);
    EXPECT_EQ(OllamaSettings::load(defaults), OllamaSettings{});

    // Missing keys take their defaults without spoiling the keys that are there.
    QVariantMap partial;
    partial.insert("keepAlive", "-1");
    partial.insert("oneModelAtATime", true);
    defaults.setValue("ollamaSettings", partial);
    EXPECT_EQ(OllamaSettings::load(defaults), record(KeepAlive::always, false, false, true, 0));
}

// The assertion in waitApplied() ends only that helper: after a time-out the test records the
// failure and goes on with its next line.
class OllamaSettingsCommands : public OllamaFixture {
protected:
    // Waits until the apply or restart in flight has published its outcome.
    void waitApplied() { ASSERT_TRUE(waitUntil([&] { return !client->isApplying(); })); }
};

TEST_F(OllamaSettingsCommands, ApplyWithOnlySmallerCacheTurnsOnFlashAttentionWritesSavesRestartsAndReadsBack) {
    Ollama& o = make();
    // A leftover that the new record has no value for. The apply must remove it, so the
    // environment checked below holds only the two variables of the record.
    control.environment.insert("OLLAMA_KEEP_ALIVE", "1h");
    o.setSettings(record(KeepAlive::normal, false, true, false, 0));
    o.applySettings();
    // These four checks come before the wait because applySettings() changes the state before it
    // returns: the busy flag, the message and the flash attention that the smaller cache brings
    // with it.
    EXPECT_TRUE(o.isApplying());
    EXPECT_EQ(o.settingsMessage(), "Restarting Ollama…");
    EXPECT_TRUE(o.settings().flashAttention);
    waitApplied();

    const OllamaSettings expected = record(KeepAlive::normal, true, true, false, 0);
    EXPECT_EQ(control.environment, (QHash<QString, QString>{{"OLLAMA_FLASH_ATTENTION", "1"}, {"OLLAMA_KV_CACHE_TYPE", "q8_0"}}));
    EXPECT_EQ(control.restarts, 1);
    EXPECT_EQ(o.appliedSettings(), expected);
    EXPECT_EQ(o.settings(), expected);
    EXPECT_EQ(OllamaSettings::load(*defaults), expected);
    EXPECT_EQ(o.settingsMessage(), "Ollama restarted with the new settings.");
    EXPECT_FALSE(o.needsRestart());
}

TEST_F(OllamaSettingsCommands, RestartOutcomesBecomeTheirSentences) {
    Ollama& o = make();
    using Outcome = OllamaServerControl::RestartOutcome;
    const QList<std::pair<Outcome, QString>> cases{
        {Outcome::notFound,
         "Saved. Restart Ollama yourself to use them (if you run 'ollama serve' in Terminal, open a new Terminal window first)."},
        {Outcome::didNotReopen, "Settings saved, but Ollama didn't reopen. Open it yourself."},
        {Outcome::restarted, "Ollama restarted with the new settings."},
        {Outcome::cancelled, "Not changed – the password prompt was cancelled."}};
    // Each round waits for its end, since a restart asked for while another runs is ignored.
    for (const auto& [outcome, text] : cases) {
        control.outcome = outcome;
        o.restartOnly();
        waitApplied();
        EXPECT_EQ(o.settingsMessage(), text);
    }
    EXPECT_TRUE(control.writes.isEmpty()) << "a plain restart changes no setting";
}

// Where the user starts the server by hand in a shell, the sentence ends in the one
// line that starts it with the settings.
TEST(OllamaRestartText, AServerStartedByHandGetsTheLineThatStartsIt) {
    using Outcome = OllamaServerControl::RestartOutcome;
    using Hand = OllamaServerControl::HandRestart;
    // The expected line is the output of environment() in its order, as NAME=value, with the
    // variables without a value left out. The default record therefore leaves just "ollama serve".
    const struct {
        OllamaSettings record;
        QString text;
    } cases[] = {
        {record(KeepAlive::hour, true, true, false, 8192),
         "Saved. Restart Ollama yourself to use them: OLLAMA_KEEP_ALIVE=1h OLLAMA_FLASH_ATTENTION=1 "
         "OLLAMA_KV_CACHE_TYPE=q8_0 OLLAMA_CONTEXT_LENGTH=8192 ollama serve"},
        {record(KeepAlive::always, false, false, true, 0),
         "Saved. Restart Ollama yourself to use them: OLLAMA_KEEP_ALIVE=-1 OLLAMA_MAX_LOADED_MODELS=1 "
         "OLLAMA_NUM_PARALLEL=1 ollama serve"},
        {OllamaSettings{}, "Saved. Restart Ollama yourself to use them: ollama serve"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ollama::restartText(Outcome::notFound, c.record, Hand::shellLine), c.text);
        // With the reopen wording the record plays no part, so the same sentence is expected for
        // every case.
        EXPECT_EQ(Ollama::restartText(Outcome::notFound, c.record, Hand::reopen),
                  "Saved. Restart Ollama yourself to use them (if you run 'ollama serve' in Terminal, open a new "
                  "Terminal window first).");
    }
    // A restart that worked needs no line to type, so the shell wording has no effect on it.
    EXPECT_EQ(Ollama::restartText(Outcome::restarted, OllamaSettings{}, Hand::shellLine),
              "Ollama restarted with the new settings.");
}

TEST_F(OllamaSettingsCommands, ApplyToAServerStartedByHandNamesTheLineAndShowsWhatItRuns) {
    Ollama& o = make();
    // The new values do not reach the live environment, so the read-back after the apply still
    // finds "-1", and the applied and saved records part ways.
    control.writable = false;
    control.hand = OllamaServerControl::HandRestart::shellLine;
    control.outcome = OllamaServerControl::RestartOutcome::notFound;
    control.environment.insert("OLLAMA_KEEP_ALIVE", "-1");
    o.setSettings(record(KeepAlive::hour, false, false, false, 4096));
    o.applySettings();
    waitApplied();
    EXPECT_EQ(o.settingsMessage(),
              "Saved. Restart Ollama yourself to use them: OLLAMA_KEEP_ALIVE=1h OLLAMA_CONTEXT_LENGTH=4096 ollama serve");
    EXPECT_EQ(o.appliedSettings(), record(KeepAlive::always, false, false, false, 0)) << "what the server runs with";
    EXPECT_EQ(OllamaSettings::load(*defaults), record(KeepAlive::hour, false, false, false, 4096)) << "the choice is saved";
}

// A dismissed password prompt changes nothing: the server keeps its values, the
// card shows them, and the earlier choice stays the saved one.
TEST_F(OllamaSettingsCommands, ACancelledPromptKeepsNothingAsApplied) {
    for (const bool savedBefore : {true, false}) {
        // Both rounds share one store, so each sets its starting point itself; without the forget,
        // the second round would still find the record of the first.
        if (savedBefore) record(KeepAlive::always, false, false, false, 0).save(*defaults);
        else OllamaSettings::forget(*defaults);
        Ollama& o = make();
        control.writable = false;  // the system service's values wait for the prompt
        control.outcome = OllamaServerControl::RestartOutcome::cancelled;
        control.environment = {{"OLLAMA_KEEP_ALIVE", "-1"}};
        o.setSettings(record(KeepAlive::hour, true, true, true, 2048));
        o.applySettings();
        waitApplied();
        EXPECT_EQ(o.settingsMessage(), "Not changed – the password prompt was cancelled.");
        EXPECT_EQ(o.appliedSettings(), record(KeepAlive::always, false, false, false, 0));
        // The edits are dropped as well: hour and 2048 give way to the always that the server runs
        // with.
        EXPECT_EQ(o.settings(), o.appliedSettings());
        if (savedBefore) EXPECT_EQ(OllamaSettings::load(*defaults), record(KeepAlive::always, false, false, false, 0));
        else EXPECT_FALSE(OllamaSettings::load(*defaults).has_value());
    }
}

TEST_F(OllamaSettingsCommands, ASecondApplyOrRestartWhileOneRunsDoesNothingAndRefreshPublishesNothing) {
    Ollama& o = make();
    // Starts with no permits, so the fake's restart blocks on it and the apply stays in flight
    // until the release below.
    QSemaphore gate;
    control.gate = &gate;
    o.setSettings(record(KeepAlive::hour, false, false, false, 0));
    o.applySettings();
    // The fake counts the restart before it blocks, so the worker is now known to be held inside
    // it.
    ASSERT_TRUE(waitUntil([&] { return control.restarts == 1; }));

    o.setSettings(record(KeepAlive::always, false, false, false, 0));
    o.applySettings();
    o.restartOnly();
    // Set after the write of the held apply, which would have removed it, and before the read-back
    // that follows the restart. That is why the applied record ends as one hour with 2048.
    control.environment.insert("OLLAMA_CONTEXT_LENGTH", "2048");
    // The worker changes this count too, so it is copied under the mutex; the lambda lets go of
    // the lock before the refresh starts.
    const int reads = [&] { QMutexLocker lock(&control.mutex); return control.reads; }();
    o.refreshSettings();
    // The refresh has finished once only the blocked apply is left in the pool; what it
    // would publish is queued here by then, and is delivered before the check.
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker lock(&control.mutex);
        return control.reads > reads && QThreadPool::globalInstance()->activeThreadCount() == 1;
    }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(o.settings(), record(KeepAlive::always, false, false, false, 0)) << "the refresh during the apply published nothing";

    gate.release();
    waitApplied();
    EXPECT_EQ(control.restarts, 1);
    EXPECT_EQ(control.writes.size(), 1);
    EXPECT_EQ(o.appliedSettings(), record(KeepAlive::hour, false, false, false, 2048));
}

TEST_F(OllamaSettingsCommands, RefreshDropsUnappliedEdits) {
    Ollama& o = make();
    control.environment.insert("OLLAMA_MAX_LOADED_MODELS", "1");
    o.setSettings(record(KeepAlive::always, false, false, false, 0));
    o.refreshSettings();
    // The edit has this flag off, so it can turn true only when the live values are published, and
    // the wait cannot end early on the edited record.
    ASSERT_TRUE(waitUntil([&] { return o.settings().oneModelAtATime; }));
    EXPECT_EQ(o.settings(), record(KeepAlive::normal, false, false, true, 0));
    EXPECT_EQ(o.appliedSettings(), o.settings());
}

struct RestoreCase {
    const char* what;
    // Empty when nothing was ever saved, which is a different case from a saved default record.
    std::optional<OllamaSettings> saved;
    QHash<QString, QString> live;
    bool appRunning;
    OllamaSettings expected;
    bool written;
    // Follows from a write while the app runs; with the app closed, the same write leaves nothing
    // to restart.
    bool needsRestart;
    bool writable = true;  // false: a server started by hand, or one whose settings need a password
};

// The fixture already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second base.
class OllamaRestore : public OllamaFixture, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(OllamaRestore, PutsBackSavedSettingsThatDifferFromTheLiveOnes) {
    const RestoreCase& c = GetParam();
    if (c.saved) c.saved->save(*defaults);
    // The store and the fake must be filled before make(), because the restore runs as the client
    // starts.
    control.environment = c.live;
    control.appRunning = c.appRunning;
    control.writable = c.writable;
    Ollama::Config cfg = config();
    cfg.restoreAtStart = true;
    Ollama& o = make(cfg);
    // make() waits only for the first poll, and the settings are loaded separately.
    ASSERT_TRUE(waitUntil([&] { return o.settingsLoaded(); })) << c.what;
    EXPECT_EQ(o.settings(), c.expected) << c.what;
    EXPECT_EQ(o.appliedSettings(), c.expected) << c.what;
    EXPECT_EQ(control.writes.size(), c.written ? 1 : 0) << c.what;
    EXPECT_EQ(o.needsRestart(), c.needsRestart) << c.what;
    EXPECT_EQ(control.restarts, 0) << "the restore never restarts by itself";
}

// Records are compared, not texts, so a saved hour equals a live "60m" and nothing is written. A
// saved default is not put back even over a live "-1". Where nothing can be written, the client
// shows the live values, not the saved ones.
INSTANTIATE_TEST_SUITE_P(Cases, OllamaRestore, ::testing::Values(
    RestoreCase{"nothing saved", std::nullopt, {{"OLLAMA_KEEP_ALIVE", "-1"}}, true,
                record(KeepAlive::always, false, false, false, 0), false, false},
    RestoreCase{"saved default is never put back", OllamaSettings{}, {{"OLLAMA_KEEP_ALIVE", "-1"}}, true,
                record(KeepAlive::always, false, false, false, 0), false, false},
    RestoreCase{"saved equals live", record(KeepAlive::hour, false, false, false, 0), {{"OLLAMA_KEEP_ALIVE", "60m"}}, true,
                record(KeepAlive::hour, false, false, false, 0), false, false},
    RestoreCase{"differs, app running", record(KeepAlive::hour, true, false, false, 4096), {}, true,
                record(KeepAlive::hour, true, false, false, 4096), true, true},
    RestoreCase{"differs, app not running", record(KeepAlive::hour, true, false, false, 4096), {}, false,
                record(KeepAlive::hour, true, false, false, 4096), true, false},
    RestoreCase{"differs, nothing can be written: what the server runs with", record(KeepAlive::hour, true, false, false, 4096),
                {{"OLLAMA_KEEP_ALIVE", "-1"}, {"OLLAMA_CONTEXT_LENGTH", "2048"}}, true,
                record(KeepAlive::always, false, false, false, 2048), false, false, false},
    RestoreCase{"differs, nothing can be written or read: defaults", record(KeepAlive::hour, true, false, false, 4096),
                {}, false, OllamaSettings{}, false, false, false}));

TEST_F(OllamaSettingsCommands, APollThatFindsTheServerDownClearsNeedsRestart) {
    record(KeepAlive::hour, false, false, false, 0).save(*defaults);
    // Without a running app the restore would write the values but not ask for a restart, and the
    // wait below would time out.
    control.appRunning = true;
    Ollama::Config cfg = config();
    cfg.restoreAtStart = true;
    Ollama& o = make(cfg);
    ASSERT_TRUE(waitUntil([&] { return o.needsRestart(); }));
    // The failed answer stands for a server that is down; whatever starts next reads the new
    // values, so the request to restart has to go.
    http.answer("/api/ps", 500, "");
    pollAndWait();
    EXPECT_FALSE(o.needsRestart());
}

} // namespace
