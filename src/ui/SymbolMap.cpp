#include "ui/SymbolMap.h"

#include <QFontDatabase>
#include <QHash>

namespace tavimo {

namespace {

constexpr char16_t kNeutralGlyph = 0xe061;  // fiber_manual_record

const QHash<QString, char16_t>& table() {
    static const QHash<QString, char16_t> map = {
    {QStringLiteral("1.circle"), 0xe400},  // looks_one
    {QStringLiteral("app"), 0xe5c3},  // apps
    {QStringLiteral("apple.logo"), 0xe320},  // laptop_mac
    {QStringLiteral("arrow.clockwise"), 0xe5d5},  // refresh
    {QStringLiteral("arrow.clockwise.circle"), 0xe863},  // autorenew
    {QStringLiteral("arrow.clockwise.circle.fill"), 0xe863},  // autorenew
    {QStringLiteral("arrow.down"), 0xe5db},  // arrow_downward
    {QStringLiteral("arrow.down.app"), 0xe62a},  // system_update
    {QStringLiteral("arrow.down.circle"), 0xf181},  // arrow_circle_down
    {QStringLiteral("arrow.down.circle.fill"), 0xf181},  // arrow_circle_down
    {QStringLiteral("arrow.triangle.2.circlepath"), 0xe627},  // sync
    {QStringLiteral("arrow.up"), 0xe5d8},  // arrow_upward
    {QStringLiteral("arrow.up.circle"), 0xf182},  // arrow_circle_up
    {QStringLiteral("arrow.up.circle.fill"), 0xf182},  // arrow_circle_up
    {QStringLiteral("arrow.up.right"), 0xf1e1},  // north_east
    {QStringLiteral("arrow.uturn.backward"), 0xe166},  // undo
    {QStringLiteral("battery.25"), 0xebe0},  // battery_2_bar
    {QStringLiteral("battery.75percent"), 0xebd4},  // battery_5_bar
    {QStringLiteral("bolt"), 0xea0b},  // bolt
    {QStringLiteral("bolt.fill"), 0xea0b},  // bolt
    {QStringLiteral("bolt.horizontal"), 0xf102},  // electrical_services
    {QStringLiteral("bolt.slash.fill"), 0xe3e6},  // flash_off
    {QStringLiteral("brain"), 0xea4a},  // psychology
    {QStringLiteral("brain.head.profile"), 0xea4a},  // psychology
    {QStringLiteral("camera.viewfinder"), 0xe3b4},  // center_focus_strong
    {QStringLiteral("chart.line.downtrend.xyaxis"), 0xe8e3},  // trending_down
    {QStringLiteral("checkmark"), 0xe5ca},  // check
    {QStringLiteral("checkmark.circle"), 0xe92d},  // check_circle_outline
    {QStringLiteral("checkmark.circle.fill"), 0xe86c},  // check_circle
    {QStringLiteral("checkmark.seal"), 0xef76},  // verified
    {QStringLiteral("checkmark.square.fill"), 0xe834},  // check_box
    {QStringLiteral("chevron.down"), 0xe5cf},  // expand_more
    {QStringLiteral("chevron.left"), 0xe5cb},  // chevron_left
    {QStringLiteral("chevron.right"), 0xe5cc},  // chevron_right
    {QStringLiteral("circle"), 0xe836},  // radio_button_unchecked
    {QStringLiteral("circle.fill"), 0xef4a},  // circle
    {QStringLiteral("circle.lefthalf.filled"), 0xeb37},  // contrast
    {QStringLiteral("clock"), 0xe8b5},  // schedule
    {QStringLiteral("clock.arrow.2.circlepath"), 0xe923},  // update
    {QStringLiteral("clock.arrow.circlepath"), 0xe889},  // history
    {QStringLiteral("clock.badge.checkmark"), 0xe8b5},  // schedule
    {QStringLiteral("clock.badge.xmark"), 0xe426},  // timer_off
    {QStringLiteral("cpu"), 0xe322},  // memory
    {QStringLiteral("desktopcomputer"), 0xe30b},  // desktop_mac
    {QStringLiteral("doc"), 0xe24d},  // insert_drive_file
    {QStringLiteral("doc.text"), 0xe873},  // description
    {QStringLiteral("doc.text.magnifyingglass"), 0xe880},  // find_in_page
    {QStringLiteral("ellipsis.circle"), 0xe5d3},  // more_horiz
    {QStringLiteral("exclamationmark.circle"), 0xe001},  // error_outline
    {QStringLiteral("exclamationmark.circle.fill"), 0xe000},  // error
    {QStringLiteral("exclamationmark.triangle"), 0xf083},  // warning_amber
    {QStringLiteral("exclamationmark.triangle.fill"), 0xe002},  // warning
    {QStringLiteral("externaldrive"), 0xe1e0},  // usb
    {QStringLiteral("eye"), 0xe8f4},  // visibility
    {QStringLiteral("eye.slash"), 0xe8f5},  // visibility_off
    {QStringLiteral("figure.walk"), 0xe536},  // directions_walk
    {QStringLiteral("film"), 0xe02c},  // movie
    {QStringLiteral("film.stack"), 0xe02c},  // movie
    {QStringLiteral("flag"), 0xe153},  // flag
    {QStringLiteral("folder"), 0xe2c8},  // folder_open
    {QStringLiteral("folder.fill"), 0xe2c7},  // folder
    {QStringLiteral("gauge"), 0xe9e4},  // speed
    {QStringLiteral("gauge.with.dots.needle.67percent"), 0xe9e4},  // speed
    {QStringLiteral("gearshape.2"), 0xe8b8},  // settings
    {QStringLiteral("globe"), 0xe80b},  // public
    {QStringLiteral("hammer"), 0xe869},  // build
    {QStringLiteral("hammer.circle"), 0xef48},  // build_circle
    {QStringLiteral("house"), 0xe88a},  // home
    {QStringLiteral("icloud"), 0xe2bd},  // cloud
    {QStringLiteral("info.circle"), 0xe88f},  // info_outline
    {QStringLiteral("internaldrive"), 0xe1db},  // storage
    {QStringLiteral("iphone"), 0xe32c},  // smartphone
    {QStringLiteral("iphone.gen3"), 0xe32c},  // smartphone
    {QStringLiteral("leaf"), 0xea35},  // eco
    {QStringLiteral("list.bullet.rectangle"), 0xe0ee},  // list_alt
    {QStringLiteral("list.bullet.rectangle.fill"), 0xe0ee},  // list_alt
    {QStringLiteral("lock"), 0xe899},  // lock_outline
    {QStringLiteral("lock.fill"), 0xe897},  // lock
    {QStringLiteral("lock.icloud"), 0xeb5a},  // cloud_sync
    {QStringLiteral("lock.shield"), 0xe32a},  // security
    {QStringLiteral("magnifyingglass"), 0xe8b6},  // search
    {QStringLiteral("map"), 0xe55b},  // map
    {QStringLiteral("memorychip"), 0xe623},  // sd_card
    {QStringLiteral("moon.zzz"), 0xef44},  // bedtime
    {QStringLiteral("music.note"), 0xe405},  // music_note
    {QStringLiteral("network"), 0xeb2f},  // lan
    {QStringLiteral("nosign"), 0xe14b},  // block
    {QStringLiteral("number"), 0xe9ef},  // tag
    {QStringLiteral("number.square"), 0xf045},  // pin
    {QStringLiteral("paintpalette"), 0xe3ae},  // brush: the font has no outlined palette
    {QStringLiteral("paintpalette.fill"), 0xe40a},  // palette
    {QStringLiteral("paperclip"), 0xe226},  // attach_file
    {QStringLiteral("pause.circle"), 0xe036},  // pause_circle_outline
    {QStringLiteral("pin"), 0xf10d},  // push_pin
    {QStringLiteral("plus"), 0xe145},  // add
    {QStringLiteral("plus.circle"), 0xe148},  // add_circle_outline
    {QStringLiteral("power"), 0xe8ac},  // power_settings_new
    {QStringLiteral("powerplug"), 0xe63c},  // power
    {QStringLiteral("rectangle.3.group"), 0xe871},  // dashboard
    {QStringLiteral("rectangle.compress.vertical"), 0xe94d},  // compress
    {QStringLiteral("shield.lefthalf.filled"), 0xe9e0},  // shield
    {QStringLiteral("shield.slash"), 0xe9d4},  // remove_moderator
    {QStringLiteral("shippingbox"), 0xe1a1},  // inventory_2
    {QStringLiteral("shippingbox.fill"), 0xe1a1},  // inventory_2
    {QStringLiteral("slider.horizontal.3"), 0xe429},  // tune
    {QStringLiteral("sparkles"), 0xe65f},  // auto_awesome
    {QStringLiteral("speaker.wave.2"), 0xe050},  // volume_up
    {QStringLiteral("speedometer"), 0xe9e4},  // speed
    {QStringLiteral("square"), 0xe835},  // check_box_outline_blank
    {QStringLiteral("square.and.arrow.down.on.square"), 0xf090},  // download
    {QStringLiteral("square.stack.3d.up"), 0xe53b},  // layers
    {QStringLiteral("stop.fill"), 0xe047},  // stop
    {QStringLiteral("terminal"), 0xeb8e},  // terminal
    {QStringLiteral("terminal.fill"), 0xeb8e},  // terminal
    {QStringLiteral("text.alignleft"), 0xe236},  // format_align_left
    {QStringLiteral("thermometer.medium"), 0xe1ff},  // device_thermostat
    {QStringLiteral("thermometer.snowflake"), 0xeb3b},  // ac_unit
    {QStringLiteral("thermometer.sun"), 0xf076},  // thermostat
    {QStringLiteral("thermometer.sun.fill"), 0xf076},  // thermostat
    {QStringLiteral("timer"), 0xe425},  // timer
    {QStringLiteral("tortoise"), 0xe068},  // slow_motion_video
    {QStringLiteral("trash"), 0xe872},  // delete
    {QStringLiteral("tray.and.arrow.down"), 0xe168},  // move_to_inbox
    {QStringLiteral("tray.and.arrow.up"), 0xef5f},  // outbox
    {QStringLiteral("tray.full"), 0xe156},  // inbox
    {QStringLiteral("viewfinder"), 0xe3b4},  // center_focus_strong
    {QStringLiteral("wand.and.stars"), 0xe663},  // auto_fix_high
    {QStringLiteral("xmark"), 0xe5cd},  // close
    {QStringLiteral("xmark.circle"), 0xe888},  // highlight_off
    {QStringLiteral("xmark.circle.fill"), 0xe5c9},  // cancel
    {QStringLiteral("xmark.octagon.fill"), 0xe99a},  // dangerous
    {QStringLiteral("xmark.square.fill"), 0xf230},  // disabled_by_default
    // The stage cards' and the mode switch's emoji, drawn as a glyph in their colour: a
    // colour emoji keeps its own colours, and a yellow bolt does not read on a light card.
    {QStringLiteral("⚡"), 0xea0b},  // bolt
    {QStringLiteral("🎮"), 0xea28},  // sports_esports
    {QStringLiteral("💾"), 0xe161},  // save
    {QStringLiteral("🌐"), 0xe80b},  // public
    {QStringLiteral("🤓"), 0xea4a},  // psychology
    {QStringLiteral("🧁"), 0xe7e9},  // cake
    };
    return map;
}

} // namespace

bool SymbolMap::isKnown(const QString& name) { return table().contains(name); }

QString SymbolMap::glyph(const QString& name) {
    return QString(QChar(table().value(name, kNeutralGlyph)));
}

QStringList SymbolMap::knownNames() { return table().keys(); }

QString SymbolMap::fontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

} // namespace tavimo
