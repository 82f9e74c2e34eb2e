#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A coloured text has one way in: `TintedText` (and the symbols and cards built on it),
// which keeps its tint readable on what it is drawn on. A plain text element takes only
// the text colours, which are made readable where they are defined; a rich text's
// coloured span goes through `Theme.readableSpan`. Read from the views' sources, so a
// view that no test opens, or one written later, is held to it too.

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

// The types that are texts: the plain ones, and every view file or inline component whose
// root is one of them, however deep.
QSet<QString> textTypes(const QList<Source>& sources) {
    QSet<QString> types = kPlainTextTypes;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Source& s : sources) {
            const QString code = blanked(s.text, false);
            const QRegularExpressionMatch root = kOpener.match(code);
            if (root.hasMatch() && types.contains(root.captured(2)) && !types.contains(s.name)) {
                types << s.name;
                grew = true;
            }
            for (auto m = kOpener.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch c = m.next();
                if (!c.captured(1).isEmpty() && types.contains(c.captured(2)) && !types.contains(c.captured(1))) {
                    types << c.captured(1);
                    grew = true;
                }
            }
        }
    }
    return types;
}

// Each place in `s` where a text's colour skips the readable tint, as "File.qml:line: what".
QStringList bypasses(const Source& s, const QSet<QString>& texts) {
    QStringList found;
    const auto line = [&](qsizetype at) { return s.text.left(at).count(QLatin1Char('\n')) + 1; };
    const QString code = blanked(s.text, false);
    // The stack of open braces: the element type each opens, or empty for other braces.
    QStringList open;
    static const QRegularExpression token(QStringLiteral(R"(\b(?:component\s+\w+\s*:\s*)?([A-Z][\w.]*)\s*\{|\{|\}|(?<![\w.])color\s*:)"));
    for (auto m = token.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        if (!t.captured(1).isEmpty()) open << t.captured(1);
        else if (t.captured() == QLatin1String("{")) open << QString();
        else if (t.captured() == QLatin1String("}")) {
            if (!open.isEmpty()) open.removeLast();
        } else if (!open.isEmpty() && texts.contains(open.last())) {
            const QString e = expressionAt(code, t.capturedEnd());
            if (!onlyTextColours(e))
                found << QStringLiteral("%1:%2: %3 { color: %4 }").arg(s.name + QStringLiteral(".qml")).arg(line(t.capturedStart()))
                             .arg(open.last(), e);
        }
    }
    // A coloured span of a rich text: written only by the one function that makes it readable.
    if (s.name != QLatin1String("Theme")) {
        static const QRegularExpression literal(QStringLiteral(R"("(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')"));
        static const QRegularExpression span(QStringLiteral(R"(<font\b|\bcolor\s*=)"), QRegularExpression::CaseInsensitiveOption);
        for (auto m = literal.globalMatch(blanked(s.text, true)); m.hasNext();) {
            const QRegularExpressionMatch l = m.next();
            if (l.captured().contains(span))
                found << QStringLiteral("%1:%2: a coloured span").arg(s.name + QStringLiteral(".qml")).arg(line(l.capturedStart()));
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
    const Source tinted{QStringLiteral("TintedText"), QStringLiteral("import QtQuick\nText {\n    property color tint\n    color: Theme.readable(tint, Ground.colour)\n}\n")};
    const Source symbol{QStringLiteral("SymbolIcon"), QStringLiteral("TintedText {\n    property string symbol\n}\n")};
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
        const QList<Source> sources = {tinted, symbol, {QStringLiteral("View"), QString::fromUtf8(c.view)}};
        const QStringList found = bypassesIn(sources);
        EXPECT_EQ(!found.isEmpty(), c.bypasses) << c.what << ": " << found.join(QLatin1Char('\n')).toStdString();
    }
}
