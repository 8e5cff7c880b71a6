#include "app/view/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, so it is
// called from the global one.
static void InitializeCorvaneResources() { Q_INIT_RESOURCE(Corvane); }

namespace Corvane {

void InitializeResources() { InitializeCorvaneResources(); }

}  // namespace Corvane
