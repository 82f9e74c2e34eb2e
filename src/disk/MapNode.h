#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavimo {

// One item of a disk-map tree: a folder with its size, file count and largest
// children, a file or package, or the node that stands for a folder's smaller items.
// A folder owns its children, the link to the parent does not own: a node taken
// out of the tree stays valid while the collector or a view still holds it.
class MapNode : public std::enable_shared_from_this<MapNode> {
public:
    using Ptr = std::shared_ptr<MapNode>;

    // Last path component; a root's is the scan target's name; the folded node's
    // is its count followed by " smaller items".
    QString name;
    // Absent only for the folded node.
    std::optional<QString> url;
    // A folder the scan tried to list (also when that failed).
    bool isFolder = false;
    std::int64_t size = 0;
    // 1 for a file or package; for a folder, all its children's before any were folded.
    std::int64_t fileCount = 0;
    // Kept children, largest first, then the folded node if any.
    std::vector<Ptr> children;
    std::weak_ptr<MapNode> parent;
    // Bytes per file kind (ids 0 to 7) of what the folded node stands for; the
    // other nodes' kinds follow from their names and children.
    using KindBytes = std::array<std::int64_t, 8>;
    std::unique_ptr<const KindBytes> foldedKinds;

    static Ptr make(QString name, std::optional<QString> url, bool isFolder, std::int64_t size, std::int64_t fileCount);

    bool isSmallerItems() const { return !url; }
    // Stores `nodes` as the children and makes this node their parent.
    void setChildren(std::vector<Ptr> nodes);
    // Whether `ancestor` is reached from here through the parent links (this node excluded).
    bool hasAncestor(const MapNode& ancestor) const;
    // Adds the bytes per file kind of this node and everything below it to `sums`.
    void addKinds(KindBytes& sums) const;
};

} // namespace tavimo
