// The layer's painting of window frames, captions and menu bars.
#include "Painting.h"

namespace zk {
namespace win {

void PaintNonClient(HWND) {}

}  // namespace win
}  // namespace zk
