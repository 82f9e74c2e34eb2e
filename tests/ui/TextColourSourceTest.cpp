#include "ViewHarness.h"
#include "support/TempDir.h"
#include "support/TestText.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A coloured text has one way in: `TintedText` (and the symbols and cards built on it),
// which keeps its tint readable on what it is drawn on. A plain text element takes only
// the text colours, which are made readable where they are defined; a rich text's
// coloured span goes through `Theme.readableSpan`. Read from the views' sources, so a
// view that no test opens, or one written later, is held to it too; the view tests hold
// what the views draw to it as well (`textsColouredAroundTheTint`), whatever wrote it.

const QSet<QString> kPlainTextTypes = {QStringLiteral("Text"), QStringLiteral("Label"), QStringLiteral("TextInput"),
                                       QStringLiteral("TextEdit"), QStringLiteral("TextField"), QStringLiteral("TextArea")};
const QSet<QString> kTextColours = {QStringLiteral("Theme.primaryText"), QStringLiteral("Theme.secondaryText"),
                                    QStringLiteral("Theme.tertiaryText")};

struct Source {
    QString name;  // the file's name, which is the type it defines
    QString text;
};

// The text with its comments blanked out and, where `strings` is false, its string
// literals too, keeping every offset and line break where it was.
QString blanked(const QString& text, bool strings) {
    QString out = text;
    for (qsizetype i = 0; i < out.size();) {
        const QChar c = out[i];
        const auto blank = [&](qsizetype from, qsizetype to) {
            for (qsizetype k = from; k < to && k < out.size(); ++k)
                if (out[k] != QLatin1Char('\n')) out[k] = QLatin1Char(' ');
        };
        if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('/')) {
            const qsizetype end = out.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? out.size() : end);
            i = end < 0 ? out.size() : end;
        } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('*')) {
            const qsizetype end = out.indexOf(QStringLiteral("*/"), i + 2);
            blank(i, end < 0 ? out.size() : end + 2);
            i = end < 0 ? out.size() : end + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            qsizetype k = i + 1;
            while (k < out.size() && out[k] != c) k += out[k] == QLatin1Char('\\') ? 2 : 1;
            if (!strings) blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// A binding's expression from `from` on: to the end of its line, or past it while
// brackets are open or the line ends in an operator; cut at a `;` or at the `}` that
// closes the element, both outside brackets.
QString expressionAt(const QString& code, qsizetype from) {
    int depth = 0;
    qsizetype i = from;
    for (; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (depth == 0) break;
            --depth;
        } else if (c == QLatin1Char(';') && depth == 0) break;
        else if (c == QLatin1Char('\n') && depth == 0) {
            const QString sofar = code.mid(from, i - from).trimmed();
            const QString next = code.mid(i + 1).trimmed();
            static const QRegularExpression open(QStringLiteral(R"((\?|:|\|\||&&|\+|-|\*|/)$)"));
            static const QRegularExpression goesOn(QStringLiteral(R"(^(\?|:|\|\||&&|\+|\.))"));
            if (!sofar.contains(open) && !next.contains(goesOn)) break;
        }
    }
    return code.mid(from, i - from).simplified();
}

// Whether `expression` can only be a text colour: one of them, or a choice between such.
bool onlyTextColours(QString e) {
    e = e.trimmed();
    while (e.startsWith(QLatin1Char('(')) && e.endsWith(QLatin1Char(')'))) e = e.mid(1, e.size() - 2).trimmed();
    int depth = 0;
    qsizetype question = -1;
    for (qsizetype i = 0; i < e.size() && question < 0; ++i) {
        if (e[i] == QLatin1Char('(')) ++depth;
        else if (e[i] == QLatin1Char(')')) --depth;
        else if (e[i] == QLatin1Char('?') && depth == 0) question = i;
    }
    if (question < 0) return kTextColours.contains(e);
    // The `:` that ends this choice's first branch: nested choices in it hold their own.
    int nested = 0;
    depth = 0;
    for (qsizetype i = question + 1; i < e.size(); ++i) {
        if (e[i] == QLatin1Char('(')) ++depth;
        else if (e[i] == QLatin1Char(')')) --depth;
        else if (depth == 0 && e[i] == QLatin1Char('?')) ++nested;
        else if (depth == 0 && e[i] == QLatin1Char(':') && nested-- == 0)
            return onlyTextColours(e.mid(question + 1, i - question - 1)) && onlyTextColours(e.mid(i + 1));
    }
    return false;
}

