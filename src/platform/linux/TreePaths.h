#pragma once

#include <QString>

namespace tavimo::tree {

// Path rules that keep an app's install tree closed: nothing in it may name or lead
// to a place outside it.

// A relative path with no ".." part; "." parts and doubled slashes are dropped.
// Empty when the path is absolute, empty or climbs.
QString cleanRelative(const QString& path);
// A link target that stays inside: relative, not empty, without any ".." part. Since
// every link obeys this, no chain of links can climb out either.
bool isInsideLink(const QString& target);

} // namespace tavimo::tree
