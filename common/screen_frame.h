#pragma once

// One screen frame: nobody sees more than one status text per frame, and a
// window that answers within one feels immediate. The program paces its
// painting and its looks at the message queue by it.
inline constexpr unsigned kScreenFrameMilliseconds = 16;
