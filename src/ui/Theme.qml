pragma Singleton
import QtQuick
import Tavimo

// Text styles and colours shared by every view of an engine. Light and dark follow the
// system palette, unless the engine's views are given a scheme of their own (the menu-bar
// panel's engine, on the desktop picture's colour).
QtObject {
    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property bool systemDark: palette.window.hslLightness < 0.5
    // "dark" or "light" draws the views in that scheme whatever the system's; "" follows the system.
    property string scheme: ""
    readonly property bool dark: scheme === "" ? systemDark : scheme === "dark"
    // The palette's own colours belong to the system's scheme; the other scheme has its own.
    // Read from the scheme and the system directly: through `dark` it would be false for a
    // moment while the system's scheme changes.
    readonly property bool paletteScheme: scheme === "" || (scheme === "dark") === systemDark

    // Text styles, in pixels at 1x.
    readonly property int largeTitleSize: 26
    readonly property int titleSize: 22
    readonly property int title2Size: 17
    readonly property int title3Size: 15
    readonly property int headlineSize: 13
    readonly property int bodySize: 13
    readonly property int calloutSize: 12
    readonly property int subheadlineSize: 11
    readonly property int footnoteSize: 10
    readonly property int captionSize: 10
    readonly property int caption2Size: 10

    readonly property font largeTitle: Qt.font({ pixelSize: largeTitleSize })
    readonly property font title: Qt.font({ pixelSize: titleSize })
    readonly property font title2: Qt.font({ pixelSize: title2Size })
    readonly property font title3: Qt.font({ pixelSize: title3Size })
    readonly property font headline: Qt.font({ pixelSize: headlineSize, weight: Font.DemiBold })
    readonly property font body: Qt.font({ pixelSize: bodySize })
    readonly property font callout: Qt.font({ pixelSize: calloutSize })
    readonly property font subheadline: Qt.font({ pixelSize: subheadlineSize })
    readonly property font footnote: Qt.font({ pixelSize: footnoteSize })
    readonly property font caption: Qt.font({ pixelSize: captionSize })
    readonly property font caption2: Qt.font({ pixelSize: caption2Size })

    // Emoji in colour; where the font is missing they fall back to a plain font and take
    // the text colour, never the default black.
    readonly property string emojiFamily: "Noto Color Emoji"

    // Colours.
    readonly property color primaryText: paletteScheme ? palette.windowText : (dark ? "#f2f2f2" : "#1d1d1f")
    readonly property color windowBackground: paletteScheme ? palette.window : (dark ? "#1e1e1e" : "#f5f5f5")
    // What the texts of these views lie on: the window's colour, unless the views set their
    // own (the menu-bar panel, on a desktop colour). Dimmed text is measured on a card over
    // it, the ground closest to the text colour that texts commonly sit on.
    property color ground: windowBackground
    readonly property color cardGround: Qt.tint(ground, Qt.rgba(primaryText.r, primaryText.g, primaryText.b, 0.06))
    // Secondary and tertiary text: the text colour dimmed to 55 % and 30 %, less where that
    // would fall under 3:1 on the ground (aiming at 3.4:1 as `readable` does), so on a
    // desktop colour or in the dark scheme they stay dimmer than the text yet read.
    readonly property color secondaryText: PanelKit.readableDimmed(primaryText, 0.55, cardGround, 3.4)
    readonly property color tertiaryText: PanelKit.readableDimmed(primaryText, 0.3, cardGround, 3.4)
    readonly property color panelBackground: dark ? "#2a2a2c" : "#ececec"
    readonly property color cardBackground: dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.1)
    readonly property color accent: dark ? "#0a84ff" : "#007aff"
    readonly property color blue: accent
    readonly property color green: dark ? "#30d158" : "#34c759"
    readonly property color orange: dark ? "#ff9f0a" : "#ff9500"
    readonly property color red: dark ? "#ff453a" : "#ff3b30"
    readonly property color yellow: dark ? "#ffd60a" : "#ffcc00"
    readonly property color purple: dark ? "#bf5af2" : "#af52de"
    readonly property color pink: dark ? "#ff375f" : "#ff2d55"
    readonly property color teal: dark ? "#40c8e0" : "#30b0c7"
    readonly property color indigo: dark ? "#5e5ce6" : "#5856d6"
    readonly property color gray: "#8e8e93"

    // The shared panel colours: the appearance-dependent orange of gauges and notes,
    // the red of warnings and the background of the cards.
    readonly property color accentOrange: dark ? Qt.rgba(1.0, 0.62, 0.16, 1) : Qt.rgba(0.76, 0.37, 0.0, 1)
    readonly property color panelRed: red
    readonly property color cardFill: Qt.rgba(primaryText.r, primaryText.g, primaryText.b, 0.05)

    // The label of a button filled with a colour, for the `fill` it is drawn on: white
    // where white reads there (aiming at 3.4:1, as `readable` does), else the dark text.
    // A grey in between would read as a disabled button, so it is white or the dark text.
    function filledLabel(fill) { return Qt.colorEqual(PanelKit.readableLabel("white", fill, "#1d1d1f", 3.4), "white") ? "white" : "#1d1d1f" }

    // A coloured text or symbol in `colour` where that reads at 3:1 on `ground` (what it is
    // drawn on, its `Ground.colour`), else moved towards the text colour only as far as
    // needed: a tint that reads on the light scheme's card may not on a matched desktop
    // colour or on a wash of itself. The aim is 3.4:1 because the softened edges of small
    // letters never reach their full colour: a 10 px label at 3.0:1 draws at about 2.7:1.
    // A glyph of thinner strokes aims higher (`aim`). Texts take it through `TintedText`.
    function readable(colour, ground, aim) { return PanelKit.readableLabel(colour, ground, primaryText, aim === undefined ? 3.4 : aim) }

    // A span of a rich text in `colour`, made readable on `ground` as `readable` does: the
    // one way a coloured span goes into a text.
    function readableSpan(text, colour, ground) { return "<font color=\"" + readable(colour, ground) + "\">" + text + "</font>" }

    // A button label's tint: `colour` while it can be pressed; while it can't, dimmed text,
    // which `TintedText` keeps readable where a faded label would not be.
    function buttonLabel(colour, enabled) { return enabled ? colour : tertiaryText }

    // The stage colours of the four tabs, the status green and the Geek card's purple.
    readonly property color stageBoostColor: accentOrange
    readonly property color stageVRAMColor: Qt.rgba(0.94, 0.27, 0.27, 1)
    readonly property color stageDiskColor: Qt.rgba(0.38, 0.58, 0.96, 1)
    readonly property color stageNetworkColor: Qt.rgba(0.38, 0.8, 0.55, 1)
    readonly property color statusGoodColor: Qt.rgba(0.38, 0.8, 0.55, 1)
    readonly property color geekModeColor: Qt.rgba(0.67, 0.5, 0.97, 1)

    // A colour the presenters name: "orange", "accentOrange", "green", "red", "blue",
    // "purple", "teal", "indigo", "gray", "good" (the
    // status green), the stage colours "stageBoost", "stageVRAM", "stageDisk" and
    // "stageNetwork", "secondary" or "faintSecondary" (the secondary colour at half its opacity).
    function named(name) {
        switch (name) {
        case "orange": return orange
        case "accentOrange": return accentOrange
        case "green": return green
        case "red": return red
        case "blue": return blue
        case "purple": return purple
        case "teal": return teal
        case "indigo": return indigo
        case "gray": return gray
        case "good": return statusGoodColor
        case "stageBoost": return stageBoostColor
        case "stageVRAM": return stageVRAMColor
        case "stageDisk": return stageDiskColor
        case "stageNetwork": return stageNetworkColor
        case "faintSecondary": return Qt.rgba(secondaryText.r, secondaryText.g, secondaryText.b, secondaryText.a * 0.5)
        default: return secondaryText
        }
    }
}