const QRegularExpression kOpener(QStringLiteral(R"(\b(?:component\s+(\w+)\s*:\s*)?([A-Z][\w.]*)\s*\{)"));

// The names a file gives the modules it imports (`import QtQuick as Q`).
QSet<QString> importAliases(const QString& code) {
    static const QRegularExpression alias(QStringLiteral(R"(^\s*import\s+[\w.]+(?:\s+\d+(?:\.\d+)?)?\s+as\s+(\w+))"),
                                          QRegularExpression::MultilineOption);
    QSet<QString> names;
    for (auto m = alias.globalMatch(code); m.hasNext();) names << m.next().captured(1);
    return names;
}

// A type as its module names it: `Q.Text` is a Text where Q names an imported module.
QString unqualified(const QString& type, const QSet<QString>& aliases) {
    const qsizetype dot = type.indexOf(QLatin1Char('.'));
    return dot > 0 && aliases.contains(type.left(dot)) ? type.mid(dot + 1) : type;
}

// The types that are texts: the plain ones, and every view file or inline component whose
// root is one of them, however deep.
QSet<QString> textTypes(const QList<Source>& sources) {
    QSet<QString> types = kPlainTextTypes;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Source& s : sources) {
            const QString code = blanked(s.text, false);
            const QSet<QString> aliases = importAliases(code);
            const QRegularExpressionMatch root = kOpener.match(code);
            if (root.hasMatch() && types.contains(unqualified(root.captured(2), aliases)) && !types.contains(s.name)) {
                types << s.name;
                grew = true;
            }
            for (auto m = kOpener.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch c = m.next();
                if (!c.captured(1).isEmpty() && types.contains(unqualified(c.captured(2), aliases)) && !types.contains(c.captured(1))) {
                    types << c.captured(1);
                    grew = true;
                }
            }
        }
    }
    return types;
}

// The palette's colours that controls draw their texts in.
const QSet<QString> kPaletteTextRoles = {QStringLiteral("windowText"), QStringLiteral("text"), QStringLiteral("buttonText"),
                                         QStringLiteral("toolTipText"), QStringLiteral("placeholderText"),
                                         QStringLiteral("highlightedText"), QStringLiteral("brightText"), QStringLiteral("link"),
                                         QStringLiteral("linkVisited")};

// The element types opened by a file's braces, and its ids with the type each names.
const QRegularExpression kToken(QStringLiteral(
    R"(\b(?:component\s+\w+\s*:\s*)?(?<element>[A-Z][\w.]*)(?:\s+on\s+(?<on>[\w.]+))?\s*\{|\{|\})"
    R"(|\bid\s*:\s*(?<id>\w+))"
    R"(|\bproperty\s+alias\s+\w+\s*:\s*(?<aliased>\w+)\s*\.\s*(?<aliasedProperty>color|linkColor|palette)\b)"
    R"(|\bpalette\s*\.\s*(?<role>\w+)\s*(?<roleOp>:|=(?!=)))"
    R"(|(?:\b(?<owner>\w+)\s*\.\s*|(?<![\w.]))(?<colour>color|linkColor)\s*(?<op>:|=(?!=)))"));

