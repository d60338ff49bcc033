#pragma once

// The lane, effect and sample panels as the step editor's containers build them
// (gui/step/LanePanelFactory.h).

#include "gui/step/LanePanelFactory.h"

namespace LanePanels
{
/** The one factory, shared by every editor. */
const LanePanelFactory& factory();
}
