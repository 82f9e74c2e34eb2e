/*
 * Checks the boost settings on two levels. The first half fills a plain state by hand and asks
 * free functions which rows show, which need a password, how many count as on and how values turn
 * into text. The second half drives a presenter wired to a real model, a guard, a learning store
 * and a fake login item, and checks where each switch writes and what the panel then shows. Facts
 * of the system reach the presenter through callbacks and are not observed, so a test that changes
 * one calls refresh or setShown before relying on it.
 */
#include "boost/MacLearning.h"
#include "platform/CommandTable.h"
#include "platform/linux/LinuxCommandTable.h"
#include "platform/macos/MacCommandTable.h"
#include "boost/SmartGuard.h"
#include "support/AppModelFixture.h"
#include "support/FakeLoginItem.h"
#include "ui/BoostSettingsPresenter.h"
#include "ui/BoostSettingsRows.h"
#include "ui/PanelComponents.h"
#include "ui/SymbolMap.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace bs = tavimo::boost_settings;

namespace {

// Reduces rows to their keys in display order, so one comparison checks both which rows show and
// how they are sorted.
QStringList keys(const std::vector<bs::Row>& rows) {
    QStringList list;
    for (const bs::Row& row : rows) list << row.key;
    return list;
}

// Every switch on, so that the count equals the number of counted visible rows.
bs::State allOn() {
    // The workload, hardware flags, folders and Low Power state keep their defaults here; a test
    // sets those it needs, since they decide which rows appear.
    bs::State s;
    s.autoBoostEnabled = s.performanceEnabled = s.autoOffEnabled = s.heatGuardEnabled = true;
    s.openAtLogin = s.learnRestarts = true;
    // Nine values filled by position: pauseHelpers, which shows among the automatic rows, and the
    // eight boost button switches. A new or reordered field changes what this line means.
    s.options = AIOptions{true, true, true, true, true, true, true, true, true};
    return s;
}

} // namespace

// The automatic rows are the same in every case; workload, hardware, folders and Low Power Mode
// move only the boost button rows. The count is five plus the boost rows shown, for example 5 + 8
// = 13 for the unknown workload and 5 + 4 = 9 for the GPU one.
TEST(BoostSettingsRows, WhichRowsShowAndCount) {
    const QStringList automatic{QStringLiteral("autopilot"),  QStringLiteral("performance"),
                                QStringLiteral("autoOff"),    QStringLiteral("pauseHelpers"),
                                QStringLiteral("heatGuard"),  QStringLiteral("openAtLogin"),
                                QStringLiteral("learnRestarts")};
    struct Case {
        const char* name;
        AIWorkload workload;
        bool gpuSwitch, appleSilicon, modelFolders, lowPower;
        QStringList boostRows;
        int count;  // five automatic switches count; login and restarts never do
    };
    const QString top = QStringLiteral("topPriority"), hold = QStringLiteral("lowerOthers"),
                  dgpu = QStringLiteral("discreteGPU"), gmem = QStringLiteral("gpuMemoryBoost"),
                  mem = QStringLiteral("freeMemory"), awake = QStringLiteral("keepAwake"),
                  backup = QStringLiteral("excludeFromBackup"), low = QStringLiteral("lowPowerOff");
    // The two hardware flags act separately: discreteGPU follows the graphics switch and
    // gpuMemoryBoost follows Apple silicon. The Intel case therefore loses only the memory row,
    // and the last case only the switch row.
    const Case cases[] = {
        {"unknown shows all four", AIWorkload::unknown, true, true, true, true,
         {top, hold, dgpu, gmem, mem, awake, backup, low}, 13},
        {"both shows all four", AIWorkload::both, true, true, false, false, {top, hold, dgpu, gmem, mem, awake}, 11},
        {"gpu hides top priority and hold-back", AIWorkload::gpu, true, true, false, false, {dgpu, gmem, mem, awake}, 9},
        {"gpu without the hardware", AIWorkload::gpu, false, false, false, false, {mem, awake}, 7},
        {"cpu hides the GPU rows", AIWorkload::cpu, true, true, true, false, {top, hold, mem, awake, backup}, 10},
        {"Intel with a graphics switch", AIWorkload::unknown, true, false, false, false, {top, hold, dgpu, mem, awake}, 10},
        {"no model folders, Low Power on", AIWorkload::unknown, false, true, false, true, {top, hold, gmem, mem, awake, low},
         11},
    };
    for (const Case& c : cases) {
        bs::State s = allOn();
        s.workload = c.workload;
        s.hasGPUSwitch = c.gpuSwitch;
        s.appleSilicon = c.appleSilicon;
        // An empty folder list is what removes the backup row, so the list is filled only when the
        // case asks for it.
        if (c.modelFolders) s.modelFolders = {QStringLiteral("/home/me/.ollama/models")};
        s.lowPowerOn = c.lowPower;
        EXPECT_EQ(keys(bs::automaticRows(s)), automatic) << c.name;
        EXPECT_EQ(keys(bs::boostButtonRows(s)), c.boostRows) << c.name;
        EXPECT_EQ(bs::onCount(s), c.count) << c.name;
    }
}

