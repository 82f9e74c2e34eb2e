/*
 * Checks, with .desktop files in two temporary folders, which applications LinuxInstalledApps
 * names: folders are taken in the order given, and an id found in an earlier one shuts out the
 * same id later.
 */
#include "platform/linux/LinuxInstalledApps.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(LinuxInstalledApps, NamesTheApplicationEntriesAsTheDesktopShowsThem) {
    test::TempDir d;
    const auto entry = [&](const QString& path, const QByteArray& body) { d.write(path, "[Desktop Entry]\n" + body); };
    entry("local/applications/org.gimp.GIMP.desktop", "Type=Application\nName=GIMP\n");
    // The user's copy hides the system's entry of the same id.
    entry("local/applications/org.inkscape.Inkscape.desktop", "Type=Application\nName=Inkscape\nHidden=true\n");
    entry("system/applications/org.inkscape.Inkscape.desktop", "Type=Application\nName=Inkscape\n");
    entry("system/applications/kde/okular.desktop", "Type=Application\nName = Okular\nName[de]=Okular DE\n");
    entry("local/applications/kde-okular.desktop", "Type=Application\nName=My Okular\n");
    // Spaces around "=" are accepted, and Name=New belongs to another section, so it must not
    // replace Blender.
    entry("system/applications/blender.desktop", "Type = Application\nName=Blender\n[Desktop Action new]\nName=New\n");
    entry("system/applications/help.desktop", "Type=Link\nName=Help\n");
    entry("system/applications/empty.desktop", "Type=Application\n");
    d.write("system/applications/readme.txt", "[Desktop Entry]\nType=Application\nName=Readme\n");

    const LinuxInstalledApps apps({}, {}, {d.file("local/applications"), d.file("system/applications")});
    // Names follow folder order, then file name: kde-okular, org.gimp.GIMP, then blender from the
    // second folder. Sorting by shown name would put Blender first.
    EXPECT_EQ(apps.otherAppNames(), QStringList({"My Okular", "GIMP", "Blender"}))
        << "an entry whose id (kde/okular.desktop is kde-okular) an earlier folder has is left out";
}
