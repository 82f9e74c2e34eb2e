/*
 * Holds cFormat to the text printf gives in the C locale, but as a QString: rounding, text and
 * integer arguments, and results of more than 300 bytes. The last test switches the process
 * locale, so it has to put the old one back before later tests run.
 */
#include "platform/CFormat.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <clocale>

using namespace tavimo;

TEST(CFormat, RoundsAsTheCLibraryDoes) {
    // Exact halves (in binary too) go to the even neighbour; what lies above or
    // below a half rounds to the nearer neighbour.
    const struct {
        // What counts is the stored binary value: 6.25 is exact and goes to the even 6.2, while
        // 0.05 is stored slightly above the half and gives 0.1.
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%.0f GB", 14.5, "14 GB"},  {"%.0f GB", 15.5, "16 GB"}, {"%.0f", 0.5, "0"},
        {"%.0f", 1.5, "2"},          {"%.0f", 2.5, "2"},         {"%.0f", -14.5, "-14"},
        {"%.0f", 14.500001, "15"},   {"%.0f", 14.499999, "14"},  {"%.1f", 0.25, "0.2"},
        {"%.1f", 0.75, "0.8"},       {"%.1f", 6.25, "6.2"},      {"%.1f", 0.35, "0.3"},  // 0.35 is 0.34999… in binary
        {"%.2f", 0.125, "0.12"},     {"%.2f", 0.375, "0.38"},    {"%.3f", 51.0625, "51.062"},
        {"%gB", 8.0, "8B"},          {"%gB", 0.5, "0.5B"},       {"%.1f MB/s", 0.05, "0.1 MB/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(cFormat(c.format, c.value), QString::fromUtf8(c.text)) << c.format << " " << c.value;
}

TEST(CFormat, TextsAndIntegersAndLongResults) {
    EXPECT_EQ(cFormat("Without Boost %.1f · with Boost %.1f (%s%ld%%)", 12.25, 14.75, "+", 20L),
              QString::fromUtf8("Without Boost 12.2 · with Boost 14.8 (+20%)"));
    const QByteArray many(300, 'x');
    EXPECT_EQ(cFormat("%s – %.0f", many.constData(), 2.5), QString::fromUtf8(many + " – 2")) << "past the short buffer";
    EXPECT_EQ(cFormat("%s", ""), QString());
}

TEST(CFormat, APointWhateverTheProcessLocale) {
    // A null locale only asks for the current one. The answer is copied because a later setlocale
    // call may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            comma = true;
            break;
        }
    // A setlocale call that fails changes nothing, so there is no locale to put back before
    // skipping.
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
    char own[16];
    // The control: plain snprintf must show the comma here, or the point from cFormat would prove
    // nothing.
    std::snprintf(own, sizeof own, "%.1f", 2.5);
    const QString text = cFormat("%.1f", 2.25);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_STREQ(own, "2,5") << "the locale switched printf to a comma";
    EXPECT_EQ(text, "2.2");
}