TEST(BoostSettingsRows, CountFollowsTheSwitchesNotJustTheRows) {
    bs::State s;  // everything off
    s.workload = AIWorkload::gpu;
    // The GPU workload hides the first two rows, and no folders or Low Power Mode are set, so four
    // options are on with nothing visible to count.
    s.options = AIOptions{true, true, false, false, false, false, true, true, false};
    // Top priority and hold-back are on but hidden; backup and Low Power on but their rows are absent.
    EXPECT_EQ(bs::onCount(s), 0);
    // Login and restarts have rows but are left out of the number, so it stays at zero.
    s.openAtLogin = s.learnRestarts = true;
    EXPECT_EQ(bs::onCount(s), 0);
    // One visible boost switch and one automatic switch make two, which shows that both groups
    // feed the same count.
    s.options.keepAwake = true;
    s.heatGuardEnabled = true;
    EXPECT_EQ(bs::onCount(s), 2);
    EXPECT_EQ(bs::countText(2), QStringLiteral("2 on"));
}

TEST(BoostSettingsRows, RowTextsAndLocks) {
    bs::State s = allOn();
    // With these facts and the default workload all eight boost rows show. The fixed index 6 below
    // relies on that: backup is the seventh row, after keepAwake and before lowPowerOff.
    s.hasGPUSwitch = s.appleSilicon = s.lowPowerOn = true;
    s.modelFolders = {QStringLiteral("/m/one"), QStringLiteral("/m/two")};
    const std::vector<bs::Row> rows = bs::boostButtonRows(s);
    QStringList locked;
    for (const bs::Row& row : rows)
        if (row.needsPassword) locked << row.key;
    EXPECT_EQ(locked, (QStringList{QStringLiteral("topPriority"), QStringLiteral("discreteGPU"),
                                   QStringLiteral("gpuMemoryBoost"), QStringLiteral("freeMemory"),
                                   QStringLiteral("lowPowerOff")}));
    EXPECT_EQ(rows[6].title, QStringLiteral("Skip models in backups"));
    EXPECT_EQ(rows[6].help, QStringLiteral("Time Machine skips:\n/m/one\n/m/two"));
    EXPECT_EQ(bs::automaticRows(s)[1].help,
              QStringLiteral("Protects Traktor, rekordbox, Serato, Ableton and other music apps while they're open."));
    // None of the automatic switches may ask for a password, whatever the boost button rows need.
    for (const bs::Row& row : bs::automaticRows(s)) EXPECT_FALSE(row.needsPassword) << row.key.toStdString();
}

// The heat-limit picker sits under the heat guard's switch, only while the guard is on.
TEST(BoostSettingsRows, HeatLimitPickerFollowsTheHeatGuard) {
    for (const bool guardOn : {true, false}) {
        bs::State s = allOn();
        s.heatGuardEnabled = guardOn;
        // Gathers flagged rows from both groups, so a picker under a wrong row fails the test as
        // surely as a missing one.
        QStringList below;
        for (const auto& rows : {bs::automaticRows(s), bs::boostButtonRows(s)})
            for (const bs::Row& row : rows)
                if (row.heatLimitBelow) below << row.key;
        EXPECT_EQ(below, guardOn ? QStringList{QStringLiteral("heatGuard")} : QStringList{}) << guardOn;
    }
}

// The symbols named in the row tables and the icon fallbacks all have glyphs.
TEST(BoostSettingsRows, EverySymbolIsMapped) {
    // Hidden rows would not be checked, so the state is set up to show all of them.
    bs::State s = allOn();
    s.hasGPUSwitch = s.appleSilicon = s.lowPowerOn = true;
    s.modelFolders = {QStringLiteral("/m")};
    QStringList symbols{appIconFallback(1).symbol, appIconFallback(std::nullopt).symbol};
    for (const auto& rows : {bs::automaticRows(s), bs::boostButtonRows(s)})
        for (const bs::Row& row : rows) symbols << row.icon;
    // Two fallback icons, seven automatic rows and eight boost rows make 17. Without this size
    // check, a row that vanished would take its symbol out of the test unnoticed.
    EXPECT_EQ(symbols.size(), 17);
    for (const QString& symbol : symbols) EXPECT_TRUE(SymbolMap::isKnown(symbol)) << symbol.toStdString();
}

