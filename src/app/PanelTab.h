#pragma once

namespace tavimo {

// The tabs of the panel and the main window, in their order.
enum class PanelTab { ai, vram, disk, network };

} // namespace tavimo
