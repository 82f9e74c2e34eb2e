/*
 * Pins the text made from a list of names: up to three are joined with commas, names past the
 * third are only counted, so five give "A, B, C and 2 more", and an empty list gives an empty
 * string.
 */
#include "sampling/JoinedNames.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(JoinedNames, FirstThreeThenACount) {
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{}, QString()},
        {{QStringLiteral("Safari")}, QStringLiteral("Safari")},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, QStringLiteral("A, B, C")},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")},
         QStringLiteral("A, B, C and 1 more")},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")},
         QStringLiteral("A, B, C and 2 more")},
    };
    for (const auto& [names, expected] : cases) EXPECT_EQ(joinedNames(names), expected) << expected.toStdString();
}