TEST(BoostSettingsRows, NotePickerAndGPUList) {
    EXPECT_FALSE(bs::autopilotNote(std::nullopt).has_value());
    EXPECT_EQ(bs::autopilotNote(QStringLiteral("Blender")),
              QStringLiteral("Changes here are saved for **Blender** and used every time it's boosted."));
    // Index 0 stands for Auto, stored as a limit of 0. A temperature that is not among the
    // choices, such as 95, gives -1 and not the nearest entry.
    EXPECT_EQ(bs::heatLimitIndex(0), 0);
    EXPECT_EQ(bs::heatLimitIndex(85), 2);
    EXPECT_EQ(bs::heatLimitIndex(95), -1);
    EXPECT_EQ(bs::heatLimitHelp(95), QStringLiteral("Auto = 95 °C for this Mac."));
    // The Auto temperature is cut down to whole degrees, not rounded: 99.9 reads as 99.
    EXPECT_EQ(bs::heatLimitHelp(99.9), QStringLiteral("Auto = 99 °C for this Mac."));

    // The shares sit on the rounding edges: 12.5 becomes 13, 0.4 becomes 0 and 99.5 becomes 100. A
    // measured share near zero still prints 0%, unlike a missing one, which prints nothing.
    std::vector<GPUClientSample> clients{{1, QStringLiteral("A"), 12.5}, {2, QStringLiteral("B"), std::nullopt},
                                         {3, QStringLiteral("C"), 0.4}, {4, QStringLiteral("D"), 99.5},
                                         {5, QStringLiteral("E"), 50}};
    const std::vector<bs::GPURow> rows = bs::gpuRows(clients);
    ASSERT_EQ(rows.size(), 4u);  // only the first four
    EXPECT_EQ(rows[0].percentText, QStringLiteral("13%"));
    EXPECT_EQ(rows[1].percentText, QString());  // no measured share: the name only
    EXPECT_EQ(rows[2].percentText, QStringLiteral("0%"));
    EXPECT_EQ(rows[3].percentText, QStringLiteral("100%"));
    EXPECT_TRUE(bs::showsGPUList(AIWorkload::unknown, clients));
    // A CPU workload hides the list even when clients exist, and an empty client list hides it
    // even for a GPU workload.
    EXPECT_FALSE(bs::showsGPUList(AIWorkload::cpu, clients));
    EXPECT_FALSE(bs::showsGPUList(AIWorkload::gpu, {}));
}

namespace {

// Member order matters: the guard, the learning store and the model are built from f, and the
// presenter, declared last, holds pointers to the others and is destroyed first. Its callbacks
// capture this, so a fixture must stay where it was built.
struct SettingsFixture {
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    SmartGuard guard{&f.defaults};
    MacLearning learning{&f.defaults, f.clock};
    test::FakeLoginItem login;
    bool lowPower = false;
    // Counts each call of the Low Power callback, which lets a test prove that nothing was read
    // while the panel was closed.
    int lowPowerReads = 0;
    // The platform's facts about backups: none, as on Linux, unless a test says so.
    const CommandTable* platform = nullptr;
    std::vector<bool> loginCalls;
    // Empty means the login change succeeds and the fake status follows the request. A text means
    // it was refused: the status stays as it was and the text is handed back as the message.
    std::optional<QString> loginAnswer;
    BoostSettingsPresenter settings{BoostSettingsPresenter::Services{
        &guard, &learning, &login, [this] { ++lowPowerReads; return lowPower; }, [] { return false; },
        [this] { return platform && platform->hasBackups(); },
        [this](bool on) {
            loginCalls.push_back(on);
            if (!loginAnswer) login.current = on ? LoginItem::Status::enabled : LoginItem::Status::notRegistered;
            return loginAnswer;
        }}};

    SettingsFixture() { settings.setModel(model.get()); }
};

} // namespace

