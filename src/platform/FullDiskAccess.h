#pragma once

namespace tavimo {

// The system settings page where the user lets the app read every folder. Some
// systems have none: their folders are opened to the app by ownership alone.
bool hasFullDiskAccessPage();
// Opens that page; nothing where there is none.
void openFullDiskAccessSettings();

} // namespace tavimo
