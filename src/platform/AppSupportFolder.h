#pragma once

#include <QString>

namespace tavimo {

// The app's own folder among the user's application data ("Tavimo"); not created here.
QString appSupportFolder();

} // namespace tavimo
