/*
 * Checks that a region code is turned into a name in the given locale's language, and that text
 * for which no name is found comes back unchanged.
 */
#include "platform/RegionName.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(RegionName, TheLocaleNamesTheRegionElseTheCodeStands) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QString code;
        QLocale locale;
        QString name;
    };
    // Lower case is accepted, as is the three-digit 419. The plain C locale answers in English.
    // "ÄÖ" has the length of a code but not its letters, so it stays as it is.
    const std::vector<Case> cases{
        {"DE", english, "Germany"},
        {"DE", QLocale(QLocale::German, QLocale::Germany), "Deutschland"},
        {"DE", QLocale(QLocale::French, QLocale::France), "Allemagne"},
        {"DE", QLocale::c(), "Germany"},
        {"jp", english, "Japan"},
        {"419", english, "Latin America"},
        {"XX", english, "XX"},  // no locale names it
        {"Germany", english, "Germany"},  // not a code at all
        {"D", english, "D"},
        {"", english, ""},
        {"ÄÖ", english, "ÄÖ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regionName(c.code, c.locale), c.name) << c.code.toStdString() << " in " << c.locale.name().toStdString();
}
