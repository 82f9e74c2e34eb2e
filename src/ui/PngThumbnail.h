#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace tavimo {

// A PNG's thumbnail, no side above `maxSide`, made while the file is decoded one row at
// a time: each thumbnail pixel is the mean of the picture's pixels it covers, alpha
// weighted, in the picture's own colour space (set on the result). Whatever the
// picture's size or pixel kind (one bit, a colour table, grey, with alpha), only one row
// is held at a time. None when the file is not a PNG that can be read to its end.
// Besides the pixels only the chunks that name the colour space are taken (comments and
// other chunks pass uninflated), so its time and memory follow the pixels, not what else
// the file carries.
std::optional<QImage> pngThumbnail(const QString& path, int maxSide);

// Whether the file starts with the PNG signature (a damaged PNG included).
bool isPng(const QString& path);

} // namespace tavimo
