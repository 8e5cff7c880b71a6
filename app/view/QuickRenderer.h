#pragma once

namespace Corvane {

// The header's hold buttons are Qt Quick, which renders through OpenGL by
// default and aborts the program where no OpenGL context can be made (a
// remote session, the offscreen platform). There Qt Quick's software
// renderer is chosen instead. A renderer the environment names
// (QT_QUICK_BACKEND) is left as it is. Call once the application object
// exists and before the first Qt Quick window.
void ChooseQuickRenderer();

}  // namespace Corvane