// The guard starts enabled, so only its active state and a limit need setting up. Switching it off
// must clear the enabled and the active flag together, or the cap would outlast its switch.
TEST(BoostSettingsPresenter, HeatGuardOffLiftsTheCapSilently) {
    SettingsFixture s;
    s.model->setHeatGuardActive(true);
    s.model->setHeatLimitC(85);
    EXPECT_TRUE(s.settings.heatLimitShown());
    // Taken after the setup calls, so that lines they may have logged don't count against the
    // switch.
    const std::size_t lines = s.model->activity().size();
    s.settings.setSwitch(QStringLiteral("heatGuard"), false);
    EXPECT_FALSE(s.model->heatGuardEnabled());
    EXPECT_FALSE(s.model->heatGuardActive());
    EXPECT_EQ(s.model->activity().size(), lines);  // nothing logged
    EXPECT_FALSE(s.settings.heatLimitShown());
}

// Unlike the heat guard, this switch must leave a line in the activity. Reading front() after both
// changes relies on the newest entry coming first.
TEST(BoostSettingsPresenter, AutopilotGoesThroughItsCommand) {
    SettingsFixture s;
    s.settings.setSwitch(QStringLiteral("autopilot"), false);
    EXPECT_FALSE(s.model->autoBoostEnabled());
    ASSERT_FALSE(s.model->activity().empty());
    EXPECT_EQ(s.model->activity().front().text, QStringLiteral("Autopilot off"));
    s.settings.setSwitch(QStringLiteral("autopilot"), true);
    EXPECT_TRUE(s.model->autoBoostEnabled());
    EXPECT_EQ(s.model->activity().front().text, QStringLiteral("Autopilot on – watching for busy apps"));
}

TEST(BoostSettingsPresenter, OpenAtLoginResultLandsInTheMessage) {
    SettingsFixture s;
    // A leftover message has to be there first, or the check that success clears it would prove
    // nothing.
    s.model->setMessage(QStringLiteral("old"));
    int announced = 0;
    QObject::connect(s.model.get(), &AppModel::changed, [&] { ++announced; });
    s.settings.setSwitch(QStringLiteral("openAtLogin"), true);
    EXPECT_EQ(s.loginCalls, std::vector<bool>{true});
    EXPECT_FALSE(s.model->message().has_value());  // success clears it
    EXPECT_TRUE(s.settings.state().openAtLogin);
    EXPECT_GE(announced, 1);

    // From here the fake refuses. The status stays enabled from the successful call before, so the
    // switch still reads on although off was requested.
    s.loginAnswer = QStringLiteral("Allow Tavimo+ in System Settings › General › Login Items.");
    s.settings.setSwitch(QStringLiteral("openAtLogin"), false);
    EXPECT_EQ(s.model->message(), s.loginAnswer);
    EXPECT_TRUE(s.settings.state().openAtLogin);  // the switch follows the real status
}

namespace {

// A missing key is reported as a failure, because a bare false would let the EXPECT_FALSE checks
// pass for a row that isn't there.
bool rowOn(const QVariantList& rows, const QString& key) {
    for (const QVariant& row : rows)
        if (row.toMap()[QStringLiteral("key")] == key) return row.toMap()[QStringLiteral("on")].toBool();
    ADD_FAILURE() << "no row " << key.toStdString();
    return false;
}

} // namespace

// Neither the login item nor the restart setting is observable: with no field of the
// hub changing (no message before or after), the switch must still show the new state.
TEST(BoostSettingsPresenter, LoginAndRestartSwitchesShowTheirNewState) {
    SettingsFixture s;
    ASSERT_FALSE(s.model->message().has_value());
    const QString login = QStringLiteral("openAtLogin"), restarts = QStringLiteral("learnRestarts");
    // Reading the rows before the switch matters too: a presenter that kept handing out its
    // earlier list would be caught by the second reading.
    EXPECT_FALSE(rowOn(s.settings.automaticRows(), login));
    s.settings.setSwitch(login, true);
    EXPECT_FALSE(s.model->message().has_value());
    EXPECT_TRUE(rowOn(s.settings.automaticRows(), login));

    EXPECT_TRUE(rowOn(s.settings.automaticRows(), restarts));
    s.settings.setSwitch(restarts, false);
    EXPECT_FALSE(rowOn(s.settings.automaticRows(), restarts));
}

