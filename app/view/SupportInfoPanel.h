#pragma once

#include "app/view/PanelBase.h"

namespace Corvane {

// The about-and-support page: the program's icon, title and version, and the
// English and Japanese support web sites as links. Filled once when it is
// built. GUI thread only.
class SupportInfoPanel : public PanelBase {
    Q_OBJECT

public:
    SupportInfoPanel(ViewController* viewController, QWidget* parent);
};

}  // namespace Corvane
