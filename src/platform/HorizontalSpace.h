#pragma once

#include <QString>

namespace tavimo {

// `text` without the spaces, tabs and other space separators around it; inner ones stay.
QString trimHorizontalSpace(QString text);

} // namespace tavimo
