#pragma once

namespace nokto {

class StatusPopoverContent;

// Makes the quick panel's drawn controls readable by screen readers: the column of sections becomes a group
// whose children are its texts and controls, each with its name, role, value and states, and the press
// action of a control does what a click does. Called once by the view that holds the content.
void installQuickPanelAccessibility();

} // namespace nokto
