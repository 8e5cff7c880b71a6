#pragma once

namespace Corvane {

// Registers what the view carries compiled in with Qt's resource system: the
// images under ":/Resource/Image/", the QML buttons under ":/View/" and the
// translations under ":/Resource/String/". The view is a static library, so
// nothing does this by itself: call it once before the first ":/" path is
// read (start-up and the tests do). A second call does no harm.
void InitializeResources();

}  // namespace Corvane
