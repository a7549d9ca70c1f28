#pragma once

class QFileDialog;

namespace nokto::FileChooserSidebar {

// Keeps the places in the file chooser's sidebar within its width: a name too long for it (a long home
// folder's) ends in an ellipsis, and its full path shows on hover, instead of running out of sight.
void fitNames(QFileDialog& chooser);

} // namespace nokto::FileChooserSidebar
