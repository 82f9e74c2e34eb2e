/*
 * Builds disk-map nodes, links them into a tree and answers questions by walking it: hasAncestor()
 * climbs the parent links, addKinds() descends through the children.
 */
#include "disk/MapNode.h"

#include "disk/DiskMapScanner.h"

namespace tavimo {

MapNode::Ptr MapNode::make(QString name, std::optional<QString> url, bool isFolder, std::int64_t size,
                           std::int64_t fileCount) {
    auto node = std::make_shared<MapNode>();
    node->name = std::move(name);
    node->url = std::move(url);
    node->isFolder = isFolder;
    node->size = size;
    node->fileCount = fileCount;
    return node;
}

void MapNode::setChildren(std::vector<Ptr> nodes) {
    children = std::move(nodes);
    // This is empty unless a shared_ptr already owns the node, as after make(); the children would
    // then have no parent.
    const std::weak_ptr<MapNode> self = weak_from_this();
    for (const Ptr& child : children) child->parent = self;
}

bool MapNode::hasAncestor(const MapNode& ancestor) const {
    for (Ptr p = parent.lock(); p; p = p->parent.lock())
        if (p.get() == &ancestor) return true;
    return false;
}

void MapNode::addKinds(KindBytes& sums) const {
    // Tested first because the folded node has no url and carries its sums ready-made.
    if (foldedKinds) {
        for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += (*foldedKinds)[k];
    } else if (!isFolder) {
        // A file or package counts under the kind of its own path, as the scan counted it.
        if (url) sums[DiskMapScanner::kindIndex(*url)] += size;
    } else {
        for (const Ptr& child : children) child->addKinds(sums);
    }
}

} // namespace tavimo