TEST(BoostSettingsPresenter, SwitchesWriteTheirFields) {
    SettingsFixture s;
    s.settings.setSwitch(QStringLiteral("performance"), false);
    EXPECT_FALSE(s.guard.performanceEnabled());
    EXPECT_EQ(s.f.defaults.optionalBool(QStringLiteral("performanceMode")), false);
    s.settings.setSwitch(QStringLiteral("learnRestarts"), false);
    EXPECT_EQ(s.f.defaults.optionalBool(QStringLiteral("learnRestarts")), false);
    EXPECT_FALSE(s.settings.state().learnRestarts);
    s.settings.setSwitch(QStringLiteral("autoOff"), false);
    EXPECT_FALSE(s.model->autoOffEnabled());
    s.settings.setSwitch(QStringLiteral("freeMemory"), false);
    s.settings.setSwitch(QStringLiteral("discreteGPU"), true);
    // Starts from the default options and changes just the two that were switched. Comparing the
    // whole struct also proves that no other option moved.
    AIOptions expected;
    expected.freeMemory = false;
    expected.discreteGPU = true;
    EXPECT_EQ(s.model->aiOptions(), expected);
    // Choosing goes from index to degrees: entry 3 is 90 °C, one after the 85 at index 2.
    s.settings.chooseHeatLimit(3);
    EXPECT_EQ(s.model->heatLimitC(), 90);
    EXPECT_EQ(s.settings.heatLimitIndex(), 3);
}

TEST(BoostSettingsPresenter, ReadsTheModelAndTheNote) {
    test::FakeCommandRunner runner;
    const macos::MacCommandTable mac(runner);  // a platform with backups, so the backup row counts
    SettingsFixture s;
    s.platform = &mac;
    s.model->setModelFolders({QStringLiteral("/m")});
    s.lowPower = true;
    // The platform and Low Power values were changed behind the presenter's back, so it has to
    // read its callbacks again before the count is right.
    s.settings.refresh();
    // Defaults: Autopilot, performance, off-when-idle, pause, heat guard, and six boost switches
    // (top priority, hold-back, free memory, stay awake, backups, Low Power off).
    EXPECT_EQ(s.settings.countText(), QStringLiteral("11 on"));
    EXPECT_EQ(s.settings.boostButtonRows().size(), 6);
    EXPECT_EQ(s.settings.note(), QString());
    // The name goes in before the process id, so the note has its text once an Autopilot app is
    // set.
    test::AppModelAccess::autoBoostName(*s.model) = QStringLiteral("Blender");
    s.model->setAutoBoostPID(600);
    EXPECT_EQ(s.settings.note(), QStringLiteral("Changes here are saved for **Blender** and used every time it's boosted."));
    s.model->setAiActive(true);
    EXPECT_EQ(s.settings.note(), QString());  // a manual boost runs: no Autopilot app
    EXPECT_FALSE(s.settings.enabled());
    EXPECT_EQ(s.settings.heatLimitHelp(), QStringLiteral("Auto = 90 °C for this Mac."));
}

TEST(BoostSettingsPresenter, ReadsTheSystemOnlyWhileShown) {
    SettingsFixture s;
    // Closing comes before the change to lowPower, and the read count is taken after both, so only
    // the model's change below could raise it.
    s.settings.setShown(false);
    s.lowPower = true;
    const int reads = s.lowPowerReads;
    s.model->setAutoOffEnabled(false);  // a tick's change while the panel is closed
    EXPECT_EQ(s.lowPowerReads, reads);
    EXPECT_EQ(s.settings.boostButtonRows().size(), 4);  // the last reading: Low Power Mode off
    s.settings.setShown(true);
    // Opening the panel reads the system exactly once, which brings in the Low Power row as the
    // fifth after the four that need no special facts.
    EXPECT_EQ(s.lowPowerReads, reads + 1);
    EXPECT_EQ(s.settings.boostButtonRows().size(), 5);
}

// The backup switch only shows where the platform keeps backups the folders can be kept out of.
TEST(BoostSettingsPresenter, BackupRowFollowsThePlatformsBackups) {
    test::FakeCommandRunner runner;
    const macos::MacCommandTable mac(runner);
    const LinuxCommandTable linux([] { return std::optional<QString>(); });
    const QString backup = QStringLiteral("excludeFromBackup");
    // The first pair spells out its type so that the list's type can be deduced and both tables
    // fit as base pointers. Each round builds a new fixture, so no state carries over from one
    // platform to the next.
    for (const auto& [table, shown] : {std::pair<const CommandTable*, bool>{&mac, true}, {&linux, false}}) {
        SettingsFixture s;
        s.platform = table;
        s.model->setModelFolders({QStringLiteral("/home/me/.ollama/models")});
        s.settings.refresh();
        EXPECT_EQ(keys(bs::boostButtonRows(s.settings.state())).contains(backup), shown) << shown;
    }
}