// Each place in `s` where a text's colour skips the readable tint, as "File.qml:line: what":
// a text's colour or link colour bound, assigned from script, changed by a state, a
// `Binding` or an animation, opened to its users by an alias, or set through a palette,
// to anything but the text colours; and a rich text's coloured span.
QStringList bypasses(const Source& s, const QSet<QString>& texts) {
    QStringList found;
    const auto line = [&](qsizetype at) { return s.text.left(at).count(QLatin1Char('\n')) + 1; };
    const QString code = blanked(s.text, false);
    const QSet<QString> aliases = importAliases(code);
    const auto isText = [&](const QString& type) { return texts.contains(unqualified(type, aliases)); };
    const auto report = [&](qsizetype at, const QString& what) {
        found << QStringLiteral("%1:%2: %3").arg(s.name + QStringLiteral(".qml")).arg(line(at)).arg(what);
    };
    // The element each brace opens (empty for other braces) and where it opens.
    struct Open {
        QString type;
        qsizetype at;
        QString on = {};  // the property a value source is put on (`ColorAnimation on color`)
        QString in = {};  // the element that holds it
    };
    QHash<QString, QString> ids;
    {
        QList<Open> open;
        for (auto m = kToken.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch t = m.next();
            if (t.hasCaptured(QStringLiteral("element"))) open.push_back({t.captured(QStringLiteral("element")), t.capturedEnd()});
            else if (t.captured() == QLatin1String("{")) open.push_back({QString(), t.capturedEnd()});
            else if (t.captured() == QLatin1String("}")) {
                if (!open.isEmpty()) open.removeLast();
            } else if (t.hasCaptured(QStringLiteral("id")) && !open.isEmpty() && !open.last().type.isEmpty())
                ids.insert(t.captured(QStringLiteral("id")), open.last().type);
        }
    }
    // The body of the element opened at `at`, up to its closing brace.
    const auto body = [&](qsizetype at) {
        int depth = 0;
        qsizetype i = at;
        for (; i < code.size() && !(code[i] == QLatin1Char('}') && depth == 0); ++i) {
            if (code[i] == QLatin1Char('{')) ++depth;
            else if (code[i] == QLatin1Char('}')) --depth;
        }
        return std::pair(at, i);
    };
    const auto targetOf = [&](const Open& element) {
        static const QRegularExpression target(QStringLiteral(R"(\btarget\s*:\s*(\w+))"));
        const auto [from, to] = body(element.at);
        const QRegularExpressionMatch m = target.match(code.mid(from, to - from));
        return m.hasMatch() ? ids.value(m.captured(1)) : QString();
    };
    const auto check = [&](qsizetype at, qsizetype valueAt, const QString& what) {
        const QString e = expressionAt(code, valueAt);
        if (!onlyTextColours(e)) report(at, QStringLiteral("%1: %2").arg(what, e));
    };
    // A binding starts its line or follows a brace or a `;`; a `:` elsewhere is a choice's.
    const auto startsStatement = [&](qsizetype at) {
        while (at > 0 && (code[at - 1] == QLatin1Char(' ') || code[at - 1] == QLatin1Char('\t'))) --at;
        return at == 0 || code[at - 1] == QLatin1Char('\n') || code[at - 1] == QLatin1Char('{') || code[at - 1] == QLatin1Char(';');
    };
    // The elements that set another's property: a `Binding`'s value, an animation's ends.
    static const QSet<QString> setters = {QStringLiteral("Binding"), QStringLiteral("ColorAnimation"),
                                          QStringLiteral("PropertyAnimation"), QStringLiteral("PropertyAction")};
    QList<Open> open;
    for (auto m = kToken.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        const QString element = open.isEmpty() ? QString() : open.last().type;
        const bool bound = t.captured(QStringLiteral("roleOp")) == QLatin1String(":") || t.captured(QStringLiteral("op")) == QLatin1String(":");
        if (bound && !startsStatement(t.capturedStart())) continue;
        if (t.hasCaptured(QStringLiteral("element"))) {
            open.push_back({t.captured(QStringLiteral("element")), t.capturedEnd(), t.captured(QStringLiteral("on")), element});
        } else if (t.captured() == QLatin1String("{")) {
            open.push_back({QString(), t.capturedEnd()});
        } else if (t.captured() == QLatin1String("}")) {
            if (open.isEmpty()) continue;
            const Open closed = open.takeLast();
            // A `Binding` or an animation on a text's colour: its value and ends are colours.
            const QString setter = unqualified(closed.type, aliases);
            if (!setters.contains(setter) || !isText(closed.on.isEmpty() ? targetOf(closed) : closed.in)) continue;
            static const QRegularExpression property(QStringLiteral(R"(\bpropert(?:y|ies)\s*:\s*["']([\w.,\s]+)["'])"));
            static const QRegularExpression value(QStringLiteral(R"(\b(?:value|to|from)\s*:)"));
            const QString names = closed.on.isEmpty() ? property.match(s.text.mid(closed.at, t.capturedStart() - closed.at)).captured(1)
                                                      : closed.on;
            bool colour = false;
            for (QString name : names.split(QLatin1Char(','))) {
                name = name.trimmed();
                colour = colour || name == QLatin1String("color") || name == QLatin1String("linkColor") ||
                         (name.startsWith(QLatin1String("palette.")) && kPaletteTextRoles.contains(name.mid(8)));
            }
            if (!colour) continue;
            const QString inside = code.mid(closed.at, t.capturedStart() - closed.at);
            for (auto v = value.globalMatch(inside); v.hasNext();) {
                const QRegularExpressionMatch x = v.next();
                if (startsStatement(closed.at + x.capturedStart()))
                    check(closed.at + x.capturedStart(), closed.at + x.capturedEnd(), QStringLiteral("%1 { %2 }").arg(setter, names));
            }
        } else if (t.hasCaptured(QStringLiteral("aliased"))) {
            if (isText(ids.value(t.captured(QStringLiteral("aliased")))))
                report(t.capturedStart(), QStringLiteral("an alias of a text's %1").arg(t.captured(QStringLiteral("aliasedProperty"))));
        } else if (t.hasCaptured(QStringLiteral("role"))) {
            if (kPaletteTextRoles.contains(t.captured(QStringLiteral("role"))))
                check(t.capturedStart(), t.capturedEnd(), QStringLiteral("palette.") + t.captured(QStringLiteral("role")));
        } else if (t.hasCaptured(QStringLiteral("colour"))) {
            const QString property = t.captured(QStringLiteral("colour"));
            const bool assigned = t.captured(QStringLiteral("op")) != QLatin1String(":");
            QString type;
            if (t.hasCaptured(QStringLiteral("owner"))) {
                type = ids.value(t.captured(QStringLiteral("owner")));
            } else if (assigned) {
                // From script inside an element: its own colour.
                for (auto it = open.crbegin(); it != open.crend() && type.isEmpty(); ++it) type = it->type;
            } else if (unqualified(element, aliases) == QLatin1String("PropertyChanges")) {
                type = targetOf(open.last());
            } else {
                type = element;
            }
            if (isText(type))
                check(t.capturedStart(), t.capturedEnd(),
                      QStringLiteral("%1 { %2%3 }").arg(type, property, assigned ? QStringLiteral(" =") : QStringLiteral(":")));
        }
    }
    // The palette's colours set as a group.
    static const QRegularExpression group(QStringLiteral(R"(\bpalette\s*\{([^{}]*)\})"));
    static const QRegularExpression role(QStringLiteral(R"(\b(\w+)\s*:)"));
    for (auto m = group.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch g = m.next();
        for (auto r = role.globalMatch(code.mid(g.capturedStart(1), g.capturedLength(1))); r.hasNext();) {
            const QRegularExpressionMatch x = r.next();
            if (kPaletteTextRoles.contains(x.captured(1)))
                check(g.capturedStart(1) + x.capturedStart(), g.capturedStart(1) + x.capturedEnd(),
                      QStringLiteral("palette { %1 }").arg(x.captured(1)));
        }
    }
    // A coloured span of a rich text: written only by the one function that makes it readable.
    if (s.name != QLatin1String("Theme")) {
        static const QRegularExpression literal(QStringLiteral(R"("(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')"));
        static const QRegularExpression span(QStringLiteral(R"(<font\b|\bcolor\s*=|\bstyle\s*=[^>]*color|<style\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (auto m = literal.globalMatch(blanked(s.text, true)); m.hasNext();) {
            const QRegularExpressionMatch l = m.next();
            if (l.captured().contains(span)) report(l.capturedStart(), QStringLiteral("a coloured span"));
        }
    }
    return found;
}

QStringList bypassesIn(const QList<Source>& sources) {
    const QSet<QString> texts = textTypes(sources);
    QStringList found;
    // The one way in itself: the tinted text sets its colour from its tint.
    for (const Source& s : sources)
        if (s.name != QLatin1String("TintedText")) found << bypasses(s, texts);
    return found;
}

// A tinted text and a symbol built on it, as small as the check needs them.
const Source kTinted{QStringLiteral("TintedText"), QStringLiteral("import QtQuick\nText {\n    property color tint\n    color: Theme.readable(tint, Ground.colour)\n}\n")};
const Source kSymbol{QStringLiteral("SymbolIcon"), QStringLiteral("TintedText {\n    property string symbol\n}\n")};

QList<Source> viewSources() {
    QList<Source> sources;
    QDirIterator it(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/src"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) sources.push_back({QFileInfo(f.fileName()).completeBaseName(), QString::fromUtf8(f.readAll())});
    }
    return sources;
}

} // namespace

TEST(TextColours, EveryColouredTextInTheViewsGoesThroughTheReadableTint) {
    const QList<Source> sources = viewSources();
    ASSERT_GT(sources.size(), 50) << "the views' sources were not found";
    const QSet<QString> texts = textTypes(sources);
    for (const char* type : {"TintedText", "SymbolIcon"}) EXPECT_TRUE(texts.contains(QLatin1String(type))) << type;
    const QStringList found = bypassesIn(sources);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// What the check finds and what it lets through, on small views written for it.
TEST(TextColours, TheCheckFindsATextColouredAroundTheTint) {
    struct Case {
        const char* what;
        const char* view;
        bool bypasses;
    };
    const Case cases[] = {
        {"a header coloured by name", "ColumnLayout {\n    Text { text: \"Back to normal\"; color: Theme.named(\"green\") }\n}\n", true},
        {"a coloured label in a component", "Item {\n    component Head: Text { font.bold: true }\n    Head { color: Theme.orange }\n}\n", true},
        {"a symbol whose colour is set past its tint", "Item {\n    SymbolIcon { symbol: \"bolt\"; color: Theme.orange }\n}\n", true},
        {"a colour chosen over several lines",
         "Item {\n    Text {\n        color: warning\n               ? Theme.orange\n               : Theme.secondaryText\n    }\n}\n", true},
        {"a coloured span in a rich text", "Text {\n    text: \"Faster: <font color='green'>2 s</font>\"\n}\n", true},
        {"the text colours, and a choice between them",
         "Item {\n    Text { color: Theme.secondaryText }\n    Text {\n        color: dim ? Theme.tertiaryText\n                   : (strong ? Theme.primaryText : Theme.secondaryText)\n    }\n}\n",
         false},
        {"a tint, and a fill coloured by name",
         "Rectangle {\n    color: Theme.named(\"orange\")\n    border.color: Theme.red\n    TintedText { tint: Theme.named(\"green\") }\n    SymbolIcon { tint: Theme.orange }\n}\n",
         false},
        {"a tint chosen between another item's colour and a shade", "Item {\n    SymbolIcon { tint: on ? button.color : button.faded }\n}\n", false},
        {"a colour in a comment or a string", "Text {\n    // color: Theme.orange\n    text: \"color: red\"\n    color: Theme.primaryText\n}\n", false},
    };
    for (const Case& c : cases) {
        const QList<Source> sources = {kTinted, kSymbol, {QStringLiteral("View"), QString::fromUtf8(c.view)}};
        const QStringList found = bypassesIn(sources);
        EXPECT_EQ(!found.isEmpty(), c.bypasses) << c.what << ": " << found.join(QLatin1Char('\n')).toStdString();
    }
}

namespace {

struct ScratchFile {
    const char* name;  // the type it defines
    const char* text;
};

struct ScratchView {
    const char* what;
    std::vector<ScratchFile> files;  // View first: the view loaded
    bool bypasses;
};

} // namespace

// Each way a view can colour a text, in a scratch view folder: loaded and shown, the
// texts drawn around the readable tint are found whatever wrote their colour, and the
// check of the sources finds each too. The readable ways pass both.
TEST(TextColours, EveryWayOfColouringATextAroundTheTintIsFound) {
    const ScratchView views[] = {
        {"a colour set from script",
         {{"View", "import QtQuick\nimport Tavimo\nItem {\n    Text { id: label; text: \"Ready\"; color: Theme.secondaryText }\n"
                   "    Component.onCompleted: label.color = \"orange\"\n}\n"}},
         true},
        {"a colour set by a state",
         {{"View", "import QtQuick\nimport Tavimo\nItem {\n    Text { id: label; text: \"Hot\"; color: Theme.primaryText }\n"
                   "    states: State {\n        name: \"hot\"; when: true\n        PropertyChanges { target: label; color: \"orange\" }\n    }\n}\n"}},
         true},
        {"a colour set by a Binding",
         {{"View", "import QtQuick\nimport Tavimo\nItem {\n    Text { id: label; text: \"Hot\"; color: Theme.primaryText }\n"
                   "    Binding { target: label; property: \"color\"; value: \"orange\" }\n}\n"}},
         true},
        {"a text of a qualified type",
         {{"View", "import QtQuick as Q\nimport Tavimo\nQ.Item {\n    Q.Text { text: \"Hot\"; color: \"orange\" }\n}\n"}}, true},
        {"a label coloured through its palette",
         {{"View", "import QtQuick\nimport QtQuick.Controls.Basic\nItem {\n    Label { text: \"Hot\"; palette.windowText: \"orange\" }\n}\n"}},
         true},
        {"a rich text's span coloured by its style",
         {{"View", "import QtQuick\nimport Tavimo\nItem {\n    Text {\n        textFormat: Text.RichText\n        color: Theme.primaryText\n"
                   "        text: \"Speed: <span style='color: orange'>fast</span>\"\n    }\n}\n"}},
         true},
        {"a colour set through a property alias",
         {{"View", "import QtQuick\nItem {\n    Badge { tone: \"orange\" }\n}\n"},
          {"Badge", "import QtQuick\nimport Tavimo\nItem {\n    property alias tone: label.color\n"
                    "    implicitWidth: label.implicitWidth\n    implicitHeight: label.implicitHeight\n"
                    "    Text { id: label; text: \"Hot\"; color: Theme.primaryText }\n}\n"}},
         true},
        {"a rich text's links in a colour of their own",
         {{"View", "import QtQuick\nimport Tavimo\nItem {\n    Text {\n        textFormat: Text.RichText\n        color: Theme.primaryText\n"
                   "        linkColor: \"orange\"\n        text: \"See <a href='log'>the log</a>\"\n    }\n}\n"}},
         true},
        {"a colour an animation ends on",
         {{"View", "import QtQuick\nimport Tavimo\nItem {\n    Text {\n        text: \"Hot\"\n        color: Theme.primaryText\n"
                   "        ColorAnimation on color { to: \"orange\"; duration: 1 }\n    }\n}\n"}},
         true},
        {"the text colours, a tint, a plain label, a readable span and links in the text colour",
         {{"View", "import QtQuick\nimport QtQuick.Controls.Basic\nimport Tavimo\nColumn {\n"
                   "    Text { text: \"Plain\"; color: Theme.secondaryText }\n"
                   "    TintedText { text: \"Hot\"; tint: \"orange\" }\n"
                   "    Label { text: \"A label\" }\n"
                   "    Text {\n        textFormat: Text.StyledText\n        color: Theme.primaryText\n"
                   "        text: \"Faster: \" + Theme.readableSpan(\"2 s\", \"orange\", Ground.colour)\n    }\n"
                   "    Text {\n        textFormat: Text.RichText\n        color: Theme.primaryText\n        linkColor: Theme.primaryText\n"
                   "        text: \"See <a href='log'>the log</a>\"\n    }\n}\n"}},
         false},
    };
    for (const ScratchView& v : views) {
        SCOPED_TRACE(v.what);
        test::TempDir dir;
        QList<Source> sources = {kTinted, kSymbol};
        for (const ScratchFile& f : v.files) {
            dir.write(QString::fromUtf8(f.name) + QStringLiteral(".qml"), f.text);
            sources.push_back({QString::fromUtf8(f.name), QString::fromUtf8(f.text)});
        }
        const QStringList inSources = bypassesIn(sources);
        EXPECT_EQ(!inSources.isEmpty(), v.bypasses) << "in the sources: " << joined(inSources);
        test::ViewHarness h;
        ASSERT_NE(h.load(dir.file(QStringLiteral("View.qml")), {}, QSize(300, 200)), nullptr) << joined(h.warnings());
        h.settle();
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        const QStringList drawn = test::textsColouredAroundTheTint(h.root());
        EXPECT_EQ(!drawn.isEmpty(), v.bypasses) << "as drawn: " << joined(drawn);
    }
}
